/*
 * Turns a job file or a list of paths into one `Batch` and runs either through `run_batch`. In a
 * `Batch`, `inputs`, `options` and `names` run in parallel by position, while `chosen` holds the
 * positions of this shard; the queue, its labels and the work are indexed by place in `chosen`.
 * Names are derived over all inputs, not just the shard's, so that separate shard processes agree
 * on them. `BatchWork` converts one item per call, printing directly with one job and through a
 * buffer with several. Summary and exit status are taken from the queue after the run has ended.
 */
#include "cli/batch_convert.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "catalogue/output_files.hpp"
#include "cli/batch_display.hpp"
#include "queue/batch_files.hpp"
#include "cli/batch_job.hpp"
#include "cli/job_file.hpp"
#include "common/path_text.hpp"
#include "platform/terminal.hpp"
#include "platform/utf8_path.hpp"
#include "queue/batch_runner.hpp"
#include "queue/output_names.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

constexpr std::string_view SEPARATOR = "============================================================";

// Status of a batch cut short by Ctrl+C: the items in progress have reported their
// cancellation, and nothing more runs or prints.
constexpr int INTERRUPTED_STATUS = 130;

enum class Form { job_file, file_list };

// A batch once its inputs are known and checked.
struct Batch {
  Form form = Form::file_list;
  std::vector<BatchInput> inputs;
  std::vector<ConvertOptions> options;  // per input: a job file's preview
  std::vector<OutputName> names;
  // Filled by `choose_shard` in ascending order; with 7 inputs, shard 2 of 3 holds {1, 4}.
  std::vector<std::size_t> chosen;  // the positions this process runs (its shard)
};

// The file name shown for an item: the last component of the input path.
std::string item_name(const std::string& input) { return file_name(normal_path(input)); }

// `index` counts within the shard, but a job keeps its number from the job file: for chosen {1,
// 4}, index 0 gives "[1/2] Job 2: ...".
std::string item_title(const Batch& batch, std::size_t index) {
  const std::size_t position = batch.chosen[index];
  const std::string name = item_name(batch.inputs[position].request.input);
  if (batch.form == Form::job_file) {
    return fmt::format("[{}/{}] Job {}: {}", index + 1, batch.chosen.size(), position + 1, name);
  }
  return fmt::format("[{}/{}] Processing: {}", index + 1, batch.chosen.size(), name);
}

// Reads and checks the whole job file; gives the batch, or nothing after printing why.
std::optional<Batch> load_and_validate(const std::string& json_file) {
  const auto jobs = load_job_file(json_file);
  if (!jobs) {
    fmt::print("[X] Error: {}\n", jobs.error().message);
    return std::nullopt;
  }
  fmt::print("\n[*] Validating {} job(s)...\n\n", jobs->size());
  Batch batch;
  batch.form = Form::job_file;
  // The first bad job ends the check, and nothing has been converted by then.
  for (std::size_t i = 0; i < jobs->size(); ++i) {
    const auto job = read_job((*jobs)[i], static_cast<int>(i + 1));
    if (!job) {
      fmt::print("[X] Validation failed: {}\n", job.error().message);
      return std::nullopt;
    }
    // The empty text stands where `list_files` puts `found_below`: a job's input was named
    // directly, not found under a folder.
    batch.inputs.push_back({{job->input, job->output, job->format_name, job->profile_name,
                             {job->start_time, job->end_time, job->duration}},
                            ""});
    batch.inputs.back().request.target_bytes = job->target_size;
    batch.options.push_back({false, job->preview, job->preview_interval});
  }
  // Compares only outputs the jobs name themselves, once all are known. The pair holds positions
  // from 0, so {0, 2} prints "Job 3: Same output as job 1".
  if (const auto repeated = repeated_given_output(batch.inputs)) {
    fmt::print("[X] Validation failed: Job {}: Same output as job {}: {}\n", repeated->second + 1,
               repeated->first + 1, *batch.inputs[repeated->second].request.output);
    return std::nullopt;
  }
  fmt::print("[OK] All jobs validated successfully\n\n\n");
  return batch;
}

