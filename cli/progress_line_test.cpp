/*
 * Checks the text of the progress line and its clock at the edges: values that are no usable time,
 * a speed near zero, and passes with and without a known total.
 */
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
  // The 9 seconds left divided by 1e-300 are still finite, so the time is held at the limit
  // instead of becoming zero. The long clock leaves 17 cells for the bar, one of them filled.
  const Progress progress{1.0, 10.0, 1e-300};
  EXPECT_EQ(progress_line_text(progress, 2.0, 80, "#", "-"),
            " 10.0% [#----------------] 00:00:02 elapsed, 0.00x, 2562047788015215:30:07 left");
}

TEST(ProgressLine, PassesOfASizedEncodeAreLabelled) {
  // The texts take 54 of 79 columns and the brackets 3, which leaves 22 cells, 11 of them filled.
  const Progress second{5.0, 10.0, 2.0, 2, 2};
  EXPECT_EQ(progress_line_text(second, 3.0, 80, "#", "-"),
            " Pass 2/2 50.0% [###########-----------] 00:00:03 elapsed, 2.00x, 00:00:02 left");
  // Without a total there is no percentage and no bar.
  const Progress untimed{5.0, std::nullopt, std::nullopt, 1, 2};
  EXPECT_EQ(progress_line_text(untimed, 3.0, 60, "#", "-"), " Pass 1/2 00:00:05 done");
}

}  // namespace
}  // namespace ostrimo::cli
