// The command line of the colour tool video_preview.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/number_text.hpp"

namespace ostrimo::video_preview {

// What the tool's arguments ask for.
struct ToolCommand {
  std::optional<std::string> video_file;  // none: the colour test only
  Number timestamp = Number::whole(0);
  std::string error;  // set when the time stamp is not a number
};

// Reads the arguments after the program name: an optional video file and an optional
// time stamp in seconds (a finite decimal number); further words are ignored.
ToolCommand read_tool_command(const std::vector<std::string>& args);

// The frame size the tool draws for a terminal of `columns` x `lines`: at most 80
// columns and at most the lines minus 4, up to 24.
struct FrameSize {
  int width = 0;
  int height = 0;
};
FrameSize tool_frame_size(int columns, int lines);

// Runs the tool on its argument vector (argv[0] first): the colour test, then the
// frame when a video file is named. Gives the exit status: 0 when done, 1 when the
// video file is missing or no frame could be extracted, 2 for a bad time stamp
// (reported on standard error), 130 when Ctrl+C cut the frame short.
int tool_main(const std::vector<std::string>& argv);

}  // namespace ostrimo::video_preview