// The inputs of a file list; nothing after printing why there are none.
std::optional<Batch> list_files(const std::vector<std::string>& paths, const std::string& format_name,
                                const std::string& profile_name, const ClipRange& clip,
                                const std::optional<std::string>& output_dir) {
  if (paths.empty()) {
    fmt::print("[X] No files specified for batch conversion\n");
    return std::nullopt;
  }
  const auto files = list_batch_files(paths);
  if (!files) {
    fmt::print("[X] Error: {}\n", files.error().message);
    return std::nullopt;
  }
  // Paths were given, but the listing came back empty, as for a folder without media files.
  if (files->empty()) {
    fmt::print("[X] No media files found for batch conversion\n");
    return std::nullopt;
  }
  std::vector<BatchInput> inputs;
  for (const ListedFile& file : *files) inputs.push_back({{file.path, std::nullopt, format_name, profile_name, clip}, file.found_below});
  // A file found in a folder that another input's output would be (the output of an
  // earlier run beside its input) is that run's result, not a new input.
  std::set<std::string> outputs;
  // These names serve only to find earlier results. `run_batch` derives the final ones from the
  // inputs that are left.
  for (const OutputName& name : choose_output_names(inputs, output_dir)) {
    if (name.output) outputs.insert(output_key(*name.output));
  }
  Batch batch;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // A file named on the command line stays even if it is another input's output; only finds in
    // folders are dropped. With a.WAV and a_converted.mp3 in one folder, converting to MP3 keeps
    // just a.WAV.
    if ((*files)[i].from_folder && outputs.count(output_key(inputs[i].request.input))) continue;
    batch.inputs.push_back(inputs[i]);
    batch.options.push_back({});
  }
  return batch;
}

// Turns a run's progress into the item's percent for the queue.
class PercentOf : public ProgressSink {
 public:
  explicit PercentOf(ItemProgress& item) : item_(item) {}
  void on_progress(const Progress& progress) override {
    // Without a known, positive total there is no percent, and a zero would be divided by. 15 of
    // 60 seconds reports 25.0.
    if (progress.total && *progress.total > 0) item_.report(100.0 * progress.seconds / *progress.total);
  }

 private:
  ItemProgress& item_;
};

// The command line's work for one item of the queue.
class BatchWork {
 public:
  // Keeps references to everything but the two flags, so the batch, settings, context and display
  // must outlive the run.
  BatchWork(const Batch& batch, const BatchSettings& settings, const ConversionContext& context, int jobs,
            bool live, BatchDisplay& display)
      : batch_(batch), settings_(settings), context_(context), parallel_(jobs > 1), live_(live), display_(display) {}

  ItemResult operator()(const QueueItemPtr& /*item*/, std::size_t index, ItemProgress& progress) {
    std::string buffer;
    // With several jobs the lines of one item are collected and printed as one block at its end;
    // otherwise the lines of different items would mix.
    TextOutput out = parallel_ ? TextOutput(buffer) : TextOutput();
    const ItemResult result = run(index, progress, out);
    if (parallel_) display_.print_block(buffer);
    return result;
  }

