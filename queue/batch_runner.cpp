/*
 * Each thread runs the same loop: claim the next pending item, run the caller's work on it with no
 * lock held, then book the result. One shared object holds the scan position and the tally behind
 * a single mutex, so queue transitions and progress reports happen one at a time while the work
 * itself overlaps. With one worker the loop runs directly on the calling thread and no thread is
 * created.
 */
#include "queue/batch_runner.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <thread>

namespace ostrimo {
namespace {

// Encoders that use one core per encode: with these, one job per core fills the machine.
constexpr std::string_view SINGLE_CORE_VIDEO_CODECS[] = {"", "copy", "gif", "png", "tiff"};

// The state the worker threads share; every member is used under `lock`.
class SharedRun {
 public:
  SharedRun(BatchQueue& queue, const RunnerSettings& settings, const platform::CancelToken& cancel)
      : queue_(queue), settings_(settings), cancel_(cancel) {}

  // The next item to start and its position, or nothing when the run is to stop.
  std::optional<std::pair<QueueItemPtr, std::size_t>> take_next() {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancel_.cancelled() || tally_.stopped_on_error) return std::nullopt;
    // The position only moves forward, so an item that was passed over or claimed is not looked at
    // again.
    for (; next_ < queue_.queue.size(); ++next_) {
      const QueueItemPtr& item = queue_.queue[next_];
      if (item->status != QueueItemStatus::pending) continue;
      // Marking the item started and stepping past it happen under the same lock, so two workers
      // cannot claim one item. At position 3 the caller gets index 3 and `next_` becomes 4.
      queue_.start_item(item);
      return std::pair(item, next_++);
    }
    return std::nullopt;
  }

  void report(const QueueItemPtr& item, double percent) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.update_progress(item, percent);
  }

  void finish(const QueueItemPtr& item, std::size_t index, const ItemResult& result) {
    std::lock_guard<std::mutex> guard(lock_);
    switch (result.kind) {
      case ItemResult::Kind::succeeded:
        ++tally_.succeeded;
        queue_.complete_item(item, result.output_size);
        break;
      case ItemResult::Kind::skipped:
        ++tally_.skipped;
        queue_.skip_item(item, result.message);
        break;
      case ItemResult::Kind::cancelled:
        ++tally_.cancelled;
        queue_.cancel_item(item);
        break;
      case ItemResult::Kind::failed:
        ++tally_.failed;
        if (!tally_.first_failure) tally_.first_failure = index;
        queue_.fail_item(item, result.message);
        // The helper runs with the lock already held and must not take it again, since std::mutex
        // is not recursive.
        if (settings_.stop_on_error) stop_on_error();
        break;
    }
  }

  RunTally tally() {
    std::lock_guard<std::mutex> guard(lock_);
    return tally_;
  }

 private:
  // Marks the run stopped when some item has not started yet.
  void stop_on_error() {
    for (std::size_t i = next_; i < queue_.queue.size(); ++i) {
      if (queue_.queue[i]->status == QueueItemStatus::pending) tally_.stopped_on_error = true;
    }
    // Moving to the end makes take_next come up empty from now on. When the last item is the one
    // that fails, the scan above finds nothing pending and the flag stays false.
    next_ = queue_.queue.size();
  }

  BatchQueue& queue_;
  const RunnerSettings& settings_;
  const platform::CancelToken& cancel_;
  std::mutex lock_;
  std::size_t next_ = 0;
  RunTally tally_;
};

class ReportTo : public ItemProgress {
 public:
  ReportTo(SharedRun& run, QueueItemPtr item) : run_(run), item_(std::move(item)) {}
  void report(double percent) override { run_.report(item_, percent); }

 private:
  SharedRun& run_;
  QueueItemPtr item_;
};

void work_until_done(SharedRun& run, const ItemWork& work) {
  while (auto next = run.take_next()) {
    const auto& [item, index] = *next;
    ReportTo progress(run, item);
    // The work is evaluated as an argument, before finish takes the lock, so its progress reports
    // can take that lock without a deadlock.
    run.finish(item, index, work(item, index, progress));
  }
}

}  // namespace

RunTally run_queue(BatchQueue& queue, const ItemWork& work, const RunnerSettings& settings,
                   const platform::CancelToken& cancel) {
  SharedRun run(queue, settings, cancel);
  const std::size_t pending = static_cast<std::size_t>(
      std::count_if(queue.queue.begin(), queue.queue.end(),
                     [](const QueueItemPtr& item) { return item->status == QueueItemStatus::pending; }));
  // Negative or zero jobs are raised to 1 before the cast, which would otherwise turn -1 into a
  // huge count. Eight jobs for 2 pending items give 2 workers; an empty batch gives 0 and takes
  // the single-thread path.
  const std::size_t workers = std::min(pending, static_cast<std::size_t>(std::max(settings.jobs, 1)));
  if (workers <= 1) {
    work_until_done(run, work);
    return run.tally();
  }
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads.emplace_back([&] { work_until_done(run, work); });
  // The lambdas refer to `run` and `work` on this stack frame, so all threads must end before the
  // function returns.
  for (auto& thread : threads) thread.join();
  return run.tally();
}

int automatic_job_count(unsigned cores, const std::vector<const CatalogueRecord*>& profiles) {
  const int all = static_cast<int>(std::max(cores, 1u));
  const bool video_encoder = std::any_of(profiles.begin(), profiles.end(), [](const CatalogueRecord* profile) {
    // A null profile counts as having no video encoder.
    return profile && std::find(std::begin(SINGLE_CORE_VIDEO_CODECS), std::end(SINGLE_CORE_VIDEO_CODECS),
                                profile->video_codec) == std::end(SINGLE_CORE_VIDEO_CODECS);
  });
  return video_encoder ? std::max(all / 2, 1) : all;
}

}  // namespace ostrimo
