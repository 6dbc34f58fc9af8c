// Runs one planned ffmpeg argument list: reports progress to a sink, stops when its
// cancel token is pulled, retries once where an encoder refuses the input's shape, and
// cleans up after a failure. Prints nothing and reads no terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/ffmpeg_output.hpp"
#include "conversion/media_tools.hpp"
#include "conversion/progress.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo {

// What the face decided about a file at the output.
enum class ReplaceDecision {
  refuse,      // a file there refuses the run; ffmpeg is not given "-y"
  found_free,  // the face looked and found nothing there (the window): a file there now
               // still refuses the run, but ffmpeg is given "-y" so that it never asks
  replace,     // the user agreed to replace the file there; ffmpeg is given "-y"
};

struct ConversionRun {
  std::vector<std::string> args;  // "ffmpeg" first and the output path last, planned by the caller
  std::string input;              // the input path, probed when a retry needs its shape
  std::string output;             // the output path as a file name (no "file:" prefix)
  ReplaceDecision replace = ReplaceDecision::refuse;
  OutputStreams streams = OutputStreams::standard_error;
  ProgressParser progress = read_status_line;
  std::optional<double> total_seconds;  // reported with every progress value
  // A run that writes no packets succeeds (the first pass of a two-pass encode, whose
  // encoder may only gather statistics); otherwise "Output file is empty" fails it.
  bool empty_output_ok = false;
};

struct RunOutcome {
  enum class Kind { succeeded, failed, cancelled, not_found, cannot_start, refused };
  enum class Refusal { none, output_exists, no_arguments };
  Kind kind = Kind::failed;
  // failed: ffmpeg's last error line ("" when it gave none); not_found and
  // cannot_start: the system's reason.
  std::string error;
  Refusal refusal = Refusal::none;
  bool padded_to_even_size = false;      // the run that counts had the picture padded
  bool channel_layout_converted = false; // ... the audio remapped to a layout the encoder takes
  bool downmixed_to_stereo = false;      // ... the audio downmixed to stereo
  bool output_removed = false;           // a failed run's output was removed
  bool partial_output_kept = false;      // cancelled, and what ffmpeg wrote is still there (never empty)
  bool size_corrected = false;           // a sized encode ran once more, above its target
  bool target_missed = false;            // failed: a sized encode stayed above its target (`error` says so)
};

// The argument list as ffmpeg gets it: `args` with "-y" after "ffmpeg" when the
// decision lets ffmpeg write over a file.
std::vector<std::string> ffmpeg_arguments(std::vector<std::string> args, ReplaceDecision replace);

// Runs `run.args` (see ffmpeg_arguments) through `tools` (see MediaTools::convert) and
// gives the outcome; `cancel`, pulled from any thread, interrupts ffmpeg, which then
// closes its file. When an encoder that needs
// even sizes fails on an input of odd width or height, the run is repeated once with
// the picture padded; when the audio encoder refuses the channel layout, once with the
// audio remapped; when it cannot be set up for more than two channels, once downmixed
// to stereo (each announced to the sink first; none when ffmpeg lacks the encoder). A
// run that ended with status 0 but could not write its file or encoded nothing counts
// as failed (see FfmpegReport). A failed run's output is removed unless a file stood
// there before that the caller had not agreed to replace; a cancelled run's output
// stays unless it is empty.
// Writes at run.output as it stands: the caller has refused an output that is the
// input (output_is_input) before anything else.
// Runs ffmpeg and ffprobe through `tools`; safe on any thread, one run per call.
RunOutcome run_conversion(MediaTools& tools, const ConversionRun& run, ProgressSink& sink,
                          const platform::CancelToken& cancel);

// Removes what ffmpeg wrote at `output` (for an image-sequence pattern, its numbered
// files from 1 upward); true when something was removed.
bool remove_output(const std::string& output);

// The argument list with the picture padded to even width and height, for encoders
// that refuse odd ones; "-y" after "ffmpeg", as a failed attempt may have left a file.
std::vector<std::string> even_size_retry_args(const std::vector<std::string>& args);

// The argument list with the audio remapped to a layout most encoders take.
std::vector<std::string> channel_layout_retry_args(const std::vector<std::string>& args);

// The argument list with the audio downmixed to two channels.
std::vector<std::string> stereo_retry_args(const std::vector<std::string>& args);

}  // namespace ostrimo
