/*
 * Pins down the text forms of numbers and the strict readers that take them back. Formatting is
 * checked against fixed tables and by reading random doubles back, rounding against exact ties and
 * values stored just beside one, and parsing against numerals that must be taken or refused whole.
 * The tables hold exact strings, so a change of layout shows up here even when the value would
 * still read back.
 */
#include "common/number_text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

namespace ostrimo {
namespace {

TEST(NumberText, ShortestFormWithAFraction) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {5.0, "5.0"},       {0.3, "0.3"},     {12.75, "12.75"},  {10.3 - 3, "7.300000000000001"},
      {-5.0, "-5.0"},     {1e16, "1e+16"},  {1e-07, "1e-07"},  {1e15, "1000000000000000.0"},
      {0.0001, "0.0001"}, {1.5e16, "1.5e+16"}, {1e+23, "1e+23"}, {8948836119752817.0, "8948836119752817.0"},
      {0.0, "0.0"},       {-0.0, "-0.0"},   {1048576.0, "1048576.0"}, {123456789012345.6, "123456789012345.6"},
      {5e-324, "5e-324"}, {DBL_MAX, "1.7976931348623157e+308"}, {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text(c.value), c.text) << c.text;
    // Starting from a non-empty string shows that the function adds to the text and does not
    // replace it.
    std::string appended = "[";
    append_number_text(appended, c.value);
    EXPECT_EQ(appended, std::string("[") + c.text) << "appended after what is there";
  }
}

TEST(NumberText, RandomValuesReadBackExactly) {
  // The fixed seed makes each run test the same values.
  std::mt19937_64 random(42);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Random bits can form NaN or an infinity. NaN is not equal even to itself, so the comparison
    // below could not hold.
    if (!std::isfinite(value)) continue;
    const std::string text = number_text(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    // A point or an exponent marks the text as a floating-point number, so it cannot be mistaken
    // for an integer.
    EXPECT_TRUE(text.find('.') != std::string::npos || text.find('e') != std::string::npos) << text;
  }
}

// The stored binary value decides, not the decimal in the source. 12.35 is stored slightly below
// the tie and gives 12.3, while 0.05 is stored slightly above and gives 0.1. 0.125 and 0.375 are
// exact ties and go to the even digit: 0.12 and 0.38. A negative value that rounds to zero keeps
// its sign.
TEST(NumberText, FixedAndPercentRoundTheExactValueTiesToEven) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } fixed[] = {
      {12.345, 1, "12.3"}, {0.05, 1, "0.1"}, {12.35, 1, "12.3"}, {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},  {2.5, 0, "2"},   {1.0 / 3, 2, "0.33"}, {-0.001, 1, "-0.0"},
  };
  for (const auto& c : fixed) EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.value;

  // The ratio is multiplied by 100 before rounding, so 0.0125 becomes 1.25, a tie that goes to the
  // even digit 2.
  const struct {
    double ratio;
    const char* text;
  } percent[] = {{0.4567, "45.7%"}, {1.5, "150.0%"}, {0.0125, "1.2%"}, {0.00049, "0.0%"}, {0.0, "0.0%"}};
  for (const auto& c : percent) EXPECT_EQ(percent_text(c.ratio), c.text) << c.ratio;

  // Exact comparison works because round_decimals reads its rounded text back, giving the same
  // double as the literal.
  EXPECT_EQ(round_decimals(0.125, 2), 0.12);
  EXPECT_EQ(round_decimals(2.675, 2), 2.67);  // 2.675 is stored just below the tie
  EXPECT_EQ(round_decimals(0.5, 2), 0.5);
}

// The whole text must be one numeral. "00:00:10" fails because a colon follows the first digits,
// "0x10" because of the x, and "1e" because an exponent needs a digit.
TEST(NumberText, DecimalNumeralsAreReadStrictly) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"5", true, 5},     {"5.5", true, 5.5}, {".5", true, 0.5},  {"5.", true, 5},      {" -2.5 ", true, -2.5},
      {"+3", true, 3},    {"1e3", true, 1000}, {"1E-2", true, 0.01}, {"00:00:10", false, 0}, {"abc", false, 0},
      {"", false, 0},     {".", false, 0},    {"1e", false, 0},   {"0x10", false, 0},   {"inf", false, 0},
      {"nan", false, 0},  {"5 5", false, 0},  {"--5", false, 0},
  };
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(parse_decimal(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // A well-formed numeral too large for a double still succeeds and gives infinity, so callers
  // that need a finite value must check for it themselves.
  double big = 0;
  EXPECT_TRUE(parse_decimal("1e999", big));
  EXPECT_TRUE(std::isinf(big));
}

TEST(NumberText, WholeNumbersRememberTheirKind) {
  EXPECT_EQ(Number::whole(3).text(), "3");
  EXPECT_EQ(Number::real(3.0).text(), "3.0");
  EXPECT_EQ(Number::whole(0).text(), "0");
  std::int64_t parsed = 0;
  EXPECT_TRUE(parse_integer(" 1234567 ", parsed));
  EXPECT_EQ(parsed, 1234567);
  // Reading stops at the point, and a numeral that does not reach the end of the text is refused,
  // not cut down to 12.
  EXPECT_FALSE(parse_integer("12.5", parsed));
  EXPECT_FALSE(parse_integer("N/A", parsed));
}

// Whole numerals take one sign at most, as decimal numerals do ("+-7" was once -7).
TEST(NumberText, WholeNumeralsTakeOneSign) {
  // "+-7" needs its own check in parse_integer: once the plus is skipped, from_chars would accept
  // the rest as -7. In "++7" only one plus is skipped, and from_chars refuses the other.
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } cases[] = {{"+7", 7},       {"-7", -7},          {" +0 ", 0},         {"+-7", std::nullopt},
               {"-+7", std::nullopt}, {"--7", std::nullopt}, {"++7", std::nullopt}, {"+", std::nullopt},
               {"-", std::nullopt}};
  for (const auto& c : cases) {
    std::int64_t value = 99;
    ASSERT_EQ(parse_integer(c.text, value), c.value.has_value()) << c.text;
    if (c.value) {
      EXPECT_EQ(value, *c.value) << c.text;
    }
    // The same texts go through parse_decimal so that both readers keep one rule for signs.
    double decimal = 0;
    EXPECT_EQ(parse_decimal(c.text, decimal), c.value.has_value()) << c.text;
  }
}

}  // namespace
}  // namespace ostrimo
