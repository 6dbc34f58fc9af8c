#include "gui/queue_runner.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "catalogue/output_files.hpp"
#include "conversion/conversion_plan.hpp"
#include "conversion/media_tools.hpp"
#include "conversion/sized_plan.hpp"
#include "conversion/sized_runner.hpp"
#include "conversion/source_streams.hpp"
#include "conversion/system_media_tools.hpp"
#include "gui/window_runner.hpp"
#include "queue/batch_runner.hpp"

namespace ostrimo::gui {
namespace {

using Clock = std::chrono::steady_clock;
// A row's progress is posted at most this often: the window redraws what changed.
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(200);

// Percent and time left of one run, from its progress, for the row.
class RowProgress final : public ProgressSink {
 public:
  RowProgress(std::optional<double> duration,
              const std::function<void(double, std::optional<double>)>& report)
      : duration_(duration), report_(report) {}
  void on_progress(const Progress& progress) override {
    const std::optional<double> total = progress.total ? progress.total : duration_;
    if (!total || *total <= 0) return;
    if (progress.speed) speed_ = progress.speed;
    double share = std::min(progress.seconds / *total, 1.0);
    if (progress.passes > 1) share = (progress.pass - 1 + share) / progress.passes;
    const auto now = Clock::now();
    if (now - last_ < PROGRESS_INTERVAL) return;
    last_ = now;
    std::optional<double> left;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    if (share > 0 && elapsed > 0) left = elapsed * (1.0 - share) / share;
    report_(share * 100.0, left);
  }

 private:
  std::optional<double> duration_;
  std::optional<double> speed_;
  const std::function<void(double, std::optional<double>)>& report_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_{};
};

JobUpdate ended(const QueueTask& task, JobState state, std::string message = {}) {
  JobUpdate update;
  update.job_id = task.job_id;
  update.state = state;
  update.message = std::move(message);
  return update;
}

std::string failure_reason(const RunOutcome& outcome) {
  using Kind = RunOutcome::Kind;
  switch (outcome.kind) {
    case Kind::failed:
      return outcome.error.empty() ? "FFmpeg stopped with an error." : outcome.error;
    case Kind::not_found:
      return "FFmpeg not found on the search path (PATH).";
    case Kind::cannot_start:
      return "FFmpeg could not be started: " + outcome.error;
    case Kind::refused:
      return outcome.refusal == RunOutcome::Refusal::output_exists ? "The output file appeared meanwhile; it was kept."
                                                                   : "Nothing to run.";
    case Kind::succeeded:
    case Kind::cancelled:
      break;
  }
  return {};
}

// Tells the window's thread of every transition of the engine's queue.
class PostUpdates final : public QueueObserver {
 public:
  PostUpdates(std::map<const QueueItem*, std::string> job_ids, std::function<void(JobUpdate)> post)
      : job_ids_(std::move(job_ids)), post_(std::move(post)) {}
  void on_item_start(const QueueItemPtr& item) override { post(item, JobState::converting, {}); }
  void on_item_complete(const QueueItemPtr& item) override { post(item, JobState::done, {}, item->actual_size); }
  void on_item_error(const QueueItemPtr& item, const std::string& error) override {
    post(item, JobState::failed, error);
  }
  void on_item_skipped(const QueueItemPtr& item, const std::string& reason) override {
    post(item, JobState::skipped, reason);
  }
  void on_item_cancelled(const QueueItemPtr& item) override { post(item, JobState::cancelled, {}); }