 private:
  ItemResult run(std::size_t index, ItemProgress& progress, TextOutput& out) {
    const std::size_t position = batch_.chosen[index];
    const OutputName& name = batch_.names[position];
    // Checked before the header and the folder, so a skipped item prints one line and creates
    // nothing. An item without a derived name goes on to the conversion, which reports what is
    // wrong.
    if (settings_.skip_existing && name.output && output_exists(*name.output)) {
      out.print("\n{} - skipped, output exists: {}\n", item_title(batch_, index), *name.output);
      out.flush();
      return {ItemResult::Kind::skipped, "output exists", std::nullopt};
    }
    print_header(index, out);
    if (!make_output_folder(name, out)) return {ItemResult::Kind::failed, "cannot create the output folder", {}};
    ConversionRequest request = batch_.inputs[position].request;
    // The conversion must write the name that was checked for repeats and for existence, not
    // derive one of its own.
    if (name.output) request.output = *name.output;
    ConvertOptions options = batch_.options[position];
    options.verbose = settings_.verbose;
    // Skipping takes an existing output for a finished one. A half-written file under the final
    // name would be skipped by the next run.
    options.temporary_output = settings_.skip_existing;
    PercentOf percent(progress);
    if (parallel_) {
      // The item's text is printed only after it ends, so a question would show up too late to be
      // answered.
      options.may_ask = false;
      options.preview = false;
      // Progress costs a probe of the input: only for a display that shows it.
      if (live_) options.progress = &percent;
    }
    // Has to live until the conversion returns, because the context below holds only a plain
    // pointer to it. With one job the caller's store is used.
    std::unique_ptr<ConversionStats> own_stats = parallel_ ? worker_stats() : nullptr;
    const ConversionContext context{parallel_ ? own_stats.get() : context_.stats, context_.cancel, &out,
                                    context_.tools};
    const bool ok = convert_file_cli(request, options, context);
    // Comes before the test of `ok`, so that an item cut short by Ctrl+C counts as cancelled and
    // not as failed.
    if (context_.cancel.cancelled()) return {ItemResult::Kind::cancelled, "", std::nullopt};
    if (!ok) return {ItemResult::Kind::failed, "conversion failed", std::nullopt};
    return {ItemResult::Kind::succeeded, "", name.output ? output_size(*name.output) : std::nullopt};
  }

  void print_header(std::size_t index, TextOutput& out) const {
    const std::size_t position = batch_.chosen[index];
    out.print("\n{}\n{}\n{}\n", SEPARATOR, item_title(batch_, index), SEPARATOR);
    const ConversionRequest& request = batch_.inputs[position].request;
    if (batch_.form == Form::job_file) out.print("[>] Format: {} -> {}\n", request.format_name, request.profile_name);
    const OutputName& name = batch_.names[position];
    // `taken_by` is a position in the whole batch, so the number printed can belong to an item of
    // another shard.
    if (name.taken_by) {
      out.print("[!] {} is also the output of {} {}; this one writes {}\n", name.wanted,
                batch_.form == Form::job_file ? "job" : "file", *name.taken_by + 1, *name.output);
    }
    out.flush();
  }

  // Creates the folders an output under --output-dir needs; false after saying why.
  bool make_output_folder(const OutputName& name, TextOutput& out) const {
    // Without --output-dir no folder is created, not even for an output that a job names itself.
    if (!settings_.output_dir || !name.output) return true;
    const std::string folder = directory_of(*name.output);
    std::error_code error;
    // A folder that already exists is no error here, so several items can share one.
    std::filesystem::create_directories(platform::path_from_utf8(folder), error);
    if (!error) return true;
    out.print("[X] Error: Cannot create folder {}: {}\n", folder, error.message());
    return false;
  }

  // A store of the worker's own: one store is meant for one thread, and every store
  // of the process records into the one file under its lock.
  std::unique_ptr<ConversionStats> worker_stats() {
    if (!context_.stats) return nullptr;
    // Workers may get here at the same moment; the lock lets them open their stores one after
    // another.
    std::lock_guard<std::mutex> guard(stats_lock_);
    return open_stats_store();
  }

  const Batch& batch_;
  const BatchSettings& settings_;
  const ConversionContext& context_;
  bool parallel_;
  bool live_;
  BatchDisplay& display_;
  std::mutex stats_lock_;
};

// Needs `shard_count` of at least 1, as it is a divisor. With more shards than inputs, some shards
// get an empty `chosen`.
void choose_shard(Batch& batch, const BatchSettings& settings) {
  const auto count = static_cast<std::size_t>(settings.shard_count);
  const auto index = static_cast<std::size_t>(settings.shard_index - 1);
  for (std::size_t i = 0; i < batch.inputs.size(); ++i) {
    if (i % count == index) batch.chosen.push_back(i);
  }
}

