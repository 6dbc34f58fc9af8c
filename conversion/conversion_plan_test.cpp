#include "conversion/conversion_plan.hpp"

#include <gtest/gtest.h>

#include "common/path_text.hpp"

namespace ostrimo {
namespace {

using Args = std::vector<std::string>;

TEST(ConversionPlan, ClipRangesPlaceTheirOptions) {
  const struct {
    ClipRange clip;
    Args before_input;
    Args after_input;
  } cases[] = {
      {{}, {}, {}},
      {{"0", {}, {}}, {"-ss", "0"}, {}},
      {{"00:00:02", "00:00:05", {}}, {"-ss", "00:00:02", "-to", "00:00:05"}, {}},
      {{"5", "00:00:10", {}}, {"-ss", "5", "-to", "00:00:10"}, {}},
      {{"abc", "10", {}}, {"-ss", "abc", "-to", "10"}, {}},
      {{{}, "10", {}}, {}, {"-to", "10"}},
      {{{}, "00:00:10", {}}, {}, {"-to", "00:00:10"}},
      {{"2", "10", "5"}, {"-ss", "2"}, {"-t", "5"}},
      {{"00:00:02", "00:00:10", "5"}, {"-ss", "00:00:02"}, {"-t", "5"}},
      {{"3", "10.3", {}}, {"-ss", "3"}, {"-t", "7.300000000000001"}},
      {{"10", "5", {}}, {"-ss", "10"}, {"-t", "-5.0"}},
      {{ClipValue::integer(5), ClipValue::integer(10), {}}, {"-ss", "5"}, {"-t", "5.0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clip_input_args(c.clip), c.before_input) << c.clip.start.text() << " " << c.clip.end.text();
    EXPECT_EQ(clip_end_args(c.clip), c.after_input) << c.clip.start.text() << " " << c.clip.end.text();
  }
}

TEST(ConversionPlan, ClipLengths) {
  const struct {
    ClipRange clip;
    std::optional<double> input;
    std::optional<double> length;
  } cases[] = {
      {{}, 7.6, 7.6},
      {{}, std::nullopt, std::nullopt},
      {{"2", "5", {}}, 7.6, 3.0},
      {{"00:00:02", "00:00:05", {}}, 7.6, 3.0},
      {{"00:01:00", "00:01:30.5", {}}, std::nullopt, 30.5},
      {{"1:00", "2:00", {}}, std::nullopt, 60.0},
      {{{}, "3", {}}, 7.6, 3.0},
      {{"2", {}, {}}, 7.6, 5.6},
      {{"2", {}, "1.5"}, 7.6, 1.5},
      {{"5", "20", {}}, 7.6, 2.6},  // the input ends first
      {{"10", {}, {}}, 7.6, std::nullopt},
      {{"5", "2", {}}, 7.6, std::nullopt},
      {{"abc", "10", {}}, 7.6, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto length = clip_length(c.clip, c.input);
    ASSERT_EQ(length.has_value(), c.length.has_value()) << c.clip.start.text() << " " << c.clip.end.text();
    if (length) {
      EXPECT_NEAR(*length, *c.length, 1e-9) << c.clip.start.text() << " " << c.clip.end.text();
    }
  }
}

// Paths come out in the system's own text form: backslashes on Windows.
TEST(ConversionPlan, OutputPathsAndArgumentLists) {
  const FormatEntry& webm = *FORMATS.find("WebM");
  const FormatEntry& images = *FORMATS.find("Image Sequence");
  const FormatEntry& mp4 = *FORMATS.find("MP4");
  EXPECT_EQ(derive_output_path("/v/trip.mov", std::nullopt, mp4, *mp4.find_profile("Balanced H.264"), {}),
            join_path("/v", "trip_converted.mp4"));
  EXPECT_EQ(derive_output_path("/v/trip.mov", std::nullopt, mp4, *mp4.find_profile("Balanced H.264"), {"1", {}, {}}),
            join_path("/v", "trip_clip.mp4"));
  EXPECT_EQ(derive_output_path("/v/100% done.mp4", std::nullopt, images, *images.find_profile("PNG Sequence"), {}),
            join_path("/v", "100%% done_converted_%04d.png"));
  EXPECT_EQ(derive_output_path("/v/100% done.mp4", std::nullopt, webm, *webm.find_profile("Fast VP9"), {}),
            join_path("/v", "100% done_converted.webm"));
  EXPECT_EQ(derive_output_path("/v/a.mp4", std::string("x/%d.png"), images, *images.find_profile("PNG Sequence"), {}),
            normal_path("x/%d.png"));

  EXPECT_EQ(compose_ffmpeg_args("in.mov", "out.webm", *webm.find_profile("Balanced VP9"), {}),
            (Args{"ffmpeg", "-i", "in.mov", "-c:v", "libvpx-vp9", "-crf", "32", "-speed", "2", "-c:a", "libopus",
                  "-b:a", "96k", "-b:v", "0", "out.webm"}));
  EXPECT_EQ(compose_ffmpeg_args("in.mov", "out.mp4", *mp4.find_profile("Fast H.264"), {"00:00:02", "00:00:05", {}}),
            (Args{"ffmpeg", "-ss", "00:00:02", "-to", "00:00:05", "-i", "in.mov", "-c:v", "libx264", "-crf", "28",
                  "-preset", "fast", "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart", "out.mp4"}));
}

TEST(ConversionPlan, RetryArgumentLists) {
  const Args args = {"ffmpeg", "-i", "in", "-c:v", "libx264", "out.mp4"};
  EXPECT_EQ(insert_before_output(args, {"-x", "1"}), (Args{"ffmpeg", "-i", "in", "-c:v", "libx264", "-x", "1", "out.mp4"}));
  EXPECT_EQ(command_line_text(args), "ffmpeg -i in -c:v libx264 out.mp4");
}

}  // namespace
}  // namespace ostrimo
