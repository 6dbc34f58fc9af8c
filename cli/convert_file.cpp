#include "cli/convert_file.hpp"

#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "catalogue/output_files.hpp"
#include "cli/progress_line.hpp"
#include "common/path_text.hpp"
#include "conversion/conversion_plan.hpp"
#include "conversion/conversion_runner.hpp"
#include "conversion/media_tools.hpp"
#include "conversion/missing_encoder.hpp"
#include "platform/terminal.hpp"
#include "preview/live_preview.hpp"
#include "preview/video_preview.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  ConversionPlan plan;
  std::string format_name;
  std::string profile_name;
  bool replace_agreed = false;
};

struct PreviewSettings {
  int width = 60;
  int height = 12;
  double interval = 2.0;
};

// Prints why a request cannot run.
void print_fault(RequestFault fault, const ConversionRequest& request) {
  switch (fault) {
    case RequestFault::input_not_found:
      fmt::print("[X] Error: Input file not found: {}\n", request.input);
      break;
    case RequestFault::unknown_format:
      fmt::print("[X] Error: Unknown format '{}'\n", request.format_name);
      break;
    case RequestFault::unknown_profile:
      fmt::print("[X] Error: Unknown profile '{}' for format '{}'\n", request.profile_name, request.format_name);
      fmt::print("[!] Use --list-profiles {} to see available profiles\n", request.format_name);
      break;
  }
}

void print_header(const Job& job, ConversionStats* stats) {
  fmt::print("\n[>] Converting: {}\n", file_name(job.plan.input));
  fmt::print("[>] Output: {}\n", job.plan.output);
  fmt::print("[>] Format: {} -> {}\n", job.format_name, job.profile_name);
  if (stats) {
    const SizeEstimate estimate = stats->estimate_output_size(job.plan.input, job.format_name, job.profile_name);
    fmt::print("[>] Estimated output size: {} MB ({} confidence)\n", fixed_text(estimate.estimated_mb, 2),
               estimate.confidence);
    if (estimate.sample_count.value_or(0) > 0) fmt::print("    {}\n", estimate.message);
  }
}

// ffmpeg would ask on its hidden standard error and wait; we ask ourselves, and only
// where someone can see the question and answer it.
bool may_write_output(Job& job, const platform::CancelToken& cancel) {
  if (!output_exists(job.plan.output)) return true;
  if (platform::stdin_is_terminal() && platform::stdout_is_terminal()) {
    fmt::print("Overwrite {}? [y/N] ", job.plan.output);
    std::fflush(stdout);
    const std::optional<std::string> line = platform::read_input_line(cancel);
    if (cancel.cancelled()) {
      fmt::print("\n[X] Conversion cancelled\n");
      return false;
    }
    const std::string answer = to_lower_ascii(line.value_or(""));
    if (answer == "y" || answer == "yes") {
      job.plan.args.insert(job.plan.args.begin() + 1, "-y");
      job.replace_agreed = true;
      return true;
    }
  }
  fmt::print("[X] Error: Output file already exists: {}\n", job.plan.output);
  return false;
}

// Decides whether the live preview can run and prints the matching notice.
std::optional<PreviewSettings> set_up_preview(const Number& interval) {
  if (!video_preview::PREVIEW_AVAILABLE) {
    fmt::print("\n[!] Preview module not available, falling back to standard progress\n\n");
    return std::nullopt;
  }
  if (!video_preview::supports_color()) {
    fmt::print("\n[!] Color preview not available, falling back to standard progress\n\n");
    return std::nullopt;
  }
  const auto terminal = video_preview::get_terminal_size();
  PreviewSettings settings{std::min(terminal.columns, 60), std::min(terminal.lines - 8, 12), interval.value()};
  fmt::print("\n[*] Live preview enabled ({}x{})\n", settings.width, settings.height);
  fmt::print("[*] Updating every {}s\n\n", interval.text());
  return settings;
}

void print_install_hint() {
  fmt::print("\n[X] Error: FFmpeg not found!\n");
  fmt::print("[!] Please install FFmpeg:\n");
  fmt::print("   * Windows: https://www.gyan.dev/ffmpeg/builds/\n");
  fmt::print("   * macOS: brew install ffmpeg\n");
  fmt::print("   * Linux: apt install ffmpeg\n");
}

// The command line's face of a run: announces retries, passes ffmpeg's lines through
// in verbose mode, and draws the live preview or the progress line when there is one.
class CliSink : public ProgressSink {
 public:
  CliSink(bool show_output, std::string input) : show_output_(show_output), input_(std::move(input)) {}

  void use_preview(const PreviewSettings& settings) {
    preview_ = settings;
    video_preview::reset_live_preview();
  }
  void use_progress_line() { line_ = std::make_unique<ProgressLine>(); }

  void on_progress(const Progress& progress) override {
    if (line_) line_->update(progress);
    if (!preview_) return;
    try {
      video_preview::print_progress_with_preview(input_, progress.seconds, progress.total.value_or(100.0),
                                                 preview_->interval, preview_->width, preview_->height);
    } catch (...) {
      // A preview that cannot draw must not stop the conversion.
    }
  }