// The jobs asked for or chosen, never more than there are items (at least 1).
int job_count(const Batch& batch, const BatchSettings& settings) {
  int jobs = settings.jobs;
  if (jobs == 0) {
    std::vector<const CatalogueRecord*> profiles;
    for (std::size_t position : batch.chosen) {
      const ConversionRequest& request = batch.inputs[position].request;
      profiles.push_back(FORMATS.find_profile(request.format_name, request.profile_name));
    }
    // `hardware_concurrency` may return 0 when the count is unknown. Only the profiles of this
    // shard's items are weighed.
    jobs = automatic_job_count(std::thread::hardware_concurrency(), profiles);
  }
  // 8 jobs for 3 items give 3; an empty shard gives min(8, 0) = 0, raised to 1.
  return std::max(1, std::min(jobs, static_cast<int>(batch.chosen.size())));
}

void print_start(const Batch& batch, const BatchSettings& settings, int jobs) {
  const std::size_t total = batch.inputs.size(), chosen = batch.chosen.size();
  const std::string count =
      settings.shard_count > 1
          ? fmt::format("{} of {}", chosen, total)
          : fmt::format("{}", chosen);
  const std::string shard =
      settings.shard_count > 1 ? fmt::format(" (shard {}/{})", settings.shard_index, settings.shard_count) : "";
  if (batch.form == Form::job_file) {
    fmt::print("[*] Processing {} job(s){}\n\n", count, shard);
  } else {
    fmt::print("\n[*] Batch Processing {} file(s){}\n\n", count, shard);
  }
  if (jobs > 1) {
    fmt::print("[*] Running {} conversions at once\n", jobs);
    if (batch.form == Form::job_file) {
      // One job of this shard asking for a preview is enough, and the notice is printed once.
      for (std::size_t position : batch.chosen) {
        if (!batch.options[position].preview) continue;
        fmt::print("[!] Live preview is off while several conversions run at once\n");
        break;
      }
    }
  }
}

// The failures in queue order, as the summaries list them.
std::vector<std::string> failure_names(const Batch& batch, const BatchQueue& queue) {
  // Relies on `run_batch` having queued the items in the order of `chosen`, so one index fits
  // both.
  std::vector<std::string> failed;
  for (std::size_t index = 0; index < queue.queue.size(); ++index) {
    if (queue.queue[index]->status != QueueItemStatus::failed) continue;
    const std::size_t position = batch.chosen[index];
    const std::string name = item_name(batch.inputs[position].request.input);
    failed.push_back(batch.form == Form::job_file ? fmt::format("Job {}: {}", position + 1, name) : name);
  }
  return failed;
}

// `number` is the job's number in the job file, while the totals count this shard's items.
void print_stop(std::size_t number, const RunTally& tally, std::size_t total, bool show_skipped) {
  fmt::print("\n[X] Job {} failed - stopping batch processing (--no-stop-on-error to continue)\n", number);
  fmt::print("\n[*] Batch Summary:\n    Completed: {}/{}\n    Failed: {}/{}\n", tally.succeeded, total, tally.failed,
             total);
  if (show_skipped) fmt::print("    Skipped: {}/{}\n", tally.skipped, total);
}

void print_job_summary(const RunTally& tally, const std::vector<std::string>& failed, std::size_t total,
                       bool show_skipped) {
  fmt::print("\n{}\n[*] Batch Processing Complete\n{}\n", SEPARATOR, SEPARATOR);
  fmt::print("Successful: {}/{}\nFailed: {}/{}\n", tally.succeeded, total, failed.size(), total);
  if (show_skipped) fmt::print("Skipped: {}/{}\n", tally.skipped, total);
  if (failed.empty()) return;
  fmt::print("\n[!] Failed jobs:\n");
  for (const auto& failure : failed) fmt::print("  - {}\n", failure);
}

