/*
 * Drives the queue by hand and compares what it leaves behind: item fields, exported JSON, and the
 * events its observers receive. The QueueEvents fixture attaches a recorder to a fresh queue
 * before each test and maps short names to items, so a scenario can be written as steps such as
 * "start A" and checked as a list of strings. Tests that need no events build a bare queue
 * instead. Complete status objects and records are compared as dumped text, which pins the order
 * of the keys as well as their values.
 */
#include "queue/batch_queue.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/path_text.hpp"

namespace ostrimo {
namespace {

using Json = nlohmann::ordered_json;

// Records every event as "event:input[:error]".
class EventRecorder : public QueueObserver {
 public:
  void on_item_start(const QueueItemPtr& item) override { record("on_item_start", item); }
  void on_item_complete(const QueueItemPtr& item) override { record("on_item_complete", item); }
  void on_item_error(const QueueItemPtr& item, const std::string& error) override {
    record("on_item_error", item, error);
  }
  void on_item_skipped(const QueueItemPtr& item, const std::string& reason) override {
    record("on_item_skipped", item, reason);
  }
  void on_item_cancelled(const QueueItemPtr& item) override { record("on_item_cancelled", item); }
  void on_queue_complete() override { events.push_back("on_queue_complete"); }
  void on_progress(const QueueItemPtr& item, double progress) override {
    // The line holds no number, so event lists stay free of formatted doubles; the exact value
    // goes to progress_seen, one entry per event.
    record("on_progress", item);
    progress_seen.push_back(progress);
  }

  std::vector<std::string> events;
  std::vector<double> progress_seen;

 private:
  // An empty detail adds no second colon, so an error with an empty text records the same line as
  // an event without one.
  void record(const std::string& name, const QueueItemPtr& item, const std::string& detail = "") {
    std::string line = name + ":" + item->input_file.string();
    if (!detail.empty()) line.append(":").append(detail);
    events.push_back(line);
  }
};

// A queue of named pending items with a recorder on every event, so a test can
// script transitions and compare the events they raised, in order.
class QueueEvents : public testing::Test {
 protected:
  // The recorder is the first observer, so in each test it hears an event before those added
  // later. It lives as long as the queue, so it is never removed.
  void SetUp() override { queue.add_observer(recorder); }

  // The name doubles as the input path, which is what the recorder prints: add("A") gives lines
  // ending in ":A". Adding a name again replaces its entry in the map, so later steps act on the
  // newest item.
  QueueItemPtr add(const std::string& name) {
    auto item = queue.add_item(name, name + ".out", "MP4", "Fast");
    items[name] = item;
    return item;
  }

  // Runs "start A", "complete A" or "fail A" on the item added as A.
  void run(const std::string& step) {
    // "start A" splits at position 5 into "start" and "A". Without a space, find gives npos, npos
    // + 1 wraps to 0, and the whole step is looked up as a name, where at() throws unless an item
    // has that name.
    const auto space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const QueueItemPtr& item = items.at(step.substr(space + 1));
    if (verb == "start") {
      queue.start_item(item);
    } else if (verb == "complete") {
      queue.complete_item(item);
    } else if (verb == "fail") {
      // The fixed texts "boom" here and "done" for a skip turn up as the last part of the recorded
      // line.
      queue.fail_item(item, "boom");
    } else if (verb == "skip") {
      queue.skip_item(item, "done");
    } else if (verb == "cancel") {
      queue.cancel_item(item);
    } else {
      // FAIL returns from this helper only, so the calling test goes on with its next step.
      FAIL() << "unknown step " << step;
    }
  }