 private:
  void post(const QueueItemPtr& item, JobState state, std::string message,
            std::optional<std::uintmax_t> size = std::nullopt) {
    JobUpdate update;
    update.job_id = job_ids_.at(item.get());
    update.state = state;
    update.message = std::move(message);
    update.output_size = size;
    if (state != JobState::converting && item->start_timestamp && item->end_timestamp) {
      update.elapsed_seconds = std::chrono::duration<double>(*item->end_timestamp - *item->start_timestamp).count();
    }
    post_(std::move(update));
  }
  std::map<const QueueItem*, std::string> job_ids_;
  std::function<void(JobUpdate)> post_;
};

}  // namespace

// Jobs taken out of a running queue and jobs it has begun, shared with its thread:
// under one lock a job is either withdrawn before its turn or begun, never both.
struct QueueRunner::Withdrawn {
  std::mutex mutex;
  std::set<std::string> ids;
  std::set<std::string> begun;
  // The run's turn for a job: false when it was withdrawn.
  bool begin(const std::string& id) {
    std::lock_guard lock(mutex);
    if (ids.count(id) > 0) return false;
    begun.insert(id);
    return true;
  }
  // False when the run has begun the job already.
  bool withdraw(const std::string& id) {
    std::lock_guard lock(mutex);
    if (begun.count(id) > 0) return false;
    ids.insert(id);
    return true;
  }
};

JobUpdate run_queue_task(const QueueTask& task, const platform::CancelToken& cancel,
                         const std::function<void(double, std::optional<double>)>& report) {
  try {
    SystemMediaTools tools;
    ConversionRequest request = task.request;
    request.source_streams = probe_streams(tools, request.input, &cancel).value_or(std::vector<SourceStream>{});
    const auto sized = plan_for_target_size(tools, plan_conversion(request, task.choice), request);
    if (!sized) {
      return ended(task, JobState::failed,
                   fmt::format("{}", fmt::join(size_refusal_lines(sized.error(), request.format_name,
                                                                  request.profile_name), " ")));
    }
    const ConversionPlan& plan = *sized;
    if (output_is_input(plan.input, plan.output)) {
      return ended(task, JobState::failed, OUTPUT_IS_INPUT_MESSAGE);
    }
    const std::optional<double> duration = probe_duration(tools, plan.input, &cancel, true);
    RowProgress sink(duration, report);
    const WindowConversion conversion{plan.input,         plan.output,        plan.args, task.replace,
                                      request.format_name, plan.source_notes, plan.sized};
    const RunOutcome outcome = run_window_conversion(tools, conversion, duration, sink, cancel);
    if (outcome.kind == RunOutcome::Kind::succeeded) {
      JobUpdate update = ended(task, JobState::done);
      update.output_size = output_size(plan.output);
      return update;
    }
    if (outcome.kind == RunOutcome::Kind::cancelled) {
      // As the single Cancel does: what the interrupted ffmpeg wrote goes.
      if (outcome.partial_output_kept) remove_output(plan.output);
      return ended(task, JobState::cancelled);
    }
    return ended(task, JobState::failed, failure_reason(outcome));
  } catch (const std::exception& error) {
    return ended(task, JobState::failed, fmt::format("Failed to convert file: {}", error.what()));
  } catch (...) {
    return ended(task, JobState::failed, "Failed to convert file: unknown error");
  }
}

QueueRunner::QueueRunner(tk::Poster poster, std::function<void(const JobUpdate&)> on_update,
                         std::function<void()> on_finished)
    : poster_(std::move(poster)), on_update_(std::move(on_update)), on_finished_(std::move(on_finished)) {}

QueueRunner::~QueueRunner() {
  *alive_ = false;
  cancel();
}

void QueueRunner::start(std::vector<QueueTask> tasks, int parallel) {
  if (worker_.joinable()) worker_.join();
  cancel_ = std::make_unique<platform::CancelToken>();
  finished_ = std::make_shared<bool>(false);
  withdrawn_ = std::make_shared<Withdrawn>();
  // Posted calls run only while the runner is there to take them.
  auto post = [poster = poster_, alive = alive_, on_update = &on_update_](JobUpdate update) {
    poster.post([alive, on_update, update = std::move(update)] {
      if (*alive) (*on_update)(update);
    });
  };
  auto post_finished = [poster = poster_, alive = alive_, finished = finished_, on_finished = &on_finished_] {
    poster.post([alive, finished, on_finished] {
      *finished = true;
      if (*alive) (*on_finished)();
    });
  };
  worker_ = std::thread([tasks = std::move(tasks), parallel, cancel = cancel_.get(), withdrawn = withdrawn_, post,
                         post_finished] {
    // The engine's queue: one item per task, in the same order.
    BatchQueue queue;
    std::map<const QueueItem*, std::string> job_ids;
    for (const QueueTask& task : tasks) {
      const QueueItemPtr item = queue.add_item(task.request.input, std::nullopt, task.request.format_name,
                                               task.request.profile_name);
      job_ids[item.get()] = task.job_id;
    }
    PostUpdates observer(std::move(job_ids), post);
    queue.add_observer(observer);
    const ItemWork work = [&](const QueueItemPtr&, std::size_t index, ItemProgress& progress) -> ItemResult {
      const QueueTask& task = tasks[index];
      if (!withdrawn->begin(task.job_id)) return {ItemResult::Kind::skipped, "removed", std::nullopt};
      const std::function<void(double, std::optional<double>)> report = [&](double percent,
                                                                              std::optional<double> left) {
        progress.report(percent);
        JobUpdate update;
        update.job_id = task.job_id;
        update.percent = percent;
        update.seconds_left = left;
        post(std::move(update));
      };
      const JobUpdate end = run_queue_task(task, *cancel, report);
      switch (end.state) {
        case JobState::done: return {ItemResult::Kind::succeeded, "", end.output_size};
        case JobState::cancelled: return {ItemResult::Kind::cancelled, "", std::nullopt};
        case JobState::skipped: return {ItemResult::Kind::skipped, end.message, std::nullopt};
        default: return {ItemResult::Kind::failed, end.message, std::nullopt};
      }
    };
    run_queue(queue, work, RunnerSettings{std::max(parallel, 1), false}, *cancel);
    post_finished();
  });
}

void QueueRunner::cancel() {
  if (!worker_.joinable()) return;
  cancel_->cancel();
  worker_.join();
}

bool QueueRunner::withdraw(const std::string& job_id) {
  return !withdrawn_ || withdrawn_->withdraw(job_id);
}

bool QueueRunner::join_if_finished() {
  if (!worker_.joinable() || !finished_ || !*finished_) return false;
  worker_.join();
  return true;
}

}  // namespace ostrimo::gui
