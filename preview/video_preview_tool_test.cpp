/*
 * Checks the colour tool's argument reading and its frame size arithmetic from tables, with no
 * terminal or ffmpeg involved.
 */
#include "preview/video_preview_tool.hpp"

#include <gtest/gtest.h>

namespace ostrimo::video_preview {
namespace {

// A time stamp that is absent or refused stays at the default "0", while a 3 that was read prints
// as "3.0". The video name is kept even when the time stamp is bad.
TEST(ColourToolCommand, ReadsFileAndTimeStamp) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> video;
    std::string timestamp;
    std::string error;
  } cases[] = {
      {{}, std::nullopt, "0", ""},
      {{"v.mp4"}, "v.mp4", "0", ""},
      {{"v.mp4", "2.5"}, "v.mp4", "2.5", ""},
      {{"v.mp4", "3"}, "v.mp4", "3.0", ""},
      {{"v.mp4", "1", "more", "words"}, "v.mp4", "1.0", ""},
      {{"v.mp4", "x"}, "v.mp4", "0", "Error: the time stamp needs a number of seconds, got 'x'"},
      {{"v.mp4", ""}, "v.mp4", "0", "Error: the time stamp needs a number of seconds, got ''"},
      {{"v.mp4", "inf"}, "v.mp4", "0", "Error: the time stamp needs a number of seconds, got 'inf'"},
  };
  for (const auto& c : cases) {
    const auto command = read_tool_command(c.args);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(command.video_file, c.video) << label;
    EXPECT_EQ(command.timestamp.text(), c.timestamp) << label;
    EXPECT_EQ(command.error, c.error) << label;
  }
}

// The rows sit around the limits: 28 lines give 28 - 4 = 24, just the cap, and 29 give 25, cut to
// 24. With 4 lines no height is left.
TEST(ColourToolCommand, FrameSizeFitsTheTerminal) {
  const struct {
    int columns, lines, width, height;
  } cases[] = {{120, 50, 80, 24}, {70, 20, 70, 16}, {80, 28, 80, 24}, {81, 29, 80, 24}, {100, 4, 80, 0}};
  for (const auto& c : cases) {
    const auto size = tool_frame_size(c.columns, c.lines);
    EXPECT_EQ(size.width, c.width) << c.columns << "x" << c.lines;
    EXPECT_EQ(size.height, c.height) << c.columns << "x" << c.lines;
  }
}

}  // namespace
}  // namespace ostrimo::video_preview
