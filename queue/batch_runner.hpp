// Runs the items of a batch queue: one at a time on the caller's thread, or several at
// once on worker threads. The work for one item is the caller's (the command line
// converts and prints, the window converts and posts); the runner only decides what
// starts when, tells the queue each transition under one lock, and stops starting new
// items on a failure (when asked) or once the cancel token is pulled. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "platform/cancel_token.hpp"
#include "queue/batch_queue.hpp"

namespace ostrimo {

// How one item's work ended.
struct ItemResult {
  enum class Kind { succeeded, failed, skipped, cancelled };
  Kind kind = Kind::failed;
  std::string message;                       // failed: the error; skipped: the reason
  std::optional<std::uintmax_t> output_size;  // succeeded: bytes written
};

// Where one item's work reports its progress, from the thread that runs it.
class ItemProgress {
 public:
  virtual ~ItemProgress() = default;
  // Percent done, 0 to 100; passed to the queue's update_progress under its lock.
  virtual void report(double percent) = 0;
};

// The work for the item at `index` (its position in the queue). Called on the caller's
// thread when one job runs at a time, else on a worker thread, never twice at once for
// one item. It must not call the queue itself; it must not throw.
using ItemWork = std::function<ItemResult(const QueueItemPtr& item, std::size_t index, ItemProgress& progress)>;

struct RunnerSettings {
  int jobs = 1;               // items run at once, at least 1
  bool stop_on_error = true;  // after a failure start no new item (running ones finish)
};

struct RunTally {
  std::size_t succeeded = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::size_t cancelled = 0;
  // The queue position of the first failure (in the order failures ended), if any.
  std::optional<std::size_t> first_failure;
  // A failure stopped the run before every item had started.
  bool stopped_on_error = false;
};

// Runs every pending item of `queue` in queue order, at most `settings.jobs` at once,
// and waits for all that started. Queue calls (and so its observers) are serialised
// by one lock, and observers run on whichever thread ended the item. Items that never
// started stay pending.
RunTally run_queue(BatchQueue& queue, const ItemWork& work, const RunnerSettings& settings,
                   const platform::CancelToken& cancel);

// The number of jobs "--jobs auto" chooses for a batch on `cores` cores: one per core
// when no profile runs a video encoder of its own (audio only, stream copies, GIF,
// PNG and TIFF pictures, whose encoders use one core each), else half the cores, since
// x264, x265, VP9 and ProRes spread one encode over several cores. At least 1.
int automatic_job_count(unsigned cores, const std::vector<const CatalogueRecord*>& profiles);

}  // namespace ostrimo
