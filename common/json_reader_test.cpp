/*
 * Checks parse_json_text from both sides: which texts it takes and how it describes those it
 * refuses. Accepted documents are turned back into text with json_text and compared as strings, so
 * these expectations also depend on the writer's layout, such as two-space indentation. Refused
 * texts must give bad_input with a message, and a separate test looks inside that message for the
 * reason and the position.
 */
#include "common/json_reader.hpp"

#include <gtest/gtest.h>

#include "common/json_writer.hpp"

namespace ostrimo {
namespace {

// Gives `depth` arrays inside one another, the innermost empty: nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, RejectsWhatIsNotJsonWithoutThrowing) {
  struct Case {
    std::string text;
    const char* expected;  // json_text of the result, or nullptr when rejected
  } cases[] = {
      {R"({"a": [1, 2.5, "x"]})", "{\n  \"a\": [\n    1,\n    2.5,\n    \"x\"\n  ]\n}"},
      {"\xef\xbb\xbf{}", "{}"},
      {"  [] \n", "[]"},
      {R"({"a": 1, "a": 2})", "{\n  \"a\": 2\n}"},
      {"1e-400", "0.0"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"18446744073709551615", "18446744073709551615"},
      {R"("caf\u00e9 \ud83d\udd27")", R"("caf\u00e9 \ud83d\udd27")"},
      {nested(JSON_MAX_DEPTH), nullptr},  // accepted: checked below
      {"", nullptr},
      {"{", nullptr},
      {"{} x", nullptr},
      {"not json at all", nullptr},
      {"// note\n{}", nullptr},
      {"NaN", nullptr},
      {R"({"r": NaN})", nullptr},
      {R"({"r": Infinity})", nullptr},
      {R"({"r": -Infinity})", nullptr},
      {"1e400", nullptr},
      {"-1e400", nullptr},
      {"\"\xff\"", nullptr},
      {"\"\xc0\xaf\"", nullptr},          // overlong form of '/'
      {"\"\xed\xa0\x80\"", nullptr},      // a surrogate encoded as UTF-8
      {"\"caf\xc3\"", nullptr},           // cut in the middle of a character
      {"{\"a\xff\": 1}", nullptr},
      {"\xff{}", nullptr},
      {std::string("{\"a\": 1}\0", 9), nullptr},  // a tail zero-filled by a crash
      {std::string("{\"a\": \"x\0\"}", 12), nullptr},
      {R"("\udc00")", nullptr},  // a lone low surrogate
      {nested(JSON_MAX_DEPTH + 1), nullptr},
      {nested(100000), nullptr},
      {std::string(100000, '['), nullptr},
      {std::string(100000, '{'), nullptr},
      {"[" + std::string(100000, '"') + "]", nullptr},
  };
  // Texts that contain a NUL byte are built with an explicit length, since a std::string made from
  // a bare literal would end at the first NUL.
  for (const auto& c : cases) {
    const auto document = parse_json_text(c.text);
    // This comparison has to come before the test of `expected`: the deepest accepted text also
    // carries nullptr and would otherwise be taken for a rejected one.
    if (c.text == nested(JSON_MAX_DEPTH)) {
      EXPECT_TRUE(document.ok()) << document.error().message;
    } else if (c.expected) {
      ASSERT_TRUE(document.ok()) << c.text << ": " << document.error().message;
      EXPECT_EQ(json_text(*document), c.expected);
    } else {
      // Some rejected texts are 100000 characters long, so a failure message shows only the first
      // 40.
      ASSERT_FALSE(document.ok()) << c.text.substr(0, 40);
      EXPECT_EQ(document.error().kind, Error::Kind::bad_input);
      EXPECT_FALSE(document.error().message.empty());
    }
  }
}

TEST(JsonReader, KeepsMemberOrderAndNumberKinds) {
  // The keys are not in alphabetical order, so a parser that sorted them would fail here. 1 and
  // 1.0 must stay different kinds, and -0.0 must keep its sign.
  const auto document = parse_json_text(R"({"z": 1, "a": 1.0, "m": -0.0, "k": {"y": 0, "b": 2}})");
  ASSERT_TRUE(document);
  EXPECT_EQ(json_text(*document),
            "{\n  \"z\": 1,\n  \"a\": 1.0,\n  \"m\": -0.0,\n  \"k\": {\n    \"y\": 0,\n    \"b\": 2\n  }\n}");
}

// Every account of a fault names where it is.
TEST(JsonReader, FaultsNameTheirLineAndColumn) {
  // Columns count from 1. In the overflow case two blanks, the brace, "start", the colon and a
  // blank fill columns 1 to 12, so the number begins at 13. With 512 levels allowed, the bracket
  // at column 513 is the first one too many.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {nested(100000), "nesting deeper than 512 levels at line 1, column 513"},
      {std::string("{\n  \"a\": 1\n}\0\0", 15), "NUL byte in the text at line 3, column 2"},
      {"{\"jobs\": [\n  {\"start\": 1e400}]}", "number overflow parsing '1e400' at line 2, column 13"},
      {"{\"a\": 1,\n}", "syntax error while parsing object key - unexpected '}'; expected string literal"},
  };
  for (const auto& c : cases) {
    const auto document = parse_json_text(c.text);
    ASSERT_FALSE(document.ok()) << c.text.substr(0, 40);
    EXPECT_NE(document.error().message.find(c.error), std::string::npos) << document.error().message;
  }
  const std::string error = parse_json_text("{\"a\": 1,\n}").error().message;
  EXPECT_NE(error.find("at line 2, column 1"), std::string::npos) << error;
}

}  // namespace
}  // namespace ostrimo
