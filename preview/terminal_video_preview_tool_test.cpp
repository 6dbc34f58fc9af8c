/*
 * Pins down how the grey tool's arguments are read and what its usage text says, with no ffmpeg
 * run and no video opened. One table holds word lists that give a usable command, a second holds
 * values that must be refused with an exact message. Numbers are compared through their text, so
 * the tables also tell an untouched default from a value that was read.
 */
#include "preview/terminal_video_preview_tool.hpp"

#include <gtest/gtest.h>

namespace ostrimo::terminal_video_preview {
namespace {

using Action = ToolCommand::Action;

// A default prints as "0" or "5", a word that was read as "10.0" or "5.0". So "--start 10 --frame
// 5" must leave the start at "0": once --frame ends the reading, the playback values are not taken
// over. "--fps x --fps 4" passes because only the last value of an option is checked.
TEST(GreyToolCommand, ReadsOptionsLeftToRight) {
  const struct {
    std::vector<std::string> args;
    Action action;
    std::string frame, start, duration;
    std::int64_t fps;
  } cases[] = {
      {{}, Action::usage, "0", "0", "5", 10},
      {{"v.mp4"}, Action::playback, "0", "0", "5", 10},
      {{"v.mp4", "--duration", "2.55", "--fps", "10"}, Action::playback, "0", "0", "2.55", 10},
      {{"v.mp4", "--start", "10", "--frame", "5"}, Action::single_frame, "5.0", "0", "5", 10},
      {{"v.mp4", "--fps", "x", "--frame", "2"}, Action::single_frame, "2.0", "0", "5", 10},
      {{"v.mp4", "--frame", "2", "--fps", "x"}, Action::single_frame, "2.0", "0", "5", 10},
      {{"v.mp4", "--start", "10", "--frame"}, Action::playback, "0", "10.0", "5", 10},
      {{"v.mp4", "--fps", "4", "--fps", "8"}, Action::playback, "0", "0", "5", 8},
      {{"v.mp4", "--fps", "x", "--fps", "4"}, Action::playback, "0", "0", "5", 4},
      {{"v.mp4", "--loop", "--fps", "3"}, Action::playback, "0", "0", "5", 3},
      {{"v.mp4", "--FPS", "3", "--fps=4", "-fps", "5"}, Action::playback, "0", "0", "5", 10},
      {{"v.mp4", "--fps"}, Action::playback, "0", "0", "5", 10},
      {{"v.mp4", "--start", "-1.5", "--duration", "0"}, Action::playback, "0", "-1.5", "0.0", 10},
      {{"v.mp4", "--start", " 2 ", "--fps", "+7"}, Action::playback, "0", "2.0", "5", 7},
  };
  for (const auto& c : cases) {
    const auto command = read_tool_command(c.args);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(command.action, c.action) << label;
    EXPECT_EQ(command.frame_time.text(), c.frame) << label;
    EXPECT_EQ(command.start_time.text(), c.start) << label;
    EXPECT_EQ(command.duration.text(), c.duration) << label;
    EXPECT_EQ(command.fps, c.fps) << label;
    EXPECT_EQ(command.error, "") << label;
    // The row without arguments has no video name to compare.
    if (!c.args.empty()) {
      EXPECT_EQ(command.video_file, "v.mp4") << label;
    }
  }
}

// The refused word is quoted as typed. "--start --fps 3" shows that an option takes the next word
// even when that looks like another option. 99999999999999999999 is beyond a 64-bit integer and
// 1e400 beyond a double, so both must be refused, not clamped.
TEST(GreyToolCommand, RefusesValuesThatAreNoNumbers) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"v.mp4", "--fps", "x"}, "Error: --fps needs a whole number above 0, got 'x'"},
      {{"v.mp4", "--fps", "0"}, "Error: --fps needs a whole number above 0, got '0'"},
      {{"v.mp4", "--fps", "-3"}, "Error: --fps needs a whole number above 0, got '-3'"},
      {{"v.mp4", "--fps", "2.5"}, "Error: --fps needs a whole number above 0, got '2.5'"},
      {{"v.mp4", "--fps", "99999999999999999999"},
       "Error: --fps needs a whole number above 0, got '99999999999999999999'"},
      {{"v.mp4", "--fps", "4", "--fps", ""}, "Error: --fps needs a whole number above 0, got ''"},
      {{"v.mp4", "--start", "abc"}, "Error: --start needs a number of seconds, got 'abc'"},
      {{"v.mp4", "--start", "--fps", "3"}, "Error: --start needs a number of seconds, got '--fps'"},
      {{"v.mp4", "--duration", "1e400"}, "Error: --duration needs a number of seconds, got '1e400'"},
      {{"v.mp4", "--duration", "nan"}, "Error: --duration needs a number of seconds, got 'nan'"},
      {{"v.mp4", "--frame", "5s"}, "Error: --frame needs a number of seconds, got '5s'"},
  };
  for (const auto& c : cases) {
    const auto command = read_tool_command(c.args);
    EXPECT_EQ(command.action, Action::bad_value) << ::testing::PrintToString(c.args);
    EXPECT_EQ(command.error, c.error);
  }
}

// Compared as one whole, so a change of wording, spacing or defaults has to be made here too. The
// printed defaults 0, 5 and 10 match the initial values in ToolCommand.
TEST(GreyToolCommand, UsageTextNamesTheCommand) {
  EXPECT_EQ(usage_text("tvp"),
            "Terminal Video Preview\n"
            "\n"
            "Usage:\n"
            "  tvp <video_file> [options]\n"
            "\n"
            "Options:\n"
            "  --frame <time>        Show single frame at time (seconds)\n"
            "  --start <time>        Start time (default: 0)\n"
            "  --duration <seconds>  Duration to play (default: 5)\n"
            "  --fps <number>        Frames per second (default: 10)\n"
            "\n"
            "Examples:\n"
            "  tvp video.mp4 --frame 5\n"
            "  tvp video.mp4 --start 10 --duration 3\n"
            "  tvp video.mp4 --fps 15\n");
}

}  // namespace
}  // namespace ostrimo::terminal_video_preview
