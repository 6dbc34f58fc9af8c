// The command line of the grey tool terminal_video_preview.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/number_text.hpp"

namespace ostrimo::terminal_video_preview {

// What the tool's arguments ask for.
struct ToolCommand {
  enum class Action { usage, single_frame, playback, bad_value };
  Action action = Action::usage;
  std::string video_file;
  Number frame_time = Number::whole(0);  // single_frame
  Number start_time = Number::whole(0);  // playback
  Number duration = Number::whole(5);
  std::int64_t fps = 10;
  std::string error;  // bad_value: one line naming the option and its value
};

// Reads the arguments after the program name: the video file, then options left to
// right. "--frame <time>" ends the reading at once; "--start", "--duration" and "--fps"
// take the next word, a later one replacing an earlier one; other words and an option
// without a following word are skipped. Values are checked only when used: a time must
// be a finite number, --fps a whole number above 0.
ToolCommand read_tool_command(const std::vector<std::string>& args);

// The usage text, naming the tool as `command`.
std::string usage_text(const std::string& command);

// Runs the tool on its argument vector (argv[0] first): usage, single frame or playback,
// writing to standard output. Gives the exit status: 0 when done (usage, or a frame
// shown), 1 when the video file is missing or no frame could be extracted, 2 for a bad
// value (reported on standard error), 130 when Ctrl+C cut a single frame short.
int tool_main(const std::vector<std::string>& argv);

}  // namespace ostrimo::terminal_video_preview
