// Conversion of one file with a built-in format and profile.
#pragma once

#include <optional>
#include <string>

#include "common/clip_value.hpp"
#include "common/number_text.hpp"

namespace ostrimo::cli {

// Converts `input_file` with ffmpeg and reports on standard output; records the
// outcome in the statistics store. Returns true when ffmpeg ended with status 0.
// Starts ffmpeg (and, with `preview`, ffprobe and frame extractions) as children.
bool convert_file_cli(const std::string& input_file, const std::optional<std::string>& output_file,
                      const std::string& format_name, const std::string& profile_name, bool verbose = false,
                      const ClipValue& start_time = {}, const ClipValue& end_time = {},
                      const ClipValue& duration = {}, bool preview = false,
                      const Number& preview_interval = Number::real(2.0));

}  // namespace ostrimo::cli
