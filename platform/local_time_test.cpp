/*
 * Checks the text form against fixed times, then the shape of the text made from the real clock.
 */
#include "platform/local_time.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace ostrimo::platform {
namespace {

TEST(LocalTime, IsoTextLeavesOutZeroMicroseconds) {
  struct Case {
    LocalDateTime time;
    const char* text;
  } cases[] = {
      {{2024, 3, 5, 14, 7, 9, 12345}, "2024-03-05T14:07:09.012345"},
      {{2024, 3, 5, 14, 7, 9, 0}, "2024-03-05T14:07:09"},
      {{1999, 12, 31, 23, 59, 59, 999999}, "1999-12-31T23:59:59.999999"},
      {{2000, 1, 1, 0, 0, 0, 1}, "2000-01-01T00:00:00.000001"},
      {{987, 1, 1, 0, 0, 0, 500000}, "0987-01-01T00:00:00.500000"},
  };
  // The cases cover zero padding too: 1 microsecond gives .000001 and year 987 gives 0987.
  for (const auto& c : cases) EXPECT_EQ(iso_text(c.time), c.text);
}

TEST(LocalTime, NowHasTheIsoShape) {
  const std::string text = iso_text(local_now());
  // The fraction is optional because a reading may fall exactly on a second.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)"))) << text;
}

}  // namespace
}  // namespace ostrimo::platform
