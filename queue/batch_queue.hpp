// A model of a batch of conversions: an ordered queue of items with statuses,
// progress, timestamps and sizes, plus event callbacks for observers. It converts
// nothing, starts no process and writes no file; a runner drives it by telling it
// when an item starts, progresses, completes or fails. Nothing here locks: one
// queue belongs to one thread, and callbacks run on that thread inside the
// operation that raised their event.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/clip_value.hpp"

namespace ostrimo {

enum class QueueItemStatus { PENDING, PROCESSING, COMPLETED, FAILED, CANCELLED };

// The status's text value: "pending", "processing", "completed", "failed",
// "cancelled".
std::string status_text(QueueItemStatus status);

// One queued conversion. The fields are public: a runner or observer may set
// `estimated_size`, or mark an item CANCELLED, which no queue operation does.
class QueueItem {
 public:
  using Clock = std::chrono::system_clock;

  // Takes the next value of the process-wide id counter (safe from any thread) and
  // forms the id "{milliseconds since the Unix epoch}_{counter}", so two items made
  // in the same millisecond still differ. An empty or missing output path gives
  // none. Clip values keep the form the caller used (text or number).
  QueueItem(std::filesystem::path input_file, std::optional<std::filesystem::path> output_file,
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
  QueueItemStatus status = QueueItemStatus::PENDING;
  int progress = 0;  // percent, 0 to 100
  std::optional<std::string> error_message;
  std::optional<Clock::time_point> start_timestamp;
  std::optional<Clock::time_point> end_timestamp;
  std::optional<std::uintmax_t> estimated_size;  // bytes
  std::optional<std::uintmax_t> actual_size;     // bytes

 private:
  // Shared by every item of the process, whichever queue holds it; the first item
  // takes 1.
  static std::atomic<std::uint64_t> _id_counter;
};

using QueueItemPtr = std::shared_ptr<QueueItem>;

// What an event hands to its callbacks. Each event fills only its own fields:
//   "on_item_start", "on_item_complete": item
//   "on_item_error": item, error
//   "on_queue_complete": nothing
//   "on_progress": item, progress (the value exactly as passed, not clamped)
struct CallbackArgs {
  QueueItemPtr item;
  std::optional<std::string> error;
  std::optional<double> progress;
};

// An observer. One signature serves all five events so that callbacks of any
// event share one registry; each callback reads the fields its event fills.
using Callback = std::function<void(const CallbackArgs&)>;

// The five event names, in the order the registry keeps them.
inline constexpr const char* QUEUE_EVENTS[] = {"on_item_start", "on_item_complete",
                                               "on_item_error", "on_queue_complete",
                                               "on_progress"};

// An ordered queue of items with event callbacks. Items are shared: the queue,
// `current_item` and any caller may hold the same item. The transitions never look
// at an item's status nor at whether it belongs to this queue. A null item passed
// to a transition changes nothing.
class BatchQueue {
 public:
  // Empty, not paused, no current item, an empty callback list for each event.
  BatchQueue();

  // Makes an item from the arguments, appends it and returns it.
  QueueItemPtr add_item(std::filesystem::path input_file,
                        std::optional<std::filesystem::path> output_file,
                        std::string format_name, std::string profile_name,
                        ClipValue start_time = {}, ClipValue end_time = {},
                        ClipValue duration = {});

  // Adds one item per map, in order. Each map needs "input_file", "format" and
  // "profile" as texts; "output_file" may be a text, null or missing; "start_time",
  // "end_time" and "duration" may be a text, a number, null or missing.
  // Throws std::invalid_argument at the first map that breaks this, naming its
  // 0-based index and the key ("Queue item 3: missing 'format'"); the items of the
  // maps before it stay in the queue.
  void add_multiple(const std::vector<nlohmann::ordered_json>& items);

  // Removes every item with this id; the others keep their order.
  void remove_item(const std::string& item_id);

  // Removes every PENDING item; items in any other status stay, in order.
  void clear_queue();

  // The first PENDING item, or null.
  QueueItemPtr get_next_item() const;

  // The first item with this id, or null.
  QueueItemPtr get_item_by_id(const std::string& item_id) const;

  // Ordered object: "total", "pending", "processing", "completed", "failed",
  // "is_active" (some item processing or pending), "paused". CANCELLED items count
  // only in "total".
  nlohmann::ordered_json get_queue_status() const;

  // Appends the callback to the event's list; the same callback registered twice
  // runs twice. A name that is not one of QUEUE_EVENTS is ignored.
  void register_callback(const std::string& event_name, Callback callback);

  // PROCESSING, start time now, progress 0, becomes the current item;
  // raises "on_item_start".
  void start_item(const QueueItemPtr& item);

  // COMPLETED, end time now, progress 100, actual size as given (none when not),
  // no current item; raises "on_item_complete", then "on_queue_complete" when no
  // item is pending any more.
  void complete_item(const QueueItemPtr& item,
                     std::optional<std::uintmax_t> output_size = std::nullopt);

  // FAILED, end time now, the error message, no current item; raises
  // "on_item_error". Never raises "on_queue_complete".
  void fail_item(const QueueItemPtr& item, const std::string& error_message);

  // Stores the progress clamped to 0..100, a fraction cut off toward zero and NaN
  // as 0; raises "on_progress" with the value exactly as passed.
  void update_progress(const QueueItemPtr& item, double progress);

  // Set the flag shown in get_queue_status; nothing else reads it.
  void pause() { paused = true; }
  void resume() { paused = false; }

  // 30 seconds per PENDING item.
  std::int64_t get_estimated_total_time() const;

  // The items' exported records (QueueItem::to_dict), in queue order.
  nlohmann::ordered_json export_queue() const;

  std::vector<QueueItemPtr> queue;
  QueueItemPtr current_item;
  bool paused = false;

 private:
  // Calls the event's callbacks in registration order. A callback that throws is
  // reported on standard output as "Error in callback {event}: {error}" and the
  // next one still runs; nothing escapes. Callbacks registered while the event
  // runs are called too.
  void _trigger_callback(const std::string& event_name, const CallbackArgs& arguments);

  std::vector<Callback>* callbacks_of(const std::string& event_name);

  std::vector<std::pair<std::string, std::vector<Callback>>> callbacks;
};

// The one queue of the process, created empty on first use and kept until the
// process ends.
BatchQueue& get_queue();

}  // namespace ostrimo
