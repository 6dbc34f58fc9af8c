#include "conversion/system_media_tools.hpp"

#include <utility>

#include "platform/child_process.hpp"

namespace ostrimo {
namespace {

platform::ChildOptions conversion_options(OutputStreams streams) {
  platform::ChildOptions options;
  options.null_stdin = true;
  options.own_process_group = true;
  options.hide_console = true;
  switch (streams) {
    case OutputStreams::standard_error:
    case OutputStreams::standard_error_shown:
      options.stdout_mode =
          streams == OutputStreams::standard_error ? platform::Stream::discard : platform::Stream::inherit;
      options.stderr_mode = platform::Stream::lines;
      break;
    case OutputStreams::merged:
      options.stdout_mode = platform::Stream::lines;
      options.merge_stderr_into_stdout = true;
      break;
  }
  return options;
}

// Standard output captured, standard error and input closed, within `limit`.
platform::ChildOptions capture_options(double limit) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::discard;
  // ffmpeg puts a terminal on its standard input into raw mode; these run beside a
  // conversion that owns the terminal, so they get none.
  options.null_stdin = true;
  options.time_limit_seconds = limit;
  return options;
}

}  // namespace

Result<int> SystemMediaTools::convert(const std::vector<std::string>& args, OutputStreams streams,
                                      const LineHandler& on_line, const platform::CancelToken& cancel) {
  platform::ChildProcess ffmpeg;
  if (auto started = ffmpeg.start(args, conversion_options(streams)); !started) return failure(started.error());
  std::string line;
  while (ffmpeg.read_line(line, &cancel)) on_line(line, ffmpeg.last_line_end());
  return ffmpeg.wait(&cancel);
}

Result<ToolAnswer> SystemMediaTools::query(const std::vector<std::string>& args, const platform::CancelToken* cancel) {
  // A probe has nothing to close: a cancelled one is killed at once.
  auto options = capture_options(PROBE_TIME_LIMIT_SECONDS);
  options.hide_console = true;
  options.interrupt_grace_seconds = 0.0;
  auto result = platform::run(args, options, cancel);
  if (!result.started()) return failure(*result.start_error);
  if (result.timed_out) return failure(Error::of(Error::Kind::timed_out));
  if (cancel && cancel->cancelled()) return failure(Error::of(Error::Kind::cancelled));
  return ToolAnswer{result.status, std::move(result.out)};
}

Result<std::string> SystemMediaTools::extract_frame(const std::vector<std::string>& args,
                                                    const platform::CancelToken* cancel) {
  // A frame has nothing to close either.
  auto options = capture_options(FRAME_TIME_LIMIT_SECONDS);
  options.interrupt_grace_seconds = 0.0;
  auto result = platform::run(args, options, cancel);
  if (!result.started()) return failure(*result.start_error);
  if (result.timed_out) return failure(Error::of(Error::Kind::timed_out));
  if (cancel && cancel->cancelled()) return failure(Error::of(Error::Kind::cancelled));
  if (result.status != 0 || result.out.empty()) return failure(Error::exited_with(result.status));
  return std::move(result.out);
}

}  // namespace ostrimo
