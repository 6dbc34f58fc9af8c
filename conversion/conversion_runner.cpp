/*
 * Carries one ffmpeg job from its argument list to an outcome, repeating it with a changed list
 * when the failure points to an input shape the encoder cannot take. run_conversion stamps the
 * output file and then loops: run_once starts ffmpeg, passes its lines to the sink and to an
 * FfmpegReport, and sums up the end as an Attempt, from which retry_for derives another list or
 * nothing. The flags in RunOutcome live across the turns; they tell the caller what was changed
 * and limit each kind of retry to one, so ffmpeg starts at most four times. Cleanup after the loop
 * relies on the stamp taken before the first start.
 */
#include "conversion/conversion_runner.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "catalogue/output_files.hpp"
#include "conversion/conversion_plan.hpp"
#include "conversion/conversion_request.hpp"
#include "conversion/ffmpeg_output.hpp"
#include "conversion/media_tools.hpp"
#include "conversion/missing_encoder.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

// Rounds each side up to the next even number: a width of 853 gives ceil(426.5) * 2 = 854, while
// 854 stays as it is.
constexpr const char* EVEN_SIZE_FILTER = "pad=ceil(iw/2)*2:ceil(ih/2)*2";
constexpr const char* LAYOUT_FILTER = "aformat=channel_layouts=7.1|5.1|stereo|mono";
constexpr const char* STEREO_OPTION = "-ac";

// Gives the argument after the first occurrence of the option, or an empty string when the option
// is absent or stands last.
std::string value_after(const std::vector<std::string>& args, std::string_view option) {
  const auto found = std::find(args.begin(), args.end(), option);
  return found != args.end() && found + 1 != args.end() ? *(found + 1) : std::string();
}

std::vector<std::string> with_overwrite(std::vector<std::string> args) {
  // Looking at the second element first makes repeated calls harmless, which the retry lists
  // depend on.
  if (args.size() > 1 && args[1] != "-y") args.insert(args.begin() + 1, "-y");
  return args;
}

// One start of ffmpeg, what it said and how it ended.
struct Attempt {
  RunOutcome::Kind kind = RunOutcome::Kind::failed;
  std::string error;
  // This flag and the next are filled in only when ffmpeg ends with a nonzero status, so the
  // retries that need them cannot follow a status of 0.
  bool refused_channel_layout = false;
  bool encoder_setup_failed = false;
};

RunOutcome::Kind start_failure_kind(const Error& error) {
  return error.kind == Error::Kind::not_found ? RunOutcome::Kind::not_found : RunOutcome::Kind::cannot_start;
}

Attempt run_once(MediaTools& tools, const std::vector<std::string>& args, const ConversionRun& run,
                 ProgressSink& sink, const platform::CancelToken& cancel) {
  // A fresh report for each attempt, so an earlier attempt's errors cannot trigger another retry.
  FfmpegReport notes;
  const auto on_line = [&](const std::string& line, char line_end) {
    sink.on_output(line, line_end);
    notes.note(line);
    // Lines that arrive after cancelling are still shown and noted, but no longer move the
    // progress.
    if (cancel.cancelled()) return;
    if (const auto reading = run.progress(line)) sink.on_progress({reading->seconds, run.total_seconds, reading->speed});
  };
  const Result<int> status = tools.convert(args, run.streams, on_line, cancel);
  if (!status) return {start_failure_kind(status.error()), status.error().message};
  // Tested before the status, because an interrupted ffmpeg may end with either zero or an error
  // and must count as cancelled both ways.
  if (cancel.cancelled()) return {RunOutcome::Kind::cancelled, ""};
  if (*status == 0) {
    // ffmpeg 5.1 ends with 0 after a file it could not finish writing, or wrote empty.
    // A run allowed to write nothing still fails when what it wrote could not be written.
    auto failure = run.empty_output_ok ? notes.write_failure() : notes.failure_despite_success();
    if (failure) return {RunOutcome::Kind::failed, std::move(*failure)};
    return {RunOutcome::Kind::succeeded, ""};
  }
  return {RunOutcome::Kind::failed, notes.failure_reason(), notes.refused_channel_layout(), notes.encoder_setup_failed()};
}

// The retry that fits a failed attempt, announced to the sink, or nothing.
std::optional<std::vector<std::string>> retry_for(MediaTools& tools, const Attempt& attempt,
                                                  const std::vector<std::string>& args, const ConversionRun& run,
                                                  RunOutcome& outcome, ProgressSink& sink,
                                                  const platform::CancelToken& cancel) {
  // No other shape of the input helps an ffmpeg that lacks the encoder.
  if (parse_encoder_fault(attempt.error)) return std::nullopt;
  // Read from the current list, which already holds the additions of earlier retries; a further
  // retry adds to them.
  const std::string video_codec = value_after(args, "-c:v");
  if (!outcome.padded_to_even_size && encoder_needs_even_size(video_codec)) {
    // The failure alone does not prove an odd size, so the picture is measured first; without a
    // measured odd side the checks below get their turn.
    const auto size = probe_picture_size(tools, run.input, &cancel);
    if (size && (size->width % 2 != 0 || size->height % 2 != 0)) {
      outcome.padded_to_even_size = true;
      sink.on_retry({RetryNotice::Kind::even_size, video_codec, *size, ""});
      return even_size_retry_args(args);
    }
  }
  if (!outcome.channel_layout_converted && attempt.refused_channel_layout) {
    outcome.channel_layout_converted = true;
    // The layout is wanted only for the notice; the retry goes ahead even if the probe finds
    // nothing.
    const auto audio = probe_audio_layout(tools, run.input, &cancel);
    sink.on_retry({RetryNotice::Kind::channel_layout, value_after(args, "-c:a"), {}, audio ? audio->layout : ""});
    return channel_layout_retry_args(args);
  }
  // libvorbis has a minimum bitrate per channel that 7.1, 6.1 and 5.0 exceed at the
  // profiles' bitrates; stereo it always takes.
  if (!outcome.downmixed_to_stereo && attempt.encoder_setup_failed && !value_after(args, "-c:a").empty()) {
    // A failed setup can have many causes, so here the probe decides: without a known count above
    // two channels there is no downmix.
    const auto audio = probe_audio_layout(tools, run.input, &cancel);
    if (audio && audio->channels > 2) {
      outcome.downmixed_to_stereo = true;
      sink.on_retry({RetryNotice::Kind::stereo_downmix, value_after(args, "-c:a"), {}, audio->layout});
      return stereo_retry_args(args);
    }
  }
  return std::nullopt;
}