void print_file_summary(const RunTally& tally, const std::vector<std::string>& failed, std::size_t total,
                        bool show_skipped) {
  fmt::print("\n{}\n[*] Batch Conversion Summary\n{}\n", SEPARATOR, SEPARATOR);
  fmt::print("  Total files: {}\n  Successful: {}\n  Failed: {}\n", total, tally.succeeded, failed.size());
  if (show_skipped) fmt::print("  Skipped: {}\n", tally.skipped);
  if (failed.empty()) return;
  fmt::print("\n  Failed files:\n");
  for (const auto& name : failed) fmt::print("    - {}\n", name);
}

// Runs this process's share of a checked batch and prints its summary.
int run_batch(Batch& batch, const ConversionContext& context, const BatchSettings& settings, bool stop_on_error) {
  batch.names = choose_output_names(batch.inputs, settings.output_dir);
  choose_shard(batch, settings);
  const int jobs = job_count(batch, settings);
  print_start(batch, settings, jobs);
  // Output to a pipe is buffered, so without this the start lines could stay unseen for much of a
  // long run.
  std::fflush(stdout);

  BatchQueue queue;
  std::vector<std::string> labels;
  for (std::size_t index = 0; index < batch.chosen.size(); ++index) {
    const BatchInput& input = batch.inputs[batch.chosen[index]];
    const auto& output = batch.names[batch.chosen[index]].output;
    queue.add_item(platform::path_from_utf8(input.request.input),
                   output ? std::optional(platform::path_from_utf8(*output)) : std::nullopt,
                   input.request.format_name, input.request.profile_name, input.request.clip.start,
                   input.request.clip.end, input.request.clip.duration);
    labels.push_back(fmt::format("[{}/{}] {}", index + 1, batch.chosen.size(), item_name(input.request.input)));
  }
  // Also tells `BatchWork` whether to ask for progress, which costs a probe of each input.
  const bool live = jobs > 1 && platform::stdout_is_terminal();
  BatchDisplay display(queue, std::move(labels), live);
  if (jobs > 1) queue.add_observer(display);
  // Handed to the runner by reference: it holds a mutex and cannot be copied.
  BatchWork work(batch, settings, context, jobs, live, display);
  const RunTally tally =
      run_queue(queue, std::ref(work), {jobs, stop_on_error}, context.cancel);
  display.close();
  for (const std::string& error : queue.observer_errors()) fmt::print("[!] {}\n", error);
  // A cancelled batch returns before the summary, whatever had finished by then.
  if (context.cancel.cancelled()) return INTERRUPTED_STATUS;

  const std::size_t total = batch.chosen.size();
  const std::vector<std::string> failed = failure_names(batch, queue);
  if (batch.form == Form::file_list) {
    print_file_summary(tally, failed, total, settings.skip_existing);
  } else if (stop_on_error && tally.failed > 0) {
    // `first_failure` is a place in the queue, read only when something failed; `chosen` turns it
    // into the job's position. In shard {1, 4}, place 1 is job 5.
    print_stop(batch.chosen[*tally.first_failure] + 1, tally, total, settings.skip_existing);
  } else {
    print_job_summary(tally, failed, total, settings.skip_existing);
  }
  // Skipped items do not spoil the status.
  return failed.empty() ? 0 : 1;
}

}  // namespace

int batch_convert_json(const std::string& json_file, const ConversionContext& context,
                       const BatchSettings& settings) {
  auto batch = load_and_validate(json_file);
  if (!batch) return 1;
  return run_batch(*batch, context, settings, settings.stop_on_error);
}

int batch_convert(const std::vector<std::string>& paths, const std::string& format_name,
                  const std::string& profile_name, const ConversionContext& context, const BatchSettings& settings,
                  const ClipRange& clip) {
  auto batch = list_files(paths, format_name, profile_name, clip, settings.output_dir);
  if (!batch) return 1;
  // `list_files` takes no target size, so it is set on every input here, before the run copies the
  // requests.
  for (BatchInput& input : batch->inputs) input.request.target_bytes = settings.target_bytes;
  return run_batch(*batch, context, settings, false);
}

}  // namespace ostrimo::cli
