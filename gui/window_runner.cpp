/*
 * Runs one conversion on a worker thread and turns its outcome into text for the window.
 * WindowRunner::start hands the job to convert_file_thread, which probes the duration, runs the
 * conversion, and posts progress, a result dialog unless the run was cancelled, and finally
 * reset_ui. The view is touched only inside posted calls, and a shared flag makes those still
 * queued after a stop do nothing. Stopping cancels, joins, and then reads the recorded outcome to
 * decide whether a partial output is removed.
 */
#include "gui/window_runner.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/path_text.hpp"
#include "conversion/conversion_runner.hpp"
#include "conversion/media_tools.hpp"
#include "conversion/missing_encoder.hpp"
#include "conversion/progress.hpp"
#include "conversion/sized_runner.hpp"
#include "conversion/system_media_tools.hpp"
#include "conversion/source_streams.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo::gui {
namespace {

using Post = std::function<void(std::function<void(ConversionView&)>)>;

// Compares with the six ASCII blanks directly, so the result depends on no locale and bytes of
// UTF-8 letters never match.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Hands the run's progress to the window's thread. At most one update waits there at a
// time and it shows the newest value when it runs: ffmpeg can print far faster than
// the window redraws, and a queue of stale updates would hold up every click and
// redraw behind it. Values still arrive in order, and before the result.
class ProgressPoster final : public ProgressSink {
 public:
  // post is kept by reference and must outlive this object; the duration is copied because
  // on_output may fill it in later.
  ProgressPoster(std::optional<double> duration, const Post& post) : duration_(duration), post_(post) {}
  void on_output(std::string_view line, char) override {
    // Without a duration from ffprobe, ffmpeg's own report of the input's duration
    // serves, which comes before the first progress line.
    if (duration_ && *duration_ > 0) return;
    if (const auto seconds = duration_line_seconds(line)) duration_ = seconds;
  }
  void on_progress(const Progress& progress) override {
    // Without a length there is no share to show, and a zero length would be a division by zero.
    if (!duration_ || *duration_ == 0) return;
    // The "-progress" lines carry no speed: the last one ffmpeg's status lines gave holds.
    if (progress.speed) speed_ = progress.speed;
    // Capped because ffmpeg's time can run past the probed duration. With several passes, half of
    // pass 2 of 2 gives (2 - 1 + 0.5) / 2 = 0.75.
    double share = std::min(progress.seconds / *duration_, 1.0);
    // The passes of a sized encode share the one bar.
    if (progress.passes > 1) share = (progress.pass - 1 + share) / progress.passes;
    {
      // Stored before the flag is tested below, so an update that is already waiting will find
      // this value.
      std::lock_guard lock(shared_->mutex);
      shared_->latest = {share * 100.0, progress.seconds, *duration_, speed_};
    }
    // exchange returns the old flag: true means a posted call has yet to run and will show the
    // newest value, so no second one is needed.
    if (shared_->waiting.exchange(true)) return;
    // The call holds its own share of the state, since it may run after the poster has been
    // destroyed at the end of the conversion.
    post_([shared = shared_](ConversionView& view) {
      // Cleared before the value is read. In the other order, a value stored between the two steps
      // would find the flag still set, post nothing, and never be shown.
      shared->waiting.store(false);
      ProgressShown latest;
      {
        // The lock covers only the copy, so a slow redraw does not hold up the worker.
        std::lock_guard lock(shared->mutex);
        latest = shared->latest;
      }
      view.update_progress(latest);
    });
  }

