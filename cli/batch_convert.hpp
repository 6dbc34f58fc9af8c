// The two batch forms: a JSON job file and a list of files.
#pragma once

#include <string>
#include <vector>

#include "cli/convert_file.hpp"
#include "common/clip_value.hpp"

namespace ostrimo::cli {

// Validates every job of the file, then converts them in order. Returns 0 when every
// job succeeded, else 1.
int batch_convert_json(const std::string& json_file, const ConversionContext& context, bool verbose = false,
                       bool stop_on_error = true);

// Converts every listed file with one format, profile and clip range. Returns 0 when
// every file succeeded, 130 when the token was cancelled, else 1.
int batch_convert(const std::vector<std::string>& files, const std::string& format_name,
                  const std::string& profile_name, const ConversionContext& context, bool verbose = false,
                  const ClipRange& clip = {});

}  // namespace ostrimo::cli
