/*
 * Checks presence, text form and numeric reading together for each kind of clip value, in one
 * table.
 */
#include "common/clip_value.hpp"

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

// The pairs matter most: the text "0" is present but the integer 0 is not, and 5 prints as "5"
// from an integer but "5.0" from a double.
TEST(ClipValue, PresenceAndTextForm) {
  const struct {
    ClipValue value;
    bool present;
    const char* text;
    bool reads_as_number;
  } cases[] = {
      {ClipValue(), false, "", false},
      {ClipValue(""), false, "", false},
      {ClipValue("0"), true, "0", true},
      {ClipValue("00:00:05"), true, "00:00:05", false},
      {ClipValue::integer(0), false, "0", true},
      {ClipValue::integer(5), true, "5", true},
      {ClipValue::real(0.0), false, "0.0", true},
      {ClipValue::real(5.0), true, "5.0", true},
      {ClipValue::real(2.5), true, "2.5", true},
      {ClipValue("abc"), true, "abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.present(), c.present) << c.text;
    EXPECT_EQ(c.value.text(), c.text);
    EXPECT_EQ(c.value.as_decimal().has_value(), c.reads_as_number) << c.text;
  }
}

}  // namespace
}  // namespace ostrimo
