/*
 * Builds the argument lists for ffprobe and ffmpeg, runs probes through a MediaTools and turns
 * their text into optional values. A probe takes one path: an argument builder, then run_tool,
 * then a parser that sees nothing but the output text, so parsing can be tested without starting a
 * process. A failed run and an unreadable answer both come back as nullopt, so a caller cannot
 * tell them apart. No state is kept between calls.
 */
#include "conversion/media_tools.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "common/number_text.hpp"
#include "platform/file_locations.hpp"

namespace ostrimo {

std::string media_path_arg(const std::string& path) {
  const auto colon = path.find(':');
  const bool protocol_like = colon != std::string::npos && colon < path.find('/') &&
                             !platform::starts_with_drive_letter(path);
  if (path.rfind("-", 0) == 0 || protocol_like) return "file:" + path;
  return path;
}

std::vector<std::string> duration_probe_args(const std::string& media_path) {
  return {FFPROBE, "-v", "error", "-show_entries", "format=duration", "-of",
          "default=noprint_wrappers=1:nokey=1", media_path_arg(media_path)};
}

std::optional<double> parse_probe_duration(const std::string& output) {
  double seconds = 0.0;
  if (!parse_decimal(output, seconds)) return std::nullopt;
  return seconds;
}

std::optional<std::string> run_tool(MediaTools& tools, const std::vector<std::string>& args,
                                    const platform::CancelToken* cancel, bool require_success) {
  auto answer = tools.query(args, cancel);
  // The token is checked again after the query returns, so an answer that arrives just as the run
  // is cancelled is dropped. `cancel` may be null, hence the test before the call.
  if (!answer || (cancel && cancel->cancelled())) return std::nullopt;
  // Without `require_success`, what a failing program printed is still handed on, and the parser
  // decides whether it is usable.
  if (require_success && answer->status != 0) return std::nullopt;
  return std::move(answer).value().out;
}

std::optional<double> probe_duration(MediaTools& tools, const std::string& media_path,
                                     const platform::CancelToken* cancel, bool require_success) {
  const auto output = run_tool(tools, duration_probe_args(media_path), cancel, require_success);
  if (!output) return std::nullopt;
  return parse_probe_duration(*output);
}

std::vector<std::string> raw_frame_args(const Number& timestamp, const std::string& media_path, int width,
                                        int height, const std::string& pixel_format) {
  // "-ss" stands before "-i" so that it applies to the input and ffmpeg seeks there before
  // decoding. Raw video has no header, so the reader must know the size and pixel format it asked
  // for: 16x9 in rgb24 is 16 * 9 * 3 = 432 bytes.
  return {FFMPEG, "-ss", timestamp.text(), "-i", media_path_arg(media_path), "-vframes", "1", "-f", "rawvideo",
          "-pix_fmt", pixel_format, "-s", fmt::format("{}x{}", width, height), "pipe:1"};
}

std::vector<std::string> picture_size_probe_args(const std::string& media_path) {
  return {FFPROBE, "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height,avg_frame_rate",
          "-of", "json", media_path_arg(media_path)};
}

std::vector<std::string> audio_layout_probe_args(const std::string& media_path) {
  return {FFPROBE, "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=channels,channel_layout",
          "-of", "json", media_path_arg(media_path)};
}

namespace {

// The first entry of the probe's "streams" array, or nothing.
std::optional<nlohmann::json> first_stream(const std::string& probe_output) {
  // The false turns exceptions off: empty or malformed output gives a discarded value, which the
  // next line tests.
  const auto document = nlohmann::json::parse(probe_output, nullptr, false);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto streams = document.find("streams");
  // The empty test must come before the [0], since indexing past the end of a const array is
  // undefined.
  if (streams == document.end() || !streams->is_array() || streams->empty() || !(*streams)[0].is_object()) {
    return std::nullopt;
  }
  return (*streams)[0];
}

// 0 stands for missing, not an integer or out of range, so callers need a single test. The string
// "720" gives 0 as well. The upper bound, 2^30, keeps the cast to int from overflowing.
int positive_int(const nlohmann::json& stream, const char* key) {
  const auto value = stream.find(key);
  if (value == stream.end() || !value->is_number_integer()) return 0;
  const auto number = value->get<std::int64_t>();
  return number > 0 && number < (1 << 30) ? static_cast<int>(number) : 0;
}

// A rate as ffprobe writes it, "25/1" or "30000/1001"; 0 for "0/0" or anything else.
double frame_rate(const nlohmann::json& stream, const char* key) {
  const auto value = stream.find(key);
  if (value == stream.end() || !value->is_string()) return 0.0;
  const std::string& text = value->get_ref<const std::string&>();
  const auto slash = text.find('/');
  double numerator = 0.0;
  double denominator = 1.0;
  // Without a slash, substr(0, npos) takes the whole text and the denominator stays 1, so "25"
  // reads as 25.
  if (!parse_decimal(text.substr(0, slash), numerator)) return 0.0;
  if (slash != std::string::npos && !parse_decimal(text.substr(slash + 1), denominator)) return 0.0;
  // "30000/1001" gives about 29.97; "0/0" stops at the denominator test, so nothing is divided by
  // zero.
  const double rate = denominator > 0 ? numerator / denominator : 0.0;
  return rate > 0 && rate < 10000 ? rate : 0.0;
}

}  // namespace

std::optional<PictureSize> parse_picture_size(const std::string& probe_output) {
  const auto stream = first_stream(probe_output);
  if (!stream) return std::nullopt;
  const PictureSize size{positive_int(*stream, "width"), positive_int(*stream, "height"),
                         frame_rate(*stream, "avg_frame_rate")};
  // An unknown frame rate does not reject the stream; a missing width or height does.
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

std::optional<AudioLayout> parse_audio_layout(const std::string& probe_output) {
  const auto stream = first_stream(probe_output);
  if (!stream) return std::nullopt;
  AudioLayout audio{positive_int(*stream, "channels"), ""};
  if (const auto layout = stream->find("channel_layout"); layout != stream->end() && layout->is_string()) {
    audio.layout = layout->get<std::string>();
  }
  if (audio.channels == 0) return std::nullopt;
  return audio;
}

std::optional<PictureSize> probe_picture_size(MediaTools& tools, const std::string& media_path,
                                              const platform::CancelToken* cancel) {
  const auto output = run_tool(tools, picture_size_probe_args(media_path), cancel, true);
  return output ? parse_picture_size(*output) : std::nullopt;
}

std::optional<AudioLayout> probe_audio_layout(MediaTools& tools, const std::string& media_path,
                                              const platform::CancelToken* cancel) {
  const auto output = run_tool(tools, audio_layout_probe_args(media_path), cancel, true);
  return output ? parse_audio_layout(*output) : std::nullopt;
}

}  // namespace ostrimo
