/*
 * Checks the argument lists and the parsing on fixed text, then runs the real ffprobe and ffmpeg
 * on a sample clip, so the last test needs both programs installed.
 */
#include "catalogue/media_tools.hpp"

#include <gtest/gtest.h>

#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

TEST(MediaTools, ArgumentLists) {
  EXPECT_EQ(duration_probe_args("a b.mp4"),
            (std::vector<std::string>{"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", "a b.mp4"}));
  EXPECT_EQ(raw_frame_args(Number::whole(0), "v.mp4", 60, 12, "gray"),
            (std::vector<std::string>{"ffmpeg", "-ss", "0", "-i", "v.mp4", "-vframes", "1", "-f", "rawvideo",
                                      "-pix_fmt", "gray", "-s", "60x12", "pipe:1"}));
  // Index 2 is the value after -ss; a real number keeps its decimal part, while the whole 0 above
  // prints as "0".
  EXPECT_EQ(raw_frame_args(Number::real(5.0), "v.mp4", 2, 2, "rgb24")[2], "5.0");
}

TEST(MediaTools, ProbeOutputAndProgressLines) {
  EXPECT_EQ(parse_probe_duration("12.5\n"), 12.5);
  EXPECT_EQ(parse_probe_duration(" 3 "), 3.0);
  EXPECT_FALSE(parse_probe_duration("N/A\n"));
  EXPECT_FALSE(parse_probe_duration(""));

  EXPECT_EQ(progress_seconds("out_time_ms=1500000"), 1.5);
  EXPECT_EQ(progress_seconds("out_time_ms= 2000000 "), 2.0);
  EXPECT_EQ(progress_seconds("out_time_ms=3000000=x"), 3.0);
  EXPECT_FALSE(progress_seconds("out_time_ms=N/A"));
  EXPECT_FALSE(progress_seconds("out_time_us=1500000"));
  EXPECT_FALSE(progress_seconds("frame=12"));
  // Bytes that are not valid UTF-8 must be turned down like other non-numbers.
  EXPECT_FALSE(progress_seconds("out_time_ms=\xff\xfe"));
}

TEST(MediaTools, RealProbeAndFrame) {
  const auto clip = testing::sample_clip("probe_2s_64x48.mp4", 2, 64, 48);
  const auto seconds = probe_duration(clip.string(), true);
  ASSERT_TRUE(seconds);
  // The tolerance allows for a container duration slightly off the nominal two seconds.
  EXPECT_NEAR(*seconds, 2.0, 0.1);
  const auto frame = extract_raw_frame(raw_frame_args(Number::real(0.5), clip.string(), 16, 9, "rgb24"));
  ASSERT_TRUE(frame);
  // rgb24 uses three bytes per pixel with no padding between rows: 16 x 9 x 3 = 432.
  EXPECT_EQ(frame->size(), 16u * 9u * 3u);
  EXPECT_FALSE(probe_duration((clip.parent_path() / "missing.mp4").string(), true));
}

}  // namespace
}  // namespace ostrimo
