#include "common/utf8_text.hpp"

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

TEST(Utf8Text, ReadableKeepsWellFormedTextAndReplacesStrayBytes) {
  const struct {
    const char* bytes;
    const char* readable;
  } cases[] = {
      {"plain.mp4", "plain.mp4"},
      {"Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xac.mkv", "Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xac.mkv"},
      {"caf\xe9.mp4", "caf\xef\xbf\xbd.mp4"},              // Latin-1 byte
      {"\x80x", "\xef\xbf\xbdx"},                          // stray continuation byte
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},            // overlong "/"
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // beyond U+10FFFF
      {"end\xe2\x82", "end\xef\xbf\xbd\xef\xbf\xbd"},      // cut off
  };
  for (const auto& c : cases) EXPECT_EQ(readable_utf8(c.bytes), c.readable) << c.bytes;
}

TEST(Utf8Text, LowerCaseOfCommonScripts) {
  const struct {
    const char* text;
    const char* lower;
  } cases[] = {
      {"MOVIE.MKV", "movie.mkv"},
      {"\xc3\x84rger \xc3\x97", "\xc3\xa4rger \xc3\x97"},  // Ä -> ä; the sign × stays
      {"\xc5\x81\xc3\xb3" "d\xc5\xba", "\xc5\x82\xc3\xb3" "d\xc5\xba"},  // Łódź
      {"\xce\xa9\xce\x91", "\xcf\x89\xce\xb1"},            // ΩΑ
      {"\xd0\x81\xd0\x96", "\xd1\x91\xd0\xb6"},            // ЁЖ
      {"\xf0\x9f\x8e\xac A", "\xf0\x9f\x8e\xac a"},
      {"\xff" "AB", "\xff" "ab"},                          // malformed bytes stay
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_text(c.text), c.lower) << c.text;
}

// Each text with its first ill-formed byte and its mended form: exact at the edges of
// each sequence length.
TEST(Utf8Text, FindsAndMendsIllFormedBytesAsLatin1) {
  const struct {
    std::string text;
    std::size_t first_invalid;
    std::string mended;
  } cases[] = {
      {"plain", std::string::npos, "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x99 \xf4\x8f\xbf\xbf", std::string::npos,
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x99 \xf4\x8f\xbf\xbf"},
      {"a\x80", 1, "a\xc2\x80"},                          // continuation byte alone
      {"a\xc0\xaf", 1, "a\xc3\x80\xc2\xaf"},              // overlong two-byte form
      {"a\xe0\x9f\xbf", 1, "a\xc3\xa0\xc2\x9f\xc2\xbf"},  // overlong three-byte form
      {"ab\xed\xa0\x80", 2, "ab\xc3\xad\xc2\xa0\xc2\x80"},  // surrogate
      {"\xf4\x90\x80\x80", 0, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // beyond U+10FFFF
      {"\xf0\x8f\xbf\xbf", 0, "\xc3\xb0\xc2\x8f\xc2\xbf\xc2\xbf"},  // overlong four-byte form
      {"ok \xe2\x82", 3, "ok \xc3\xa2\xc2\x82"},          // cut short at the end
      {"\xc3\xa9\xc3(", 2, "\xc3\xa9\xc3\x83("},          // second byte not a continuation
      {"Caf\xe9 \xff", 3, "Caf\xc3\xa9 \xc3\xbf"},        // Latin-1 text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid) << c.text;
    EXPECT_EQ(utf8_or_latin1(c.text), c.mended) << c.text;
    EXPECT_EQ(first_invalid_utf8(c.mended), std::string::npos) << c.text;
  }
}

}  // namespace
}  // namespace ostrimo
