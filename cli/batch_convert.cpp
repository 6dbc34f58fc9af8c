#include "cli/batch_convert.hpp"

#include <fmt/core.h>

#include <cstdio>

#include "cli/batch_job.hpp"
#include "cli/job_file.hpp"
#include "common/path_text.hpp"

namespace ostrimo::cli {
namespace {

const std::string SEPARATOR(60, '=');

// Status of a batch cut short by Ctrl+C: the item in progress has reported its
// cancellation, and nothing more runs or prints.
constexpr int INTERRUPTED_STATUS = 130;

// The file name shown for an item: the last component of the input path.
std::string item_name(const std::string& input) { return file_name(normal_path(input)); }

// Reads and checks the whole job file; gives the jobs, or nothing after printing why.
std::optional<std::vector<BatchJob>> load_and_validate(const std::string& json_file) {
  std::string error;
  const auto jobs = load_job_file(json_file, error);
  if (!jobs) {
    fmt::print("[X] Error: {}\n", error);
    return std::nullopt;
  }
  fmt::print("\n[*] Validating {} job(s)...\n\n", jobs->size());
  std::vector<BatchJob> valid;
  valid.reserve(jobs->size());
  for (std::size_t i = 0; i < jobs->size(); ++i) {
    std::string message;
    auto job = read_job((*jobs)[i], static_cast<int>(i + 1), message);
    if (!job) {
      fmt::print("[X] Validation failed: {}\n", message);
      return std::nullopt;
    }
    valid.push_back(std::move(*job));
  }
  fmt::print("[OK] All jobs validated successfully\n\n\n[*] Processing {} job(s)\n\n", valid.size());
  return valid;
}

bool run_job(const BatchJob& job, std::size_t number, std::size_t total, bool verbose,
             const ConversionContext& context) {
  fmt::print("\n{}\n[{}/{}] Job {}: {}\n{}\n", SEPARATOR, number, total, number, item_name(job.input), SEPARATOR);
  fmt::print("[>] Format: {} -> {}\n", job.format_name, job.profile_name);
  std::fflush(stdout);
  const ConversionRequest request{job.input, job.output, job.format_name, job.profile_name,
                                  {job.start_time, job.end_time, job.duration}};
  return convert_file_cli(request, {verbose, job.preview, job.preview_interval}, context);
}

void print_stop(std::size_t number, std::size_t successes, std::size_t failures, std::size_t total) {
  fmt::print("\n[X] Job {} failed - stopping batch processing (--no-stop-on-error to continue)\n", number);
  fmt::print("\n[*] Batch Summary:\n    Completed: {}/{}\n    Failed: {}/{}\n", successes, total, failures, total);
}

void print_job_summary(std::size_t successes, const std::vector<std::string>& failed, std::size_t total) {
  fmt::print("\n{}\n[*] Batch Processing Complete\n{}\n", SEPARATOR, SEPARATOR);
  fmt::print("Successful: {}/{}\nFailed: {}/{}\n", successes, total, failed.size(), total);
  if (failed.empty()) return;
  fmt::print("\n[!] Failed jobs:\n");
  for (const auto& failure : failed) fmt::print("  - {}\n", failure);
}

void print_file_summary(std::size_t successes, const std::vector<std::string>& failed, std::size_t total) {
  fmt::print("\n{}\n[*] Batch Conversion Summary\n{}\n", SEPARATOR, SEPARATOR);
  fmt::print("  Total files: {}\n  Successful: {}\n  Failed: {}\n", total, successes, failed.size());
  if (failed.empty()) return;
  fmt::print("\n  Failed files:\n");
  for (const auto& name : failed) fmt::print("    - {}\n", name);
}

}  // namespace

int batch_convert_json(const std::string& json_file, const ConversionContext& context, bool verbose,
                       bool stop_on_error) {
  const auto jobs = load_and_validate(json_file);
  if (!jobs) return 1;
  const std::size_t total = jobs->size();
  std::size_t successes = 0;
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < total; ++i) {
    const BatchJob& job = (*jobs)[i];
    const bool ok = run_job(job, i + 1, total, verbose, context);
    if (context.cancel.cancelled()) return INTERRUPTED_STATUS;
    if (ok) {
      ++successes;
      continue;
    }
    failed.push_back(fmt::format("Job {}: {}", i + 1, item_name(job.input)));
    if (stop_on_error) {
      print_stop(i + 1, successes, failed.size(), total);
      return 1;
    }
  }
  print_job_summary(successes, failed, total);
  return failed.empty() ? 0 : 1;
}

int batch_convert(const std::vector<std::string>& files, const std::string& format_name,
                  const std::string& profile_name, const ConversionContext& context, bool verbose,
                  const ClipRange& clip) {
  if (files.empty()) {
    fmt::print("[X] No files specified for batch conversion\n");
    return 1;
  }
  const std::size_t total = files.size();
  fmt::print("\n[*] Batch Processing {} file(s)\n\n", total);
  std::size_t successes = 0;
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < total; ++i) {
    fmt::print("\n{}\n[{}/{}] Processing: {}\n{}\n", SEPARATOR, i + 1, total, item_name(files[i]), SEPARATOR);
    std::fflush(stdout);
    const ConversionRequest request{files[i], std::nullopt, format_name, profile_name, clip};
    const bool ok = convert_file_cli(request, {verbose, false, Number::real(2.0)}, context);
    if (context.cancel.cancelled()) return INTERRUPTED_STATUS;
    if (ok) ++successes;
    else failed.push_back(item_name(files[i]));
  }
  print_file_summary(successes, failed, total);
  return failed.empty() ? 0 : 1;
}

}  // namespace ostrimo::cli
