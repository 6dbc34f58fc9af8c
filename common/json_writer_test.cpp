#include "common/json_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "common/json_reader.hpp"
#include "common/number_text.hpp"
#include "testing/test_seed.hpp"

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

// The shortest-round-trip layout derived independently of number_text: the fewest
// significant digits that printf needs for strtod to give the value back, then fixed
// notation for decimal exponents -4..15 and d.ddde±XX otherwise.
std::string reference_number(double value) {
  char text[64];
  for (int precision = 0; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  std::string sci = text, sign;
  if (sci[0] == '-') sign = "-", sci.erase(0, 1);
  const auto e = sci.find('e');
  std::string digits = sci.substr(0, 1) + (e > 1 ? sci.substr(2, e - 2) : "");
  const int exponent = std::atoi(sci.c_str() + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  if (exponent < -4 || exponent >= 16) {
    std::snprintf(text, sizeof text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + text;
  }
  if (exponent < 0) return sign + "0." + std::string(-exponent - 1, '0') + digits;
  if (exponent + 1 >= n) return sign + digits + std::string(exponent + 1 - n, '0') + ".0";
  return sign + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
}

TEST(JsonWriter, WritesTheFileLayout) {
  json empty = {{"conversions", json::array()}, {"summary", json::object()}};
  EXPECT_EQ(json_text(empty), "{\n  \"conversions\": [],\n  \"summary\": {}\n}");

  json document;
  document["zeta"] = json::array({1, -2, true, nullptr, json::array({json::object()})});
  document["alpha"] = {{"count", 3}, {"avg_input_size", 1048576.0}, {"name", "MP4"}};
  EXPECT_EQ(json_text(document),
            "{\n"
            "  \"zeta\": [\n"
            "    1,\n"
            "    -2,\n"
            "    true,\n"
            "    null,\n"
            "    [\n"
            "      {}\n"
            "    ]\n"
            "  ],\n"
            "  \"alpha\": {\n"
            "    \"count\": 3,\n"
            "    \"avg_input_size\": 1048576.0,\n"
            "    \"name\": \"MP4\"\n"
            "  }\n"
            "}");
  EXPECT_EQ(json_text(json("top")), "\"top\"");
  EXPECT_EQ(json_text(json::array()), "[]");
}

TEST(JsonWriter, WritesNumbersInTheirShortestForm) {
  struct Case {
    json value;
    const char* text;
  } cases[] = {
      {1048576.0, "1048576.0"},
      {8948836119752817.0, "8948836119752817.0"},
      {1e23, "1e+23"},
      {1e16, "1e+16"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {123456789012345.6, "123456789012345.6"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {0, "0"},
      {-5, "-5"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_text(c.value), c.text) << c.text;
}

TEST(JsonWriter, RandomDoublesMatchTheReferenceAndReadBack) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> uniform(0.0, 1000.0);
  for (int i = 0; i < 200000; ++i) {
    double value;
    switch (i % 3) {
      case 0:  // any bit pattern: every exponent, subnormals included
        do value = std::bit_cast<double>(random()); while (!std::isfinite(value));
        break;
      case 1:  // ratios and durations as the program records them
        value = uniform(random);
        break;
      default:  // short decimals, which have short forms
        value = static_cast<double>(random() % 100000) / 1000.0 * std::pow(10.0, static_cast<int>(random() % 40) - 20);
    }
    const std::string text = json_text(json(value));
    ASSERT_EQ(text, reference_number(value)) << std::bit_cast<std::uint64_t>(value);
    ASSERT_EQ(text, number_text(value)) << "the file form and the message form stay one form";
    const auto back = parse_json_text(text);
    ASSERT_TRUE(back && back->is_number_float()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(value)) << text;
  }
}

// Doubles of the kinds where a shortest-form printer goes wrong: subnormals, the
// neighbours of powers of ten and of short decimals, the edges of the fixed layout,
// whole numbers around 2^53 and the extremes, each with either sign.
double awkward_double(std::mt19937_64& random) {
  const auto steps_from = [&](double value) {
    for (int step = static_cast<int>(random() % 7) - 3; step != 0; step += step < 0 ? 1 : -1) {
      value = std::nextafter(value, step < 0 ? -INFINITY : INFINITY);
    }
    return value;
  };
  const auto decimal = [](std::uint64_t digits, int exponent) {
    return std::strtod((std::to_string(digits) + "e" + std::to_string(exponent)).c_str(), nullptr);
  };
  static const double edges[] = {1e-5, 1e-4, 1e15, 1e16, 9.999999999999999e15, 0x1p53, 0x1p63, 0x1p64};
  static const double extremes[] = {DBL_TRUE_MIN, DBL_MIN, DBL_MAX, 0.0};
  double value = 0.0;
  switch (random() % 7) {
    case 0:  // subnormal
      value = std::bit_cast<double>(random() & 0x000fffffffffffffu);
      break;
    case 1:  // a power of ten or one of its neighbours
      value = steps_from(decimal(1, static_cast<int>(random() % 632) - 323));
      break;
    case 2:  // a short decimal or one of its neighbours
      value = steps_from(decimal(random() % 100000, static_cast<int>(random() % 620) - 320));
      break;
    case 3:  // where the layout changes between fixed and exponent notation
      value = steps_from(edges[random() % std::size(edges)]);
      break;
    case 4:  // whole numbers where doubles stop holding every integer
      value = std::ldexp(static_cast<double>((std::uint64_t{1} << 53) - 64 + random() % 128), static_cast<int>(random() % 12));
      break;
    case 5:
      value = steps_from(extremes[random() % std::size(extremes)]);
      break;
    default:
      value = std::bit_cast<double>(random());
  }
  return (random() & 1) ? -value : value;
}

// Every finite double, alone or inside a document, reads back bit for bit from the
// file text (negative zero included), in the shortest form, and the message form
// appended after other text is the same form.
TEST(JsonWriter, AwkwardDoublesReadBackBitForBit) {
  const std::uint64_t seed = testing::test_seed(20261215);
  SCOPED_TRACE(testing::seed_text(seed));
  std::mt19937_64 random(seed);
  for (int i = 0; i < 20000; ++i) {
    double value;
    do value = awkward_double(random); while (!std::isfinite(value));
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::string text = json_text(json(value));
    ASSERT_EQ(text, reference_number(value)) << "case " << i << ", bits " << bits;
    const auto back = parse_json_text(text);
    ASSERT_TRUE(back && back->is_number_float()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), bits) << text;

    const json document = {{"value", value}, {"list", json::array({value, -value})}};
    const auto read = parse_json_text(json_text(document));
    ASSERT_TRUE(read) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>((*read)["value"].get<double>()), bits) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>((*read)["list"][1].get<double>()), std::bit_cast<std::uint64_t>(-value))
        << text;

    std::string line = "ratio: ";
    append_number_text(line, value);
    ASSERT_EQ(line.substr(7), text);
    double parsed = 0.0;
    ASSERT_TRUE(parse_decimal(line.substr(7), parsed)) << line;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed), bits) << line;
  }
}

