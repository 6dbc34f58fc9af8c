#include "cli/convert_file.hpp"

#include <fmt/core.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "catalogue/media_tools.hpp"
#include "catalogue/output_files.hpp"
#include "cli/conversion_plan.hpp"
#include "cli/conversion_run.hpp"
#include "common/path_text.hpp"
#include "platform/interrupt.hpp"
#include "platform/terminal.hpp"
#include "preview/live_preview.hpp"
#include "preview/video_preview.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  std::string input;   // normal form of the input path
  std::string output;  // normal form of the output path
  std::string format_name;
  std::string profile_name;
  const ProfileRecord* profile = nullptr;
  std::vector<std::string> args;
  bool verbose = false;
};

// The checks that come before anything is printed; false after reporting a failure.
bool check_request(const std::string& input_file, const std::string& format_name, const std::string& profile_name) {
  if (!path_exists(input_file)) {
    fmt::print("[X] Error: Input file not found: {}\n", input_file);
    return false;
  }
  const FormatEntry* format = FORMATS.find(format_name);
  if (!format) {
    fmt::print("[X] Error: Unknown format '{}'\n", format_name);
    return false;
  }
  if (!format->find_profile(profile_name)) {
    fmt::print("[X] Error: Unknown profile '{}' for format '{}'\n", profile_name, format_name);
    fmt::print("[!] Use --list-profiles {} to see available profiles\n", format_name);
    return false;
  }
  return true;
}

void print_header(const Job& job) {
  fmt::print("\n[>] Converting: {}\n", file_name(job.input));
  fmt::print("[>] Output: {}\n", job.output);
  fmt::print("[>] Format: {} -> {}\n", job.format_name, job.profile_name);
  if (ConversionStats* stats = get_stats()) {
    const SizeEstimate estimate = stats->estimate_output_size(job.input, job.format_name, job.profile_name);
    fmt::print("[>] Estimated output size: {} MB ({} confidence)\n", fixed_text(estimate.estimated_mb, 2),
               estimate.confidence);
    if (estimate.sample_count.value_or(0) > 0) fmt::print("    {}\n", estimate.message);
  }
}

bool output_exists(const std::string& output) {
  return path_exists(is_numbered_pattern(output) ? numbered_file(output, 1) : output);
}

// ffmpeg would ask on its hidden standard error and wait; we ask ourselves, and only
// where someone can see the question and answer it.
bool may_write_output(Job& job) {
  if (!output_exists(job.output)) return true;
  if (platform::stdin_is_terminal() && platform::stdout_is_terminal()) {
    fmt::print("Overwrite {}? [y/N] ", job.output);
    std::fflush(stdout);
    const std::optional<std::string> line = platform::read_input_line();
    if (platform::interrupted()) {
      fmt::print("\n[X] Conversion cancelled\n");
      return false;
    }
    const std::string answer = to_lower_ascii(line.value_or(""));
    if (answer == "y" || answer == "yes") {
      job.args.insert(job.args.begin() + 1, "-y");
      return true;
    }
  }
  fmt::print("[X] Error: Output file already exists: {}\n", job.output);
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

void record(const Job& job, double elapsed, bool success) {
  if (ConversionStats* stats = get_stats()) {
    stats->record_conversion(job.input, job.output, job.format_name, job.profile_name, elapsed, success);
  }
}

// Runs ffmpeg once more with the picture padded to even sizes when the encoder refused
// an odd width or height; gives the outcome of the run that counts.
RunOutcome retry_with_even_size(const Job& job, const RunOutcome& first, const std::optional<PreviewSettings>& preview) {
  if (first.kind != RunOutcome::Kind::failed || !encoder_needs_even_size(job.profile->video_codec)) return first;
  const auto size = probe_picture_size(job.input);
  if (!size || (size->width % 2 == 0 && size->height % 2 == 0)) return first;
  fmt::print("[!] {} needs an even picture size; converting {}x{} again padded to {}x{}\n", job.profile->video_codec,
             size->width, size->height, size->width + size->width % 2, size->height + size->height % 2);
  std::fflush(stdout);
  const auto padded = insert_before_output(job.args, {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  // The failed attempt may have left a partial file that ffmpeg would ask about.
  std::vector<std::string> args = padded;
  if (args.size() > 1 && args[1] != "-y") args.insert(args.begin() + 1, "-y");
  return run_conversion(args, job.input, job.verbose, preview);
}

// Prints how the run ended and records it; true on success.
bool report_outcome(const Job& job, const RunOutcome& outcome, double elapsed) {
  if (outcome.kind == RunOutcome::Kind::not_found) {
    print_install_hint();
    return false;
  }
  if (outcome.kind == RunOutcome::Kind::cannot_start) {
    fmt::print("\n[X] Error: Cannot start FFmpeg: {}\n", outcome.error);
    return false;
  }
  if (outcome.kind == RunOutcome::Kind::cancelled || platform::interrupted()) {
    fmt::print("\n[X] Conversion cancelled\n");
    return false;
  }
  if (outcome.kind == RunOutcome::Kind::failed) {
    fmt::print("\n[X] Conversion failed!\n");
    if (!job.verbose) fmt::print("[!] Use --verbose for detailed error output\n");
    record(job, elapsed, false);
    return false;
  }
  const double megabytes = static_cast<double>(output_size(job.output).value_or(0)) / 1048576.0;
  fmt::print("\n[OK] Success! File saved to: {}\n", job.output);
  fmt::print("[OK] Output size: {} MB\n", fixed_text(megabytes, 2));
  fmt::print("[OK] Conversion time: {} seconds\n", fixed_text(elapsed, 1));
  record(job, elapsed, true);
  return true;
}

}  // namespace

bool convert_file_cli(const std::string& input_file, const std::optional<std::string>& output_file,
                      const std::string& format_name, const std::string& profile_name, bool verbose,
                      const ClipValue& start_time, const ClipValue& end_time, const ClipValue& duration,
                      bool preview, const Number& preview_interval) {
  if (!check_request(input_file, format_name, profile_name)) return false;
  const FormatEntry& format = *FORMATS.find(format_name);
  const ClipRange clip{start_time, end_time, duration};
  Job job{normal_path(input_file), "", format_name, profile_name, format.find_profile(profile_name), {}, verbose};
  job.output = derive_output_path(job.input, output_file, format, *job.profile, clip);
  job.args = compose_ffmpeg_args(job.input, job.output, *job.profile, clip);

  print_header(job);
  if (!may_write_output(job)) return false;
  if (verbose) fmt::print("\n[>] FFmpeg command:\n{}\n", command_line_text(job.args));
  const auto preview_settings = preview ? set_up_preview(preview_interval) : std::nullopt;

  fmt::print("\n[...] Processing...\n\n");
  std::fflush(stdout);
  const auto started = Clock::now();
  RunOutcome outcome = platform::interrupted() ? RunOutcome{RunOutcome::Kind::cancelled, ""}
                                               : run_conversion(job.args, job.input, verbose, preview_settings);
  if (!platform::interrupted()) outcome = retry_with_even_size(job, outcome, preview_settings);
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  return report_outcome(job, outcome, elapsed);
}

}  // namespace ostrimo::cli
