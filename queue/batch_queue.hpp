// A model of a batch of conversions: an ordered queue of items with statuses,
// progress, timestamps and sizes, and typed observers told of every transition. It
// converts nothing, starts no process, writes no file and prints nothing; a runner
// (batch_runner.hpp) drives it by telling it when an item starts, progresses,
// completes, fails or is skipped. Nothing here locks: a queue is used by one thread
// at a time (the runner holds its lock around every call), and observers run on that
// thread inside the operation that raised their event.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "common/clip_value.hpp"

namespace ostrimo {

enum class QueueItemStatus { pending, processing, completed, failed, cancelled, skipped };

// The status's text value: "pending", "processing", "completed", "failed",
// "cancelled", "skipped".
std::string status_text(QueueItemStatus status);

// One queued conversion. The fields are public: a runner or observer may set
// `estimated_size`, or mark an item cancelled, which no queue operation does.
class QueueItem {
 public:
  using Clock = std::chrono::system_clock;

  // Forms the id "{milliseconds since the Unix epoch}_{sequence}": the sequence
  // number comes from the queue that makes the item (see BatchQueue::add_item), so
  // two items of one queue made in the same millisecond still differ. An empty or
  // missing output path gives none. Clip values keep the form the caller used.
  QueueItem(std::uint64_t sequence, std::filesystem::path input_file, std::optional<std::filesystem::path> output_file,
            std::string format_name, std::string profile_name, ClipValue start_time = {},
            ClipValue end_time = {}, ClipValue duration = {});

  // The exported record: an ordered object with exactly the keys "id",
  // "input_file", "output_file", "format", "profile", "status", "progress",
  // "error", "estimated_size", "actual_size"; absent values are null. The clip
  // range and the timestamps are not exported.
  nlohmann::ordered_json to_dict() const;

  std::string id;
  std::filesystem::path input_file;
  std::optional<std::filesystem::path> output_file;
  std::string format_name;
  std::string profile_name;
  ClipValue start_time;
  ClipValue end_time;
  ClipValue duration;
  QueueItemStatus status = QueueItemStatus::pending;
  int progress = 0;  // percent, 0 to 100
  std::optional<std::string> error_message;
  std::optional<Clock::time_point> start_timestamp;
  std::optional<Clock::time_point> end_timestamp;
  std::optional<std::uintmax_t> estimated_size;  // bytes
  std::optional<std::uintmax_t> actual_size;     // bytes
};

using QueueItemPtr = std::shared_ptr<QueueItem>;

// An observer of a queue: one member per event, each doing nothing unless
// overridden. Observers run on the thread that called the transition, in the order
// they were added; they must not add or remove observers of the same queue while an
// event runs.
class QueueObserver {
 public:
  virtual ~QueueObserver() = default;
  virtual void on_item_start(const QueueItemPtr& /*item*/) {}
  virtual void on_item_complete(const QueueItemPtr& /*item*/) {}
  virtual void on_item_error(const QueueItemPtr& /*item*/, const std::string& /*error*/) {}
  virtual void on_item_skipped(const QueueItemPtr& /*item*/, const std::string& /*reason*/) {}
  virtual void on_item_cancelled(const QueueItemPtr& /*item*/) {}
  virtual void on_queue_complete() {}
  // The progress exactly as passed to update_progress, not clamped.
  virtual void on_progress(const QueueItemPtr& /*item*/, double /*progress*/) {}
};

// An ordered queue of items with event callbacks. Items are shared: the queue,
// `current_item` and any caller may hold the same item. The transitions never look
// at an item's status nor at whether it belongs to this queue. A null item passed
// to a transition changes nothing.
class BatchQueue {
 public:
  // Empty, not paused, no current item, no observers.
  BatchQueue() = default;

  // Makes an item from the arguments with this queue's next sequence number (the
  // first item takes 1), appends it and returns it.
  QueueItemPtr add_item(std::filesystem::path input_file,
                        std::optional<std::filesystem::path> output_file,
                        std::string format_name, std::string profile_name,
                        ClipValue start_time = {}, ClipValue end_time = {},
                        ClipValue duration = {});

  // Adds one item per map, in order. Each map needs "input_file", "format" and
  // "profile" as texts; "output_file" may be a text, null or missing; "start_time",
  // "end_time" and "duration" may be a text, a number, null or missing.
  // Fails with bad_input at the first map that breaks this, naming its 0-based index
  // and the key ("Queue item 3: missing 'format'"); the items of the maps before it
  // stay in the queue.
  Result<void> add_multiple(const std::vector<nlohmann::ordered_json>& items);

  // Removes every item with this id; the others keep their order.
  void remove_item(const std::string& item_id);

  // Removes every pending item; items in any other status stay, in order.
  void clear_queue();

  // The first pending item, or null.
  QueueItemPtr next_item() const;

  // The first item with this id, or null.
  QueueItemPtr item_by_id(const std::string& item_id) const;

  // Ordered object: "total", "pending", "processing", "completed", "failed",
  // "is_active" (some item processing or pending), "paused". Cancelled and skipped
  // items count only in "total".
  nlohmann::ordered_json queue_status() const;

  // Adds an observer, which the caller keeps alive until it is removed or the queue
  // is gone. One added twice is told twice.
  void add_observer(QueueObserver& observer);
  // Removes every registration of the observer.
  void remove_observer(const QueueObserver& observer);

  // What observers threw, oldest first, as "Error in observer {event}: {message}":
  // a throwing observer never stops the others nor the transition, and the queue
  // prints nothing, so its owner reads and shows these.
  const std::vector<std::string>& observer_errors() const { return observer_errors_; }

  // Processing, start time now, progress 0, becomes the current item;
  // raises "on_item_start".
  void start_item(const QueueItemPtr& item);

  // Completed, end time now, progress 100, actual size as given (none when not),
  // no current item; raises on_item_complete, then on_queue_complete when no item
  // is pending any more.
  void complete_item(const QueueItemPtr& item,
                     std::optional<std::uintmax_t> output_size = std::nullopt);

  // Failed, end time now, the error message, no current item; raises
  // on_item_error. Never raises on_queue_complete.
  void fail_item(const QueueItemPtr& item, const std::string& error_message);

  // Skipped (its work was found done already), end time now, no current item when it
  // was the current one; raises on_item_skipped with the reason, then
  // on_queue_complete when no item is pending any more.
  void skip_item(const QueueItemPtr& item, const std::string& reason);

  // Cancelled (stopped by its runner's cancel token), end time now, no current item
  // when it was the current one; raises on_item_cancelled. Never raises
  // on_queue_complete.
  void cancel_item(const QueueItemPtr& item);

  // Stores the progress clamped to 0..100, a fraction cut off toward zero and NaN
  // as 0; raises on_progress with the value exactly as passed.
  void update_progress(const QueueItemPtr& item, double progress);

  // Set the flag shown in queue_status; nothing else reads it.
  void pause() { paused = true; }
  void resume() { paused = false; }

  // 30 seconds per pending item.
  std::int64_t estimated_total_time() const;

  // The items' exported records (QueueItem::to_dict), in queue order.
  nlohmann::ordered_json export_queue() const;

  std::vector<QueueItemPtr> queue;
  QueueItemPtr current_item;
  bool paused = false;

 private:
  // Calls `event` on every observer in order; what one throws is kept in
  // observer_errors and the next one still runs.
  template <typename Event>
  void notify(const char* event_name, const Event& event);

  std::vector<QueueObserver*> observers_;
  std::vector<std::string> observer_errors_;
  std::uint64_t last_sequence_ = 0;
};

}  // namespace ostrimo
