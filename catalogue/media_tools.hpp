// What the program asks of the external ffmpeg and ffprobe programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/number_text.hpp"
#include "platform/child_process.hpp"

namespace ostrimo {

inline constexpr const char* FFMPEG = "ffmpeg";
inline constexpr const char* FFPROBE = "ffprobe";

// A file path as ffmpeg and ffprobe must be given it: a path that begins with "-" or
// has a ":" before its first "/" (a drive letter aside) would be read as an option or a
// protocol, so it goes as "file:" + path; every other path stands as it is.
std::string media_path_arg(const std::string& path);

// The ffprobe argument list that prints a file's duration in seconds.
std::vector<std::string> duration_probe_args(const std::string& media_path);

// Reads the probe's output: trimmed of white space, one decimal number.
std::optional<double> parse_probe_duration(const std::string& output);

// Runs the duration probe (standard error discarded) and gives the duration, or
// nothing when ffprobe cannot start or prints no number. With `require_success` a
// non-zero exit status also gives nothing.
std::optional<double> probe_duration(const std::string& media_path, bool require_success = false);

// The 14-item argument list that has ffmpeg write one raw frame of `media_path` at
// `timestamp`, scaled to width x height, in `pixel_format` ("gray" or "rgb24").
std::vector<std::string> raw_frame_args(const Number& timestamp, const std::string& media_path, int width,
                                        int height, const std::string& pixel_format);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Width and height of the first video stream, from ffprobe; nothing when there is none.
std::optional<PictureSize> probe_picture_size(const std::string& media_path);

// Runs a raw-frame extraction. Gives the bytes on exit status 0 with at least one byte;
// nothing otherwise. `start_error` receives the reason when ffmpeg cannot start.
std::optional<std::string> extract_raw_frame(const std::vector<std::string>& args,
                                             std::optional<platform::StartError>* start_error = nullptr);

// The media time in seconds of a progress line "out_time_ms=<microseconds>", or nothing
// for other lines and values that are not integers.
std::optional<double> progress_seconds(const std::string& line);

}  // namespace ostrimo
