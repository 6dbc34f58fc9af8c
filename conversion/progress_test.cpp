/*
 * Pins down which ffmpeg output lines give a progress reading and which give nothing, for the two
 * line readers separately. Both are plain functions of one line, so the cases need no set-up and
 * no order.
 */
#include "conversion/progress.hpp"

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

TEST(Progress, ProgressPipeLines) {
  // The value is in microseconds although the key says "ms". The result is dereferenced without a
  // check, so these first three lines must give a reading.
  EXPECT_EQ(read_progress_pipe_line("out_time_ms=1500000")->seconds, 1.5);
  EXPECT_EQ(read_progress_pipe_line("out_time_ms= 2000000 ")->seconds, 2.0);
  EXPECT_EQ(read_progress_pipe_line("out_time_ms=3000000=x")->seconds, 3.0);
  EXPECT_FALSE(read_progress_pipe_line("out_time_ms=N/A"));
  // Only the exact key "out_time_ms=" counts; a sibling key with the same number is passed over,
  // so one report isn't read twice.
  EXPECT_FALSE(read_progress_pipe_line("out_time_us=1500000"));
  EXPECT_FALSE(read_progress_pipe_line("frame=12"));
  // Bytes that are not valid UTF-8 must be turned down as a value like any other text that isn't a
  // number.
  EXPECT_FALSE(read_progress_pipe_line("out_time_ms=\xff\xfe"));
  // A doubled sign must make the whole value invalid rather than be partly skipped.
  EXPECT_FALSE(read_progress_pipe_line("out_time_ms=+-1500000"));
}

TEST(Progress, StatusLines) {
  // An empty seconds field means the line gives no reading at all; an empty speed means a reading
  // without speed. "00:00:01.019" expects 1.01 because the third decimal is dropped, not rounded.
  const struct {
    const char* line;
    std::optional<double> seconds;
    std::optional<double> speed;
  } cases[] = {
      {"frame=  12 fps=0.0 q=-1.0 size=  0kB time=00:00:04.00 bitrate=N/A speed=1.5x", 4.0, 1.5},
      {"size=  10kB time=00:01:05.25 bitrate=  80.3kbits/s speed= 4.1x", 65.25, 4.1},
      {"out_time=00:00:06.000000", 6.0, std::nullopt},
      {"size=0kB time=00:00:01.019 speed=N/A", 1.01, std::nullopt},
      {"size=0kB time=N/A bitrate=N/A speed=N/A", std::nullopt, std::nullopt},
      {"time=-00:00:00.02", std::nullopt, std::nullopt},
      {"time=100:00:00.00", std::nullopt, std::nullopt},
      {"time=N/A then time=00:00:02.50", 2.5, std::nullopt},
      {"Stream mapping:", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto reading = read_status_line(c.line);
    // Compares presence first, and as an ASSERT, because the lines below dereference both
    // optionals; a mismatch ends the test with the remaining cases unrun.
    ASSERT_EQ(reading.has_value(), c.seconds.has_value()) << c.line;
    if (!reading) continue;
    // The seconds are a sum of floating-point terms, so they are compared with a small tolerance,
    // while the speed below must equal the literal exactly.
    EXPECT_DOUBLE_EQ(reading->seconds, *c.seconds) << c.line;
    EXPECT_EQ(reading->speed, c.speed) << c.line;
  }
}

}  // namespace
}  // namespace ostrimo
