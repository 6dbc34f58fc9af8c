#include "cli/progress_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrimo::cli {
namespace {

TEST(ProgressLine, ClockTextOfAnySeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},
      {3661.9, "01:01:01"},
      {-5, "00:00:00"},
      {std::nan(""), "00:00:00"},
      {std::numeric_limits<double>::infinity(), "00:00:00"},
      {360000, "100:00:00"},
      // Far beyond any clip (a speed near zero divides the time left): held at 2^63 - 1 seconds.
      {1e300, "2562047788015215:30:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;
}

TEST(ProgressLine, SpeedNearZeroStillGivesALine) {
  const Progress progress{1.0, 10.0, 1e-300};
  EXPECT_EQ(progress_line_text(progress, 2.0, 80, "#", "-"),
            " 10.0% [#----------------] 00:00:02 elapsed, 0.00x, 2562047788015215:30:07 left");
}

}  // namespace
}  // namespace ostrimo::cli
