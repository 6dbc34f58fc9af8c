/*
 * Turns the command line into a ToolCommand, carries it out and returns the exit status. The
 * option words are first collected unchecked and then converted; the first bad value changes the
 * action to bad_value, so no file or ffmpeg is touched with wrong input. Playback and single frame
 * both run inside run_cancellable, which ties Ctrl+C to the token they are given. The status is 0
 * for success, 1 for a failed preview and 2 for a bad value; an interrupt gives 130 for a single
 * frame but 0 for a playback.
 */
#include "preview/terminal_video_preview_tool.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "common/path_text.hpp"
#include "platform/interrupt.hpp"
#include "platform/terminal.hpp"
#include "preview/terminal_video_preview.hpp"

namespace ostrimo::terminal_video_preview {
namespace {

// The raw words the options were given, before they are checked.
struct OptionWords {
  // An empty optional means that the option was not given, and the default in ToolCommand then
  // stands.
  std::optional<std::string> frame, start, duration, fps;
};

// A repeated option overwrites the earlier one, and an unknown word is passed over alone: in
// "--loop --fps 8" the 8 still belongs to --fps.
OptionWords read_option_words(const std::vector<std::string>& args) {
  OptionWords words;
  std::size_t i = 1;  // args[0] is the video file
  while (i < args.size()) {
    const std::string& word = args[i];
    if (i + 1 >= args.size()) break;  // an option without a value is skipped
    std::optional<std::string>* slot = word == "--start"      ? &words.start
                                       : word == "--duration" ? &words.duration
                                       : word == "--fps"      ? &words.fps
                                                              : nullptr;
    // --frame ends the reading, so words after its value are neither used nor checked.
    if (word == "--frame") {
      words.frame = args[i + 1];
      break;
    }
    if (slot) {
      *slot = args[i + 1];
      // The next word is taken as the value whatever it looks like: "--start --fps 8" gives
      // --start the text "--fps", and the 8 is then skipped as unknown.
      i += 2;
    } else {
      ++i;
    }
  }
  return words;
}

// Reads a time given as `option`; on failure sets the command's error.
bool read_seconds(const std::string& option, const std::optional<std::string>& text, Number& value,
                  ToolCommand& command) {
  if (!text) return true;
  double seconds = 0.0;
  // Infinity and NaN are turned away even if they parse, so neither can become a time or a
  // duration.
  if (parse_decimal(*text, seconds) && std::isfinite(seconds)) {
    value = Number::real(seconds);
    return true;
  }
  command.action = ToolCommand::Action::bad_value;
  command.error = fmt::format("Error: {} needs a number of seconds, got '{}'", option, *text);
  return false;
}

bool read_fps(const std::optional<std::string>& text, ToolCommand& command) {
  if (!text) return true;
  // The number is parsed straight into the command. A rejected one may remain there, but the
  // bad_value action keeps it from being used.
  if (parse_integer(*text, command.fps) && command.fps > 0) return true;
  command.action = ToolCommand::Action::bad_value;
  command.error = fmt::format("Error: --fps needs a whole number above 0, got '{}'", *text);
  return false;
}

int exit_status(ShowOutcome outcome, int interrupted_status) {
  switch (outcome) {
    case ShowOutcome::shown:
      return 0;
    case ShowOutcome::failed:
      return 1;
    case ShowOutcome::interrupted:
      return interrupted_status;
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new outcome is not handled.
  return 1;
}

// Runs `show` with a token that Ctrl+C pulls from now on: the only way an interrupt
// reaches the frames and their ffmpeg children.
template <typename Show>
ShowOutcome run_cancellable(const Show& show) {
  platform::watch_interrupts();
  platform::CancelToken cancel;
  platform::cancel_on_interrupt(&cancel);
  const ShowOutcome outcome = show(cancel);
  // The token lives in this function's frame, so it has to be unregistered before returning; a
  // later Ctrl+C would otherwise reach a dangling pointer.
  platform::cancel_on_interrupt(nullptr);
  return outcome;
}

}  // namespace

ToolCommand read_tool_command(const std::vector<std::string>& args) {
  ToolCommand command;
  if (args.empty()) return command;
  command.video_file = args[0];
  const OptionWords words = read_option_words(args);
  // A frame time decides the mode, so --start, --duration and --fps are not checked here. The
  // result of read_seconds can be ignored because a failure is already recorded in the command.
  if (words.frame) {
    command.action = ToolCommand::Action::single_frame;
    read_seconds("--frame", words.frame, command.frame_time, command);
    return command;
  }
  // Set before the values are read, so that a failing read can replace it with bad_value. The &&
  // then stops at the first bad value, and that is the one reported: start, duration, fps.
  command.action = ToolCommand::Action::playback;
  if (read_seconds("--start", words.start, command.start_time, command) &&
      read_seconds("--duration", words.duration, command.duration, command)) {
    read_fps(words.fps, command);
  }
  return command;
}

std::string usage_text(const std::string& command) {
  return fmt::format(
      "Terminal Video Preview\n"
      "\n"
      "Usage:\n"
      "  {0} <video_file> [options]\n"
      "\n"
      "Options:\n"
      "  --frame <time>        Show single frame at time (seconds)\n"
      "  --start <time>        Start time (default: 0)\n"
      "  --duration <seconds>  Duration to play (default: 5)\n"
      "  --fps <number>        Frames per second (default: 10)\n"
      "\n"
      "Examples:\n"
      "  {0} video.mp4 --frame 5\n"
      "  {0} video.mp4 --start 10 --duration 3\n"
      "  {0} video.mp4 --fps 15\n",
      command);
}

int tool_main(const std::vector<std::string>& argv) {
  // Drops the program name. An empty argv needs its own case, since begin() + 1 would lie past the
  // end.
  const std::vector<std::string> args(argv.empty() ? argv.end() : argv.begin() + 1, argv.end());
  const ToolCommand command = read_tool_command(args);
  switch (command.action) {
    case ToolCommand::Action::usage: {
      // The usage shows the name the tool was started under, without its directory, and falls back
      // to the fixed name when there is none.
      const std::string name = argv.empty() ? std::string() : file_name(argv[0]);
      platform::write_stdout(usage_text(name.empty() ? "terminal_video_preview" : name));
      return 0;
    }
    case ToolCommand::Action::bad_value:
      fmt::print(stderr, "{}\n", command.error);
      return 2;
    case ToolCommand::Action::single_frame:
      // An interrupted single frame never reached the screen, so it ends with 130, the shell
      // convention for SIGINT (128 + 2).
      return exit_status(run_cancellable([&](const platform::CancelToken& cancel) {
                           return preview_single_frame(command.video_file, command.frame_time, cancel);
                         }),
                         130);
    case ToolCommand::Action::playback:
      // Ctrl+C is how a playback is stopped early: no failure.
      return exit_status(run_cancellable([&](const platform::CancelToken& cancel) {
                           return play_video_ascii(command.video_file, command.start_time, command.duration,
                                                   command.fps, cancel);
                         }),
                         0);
  }
  return 0;
}

}  // namespace ostrimo::terminal_video_preview
