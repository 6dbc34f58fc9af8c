/*
 * Keeps the books of a batch: items enter one by one or as JSON maps, move between statuses, and
 * leave as JSON records. Each transition first writes the item and the current item, then tells
 * the observers through notify, so an observer sees the new state. Whether the batch has ended is
 * asked of next_item, which scans the statuses afresh, so a status changed from outside counts
 * too. Problems in a map come back as bad_input values, and what an observer throws is kept as
 * text.
 */
#include "queue/batch_queue.hpp"

#include <algorithm>
#include <exception>
#include <limits>

#include <fmt/format.h>

#include "platform/utf8_path.hpp"

namespace ostrimo {

namespace {

using Json = nlohmann::ordered_json;

// A flat figure: neither the size of the file nor the clip range enters it.
constexpr std::int64_t SECONDS_PER_PENDING_ITEM = 30;

std::int64_t milliseconds_since_epoch() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Failure<Error> bad_map(std::size_t index, const std::string& problem) {
  return failure(Error::of(Error::Kind::bad_input, fmt::format("Queue item {}: {}", index, problem)));
}

// A null counts as a wrong type here, not as a missing key, so the two give different messages. An
// empty text passes.
Result<std::string> required_text(const Json& map, const char* key, std::size_t index) {
  const auto found = map.find(key);
  if (found == map.end()) return bad_map(index, fmt::format("missing '{}'", key));
  if (!found->is_string()) return bad_map(index, fmt::format("'{}' must be a text", key));
  return found->get<std::string>();
}

// A path, or none for a missing or null key.
Result<std::optional<std::filesystem::path>> optional_path(const Json& map, const char* key, std::size_t index) {
  const auto found = map.find(key);
  if (found == map.end() || found->is_null()) return std::optional<std::filesystem::path>();
  if (!found->is_string()) return bad_map(index, fmt::format("'{}' must be a text", key));
  // An empty text passes too; the QueueItem constructor later turns an empty path into none.
  return std::optional(platform::path_from_utf8(found->get<std::string>()));
}

// Keeps the form the job author used: a text stays a text, 5 stays whole, 5.5 real.
Result<ClipValue> optional_clip(const Json& map, const char* key, std::size_t index) {
  const auto found = map.find(key);
  if (found == map.end() || found->is_null()) return ClipValue();
  if (found->is_string()) return ClipValue(found->get<std::string>());
  // The JSON library calls an unsigned number an integer as well, hence the second test. A parsed
  // -5 is taken here, a parsed 5 is stored unsigned and goes to the next branch.
  if (found->is_number_integer() && !found->is_number_unsigned()) {
    return ClipValue::integer(found->get<std::int64_t>());
  }
  if (found->is_number_unsigned()) {
    const auto whole = found->get<std::uint64_t>();
    // The signed range ends at 9223372036854775807. One more would turn negative in the cast, so
    // larger values become a real, which can lose low digits.
    if (whole <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return ClipValue::integer(static_cast<std::int64_t>(whole));
    }
    return ClipValue::real(static_cast<double>(whole));
  }
  if (found->is_number_float()) return ClipValue::real(found->get<double>());
  // Booleans, arrays and objects end here; the library does not count true as a number.
  return bad_map(index, fmt::format("'{}' must be a text or a number", key));
}

template <typename T>
Json or_null(const std::optional<T>& value) {
  // Both branches are spelled as Json because the conditional needs one common type.
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string status_text(QueueItemStatus status) {
  // There is no default case, so a compiler can warn when an enumerator has no text.
  switch (status) {
    case QueueItemStatus::pending: return "pending";
    case QueueItemStatus::processing: return "processing";
    case QueueItemStatus::completed: return "completed";
    case QueueItemStatus::failed: return "failed";
    case QueueItemStatus::cancelled: return "cancelled";
    case QueueItemStatus::skipped: return "skipped";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "unknown";
}

QueueItem::QueueItem(std::uint64_t sequence, std::filesystem::path input_file,
                     std::optional<std::filesystem::path> output_file, std::string format_name,
                     std::string profile_name, ClipValue start_time, ClipValue end_time,
                     ClipValue duration)
    : input_file(std::move(input_file)),
      format_name(std::move(format_name)),
      profile_name(std::move(profile_name)),
      start_time(std::move(start_time)),
      end_time(std::move(end_time)),
      duration(std::move(duration)) {
  // The wall clock can repeat or step back, so the sequence number alone keeps the ids of one
  // queue apart, as in 5000_1 and 5000_2.
  id = fmt::format("{}_{}", milliseconds_since_epoch(), sequence);
  // The parameter hides the member of the same name, hence this->. An empty path leaves the member
  // unset, so readers need to test only for none.
  if (output_file && !output_file->empty()) this->output_file = std::move(output_file);
}

Json QueueItem::to_dict() const {
  // The object keeps its keys in the order they are first assigned, so moving a line below changes
  // the exported order.
  Json record = Json::object();
  record["id"] = id;
  record["input_file"] = platform::path_to_utf8(input_file);
  // A path needs its UTF-8 conversion first, so or_null does not serve here.
  record["output_file"] = output_file ? Json(platform::path_to_utf8(*output_file)) : Json(nullptr);
  record["format"] = format_name;
  record["profile"] = profile_name;
  record["status"] = status_text(status);
  record["progress"] = progress;
  record["error"] = or_null(error_message);
  record["estimated_size"] = or_null(estimated_size);
  record["actual_size"] = or_null(actual_size);
  return record;
}

QueueItemPtr BatchQueue::add_item(std::filesystem::path input_file,
                                  std::optional<std::filesystem::path> output_file,
                                  std::string format_name, std::string profile_name,
                                  ClipValue start_time, ClipValue end_time, ClipValue duration) {
  // Incremented before use, so the first item gets 1. The counter is never lowered, so removing an
  // item frees no number for reuse.
  auto item = std::make_shared<QueueItem>(++last_sequence_, std::move(input_file), std::move(output_file),
                                          std::move(format_name), std::move(profile_name),
                                          std::move(start_time), std::move(end_time),
                                          std::move(duration));
  queue.push_back(item);
  return item;
}

Result<void> BatchQueue::add_multiple(const std::vector<Json>& items) {
  for (std::size_t index = 0; index < items.size(); ++index) {
    const Json& map = items[index];
    if (!map.is_object()) return bad_map(index, "not an object");
    // Read every key before adding, so a bad map adds nothing of its own.
    auto input_file = required_text(map, "input_file", index);
    if (!input_file) return failure(input_file.error());
    auto output_file = optional_path(map, "output_file", index);
    if (!output_file) return failure(output_file.error());
    auto format_name = required_text(map, "format", index);
    if (!format_name) return failure(format_name.error());
    auto profile_name = required_text(map, "profile", index);
    if (!profile_name) return failure(profile_name.error());
    // All three are read before one is checked. The braces evaluate left to right and the loop
    // checks in that order, so with both start_time and duration wrong the message names
    // start_time.
    Result<ClipValue> clip[] = {optional_clip(map, "start_time", index), optional_clip(map, "end_time", index),
                                optional_clip(map, "duration", index)};
    for (const Result<ClipValue>& value : clip) {
      if (!value) return failure(value.error());
    }
    add_item(std::move(input_file).value(), std::move(output_file).value(), std::move(format_name).value(),
             std::move(profile_name).value(), clip[0].value(), clip[1].value(), clip[2].value());
  }
  return {};
}

// The current item is left alone, so a running item that is removed stays alive and can still be
// completed.
void BatchQueue::remove_item(const std::string& item_id) {
  std::erase_if(queue, [&](const QueueItemPtr& item) { return item->id == item_id; });
}

void BatchQueue::clear_queue() {
  std::erase_if(queue, [](const QueueItemPtr& item) {
    return item->status == QueueItemStatus::pending;
  });
}

// Changes nothing, so the same item comes back on each call until its status leaves pending.
QueueItemPtr BatchQueue::next_item() const {
  for (const auto& item : queue) {
    if (item->status == QueueItemStatus::pending) return item;
  }
  return nullptr;
}

QueueItemPtr BatchQueue::item_by_id(const std::string& item_id) const {
  for (const auto& item : queue) {
    if (item->id == item_id) return item;
  }
  return nullptr;
}

Json BatchQueue::queue_status() const {
  const auto count = [this](QueueItemStatus status) {
    return std::count_if(queue.begin(), queue.end(),
                         [status](const QueueItemPtr& item) { return item->status == status; });
  };
  // These two are kept in variables because is_active needs them again.
  const auto pending = count(QueueItemStatus::pending);
  const auto processing = count(QueueItemStatus::processing);
  Json status = Json::object();
  status["total"] = queue.size();
  status["pending"] = pending;
  status["processing"] = processing;
  status["completed"] = count(QueueItemStatus::completed);
  status["failed"] = count(QueueItemStatus::failed);
  status["is_active"] = processing > 0 || pending > 0;
  status["paused"] = paused;
  return status;
}

void BatchQueue::add_observer(QueueObserver& observer) { observers_.push_back(&observer); }

void BatchQueue::remove_observer(const QueueObserver& observer) {
  // Compares addresses, so two observers of the same type are never confused.
  std::erase(observers_, &observer);
}

// The error text, end time and actual size of an earlier run stay until a later transition
// overwrites them.
void BatchQueue::start_item(const QueueItemPtr& item) {
  if (!item) return;
  item->status = QueueItemStatus::processing;
  item->start_timestamp = QueueItem::Clock::now();
  item->progress = 0;
  current_item = item;
  notify("on_item_start", [&](QueueObserver& o) { o.on_item_start(item); });
}

void BatchQueue::complete_item(const QueueItemPtr& item,
                               std::optional<std::uintmax_t> output_size) {
  if (!item) return;
  item->status = QueueItemStatus::completed;
  item->end_timestamp = QueueItem::Clock::now();
  item->progress = 100;
  item->actual_size = output_size;
  // Cleared whichever item was passed, unlike in skip_item and cancel_item.
  current_item = nullptr;
  notify("on_item_complete", [&](QueueObserver& o) { o.on_item_complete(item); });
  // Asked after on_item_complete, so an item that an observer adds there holds the end back. Only
  // pending items count: with A and B both started and nothing else queued, completing A raises
  // the event and completing B raises it again.
  if (!next_item()) notify("on_queue_complete", [](QueueObserver& o) { o.on_queue_complete(); });
}

// The progress stays where the item stopped.
void BatchQueue::fail_item(const QueueItemPtr& item, const std::string& error_message) {
  if (!item) return;
  item->status = QueueItemStatus::failed;
  item->end_timestamp = QueueItem::Clock::now();
  item->error_message = error_message;
  current_item = nullptr;
  notify("on_item_error", [&](QueueObserver& o) { o.on_item_error(item, error_message); });
}

void BatchQueue::skip_item(const QueueItemPtr& item, const std::string& reason) {
  if (!item) return;
  item->status = QueueItemStatus::skipped;
  item->end_timestamp = QueueItem::Clock::now();
  // An item can be skipped without having been started, so another item may be the current one and
  // must stay so.
  if (current_item == item) current_item = nullptr;
  // The reason goes to the observers only; the item does not keep it.
  notify("on_item_skipped", [&](QueueObserver& o) { o.on_item_skipped(item, reason); });
  if (!next_item()) notify("on_queue_complete", [](QueueObserver& o) { o.on_queue_complete(); });
}

// Writes no error text, so one left by an earlier failure remains on the item.
void BatchQueue::cancel_item(const QueueItemPtr& item) {
  if (!item) return;
  item->status = QueueItemStatus::cancelled;
  item->end_timestamp = QueueItem::Clock::now();
  if (current_item == item) current_item = nullptr;
  notify("on_item_cancelled", [&](QueueObserver& o) { o.on_item_cancelled(item); });
}

void BatchQueue::update_progress(const QueueItemPtr& item, double progress) {
  if (!item) return;
  // Written so that NaN falls through to 0.
  int stored = 0;
  if (progress >= 100.0) {
    stored = 100;
  } else if (progress > 0.0) {
    // The value lies strictly between 0 and 100, so the cast cannot overflow. 99.9 becomes 99,
    // which leaves 100 for values of 100 or more.
    stored = static_cast<int>(progress);
  }
  item->progress = stored;
  notify("on_progress", [&](QueueObserver& o) { o.on_progress(item, progress); });
}

std::int64_t BatchQueue::estimated_total_time() const {
  // Items already processing add nothing: two pending and one processing give 60.
  const auto pending = std::count_if(queue.begin(), queue.end(), [](const QueueItemPtr& item) {
    return item->status == QueueItemStatus::pending;
  });
  return static_cast<std::int64_t>(pending) * SECONDS_PER_PENDING_ITEM;
}

Json BatchQueue::export_queue() const {
  // Created as an array so that an empty queue exports [] and not null.
  Json records = Json::array();
  for (const auto& item : queue) records.push_back(item->to_dict());
  return records;
}

// The template can be defined here, outside the header, because it is private and its callers are
// all in this file. The event name serves only the error text; the callable makes the actual call.
template <typename Event>
void BatchQueue::notify(const char* event_name, const Event& event) {
  // The list is walked in place. A change to it during the loop could invalidate the iterators,
  // which is why observers must not add or remove any from inside an event.
  for (QueueObserver* observer : observers_) {
    try {
      event(*observer);
    } catch (const std::exception& error) {
      observer_errors_.push_back(fmt::format("Error in observer {}: {}", event_name, error.what()));
    } catch (...) {
      // Takes thrown values that do not derive from std::exception, such as an int, which have no
      // what() to keep.
      observer_errors_.push_back(fmt::format("Error in observer {}: unknown error", event_name));
    }
  }
}

}  // namespace ostrimo
