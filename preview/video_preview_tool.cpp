/*
 * Reads an optional video name and time stamp, prints the colour test and then draws one frame
 * fitted to the terminal. A bad time stamp is kept in the command instead of being reported at
 * once, so the colour test still comes first. The cancel token is registered only around the
 * extraction.
 */
#include "preview/video_preview_tool.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "common/path_text.hpp"
#include "platform/interrupt.hpp"
#include "platform/terminal.hpp"
#include "preview/video_preview.hpp"

namespace ostrimo::video_preview {

ToolCommand read_tool_command(const std::vector<std::string>& args) {
  ToolCommand command;
  if (args.empty()) return command;
  command.video_file = args[0];
  if (args.size() < 2) return command;
  double seconds = 0.0;
  if (parse_decimal(args[1], seconds) && std::isfinite(seconds)) {
    command.timestamp = Number::real(seconds);
  } else {
    command.error = fmt::format("Error: the time stamp needs a number of seconds, got '{}'", args[1]);
  }
  return command;
}

// 20 lines give a height of 16, 50 lines the full 24.
FrameSize tool_frame_size(int columns, int lines) { return {std::min(columns, 80), std::min(lines - 4, 24)}; }

int tool_main(const std::vector<std::string>& argv) {
  // An empty argv has no program name to skip, and begin() + 1 would then pass the end.
  const std::vector<std::string> args(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());
  const ToolCommand command = read_tool_command(args);
  // Ctrl+C then only raises a flag: we wait for the ffmpeg child it also reached.
  platform::watch_interrupts();
  test_color_support();  // whatever the arguments, a bad time stamp included
  if (!command.error.empty()) {
    // Brings the buffered colour test out ahead of the message on the other stream.
    std::fflush(stdout);
    fmt::print(stderr, "{}\n", command.error);
    return 2;
  }
  if (!command.video_file) return 0;
  const auto terminal = terminal_size();
  const FrameSize size = tool_frame_size(terminal.columns, terminal.lines);
  platform::write_stdout(fmt::format("\nShowing color preview of {} at {}s:\n\n", file_name(*command.video_file),
                                     command.timestamp.text()));
  platform::CancelToken cancel;
  platform::cancel_on_interrupt(&cancel);
  const std::string frame =
      preview_frame(*command.video_file, command.timestamp, size.width, size.height, true, false, &cancel);
  // The token is a local variable, so it must be unregistered before the function returns.
  platform::cancel_on_interrupt(nullptr);
  // Asked before the empty frame, or a cancelled run would report 1.
  if (cancel.cancelled()) return 130;
  if (frame.empty()) {
    platform::write_stdout("Failed to generate preview\n");
    return 1;
  }
  platform::write_stdout(frame + "\n");
  return 0;
}

}  // namespace ostrimo::video_preview
