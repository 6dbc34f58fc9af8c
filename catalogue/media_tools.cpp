/*
 * Builds the argument lists for ffmpeg and ffprobe, runs them as child processes and turns their
 * output into numbers, sizes or frame bytes. User-supplied media paths go through media_path_arg
 * before they reach a command. The probes and the frame extraction capture standard output,
 * discard standard error and give the child no standard input. Failures come back as an empty
 * optional.
 */
#include "catalogue/media_tools.hpp"

#include <fmt/format.h>

#include "platform/file_locations.hpp"

namespace ostrimo {

std::string media_path_arg(const std::string& path) {
  const auto colon = path.find(':');
  // When there is no slash, find gives npos, the largest value, so "a:b.mp4" counts as
  // protocol-like. In "./a:b.mp4" the slash comes first and the path stays as it is.
  const bool protocol_like = colon != std::string::npos && colon < path.find('/') &&
                             !platform::starts_with_drive_letter(path);
  if (path.rfind("-", 0) == 0 || protocol_like) return "file:" + path;
  return path;
}

std::vector<std::string> duration_probe_args(const std::string& media_path) {
  // The -of options strip the section wrapper and the key, leaving a bare number for
  // parse_probe_duration.
  return {FFPROBE, "-v", "error", "-show_entries", "format=duration", "-of",
          "default=noprint_wrappers=1:nokey=1", media_path_arg(media_path)};
}

std::optional<double> parse_probe_duration(const std::string& output) {
  double seconds = 0.0;
  if (!parse_decimal(output, seconds)) return std::nullopt;
  return seconds;
}

std::optional<double> probe_duration(const std::string& media_path, bool require_success) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::discard;
  options.null_stdin = true;
  const auto result = platform::run(duration_probe_args(media_path), options);
  if (!result.started()) return std::nullopt;
  // Without require_success, a duration that was printed is still used even if ffprobe then exits
  // with an error.
  if (require_success && result.status != 0) return std::nullopt;
  return parse_probe_duration(result.out);
}

std::vector<std::string> raw_frame_args(const Number& timestamp, const std::string& media_path, int width,
                                        int height, const std::string& pixel_format) {
  // Placed before -i, -ss seeks in the input instead of decoding and dropping everything up to the
  // timestamp.
  return {FFMPEG, "-ss", timestamp.text(), "-i", media_path_arg(media_path), "-vframes", "1", "-f", "rawvideo",
          "-pix_fmt", pixel_format, "-s", fmt::format("{}x{}", width, height), "pipe:1"};
}

std::optional<PictureSize> probe_picture_size(const std::string& media_path) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::discard;
  options.null_stdin = true;
  // The csv options drop the section name and separate the fields with x, so the output looks like
  // "1920x1080".
  const auto result = platform::run({FFPROBE, "-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=width,height", "-of", "csv=p=0:s=x", media_path_arg(media_path)},
                                    options);
  if (!result.succeeded()) return std::nullopt;
  const auto x = result.out.find('x');
  std::int64_t width = 0, height = 0;
  if (x == std::string::npos || !parse_integer(result.out.substr(0, x), width) ||
      !parse_integer(result.out.substr(x + 1), height) || width <= 0 || height <= 0) {
    return std::nullopt;
  }
  return PictureSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<std::string> extract_raw_frame(const std::vector<std::string>& args,
                                             std::optional<platform::StartError>* start_error) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::discard;
  // ffmpeg puts a terminal on its standard input into raw mode; the extraction runs
  // beside a conversion that owns the terminal, so it gets none.
  options.null_stdin = true;
  auto result = platform::run(args, options);
  if (!result.started()) {
    // Written only when the start fails; a caller that gets nothing and finds it unset knows
    // ffmpeg did run.
    if (start_error) *start_error = result.start_error;
    return std::nullopt;
  }
  if (result.status != 0 || result.out.empty()) return std::nullopt;
  // out is a member, so a plain return would copy the whole frame; the move hands over its buffer.
  return std::move(result.out);
}

std::optional<double> progress_seconds(const std::string& line) {
  static const std::string key = "out_time_ms=";
  if (line.compare(0, key.size(), key) != 0) return std::nullopt;
  std::string value = line.substr(key.size());
  // Keeps only the text up to a second "=", so "3000000=x" reads as 3000000.
  if (const auto next = value.find('='); next != std::string::npos) value.resize(next);
  std::int64_t micros = 0;
  if (!parse_integer(value, micros)) return std::nullopt;
  // Despite the "ms" in the key the value is in microseconds: 1500000 gives 1.5.
  return static_cast<double>(micros) / 1000000.0;
}

}  // namespace ostrimo