TEST(JsonWriter, EscapesStringsToAscii) {
  struct Case {
    std::string value;
    const char* text;
  } cases[] = {
      {"plain text / slash", R"("plain text / slash")"},
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"line\nfeed\ttab\r\b\f", R"("line\nfeed\ttab\r\b\f")"},
      {std::string("nul\0one\x01", 8), R"("nul\u0000one\u0001")"},
      {"del\x7f", R"("del\u007f")"},
      {"caf\xc3\xa9", R"("caf\u00e9")"},
      {"\xf0\x9f\x94\xa7 Custom", R"("\ud83d\udd27 Custom")"},
      {"bad \xff byte", R"("bad \ufffd byte")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(json(c.value)), c.text);
    json object;
    object[c.value] = 1;
    EXPECT_EQ(json_text(object), std::string("{\n  ") + c.text + ": 1\n}");
  }
}

// The indentation makes the text grow with the square of the depth, so this stays
// at a depth whose text fits in memory.
TEST(JsonWriter, WritesDeepDocumentsWithoutRecursion) {
  const int depth = 3000;
  json root = json::array();
  json* inner = &root;
  for (int i = 1; i < depth; ++i) {
    inner->push_back(json::array({7}));
    inner = &inner->back();
  }
  const std::string text = json_text(root);
  EXPECT_EQ(text.substr(0, 13), "[\n  [\n    7,\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '['), depth);
  EXPECT_EQ(std::count(text.begin(), text.end(), ']'), depth);
  EXPECT_EQ(text.back(), ']');
}

}  // namespace
}  // namespace ostrimo
