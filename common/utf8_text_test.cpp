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

}  // namespace
}  // namespace ostrimo
