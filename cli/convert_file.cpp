#include "cli/convert_file.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "catalogue/output_files.hpp"
#include "cli/progress_line.hpp"
#include "common/path_text.hpp"
#include "conversion/conversion_plan.hpp"
#include "conversion/conversion_runner.hpp"
#include "conversion/media_tools.hpp"
#include "conversion/missing_encoder.hpp"
#include "conversion/source_streams.hpp"
#include "conversion/sized_plan.hpp"
#include "conversion/sized_runner.hpp"
#include "platform/atomic_file.hpp"
#include "platform/terminal.hpp"
#include "preview/live_preview.hpp"
#include "preview/video_preview.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

using Clock = std::chrono::steady_clock;

// A checked plan and what the user decided about an existing output.
struct Job {
  ConversionPlan plan;
  ReplaceDecision replace = ReplaceDecision::refuse;
};

struct PreviewSettings {
  int width = 60;
  int height = 12;
  double interval = 2.0;
};

// Prints why a request cannot run.
void print_fault(TextOutput& out, RequestFault fault, const ConversionRequest& request) {
  switch (fault) {
    case RequestFault::input_not_found:
      out.print("[X] Error: Input file not found: {}\n", request.input);
      break;
    case RequestFault::unknown_format:
      out.print("[X] Error: Unknown format '{}'\n", request.format_name);
      break;
    case RequestFault::unknown_profile:
      out.print("[X] Error: Unknown profile '{}' for format '{}'\n", request.profile_name, request.format_name);
      out.print("[!] Use --list-profiles {} to see available profiles\n", request.format_name);
      break;
  }
}

void print_size_refusal(TextOutput& out, const SizeRefusal& refusal, const ConversionRequest& request) {
  const auto lines = size_refusal_lines(refusal, request.format_name, request.profile_name);
  out.print("[X] Error: {}\n", lines.front());
  for (std::size_t i = 1; i < lines.size(); ++i) out.print("[!] {}\n", lines[i]);
}

// The plan at the request's target size, or nothing after printing why it cannot be
// met. Probes the input only when the profile can be sized.
std::optional<ConversionPlan> plan_for_size(TextOutput& out, MediaTools& tools, ConversionPlan plan,
                                           const ConversionRequest& request) {
  if (!request.target_bytes) return plan;
  auto fitted = plan_for_target_size(tools, std::move(plan), request);
  if (!fitted) {
    print_size_refusal(out, fitted.error(), request);
    return std::nullopt;
  }
  if (fitted->sized->bitrates.audio_capped) {
    out.print("[!] {} kbit/s is the most this encoder takes; the output will be smaller than the target\n",
               fitted->sized->bitrates.audio_kbps);
  }
  return std::move(*fitted);
}

void print_header(TextOutput& out, const Job& job, ConversionStats* stats) {
  out.print("\n[>] Converting: {}\n", file_name(job.plan.input));
  out.print("[>] Output: {}\n", job.plan.output);
  out.print("[>] Format: {} -> {}\n", job.plan.format_name(), job.plan.profile_name);
  if (job.plan.sized) {
    out.print("[>] Target size: {}\n", megabytes_text(job.plan.sized->target_bytes));
  } else if (stats) {
    const SizeEstimate estimate =
        stats->estimate_output_size(job.plan.input, job.plan.format_name(), job.plan.profile_name);
    out.print("[>] Estimated output size: {} MB ({} confidence)\n", fixed_text(estimate.estimated_mb, 2),
               estimate.confidence);
    if (estimate.sample_count.value_or(0) > 0) out.print("    {}\n", estimate.message);
  }
}

// What the copy into Matroska leaves out or cannot keep, one line each.
void print_fit_notes(TextOutput& out, const SourceFitNotes& notes) {
  for (const auto& stream : notes.left_out) {
    out.print("[!] Stream {} ({}{}) cannot be copied into MKV; it is left out\n", stream.index, stream.codec_type,
               stream.codec_name.empty() ? "" : " " + stream.codec_name);
  }
  if (notes.lost_rotation != 0) {
    out.print("[!] The video is rotated by {} degrees, which MKV cannot store, so the copy plays turned; a "
               "re-encoding profile such as MP4 \"Balanced H.264\" turns it upright\n", std::abs(notes.lost_rotation));
  }
}