  BatchQueue queue;
  EventRecorder recorder;
  // Bound to the recorder's own list, so it has to be declared after the recorder, and clearing it
  // clears what was recorded.
  std::vector<std::string>& events = recorder.events;
  // Holds a share of each item, so a step can still reach one that has left the queue.
  std::map<std::string, QueueItemPtr> items;
};

TEST(BatchQueue, NewQueueIsEmptyAndIdle) {
  BatchQueue queue;
  EXPECT_EQ(queue.queue_status().dump(),
            R"({"total":0,"pending":0,"processing":0,"completed":0,"failed":0,)"
            R"("is_active":false,"paused":false})");
  EXPECT_EQ(queue.next_item(), nullptr);
  EXPECT_EQ(queue.current_item, nullptr);
  EXPECT_EQ(queue.estimated_total_time(), 0);
  // An array, not null, even with nothing in it.
  EXPECT_EQ(queue.export_queue(), Json::array());
}

TEST(QueueItem, IdsAreUniqueThroughTheCounterEvenWithinOneMillisecond) {
  // Items made back to back mostly share a millisecond; only the queue's counter keeps
  // their ids apart, and it must rise by exactly one per item, from 1 in each queue.
  BatchQueue queue;
  // A second queue shows that the counter belongs to the queue and is not shared: its first item
  // takes 1 as well.
  BatchQueue other;
  EXPECT_TRUE(other.add_item("x.mp4", std::nullopt, "MP4", "Fast")->id.ends_with("_1"));
  std::int64_t last_millis = 0;
  std::uint64_t last_counter = 0;
  for (int index = 0; index < 500; ++index) {
    // The returned pointer is gone after this statement, but the queue holds a share, so the
    // reference stays valid, also when the vector grows.
    const QueueItem& item = *queue.add_item("in.mp4", std::nullopt, "MP4", "Fast");
    if (index == 0) {
      EXPECT_TRUE(item.id.ends_with("_1")) << item.id;
    }
    const auto underscore = item.id.find('_');
    // These checks are ASSERTs because the number parsing below throws on text that holds no
    // number.
    ASSERT_NE(underscore, std::string::npos) << item.id;
    ASSERT_EQ(item.id.find_first_not_of("0123456789_"), std::string::npos) << item.id;
    const std::int64_t millis = std::stoll(item.id.substr(0, underscore));
    const std::uint64_t counter = std::stoull(item.id.substr(underscore + 1));
    // The first item has no predecessor to compare with.
    if (index > 0) {
      EXPECT_EQ(counter, last_counter + 1) << item.id;
      // Equal milliseconds are expected here, so only a decrease fails.
      EXPECT_GE(millis, last_millis) << item.id;
    }
    last_millis = millis;
    last_counter = counter;
  }
}

TEST(QueueItem, ExportsExactlyTheRecordKeysInOrder) {
  BatchQueue queue;
  // Covers three input forms at once: an empty output path, a text and a whole number as clip
  // values, and a duration left out.
  auto bare = queue.add_item("clips/a.mov", "", "MP4", "Fast", "00:00:05", ClipValue::integer(10));
  auto full = queue.add_item("b.mkv", "out/b.mp3", "MP3", "High");
  full->estimated_size = 2048;
  // The item is failed and then completed without ever being started, since the transitions do not
  // ask for an order.
  queue.fail_item(full, "no stream");
  queue.complete_item(full, 4096);  // a completion keeps the old error text

  EXPECT_EQ(bare->output_file, std::nullopt);
  EXPECT_EQ(bare->start_time, ClipValue("00:00:05"));
  EXPECT_EQ(bare->end_time, ClipValue::integer(10));
  EXPECT_TRUE(bare->duration.is_absent());
  // The id changes from run to run and is taken from the item. The path goes through a JSON dump
  // of its own, which adds the quotes and escapes any backslash.
  EXPECT_EQ(bare->to_dict().dump(),
            R"({"id":")" + bare->id +
                R"(","input_file":)" + Json(normal_path("clips/a.mov")).dump() +
                R"(,"output_file":null,"format":"MP4",)"
                R"("profile":"Fast","status":"pending","progress":0,"error":null,)"
                R"("estimated_size":null,"actual_size":null})");
  EXPECT_EQ(full->to_dict().dump(),
            R"({"id":")" + full->id +
                R"(","input_file":"b.mkv","output_file":)" + Json(normal_path("out/b.mp3")).dump() +
                R"(,"format":"MP3",)"
                R"("profile":"High","status":"completed","progress":100,"error":"no stream",)"
                R"("estimated_size":2048,"actual_size":4096})");
  // Compares whole records, so it checks that the export follows the order of adding.
  EXPECT_EQ(queue.export_queue(), Json::array({bare->to_dict(), full->to_dict()}));
}