  void on_retry(const RetryNotice& notice) override {
    finish();
    if (notice.kind == RetryNotice::Kind::even_size) {
      const PictureSize& size = notice.size;
      fmt::print("[!] {} needs an even picture size; converting {}x{} again padded to {}x{}\n", notice.encoder,
                 size.width, size.height, size.width + size.width % 2, size.height + size.height % 2);
    } else {
      fmt::print("[!] {} refused the channel layout{}; converting again with it remapped to 7.1, 5.1, stereo or mono\n",
                 notice.encoder.empty() ? "The audio encoder" : notice.encoder,
                 notice.layout.empty() ? "" : " " + notice.layout);
    }
    std::fflush(stdout);
  }

  void on_output(std::string_view line, char line_end) override {
    if (!show_output_) return;
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line_end != 0) std::fputc(line_end, stderr);
  }

  // Clears the progress line before other output.
  void finish() {
    if (line_) line_->clear();
  }

 private:
  bool show_output_;
  std::string input_;
  std::optional<PreviewSettings> preview_;
  std::unique_ptr<ProgressLine> line_;
};

void record(const Job& job, double elapsed, bool success, ConversionStats* stats) {
  if (!stats) return;
  const auto error =
      stats->record_conversion(job.plan.input, job.plan.output, job.format_name, job.profile_name, elapsed, success);
  if (error) fmt::print("Warning: Could not save statistics: {}\n", *error);
}

// Prints how the run ended and records it; true on success.
bool report_outcome(const Job& job, const RunOutcome& outcome, double elapsed, bool verbose, ConversionStats* stats) {
  switch (outcome.kind) {
    case RunOutcome::Kind::not_found:
      print_install_hint();
      return false;
    case RunOutcome::Kind::cannot_start:
      fmt::print("\n[X] Error: Cannot start FFmpeg: {}\n", outcome.error);
      return false;
    case RunOutcome::Kind::refused:
      fmt::print("\n[X] Error: Output file already exists: {}\n", job.plan.output);
      return false;
    case RunOutcome::Kind::cancelled:
      fmt::print("\n[X] Conversion cancelled\n");
      if (outcome.partial_output_kept) fmt::print("[!] Partial output kept: {}\n", job.plan.output);
      return false;
    case RunOutcome::Kind::failed:
      fmt::print("\n[X] Conversion failed!\n");
      if (!outcome.error.empty()) fmt::print("[!] ffmpeg: {}\n", outcome.error);
      if (const auto missing = explain_missing_encoder(outcome.error, job.plan.args, job.format_name)) {
        for (const auto& line : missing_encoder_lines(*missing)) fmt::print("[!] {}\n", line);
      }
      if (!verbose) fmt::print("[!] Use --verbose for detailed error output\n");
      record(job, elapsed, false, stats);
      return false;
    case RunOutcome::Kind::succeeded:
      break;
  }
  const double megabytes = static_cast<double>(output_size(job.plan.output).value_or(0)) / 1048576.0;
  fmt::print("\n[OK] Success! File saved to: {}\n", job.plan.output);
  fmt::print("[OK] Output size: {} MB\n", fixed_text(megabytes, 2));
  fmt::print("[OK] Conversion time: {} seconds\n", fixed_text(elapsed, 1));
  record(job, elapsed, true, stats);
  return true;
}

// The run as the options and the terminal want it, and its sink set up to match.
ConversionRun describe_run(const Job& job, const ConversionRequest& request, const ConvertOptions& options,
                           const std::optional<PreviewSettings>& preview, CliSink& sink) {
  ConversionRun run;
  run.args = job.plan.args;
  run.input = job.plan.input;
  run.output = job.plan.output;
  run.replace_agreed = job.replace_agreed;
  run.streams = options.verbose ? OutputStreams::standard_error_shown : OutputStreams::standard_error;
  if (preview) {
    run.args = insert_before_output(run.args, {"-progress", "pipe:2"});
    run.progress = read_progress_pipe_line;
    run.total_seconds = clip_length(request.clip, probe_duration(job.plan.input));
    sink.use_preview(*preview);
  } else if (!options.verbose && platform::stdout_is_terminal()) {
    run.total_seconds = clip_length(request.clip, probe_duration(job.plan.input));
    sink.use_progress_line();
  }
  return run;
}

}  // namespace

bool convert_file_cli(const ConversionRequest& request, const ConvertOptions& options,
                      const ConversionContext& context) {
  const auto choice = check_request(request);
  if (!choice) {
    print_fault(choice.error(), request);
    return false;
  }
  Job job{plan_conversion(request, *choice), request.format_name, request.profile_name, false};
  if (output_is_input(job.plan.input, job.plan.output)) {
    fmt::print("[X] Error: Output file is the input file: {}\n", job.plan.output);
    return false;
  }
  print_header(job, context.stats);
  if (!may_write_output(job, context.cancel)) return false;
  if (options.verbose) fmt::print("\n[>] FFmpeg command:\n{}\n", command_line_text(job.plan.args));
  const auto preview = options.preview ? set_up_preview(options.preview_interval) : std::nullopt;

  fmt::print("\n[...] Processing...\n\n");
  std::fflush(stdout);
  const auto started = Clock::now();
  CliSink sink(options.verbose, job.plan.input);
  const ConversionRun run = describe_run(job, request, options, preview, sink);
  const RunOutcome outcome = run_conversion(run, sink, context.cancel);
  sink.finish();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  return report_outcome(job, outcome, elapsed, options.verbose, context.stats);
}

}  // namespace ostrimo::cli
