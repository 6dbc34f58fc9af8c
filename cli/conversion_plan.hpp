// What a single-file conversion will do: its output path and ffmpeg's argument list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "common/clip_value.hpp"

namespace ostrimo::cli {

struct ClipRange {
  ClipValue start;
  ClipValue end;
  ClipValue duration;
  bool any_present() const { return start.present() || end.present() || duration.present(); }
};

// The output path: `output_file` unchanged when given, else beside the input as
// stem + "_clip" or "_converted" + the profile's output extension.
std::string derive_output_path(const std::string& input_path, const std::optional<std::string>& output_file,
                               const FormatEntry& format, const ProfileRecord& profile, const ClipRange& clip);

// The arguments that end the clip: "-t" duration, "-to" end, or "-t" end - start.
std::vector<std::string> clip_end_args(const ClipRange& clip);

// ffmpeg's argument list for converting `input_path` to `output_path` with the profile.
// Paths that ffmpeg would read as options or protocols go with a "file:" prefix.
std::vector<std::string> compose_ffmpeg_args(const std::string& input_path, const std::string& output_path,
                                             const ProfileRecord& profile, const ClipRange& clip);

// Whether the video encoder refuses odd picture widths and heights.
bool encoder_needs_even_size(const std::string& video_codec);

// The argument list with `extra` inserted just before its last element (the output).
std::vector<std::string> insert_before_output(std::vector<std::string> args, const std::vector<std::string>& extra);

// The list joined by single blanks, as the verbose mode shows it.
std::string command_line_text(const std::vector<std::string>& args);

}  // namespace ostrimo::cli