TEST(QueueItem, EveryStatusHasItsText) {
  // A plain list: a new status is tested only once it gets a row here.
  const std::pair<QueueItemStatus, const char*> cases[] = {
      {QueueItemStatus::pending, "pending"},     {QueueItemStatus::processing, "processing"},
      {QueueItemStatus::completed, "completed"}, {QueueItemStatus::failed, "failed"},
      {QueueItemStatus::cancelled, "cancelled"}, {QueueItemStatus::skipped, "skipped"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

// One row of the transition table: the steps run on fresh items A and B, and the event lines they
// must raise in exactly this order.
struct Scenario {
  const char* name;
  std::vector<const char*> steps;
  std::vector<std::string> expected_events;
};

// In the third row both items have started, so completing A finds none pending although B still
// runs. In the last row A completes while B is pending, and the failure of B then raises no end
// event.
TEST_F(QueueEvents, TransitionsRaiseTheirEventsInOrder) {
  const Scenario scenarios[] = {
      {"completing A leaves B pending, completing B ends the queue",
       {"complete A", "complete B"},
       {"on_item_complete:A", "on_item_complete:B", "on_queue_complete"}},
      {"failing B while A processes never ends the queue; completing A does",
       {"start A", "fail B", "complete A"},
       {"on_item_start:A", "on_item_error:B:boom", "on_item_complete:A", "on_queue_complete"}},
      {"a completion ends the queue while another item still processes",
       {"start A", "start B", "complete A"},
       {"on_item_start:A", "on_item_start:B", "on_item_complete:A", "on_queue_complete"}},
      {"failing the last pending item raises no queue completion",
       {"complete A", "fail B"},
       {"on_item_complete:A", "on_item_error:B:boom"}},
  };
  for (const auto& scenario : scenarios) {
    // Names the scenario in the output of a failed check, since the rows share the same lines of
    // code.
    SCOPED_TRACE(scenario.name);
    // Empties the vector itself: clear_queue would leave the completed and failed items of the
    // scenario before.
    queue.queue.clear();
    events.clear();
    add("A");
    add("B");
    for (const char* step : scenario.steps) run(step);
    EXPECT_EQ(events, scenario.expected_events);
  }
}

TEST_F(QueueEvents, TransitionsSetTheItemFieldsWithoutCheckingStatus) {
  auto a = add("A");
  auto b = add("B");
  queue.start_item(a);
  EXPECT_EQ(a->status, QueueItemStatus::processing);
  EXPECT_TRUE(a->start_timestamp.has_value());
  EXPECT_EQ(queue.current_item, a);
  // A is processing now, so the search passes over it to B.
  EXPECT_EQ(queue.next_item(), b);

  // Any failure or completion clears the current item, whichever item it concerns.
  queue.fail_item(b, "disk full");
  EXPECT_EQ(queue.current_item, nullptr);
  EXPECT_EQ(b->error_message, "disk full");
  EXPECT_TRUE(b->end_timestamp.has_value());

  // A restarted item keeps its error and end time until they are overwritten.
  queue.update_progress(b, 40);
  queue.start_item(b);
  EXPECT_EQ(b->status, QueueItemStatus::processing);
  // The 40 stored just before is reset by the start.
  EXPECT_EQ(b->progress, 0);
  EXPECT_EQ(b->error_message, "disk full");
  EXPECT_TRUE(b->end_timestamp.has_value());

  queue.complete_item(b, 123);
  EXPECT_EQ(b->actual_size, 123u);
  // A completion without a size does not keep the old 123 but overwrites it with none.
  queue.complete_item(b);
  EXPECT_EQ(b->actual_size, std::nullopt);

  // An item that is not in the queue is driven all the same.
  const auto stranger = std::make_shared<QueueItem>(99, "x.mp4", std::nullopt, "MP4", "Fast");
  queue.start_item(stranger);
  EXPECT_EQ(queue.current_item, stranger);
  EXPECT_EQ(queue.queue_status()["processing"], 1);  // only A, still processing

  // A null item returns before anything is written. A completion of a real item would have cleared
  // the current item, so the stranger still being there proves it.
  queue.start_item(nullptr);
  queue.complete_item(nullptr);
  EXPECT_EQ(queue.current_item, stranger);
}

TEST_F(QueueEvents, ProgressIsClampedButPassedOnAsGiven) {
  struct Case {
    double passed;
    int stored;
  };
  // The pairs sit on and around both limits: 100 and 0 are kept, 150 and -5 are pulled in, and
  // 99.9 is cut to 99 and not rounded up.
  const Case cases[] = {{150, 100}, {-5, 0},   {100, 100}, {0, 0},
                        {42.7, 42}, {99.9, 99}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  auto a = add("A");
  const std::vector<double>& seen = recorder.progress_seen;
  for (const auto& [passed, stored] : cases) {
    SCOPED_TRACE(passed);
    queue.update_progress(a, passed);
    EXPECT_EQ(a->progress, stored);
    // back() on an empty vector is undefined, so the test stops here if no event came.
    ASSERT_FALSE(seen.empty());
    // NaN is unequal to itself, so it needs its own check.
    if (std::isnan(passed)) {
      EXPECT_TRUE(std::isnan(seen.back()));
    } else {
      EXPECT_EQ(seen.back(), passed);
    }
  }
  EXPECT_EQ(a->status, QueueItemStatus::pending);  // progress alone changes no status
}

// An observer that throws whatever it is given on every start.
class ThrowingObserver : public QueueObserver {
 public:
  // Takes a callable and not an exception object, so one class can throw unrelated types.
  explicit ThrowingObserver(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
  void on_item_start(const QueueItemPtr&) override { thrower_(); }

 private:
  std::function<void()> thrower_;
};

TEST_F(QueueEvents, AFailingObserverIsKeptAsAValueAndTheOthersStillRun) {
  ThrowingObserver bad([] { throw std::runtime_error("bad observer"); });
  // An int does not derive from std::exception, so it takes the catch-all branch and is kept as
  // "unknown error".
  ThrowingObserver odd([] { throw 42; });
  EventRecorder later;
  queue.add_observer(bad);
  queue.add_observer(odd);
  // Added behind both throwing observers, so it hears the event only if notify carries on after
  // each of them.
  queue.add_observer(later);
  auto a = add("A");

  testing::internal::CaptureStdout();
  queue.start_item(a);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the model prints nothing

  // One entry per throw, in the order the observers were added.
  EXPECT_EQ(queue.observer_errors(), (std::vector<std::string>{"Error in observer on_item_start: bad observer",
                                                               "Error in observer on_item_start: unknown error"}));
  EXPECT_EQ(events, std::vector<std::string>{"on_item_start:A"});  // added first
  EXPECT_EQ(later.events, std::vector<std::string>{"on_item_start:A"});
  // The fields are written before the observers run, so a throw cannot undo the transition.
  EXPECT_EQ(a->status, QueueItemStatus::processing);
  EXPECT_EQ(queue.current_item, a);
}

TEST_F(QueueEvents, AnObserverAddedTwiceIsToldTwiceUntilRemoved) {
  EventRecorder twice;
  queue.add_observer(twice);
  queue.add_observer(twice);
  auto a = add("A");
  queue.start_item(a);
  // One event times two registrations.
  EXPECT_EQ(twice.events.size(), 2u);
  // A single call drops both registrations, so the count below stays at 2 although the completion
  // raises two more events.
  queue.remove_observer(twice);
  queue.complete_item(a);
  EXPECT_EQ(twice.events.size(), 2u);
  EXPECT_EQ(events, (std::vector<std::string>{"on_item_start:A", "on_item_complete:A", "on_queue_complete"}));
}

TEST_F(QueueEvents, SkippingEndsTheQueueAsACompletionDoesAndCancellingDoesNot) {
  auto a = add("A");
  auto b = add("B");
  queue.start_item(a);
  queue.cancel_item(a);
  EXPECT_EQ(a->status, QueueItemStatus::cancelled);
  EXPECT_EQ(queue.current_item, nullptr);
  // B was never started; skipping it leaves nothing pending, and so the queue ends.
  queue.skip_item(b, "output exists");
  EXPECT_EQ(b->status, QueueItemStatus::skipped);
  EXPECT_EQ(events, (std::vector<std::string>{"on_item_start:A", "on_item_cancelled:A",
                                              "on_item_skipped:B:output exists", "on_queue_complete"}));
  const Json status = queue.queue_status();
  // Both items count in the total and in no other figure.
  EXPECT_EQ(status["total"], 2);
  EXPECT_EQ(status["completed"], 0);
  EXPECT_FALSE(status["is_active"].get<bool>());
}

TEST_F(QueueEvents, ClearAndRemoveKeepTheOrderOfWhatStays) {
  auto done = add("done");
  auto waiting = add("waiting");
  auto broken = add("broken");
  auto later = add("later");
  queue.complete_item(done);
  queue.fail_item(broken, "x");
  // Two items are still pending, waiting and later, at 30 seconds each.
  EXPECT_EQ(queue.estimated_total_time(), 60);

  queue.clear_queue();
  // The completed and the failed item stay, in the order they were added.
  EXPECT_EQ(queue.queue, (std::vector<QueueItemPtr>{done, broken}));
  EXPECT_EQ(queue.next_item(), nullptr);
  EXPECT_EQ(queue.estimated_total_time(), 0);

  queue.remove_item("no such id");
  EXPECT_EQ(queue.queue.size(), 2u);
  const auto twin = std::make_shared<QueueItem>(*done);  // same id, e.g. a re-added copy
  // Fills the vector directly. The local pointers kept waiting and later alive after the clear,
  // and their status is still pending.
  queue.queue = {done, waiting, twin, later};
  // Both holders of the id go, from either side of waiting, which shows that the removal does not
  // stop at the first match.
  queue.remove_item(done->id);
  EXPECT_EQ(queue.queue, (std::vector<QueueItemPtr>{waiting, later}));
  EXPECT_EQ(queue.item_by_id(later->id), later);
  EXPECT_EQ(queue.item_by_id(done->id), nullptr);
}

TEST_F(QueueEvents, StatusCountsEachStatusAndPauseOnlyShowsTheFlag) {
  auto a = add("A");
  auto b = add("B");
  auto c = add("C");
  auto d = add("D");
  add("E");
  queue.start_item(a);
  queue.complete_item(b);
  queue.fail_item(c, "x");
  // Set by hand, without cancel_item: the status object counts from the field, however it was
  // changed.
  d->status = QueueItemStatus::cancelled;

  // Five items but only four counted by status: the cancelled one appears just in the total.
  const std::string running =
      R"({"total":5,"pending":1,"processing":1,"completed":1,"failed":1,)"
      R"("is_active":true,"paused":false})";
  EXPECT_EQ(queue.queue_status().dump(), running);
  queue.pause();
  std::string paused = running;
  // The 14 is the length of "paused":false with its quotes, so exactly that pair is replaced and
  // the rest of the text must stay equal.
  paused.replace(paused.find("\"paused\":false"), 14, "\"paused\":true");
  EXPECT_EQ(queue.queue_status().dump(), paused);
  queue.resume();
  EXPECT_EQ(queue.queue_status().dump(), running);

  // With A completed and E removed, no item is pending or processing.
  queue.complete_item(a);
  queue.remove_item(items.at("E")->id);
  // Only the cancelled item is left, and it does not keep the queue active.
  EXPECT_FALSE(queue.queue_status()["is_active"].get<bool>());
}

TEST(BatchQueue, AddMultipleKeepsClipFormsAndStopsAtTheFirstBadMap) {
  BatchQueue queue;
  // Index 3 lacks its format. Index 4 is valid and is there to show that reading stops: three
  // items end up in the queue, not four.
  const std::vector<Json> maps = {
      {{"input_file", "a.mov"}, {"output_file", "a.mp4"}, {"format", "MP4"}, {"profile", "Fast"},
       {"start_time", "00:00:05"}, {"end_time", 10}, {"duration", 2.5}},
      {{"input_file", "b.mov"}, {"output_file", nullptr}, {"format", "MP3"}, {"profile", "High"}},
      {{"input_file", "c.mov"}, {"output_file", ""}, {"format", "MP3"}, {"profile", "High"}},
      {{"input_file", "d.mov"}, {"profile", "High"}},
      {{"input_file", "e.mov"}, {"format", "MP3"}, {"profile", "High"}},
  };
  const Result<void> added = queue.add_multiple(maps);
  ASSERT_FALSE(added.ok()) << "a map without a format was accepted";
  EXPECT_EQ(added.error().kind, Error::Kind::bad_input);
  EXPECT_EQ(added.error().message, "Queue item 3: missing 'format'");
  ASSERT_EQ(queue.queue.size(), 3u);
  const auto& first = *queue.queue[0];
  EXPECT_EQ(first.output_file, std::filesystem::path("a.mp4"));
  EXPECT_EQ(first.format_name, "MP4");
  EXPECT_EQ(first.profile_name, "Fast");
  EXPECT_EQ(first.start_time, ClipValue("00:00:05"));
  // The whole 10 and the fractional 2.5 must keep their kinds and not both become reals.
  EXPECT_EQ(first.end_time, ClipValue::integer(10));
  EXPECT_EQ(first.duration, ClipValue::real(2.5));
  // A null and an empty text both end as no output path, by different ways: the map reader handles
  // the null, the item's constructor the empty path.
  EXPECT_EQ(queue.queue[1]->output_file, std::nullopt);
  EXPECT_TRUE(queue.queue[1]->start_time.is_absent());
  EXPECT_EQ(queue.queue[2]->output_file, std::nullopt);
}

TEST(BatchQueue, AddMultipleNamesTheKeyThatIsWrong) {
  // The smallest map that is accepted; the optional keys are left out.
  const Json good = {{"input_file", "a.mov"}, {"format", "MP4"}, {"profile", "Fast"}};
  // Both helpers change a copy, so each case differs from the good map in one key only.
  const auto with = [&](const char* key, Json value) {
    Json map = good;
    map[key] = std::move(value);
    return map;
  };
  const auto without = [&](const char* key) {
    Json map = good;
    map.erase(key);
    return map;
  };
  // Null is an error for a required key, while a required key that is absent gives the "missing"
  // text. For the clip keys a boolean or an array is refused.
  const std::pair<Json, const char*> cases[] = {
      {without("input_file"), "Queue item 1: missing 'input_file'"},
      {without("profile"), "Queue item 1: missing 'profile'"},
      {with("input_file", nullptr), "Queue item 1: 'input_file' must be a text"},
      {with("format", 3), "Queue item 1: 'format' must be a text"},
      {with("output_file", 7), "Queue item 1: 'output_file' must be a text"},
      {with("duration", true), "Queue item 1: 'duration' must be a text or a number"},
      {with("start_time", Json::array()), "Queue item 1: 'start_time' must be a text or a number"},
      {Json::array({1, 2}), "Queue item 1: not an object"},
  };
  for (const auto& [bad, message] : cases) {
    SCOPED_TRACE(bad.dump());
    BatchQueue queue;
    // The bad map stands between two good ones, hence index 1 in each message. The first is added,
    // the bad one adds nothing and the last is never reached, which leaves one item.
    const Result<void> added = queue.add_multiple({good, bad, good});
    ASSERT_FALSE(added.ok()) << "accepted";
    EXPECT_EQ(added.error().message, message);
    EXPECT_EQ(queue.queue.size(), 1u);
  }
}

}  // namespace
}  // namespace ostrimo