// ffmpeg would ask on its hidden standard error and wait; we ask ourselves, and only
// where someone can see the question and answer it.
bool may_write_output(TextOutput& out, Job& job, bool may_ask, const platform::CancelToken& cancel) {
  if (!output_exists(job.plan.output)) return true;
  if (may_ask && platform::stdin_is_terminal() && platform::stdout_is_terminal()) {
    out.print("Overwrite {}? [y/N] ", job.plan.output);
    out.flush();
    const std::optional<std::string> line = platform::read_input_line(cancel);
    if (cancel.cancelled()) {
      out.print("\n[X] Conversion cancelled\n");
      return false;
    }
    const std::string answer = to_lower_ascii(line.value_or(""));
    if (answer == "y" || answer == "yes") {
      job.replace = ReplaceDecision::replace;
      return true;
    }
  }
  out.print("[X] Error: Output file already exists: {}\n", job.plan.output);
  return false;
}

// Decides whether the live preview can run and prints the matching notice.
std::optional<PreviewSettings> set_up_preview(TextOutput& out, const Number& interval) {
  if (!video_preview::PREVIEW_AVAILABLE) {
    out.print("\n[!] Preview module not available, falling back to standard progress\n\n");
    return std::nullopt;
  }
  if (!video_preview::supports_color()) {
    out.print("\n[!] Color preview not available, falling back to standard progress\n\n");
    return std::nullopt;
  }
  const auto terminal = video_preview::terminal_size();
  PreviewSettings settings{std::min(terminal.columns, 60), std::min(terminal.lines - 8, 12), interval.value()};
  out.print("\n[*] Live preview enabled ({}x{})\n", settings.width, settings.height);
  out.print("[*] Updating every {}s\n\n", interval.text());
  return settings;
}

void print_install_hint(TextOutput& out) {
  out.print("\n[X] Error: FFmpeg not found!\n");
  out.print("[!] Please install FFmpeg:\n");
  out.print("   * Windows: https://www.gyan.dev/ffmpeg/builds/\n");
  out.print("   * macOS: brew install ffmpeg\n");
  out.print("   * Linux: apt install ffmpeg\n");
}

// The command line's face of a run: announces retries, passes ffmpeg's lines through
// in verbose mode, and draws the live preview or the progress line when there is one.
class CliSink : public ProgressSink {
 public:
  CliSink(TextOutput& out, bool show_output, std::string input, ProgressSink* forward)
      : out_(out), show_output_(show_output), input_(std::move(input)), forward_(forward) {}

  // Draws the live preview from now on, on a worker of its own (see LivePreviewWorker).
  void use_preview(const PreviewSettings& settings, const platform::CancelToken& cancel) {
    preview_ = std::make_unique<video_preview::LivePreviewWorker>(
        video_preview::ffmpeg_frames(cancel), [](std::string_view update) { platform::write_stdout(update); },
        video_preview::LivePreviewWorker::Shape{input_, settings.interval, settings.width, settings.height});
  }
  void use_progress_line() { line_ = std::make_unique<ProgressLine>(); }

  void on_progress(const Progress& progress) override {
    if (forward_) forward_->on_progress(progress);
    if (line_) line_->update(progress);
    if (preview_) preview_->offer(progress.seconds, progress.total.value_or(100.0));
  }

  void on_retry(const RetryNotice& notice) override {
    finish();
    if (notice.kind == RetryNotice::Kind::over_target) {
      out_.print("[!] The output came to {}, above the target of {}; encoding once more at a lower bitrate\n",
                 megabytes_text(notice.reached_bytes), megabytes_text(notice.target_bytes));
    } else if (notice.kind == RetryNotice::Kind::under_target) {
      out_.print("[!] The output came to {}, well below the target of {}; encoding once more at a higher bitrate\n",
                 megabytes_text(notice.reached_bytes), megabytes_text(notice.target_bytes));
    } else if (notice.kind == RetryNotice::Kind::even_size) {
      const PictureSize& size = notice.size;
      out_.print("[!] {} needs an even picture size; converting {}x{} again padded to {}x{}\n", notice.encoder,
                 size.width, size.height, size.width + size.width % 2, size.height + size.height % 2);
    } else if (notice.kind == RetryNotice::Kind::stereo_downmix) {
      out_.print("[!] {} cannot encode {} at this bitrate; converting again downmixed to stereo\n", notice.encoder,
                 notice.layout.empty() ? "this many channels" : notice.layout);
    } else {
      out_.print("[!] {} refused the channel layout{}; converting again with it remapped to 7.1, 5.1, stereo or mono\n",
                 notice.encoder.empty() ? "The audio encoder" : notice.encoder,
                 notice.layout.empty() ? "" : " " + notice.layout);
    }
    out_.flush();
  }