 private:
  struct Shared {
    std::mutex mutex;
    ProgressShown latest;
    std::atomic<bool> waiting{false};
  };
  std::optional<double> duration_;
  std::optional<double> speed_;
  const Post& post_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// What happened, as the first line of a failed run's box, from ffmpeg's reason.
std::string failure_heading(const std::string& reason) {
  const auto says = [&](std::string_view text) { return reason.find(text) != std::string::npos; };
  // The groups are tried in order and the first match wins: a reason with both "Permission denied"
  // and "Invalid argument" is reported as an output problem.
  if (says("No such file or directory") || says("Invalid data found") ||
      says("could not find codec parameters") || says("does not contain any stream")) {
    return "FFmpeg could not read the input file.";
  }
  if (says("Permission denied") || says("Read-only file system") || says("No space left on device")) {
    return "FFmpeg could not write the output file.";
  }
  if (says("Error parsing option") || says("Unrecognized option") || says("Invalid argument") ||
      says("Unable to parse") || says("Undefined constant") || says("Error setting option") ||
      says("Unknown encoder") || says("Option not found")) {
    return "FFmpeg refused a setting of this conversion; check the codec fields.";
  }
  return "FFmpeg stopped with an error.";
}

std::string success_text(const RunOutcome& outcome, const std::string& output, const SourceFitNotes& notes) {
  std::string text = fmt::format("Conversion completed!\nSaved to: {}", output);
  for (const auto& stream : notes.left_out) {
    // A stream without a codec name shows its type alone, as in "Stream 2 (data)".
    text += fmt::format("\nStream {} ({}{}) could not be copied into MKV and was left out.", stream.index,
                        stream.codec_type, stream.codec_name.empty() ? "" : " " + stream.codec_name);
  }
  if (notes.lost_rotation != 0) {
    // The rotation may be negative; -90 is shown as 90 degrees.
    text += fmt::format("\nMKV cannot store the video's rotation by {} degrees, so the copy plays turned; a "
                        "re-encoding profile turns it upright.", std::abs(notes.lost_rotation));
  }
  if (outcome.padded_to_even_size) {
    text += "\nThe picture was padded by one pixel to an even size, which the encoder requires.";
  }
  if (outcome.channel_layout_converted) text += "\nThe audio was remapped to a channel layout the encoder takes.";
  if (outcome.downmixed_to_stereo) text += "\nThe audio was downmixed to stereo, which the encoder takes at this bitrate.";
  if (outcome.size_corrected) text += "\nThe first encode came out above the target size, so it was encoded once more.";
  return text;
}

// The dialog that reports an outcome; nothing for a cancelled run. A failure for want
// of an encoder lists ffmpeg's encoders to say which profiles can run.
std::optional<ResultDialog> result_dialog(MediaTools& tools, const RunOutcome& outcome,
                                          const WindowConversion& conversion, const platform::CancelToken& cancel) {
  const std::string& output = conversion.output;
  using Kind = RunOutcome::Kind;
  switch (outcome.kind) {
    case Kind::succeeded:
      return ResultDialog{false, "Success", success_text(outcome, output, conversion.notes)};
    case Kind::failed: {
      // A missed target size already has its own explanation, so the search for a missing encoder
      // is skipped.
      if (outcome.target_missed) return ResultDialog{true, "Error", outcome.error + "."};
      // Takes the cancel token, so a stop can also reach the work done after the conversion
      // itself.
      const auto missing =
          explain_missing_encoder(tools, outcome.error, conversion.cmd, conversion.format_name, &cancel);
      std::string text = missing ? "This FFmpeg cannot encode with the chosen codec." : failure_heading(outcome.error);
      if (!outcome.error.empty()) text += "\n\nffmpeg: " + outcome.error;
      if (missing) text += fmt::format("\n\n{}", fmt::join(missing_encoder_lines(*missing), "\n"));
      return ResultDialog{true, "Error", text};
    }
    case Kind::cancelled:
      return std::nullopt;
    case Kind::not_found:
      return ResultDialog{true, "Error", std::string(FFMPEG_NOT_FOUND_TEXT)};
    case Kind::cannot_start:
      return ResultDialog{true, "Error", "FFmpeg could not be started: " + outcome.error};
    case Kind::refused:
      break;
  }
  // A refusal for any reason other than an existing output is worded as "nothing to run".
  const char* why =
      outcome.refusal == RunOutcome::Refusal::output_exists ? "the output file already exists" : "nothing to run";
  return ResultDialog{true, "Error", fmt::format("Failed to convert file: {}", why)};
}

}  // namespace

// A text of blanks alone becomes empty. The result is a copy, so it does not depend on the viewed
// text.
std::string trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string clock_text(double seconds) {
  // Rounded before it is split, so the parts carry correctly: 59.6 becomes 60 and shows as "1:00",
  // 3599.5 shows as "1:00:00". Negative times show as "0:00".
  const long whole = std::lround(std::max(0.0, seconds));
  if (whole >= 3600) return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::optional<double> duration_line_seconds(std::string_view line) {
  // Static, so the pattern is compiled once and not for every line of output.
  static const std::regex DURATION(R"(Duration: (\d+):(\d{2}):(\d{2}(?:\.\d+)?))");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(line.begin(), line.end(), match, DURATION)) return std::nullopt;
  // "Duration: 00:01:02.50" gives 62.5; "Duration: N/A" does not match and gives nothing.
  return std::stod(match[1].str()) * 3600 + std::stod(match[2].str()) * 60 + std::stod(match[3].str());
}

RunOutcome run_window_conversion(MediaTools& tools, const WindowConversion& conversion,
                                 std::optional<double> duration, ProgressSink& sink,
                                 const platform::CancelToken& cancel) {
  ConversionRun run;
  run.args = conversion.cmd;
  run.input = conversion.input;
  run.output = conversion.output;
  run.replace = conversion.replace;
  // ffmpeg logs to standard error, so with the streams merged the sink can see the "Duration:"
  // line as well as the progress.
  run.streams = OutputStreams::merged;
  run.progress = read_status_line;
  run.total_seconds = duration;
  return conversion.sized ? run_sized_conversion(tools, run, *conversion.sized, sink, cancel)
                          : run_conversion(tools, run, sink, cancel);
}

std::optional<RunOutcome> convert_file_thread(const WindowConversion& conversion,
                                              const platform::CancelToken& cancel, const Post& post) {
  // Stays empty when an exception ends the work before the run has an outcome.
  std::optional<RunOutcome> result;
  try {
    SystemMediaTools tools;
    const std::optional<double> duration = probe_duration(tools, conversion.input, &cancel, true);
    ProgressPoster sink(duration, post);
    const RunOutcome outcome = run_window_conversion(tools, conversion, duration, sink, cancel);
    // Recorded before the dialog is built, so the outcome is still returned if that step throws.
    result = outcome;
    if (auto dialog = result_dialog(tools, outcome, conversion, cancel)) {
      post([dialog = *std::move(dialog)](ConversionView& view) { view.show_result(dialog); });
    }
  } catch (const std::exception& error) {
    // An exception leaving a thread's function would terminate the program, so it is turned into a
    // dialog here.
    post([text = fmt::format("Failed to convert file: {}", error.what())](ConversionView& view) {
      view.show_result({true, "Error", text});
    });
  } catch (...) {
    post([](ConversionView& view) { view.show_result({true, "Error", "Failed to convert file: unknown error"}); });
  }
  // Posted last, after any dialog; start relies on it as the sign that the worker has nothing left
  // to do but return.
  post([](ConversionView& view) { view.reset_ui(); });
  return result;
}

WindowRunner::WindowRunner(tk::Poster poster, ConversionView& view) : poster_(std::move(poster)), view_(view) {}

// Destroying a std::thread that is still joinable terminates the program, so the worker is always
// joined first.
WindowRunner::~WindowRunner() { stop_and_discard(); }

void WindowRunner::start(WindowConversion conversion) {
  if (worker_.joinable()) worker_.join();  // done: Convert is enabled again only after reset_ui
  // Replaced only after the join above, because the previous worker held a plain pointer to the
  // old token.
  cancel_ = std::make_unique<platform::CancelToken>();
  output_ = conversion.output;
  // Each posted call carries the flag and tests it when it runs, not when it is posted. The flag
  // is a plain bool, so stop_and_discard belongs on the thread that runs the posted calls.
  Post post = [poster = poster_, alive = view_alive_, view = &view_](std::function<void(ConversionView&)> call) {
    poster.post([alive, view, call = std::move(call)] {
      if (*alive) call(*view);
    });
  };
  // Cleared before the thread exists, since the worker writes outcome_ without a lock.
  outcome_.reset();
  worker_ = std::thread([this, conversion = std::move(conversion), cancel = cancel_.get(), post = std::move(post)] {
    outcome_ = convert_file_thread(conversion, *cancel, post);
  });
}

void WindowRunner::stop_and_discard() {
  // Nothing was started, or the last worker has already been joined.
  if (!worker_.joinable()) return;
  *view_alive_ = false;
  // Calls already queued keep the old flag, now false; the new one serves a later start.
  view_alive_ = std::make_shared<bool>(true);
  // Must come before the join, which would otherwise wait for the whole conversion.
  cancel_->cancel();
  // After the join outcome_ is final and can be read without a lock.
  worker_.join();
  // Only what the interrupted ffmpeg wrote goes: a run that ended before the stop keeps
  // its file, and one stopped before ffmpeg wrote anything leaves the old file alone.
  if (outcome_ && outcome_->kind == RunOutcome::Kind::cancelled && outcome_->partial_output_kept) {
    // Uses the path saved by start, as the conversion itself was moved into the worker.
    remove_output(output_);
  }
}

}  // namespace ostrimo::gui
