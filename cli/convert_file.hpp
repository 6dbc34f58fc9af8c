// Conversion of one file with a built-in format and profile, as the command line
// shows it.
#pragma once

#include "cli/text_output.hpp"
#include "common/number_text.hpp"
#include "conversion/progress.hpp"
#include "conversion/conversion_request.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo {
class ConversionStats;
class MediaTools;
}

namespace ostrimo::cli {

struct ConvertOptions {
  bool verbose = false;
  bool preview = false;
  Number preview_interval = Number::real(2.0);
  // Ask on the terminal before replacing an existing output (when there is one to ask
  // on); off for jobs that run beside others, which refuse such an output instead.
  bool may_ask = true;
  // Write under a temporary name in the output's folder and rename it into place only
  // after ffmpeg succeeded, so an interrupted or failed run never leaves a file at the
  // output path (not for image-sequence patterns, which are many files).
  bool temporary_output = false;
  // Takes the progress instead of the terminal's progress line (a batch's display of
  // several running jobs); called on the converting thread.
  ProgressSink* progress = nullptr;
};

// What the conversions of one command share: the statistics store (nullptr in a build
// without it), the token that Ctrl+C cancels, where the lines go (standard output
// when none is given) and the media tools that run ffmpeg and ffprobe. A store is used
// by one thread at a time.
struct ConversionContext {
  ConversionStats* stats = nullptr;
  const platform::CancelToken& cancel;
  TextOutput* out = nullptr;
  MediaTools& tools;
};

// Converts the request's input with ffmpeg and reports on the context's output; records the
// outcome in the statistics store. Returns true when the conversion succeeded. Starts
// ffmpeg (and ffprobe, and with the preview frame extractions) as children.
bool convert_file_cli(const ConversionRequest& request, const ConvertOptions& options,
                      const ConversionContext& context);

}  // namespace ostrimo::cli