  void on_output(std::string_view line, char line_end) override {
    if (!show_output_) return;
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line_end != 0) std::fputc(line_end, stderr);
  }

  // Clears the progress line, or lets the preview draw what it was given, before other
  // output.
  void finish() {
    if (line_) line_->clear();
    if (preview_) preview_->settle();
  }

  // After the run: the preview draws what it was given and its worker ends.
  void stop() {
    finish();
    if (preview_) preview_->stop();
  }

 private:
  TextOutput& out_;
  bool show_output_;
  std::string input_;
  ProgressSink* forward_;
  std::unique_ptr<video_preview::LivePreviewWorker> preview_;
  std::unique_ptr<ProgressLine> line_;
};

void record(TextOutput& out, const Job& job, double elapsed, bool success, ConversionStats* stats) {
  if (!stats) return;
  const ConversionPlan& plan = job.plan;
  const auto saved =
      stats->record_conversion(plan.input, plan.output, plan.format_name(), plan.profile_name, elapsed, success);
  if (!saved) out.print("Warning: Could not save statistics: {}\n", saved.error().message);
}

// Prints how the run ended and records it; true on success.
bool report_outcome(TextOutput& out, const Job& job, const RunOutcome& outcome, double elapsed, bool verbose,
                    const ConversionContext& context) {
  ConversionStats* stats = context.stats;
  switch (outcome.kind) {
    case RunOutcome::Kind::not_found:
      print_install_hint(out);
      return false;
    case RunOutcome::Kind::cannot_start:
      out.print("\n[X] Error: Cannot start FFmpeg: {}\n", outcome.error);
      return false;
    case RunOutcome::Kind::refused:
      out.print("\n[X] Error: Output file already exists: {}\n", job.plan.output);
      return false;
    case RunOutcome::Kind::cancelled:
      out.print("\n[X] Conversion cancelled\n");
      if (outcome.partial_output_kept) out.print("[!] Partial output kept: {}\n", job.plan.output);
      return false;
    case RunOutcome::Kind::failed:
      out.print("\n[X] Conversion failed!\n");
      if (outcome.target_missed) {
        out.print("[!] {}\n", outcome.error);
      } else if (!outcome.error.empty()) {
        out.print("[!] ffmpeg: {}\n", outcome.error);
      }
      if (const auto missing = explain_missing_encoder(context.tools, outcome.error, job.plan.args,
                                                       job.plan.format_name(), &context.cancel)) {
        for (const auto& line : missing_encoder_lines(*missing)) out.print("[!] {}\n", line);
      }
      if (!verbose) out.print("[!] Use --verbose for detailed error output\n");
      record(out, job, elapsed, false, stats);
      return false;
    case RunOutcome::Kind::succeeded:
      break;
  }
  const double megabytes = static_cast<double>(output_size(job.plan.output).value_or(0)) / 1048576.0;
  out.print("\n[OK] Success! File saved to: {}\n", job.plan.output);
  out.print("[OK] Output size: {} MB\n", fixed_text(megabytes, 2));
  out.print("[OK] Conversion time: {} seconds\n", fixed_text(elapsed, 1));
  record(out, job, elapsed, true, stats);
  return true;
}

// The run as the options and the terminal want it, and its sink set up to match.
ConversionRun describe_run(const Job& job, const ConversionRequest& request, const ConvertOptions& options,
                           const std::optional<PreviewSettings>& preview, CliSink& sink,
                           const ConversionContext& context, bool prober_answers) {
  const auto total = [&] {
    if (!prober_answers) return clip_length(request.clip, std::nullopt);
    return clip_length(request.clip, probe_duration(context.tools, job.plan.input, &context.cancel));
  };
  ConversionRun run;
  run.args = job.plan.args;
  run.input = job.plan.input;
  run.output = job.plan.output;
  run.replace = job.replace;
  run.streams = options.verbose ? OutputStreams::standard_error_shown : OutputStreams::standard_error;
  if (preview) {
    run.args = insert_before_output(run.args, {"-progress", "pipe:2"});
    run.progress = read_progress_pipe_line;
    run.total_seconds = total();
    sink.use_preview(*preview, context.cancel);
  } else if (options.progress) {
    run.total_seconds = total();
  } else if (!options.verbose && platform::stdout_is_terminal()) {
    run.total_seconds = total();
    sink.use_progress_line();
  }
  return run;
}

