/*
 * Runs ffmpeg to its end and maps the result to a RunOutcome. run_conversion picks one of two
 * ways: a plain run, or one that reads progress lines from ffmpeg's standard error and feeds them
 * to the live preview. Both report through start_failure and finished.
 */
#include "cli/conversion_run.hpp"

#include "catalogue/media_tools.hpp"
#include "cli/conversion_plan.hpp"
#include "platform/child_process.hpp"
#include "platform/interrupt.hpp"
#include "preview/live_preview.hpp"

namespace ostrimo::cli {
namespace {

// Keeps a missing program apart from other start errors, so that callers can tell the two cases
// apart.
RunOutcome start_failure(const platform::StartError& error) {
  if (error.kind == platform::StartError::Kind::not_found) return {RunOutcome::Kind::not_found, error.message};
  return {RunOutcome::Kind::cannot_start, error.message};
}

// The interrupt is tested before the status, so an interrupted run counts as cancelled even if
// ffmpeg exits with 0.
RunOutcome finished(int status) {
  // ffmpeg got the interrupt from the terminal too and has closed its file by now.
  if (platform::interrupted()) return {RunOutcome::Kind::cancelled, ""};
  return {status == 0 ? RunOutcome::Kind::succeeded : RunOutcome::Kind::failed, ""};
}

RunOutcome run_plain(const std::vector<std::string>& args, bool verbose) {
  platform::ChildOptions options;
  const auto mode = verbose ? platform::Stream::inherit : platform::Stream::discard;
  options.stdout_mode = mode;
  options.stderr_mode = mode;
  const auto result = platform::run(args, options);
  if (!result.started()) return start_failure(*result.start_error);
  return finished(result.status);
}

RunOutcome run_with_preview(const std::vector<std::string>& args, const std::string& input_path,
                            const PreviewSettings& preview) {
  platform::ChildOptions options;
  // Progress arrives on standard error; standard output carries nothing we read, and a
  // pipe nobody drains could stall ffmpeg.
  options.stdout_mode = platform::Stream::discard;
  options.stderr_mode = platform::Stream::lines;
  platform::ChildProcess ffmpeg;
  // "pipe:2" sends the progress to standard error, the one stream read below.
  if (const auto error = ffmpeg.start(insert_before_output(args, {"-progress", "pipe:2"}), options)) {
    return start_failure(*error);
  }
  const double total = probe_duration(input_path).value_or(100.0);
  video_preview::reset_live_preview();
  std::string line;
  // Reads on to the end even after an interrupt: `continue` skips the drawing only, so ffmpeg does
  // not block on a full pipe while it closes its file.
  while (ffmpeg.read_line(line)) {
    const auto seconds = progress_seconds(line);
    if (!seconds || platform::interrupted()) continue;
    try {
      video_preview::print_progress_with_preview(input_path, *seconds, total, preview.interval, preview.width,
                                                 preview.height);
    } catch (...) {
      // A preview that cannot draw must not stop the conversion.
    }
  }
  return finished(ffmpeg.wait());
}

}  // namespace

RunOutcome run_conversion(const std::vector<std::string>& args, const std::string& input_path, bool verbose,
                          const std::optional<PreviewSettings>& preview) {
  // `verbose` has no effect with a preview, as standard error is then taken up by the progress
  // lines.
  if (preview) return run_with_preview(args, input_path, *preview);
  return run_plain(args, verbose);
}

}  // namespace ostrimo::cli