// What tells a file ffmpeg wrote from one it left alone.
struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  bool operator==(const FileStamp&) const = default;
};

// Stamps a numbered pattern by its first file. An error while reading size or time gives the
// default stamp, the same as for a missing file.
FileStamp stamp_of(const std::string& output) {
  const auto path = platform::path_from_utf8(is_numbered_pattern(output) ? numbered_file(output, 1) : output);
  FileStamp stamp;
  std::error_code error;
  stamp.size = std::filesystem::file_size(path, error);
  if (error) return {};
  stamp.written = std::filesystem::last_write_time(path, error);
  if (error) return {};
  stamp.exists = true;
  return stamp;
}

RunOutcome refused(RunOutcome::Refusal why) {
  RunOutcome outcome;
  outcome.kind = RunOutcome::Kind::refused;
  outcome.refusal = why;
  return outcome;
}

}  // namespace

bool remove_output(const std::string& output) {
  std::error_code error;
  if (!is_numbered_pattern(output)) return std::filesystem::remove(platform::path_from_utf8(output), error);
  bool removed = false;
  // Stops at the first number that cannot be removed: with files 1, 2, 3 and 5 present, number 5
  // stays.
  for (int number = 1; std::filesystem::remove(platform::path_from_utf8(numbered_file(output, number)), error); ++number) removed = true;
  return removed;
}

std::vector<std::string> ffmpeg_arguments(std::vector<std::string> args, ReplaceDecision replace) {
  return replace == ReplaceDecision::refuse ? args : with_overwrite(std::move(args));
}

std::vector<std::string> even_size_retry_args(const std::vector<std::string>& args) {
  return with_overwrite(insert_before_output(args, {"-vf", EVEN_SIZE_FILTER}));
}

std::vector<std::string> channel_layout_retry_args(const std::vector<std::string>& args) {
  return with_overwrite(insert_before_output(args, {"-af", LAYOUT_FILTER}));
}

std::vector<std::string> stereo_retry_args(const std::vector<std::string>& args) {
  return with_overwrite(insert_before_output(args, {STEREO_OPTION, "2"}));
}

RunOutcome run_conversion(MediaTools& tools, const ConversionRun& run, ProgressSink& sink,
                          const platform::CancelToken& cancel) {
  if (run.args.size() < 2) return refused(RunOutcome::Refusal::no_arguments);
  const bool existed = output_exists(run.output);
  // With found_free this catches a file that appeared after the face looked, before "-y" could let
  // ffmpeg overwrite it.
  if (existed && run.replace != ReplaceDecision::replace) return refused(RunOutcome::Refusal::output_exists);
  const FileStamp stamp_before = stamp_of(run.output);

  RunOutcome outcome;
  std::vector<std::string> args = ffmpeg_arguments(run.args, run.replace);
  for (;;) {
    // Checked on every turn, so cancelling during a retry's probe starts no further ffmpeg.
    if (cancel.cancelled()) {
      outcome.kind = RunOutcome::Kind::cancelled;
      break;
    }
    const Attempt attempt = run_once(tools, args, run, sink, cancel);
    // Only the kind and the error are taken over; replacing the whole outcome would lose the retry
    // flags and allow the same retry again.
    outcome.kind = attempt.kind;
    outcome.error = attempt.error;
    if (attempt.kind != RunOutcome::Kind::failed) break;
    auto retry = retry_for(tools, attempt, args, run, outcome, sink, cancel);
    if (!retry) break;
    // Clears what the failed attempt left before the next start, but spares an earlier file whose
    // size and time are unchanged, since ffmpeg may have failed before opening it.
    if (!(stamp_before.exists && stamp_of(run.output) == stamp_before)) remove_output(run.output);
    args = std::move(*retry);
  }
  // A file that stood there before and that ffmpeg never touched stays.
  const bool untouched = stamp_before.exists && stamp_of(run.output) == stamp_before;
  if (outcome.kind == RunOutcome::Kind::failed && !untouched) outcome.output_removed = remove_output(run.output);
  if (outcome.kind == RunOutcome::Kind::cancelled && !untouched) {
    // An empty partial file holds nothing worth keeping and would only block a retry.
    if (!is_numbered_pattern(run.output) && output_size(run.output) == std::uintmax_t{0}) remove_output(run.output);
    outcome.partial_output_kept = output_exists(run.output);
  }
  return outcome;
}

}  // namespace ostrimo