// Plans the run to write under a temporary name beside the output ("clip.mp4" becomes
// ".clip.ostrimo-partial.mp4", the extension last so ffmpeg picks the same muxer),
// replacing what an interrupted earlier run left there. False, with the plan
// unchanged, for an image-sequence pattern.
bool stage_in_temporary(Job& job, const ConversionRequest& request, const CatalogueChoice& choice) {
  if (is_numbered_pattern(job.plan.output)) return false;
  const StemAndExtension name = split_extension(file_name(job.plan.output));
  ConversionRequest staged = request;
  staged.output = join_path(directory_of(job.plan.output), "." + name.stem + ".ostrimo-partial" + name.extension);
  ConversionPlan replanned = plan_conversion(staged, choice);
  if (job.plan.sized) {
    // The sized list, its bitrates kept, with the temporary name as its output.
    const std::string output_arg = replanned.args.back();
    replanned.args = job.plan.args;
    replanned.args.back() = output_arg;
    replanned.sized = job.plan.sized;
  }
  job.plan = std::move(replanned);
  job.replace = ReplaceDecision::replace;
  return true;
}

// After a staged run: a successful output is moved to `output` (never over a file
// that appeared there meanwhile), a cancelled run's partial file is removed. The plan
// names `output` again. False, after saying why, when the move failed.
bool settle_temporary(TextOutput& out, Job& job, const std::string& output, RunOutcome& outcome) {
  const std::string temporary = job.plan.output;
  job.plan.output = output;
  if (outcome.kind == RunOutcome::Kind::cancelled) {
    remove_output(temporary);
    outcome.partial_output_kept = false;
  }
  if (outcome.kind != RunOutcome::Kind::succeeded) return true;
  if (const auto moved = platform::rename_without_replacing(temporary, output); !moved) {
    remove_output(temporary);
    out.print("\n[X] Error: Cannot move the finished output into place: {}\n", moved.error().message);
    return false;
  }
  return true;
}

}  // namespace

bool convert_file_cli(const ConversionRequest& request, const ConvertOptions& options,
                      const ConversionContext& context) {
  TextOutput standard_output;
  TextOutput& out = context.out ? *context.out : standard_output;
  const auto choice = check_request(request);
  if (!choice) {
    print_fault(out, choice.error(), request);
    return false;
  }
  ConversionRequest probed = request;
  // An ffprobe that ran into its time limit here is not asked again for the duration:
  // the run goes on without a total instead of waiting out the limit once per probe.
  const auto probe_started = Clock::now();
  probed.source_streams = probe_streams(context.tools, normal_path(request.input), &context.cancel)
                              .value_or(std::vector<SourceStream>{});
  const bool prober_answers =
      Clock::now() - probe_started < std::chrono::duration<double>(PROBE_TIME_LIMIT_SECONDS);
  auto plan = plan_for_size(out, context.tools, plan_conversion(probed, *choice), probed);
  if (!plan) return false;
  Job job{std::move(*plan)};
  if (output_is_input(job.plan.input, job.plan.output)) {
    out.print("[X] Error: Output file is the input file: {}\n", job.plan.output);
    return false;
  }
  if (request.clip.start.present()) {
    const auto input_duration =
        prober_answers ? probe_duration(context.tools, job.plan.input, &context.cancel) : std::nullopt;
    if (starts_past_end(request.clip, input_duration)) {
      out.print("[X] Error: Start time is past the end of the input ({} s)\n", number_text(*input_duration));
      return false;
    }
  }
  print_header(out, job, context.stats);
  print_fit_notes(out, job.plan.source_notes);
  if (!may_write_output(out, job, options.may_ask, context.cancel)) return false;
  const std::string output = job.plan.output;
  const bool staged = options.temporary_output && stage_in_temporary(job, probed, *choice);
  if (options.verbose) out.print("\n[>] FFmpeg command:\n{}\n", command_line_text(ffmpeg_arguments(job.plan.args, job.replace)));
  const auto preview = options.preview ? set_up_preview(out, options.preview_interval) : std::nullopt;

  out.print("\n[...] Processing...\n\n");
  out.flush();
  const auto started = Clock::now();
  CliSink sink(out, options.verbose, job.plan.input, options.progress);
  const ConversionRun run = describe_run(job, request, options, preview, sink, context, prober_answers);
  RunOutcome outcome = job.plan.sized ? run_sized_conversion(context.tools, run, *job.plan.sized, sink, context.cancel)
                                      : run_conversion(context.tools, run, sink, context.cancel);
  sink.stop();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  if (staged && !settle_temporary(out, job, output, outcome)) return false;
  return report_outcome(out, job, outcome, elapsed, options.verbose, context);
}

}  // namespace ostrimo::cli
