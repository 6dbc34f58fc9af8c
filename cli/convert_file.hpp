// Conversion of one file with a built-in format and profile, as the command line
// shows it.
#pragma once

#include "common/number_text.hpp"
#include "conversion/conversion_request.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo {
class ConversionStats;
}

namespace ostrimo::cli {

struct ConvertOptions {
  bool verbose = false;
  bool preview = false;
  Number preview_interval = Number::real(2.0);
};

// What the conversions of one command share: the statistics store (nullptr in a build
// without it) and the token that Ctrl+C cancels.
struct ConversionContext {
  ConversionStats* stats = nullptr;
  const platform::CancelToken& cancel;
};

// Converts the request's input with ffmpeg and reports on standard output; records the
// outcome in the statistics store. Returns true when the conversion succeeded. Starts
// ffmpeg (and ffprobe, and with the preview frame extractions) as children.
bool convert_file_cli(const ConversionRequest& request, const ConvertOptions& options,
                      const ConversionContext& context);

}  // namespace ostrimo::cli
