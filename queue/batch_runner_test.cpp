/*
 * These tests give run_queue scripted work and a real queue, then compare item statuses, the tally
 * and what the work noted about its own calls. The notes live in fixture members that worker
 * threads write under a lock; the tests read them only after run_queue has returned, when its
 * workers have been joined. The last test checks the automatic job count against catalogue
 * profiles.
 */
#include "queue/batch_runner.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

using Kind = ItemResult::Kind;

// A queue of `count` items named "0", "1", ... and work that ends item i as `ends[i]`
// (succeeded when not given), noting who ran and how many ran at once.
class RunnerFixture : public testing::Test {
 protected:
  void add_items(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) queue.add_item(std::to_string(i), std::nullopt, "MP4", "Fast");
  }

  ItemWork work(std::vector<Kind> ends, std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
    // The list and the pause are captured by value because the returned function outlives the
    // call's arguments. The fixture is captured by pointer, so the notes reach its members.
    return [this, ends, pause](const QueueItemPtr& item, std::size_t index, ItemProgress& progress) {
      EXPECT_EQ(queue.queue[index], item);
      // The atomic increment gives each thread its own reading, which includes itself; the highest
      // reading is kept under the lock below.
      const int now = ++running;
      {
        std::lock_guard<std::mutex> guard(lock);
        most_at_once = std::max(most_at_once, now);
        ran.push_back(index);
        threads.insert(std::this_thread::get_id());
      }
      progress.report(50.0);
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
      // The token is pulled while this item is still running. The default SIZE_MAX matches no
      // position, so other tests never cancel.
      if (index == cancel_at) cancel.cancel();
      --running;
      const Kind kind = index < ends.size() ? ends[index] : Kind::succeeded;
      return ItemResult{kind, kind == Kind::failed ? "broken" : "", std::nullopt};
    };
  }

  std::vector<QueueItemStatus> statuses() const {
    std::vector<QueueItemStatus> all;
    for (const auto& item : queue.queue) all.push_back(item->status);
    return all;
  }

  BatchQueue queue;
  platform::CancelToken cancel;
  std::size_t cancel_at = SIZE_MAX;
  std::atomic<int> running{0};
  std::mutex lock;
  int most_at_once = 0;
  std::vector<std::size_t> ran;
  std::set<std::thread::id> threads;
};

using S = QueueItemStatus;

TEST_F(RunnerFixture, OneJobRunsEveryItemInOrderOnTheCallersThread) {
  add_items(4);
  // Stopping on errors is off, so item 3 still runs after item 2 fails. It lies past the end of
  // the three listed results and therefore succeeds, which makes two successes.
  const RunTally tally = run_queue(queue, work({Kind::succeeded, Kind::skipped, Kind::failed}), {1, false}, cancel);
  EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(statuses(), (std::vector<S>{S::completed, S::skipped, S::failed, S::completed}));
  EXPECT_EQ(tally.succeeded, 2u);
  EXPECT_EQ(tally.skipped, 1u);
  EXPECT_EQ(tally.failed, 1u);
  EXPECT_EQ(tally.first_failure, 2u);
  EXPECT_FALSE(tally.stopped_on_error);
  EXPECT_EQ(queue.queue[2]->error_message, "broken");
  // The work reported only 50, so the 100 comes from completing the item.
  EXPECT_EQ(queue.queue[0]->progress, 100);
}

TEST_F(RunnerFixture, SeveralJobsRunAtOnceAndEachItemOnce) {
  add_items(9);
  // The pause keeps items running long enough for three workers to overlap; without it one worker
  // could drain the queue before the others start, and the peak could stay below 3.
  const RunTally tally = run_queue(queue, work({}, std::chrono::milliseconds(30)), {3, true}, cancel);
  EXPECT_EQ(tally.succeeded, 9u);
  EXPECT_EQ(most_at_once, 3);
  // Nine distinct positions together with nine notes in total show that nothing was left out and
  // nothing ran twice.
  EXPECT_EQ(std::set<std::size_t>(ran.begin(), ran.end()).size(), 9u);
  EXPECT_EQ(ran.size(), 9u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Without --no-stop-on-error a failure starts nothing new; what runs finishes.
TEST_F(RunnerFixture, AFailureStopsNewStartsAndLetsRunningItemsFinish) {
  add_items(6);
  const RunTally serial = run_queue(queue, work({Kind::succeeded, Kind::failed}), {1, true}, cancel);
  EXPECT_TRUE(serial.stopped_on_error);
  EXPECT_EQ(statuses(), (std::vector<S>{S::completed, S::failed, S::pending, S::pending, S::pending, S::pending}));

  queue.queue.clear();
  add_items(6);
  ran.clear();
  // Item 0 fails while item 1 still runs: item 1 finishes, nothing else starts.
  std::atomic<bool> second_started{false};
  ItemWork slow_second = [&](const QueueItemPtr&, std::size_t index, ItemProgress&) {
    // Item 0 spins until this flag is set, so it cannot fail before item 1 has been claimed. That
    // needs two jobs: with one, item 0 would wait forever.
    if (index == 1) {
      second_started = true;
      // The sleep gives item 0's failure time to be booked while item 1 is still running.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    while (index == 0 && !second_started) std::this_thread::yield();
    return ItemResult{index == 0 ? Kind::failed : Kind::succeeded, "", std::nullopt};
  };
  const RunTally tally = run_queue(queue, slow_second, {2, true}, cancel);
  EXPECT_TRUE(tally.stopped_on_error);
  EXPECT_EQ(statuses(), (std::vector<S>{S::failed, S::completed, S::pending, S::pending, S::pending, S::pending}));
}

TEST_F(RunnerFixture, ACancelledTokenStartsNothingMore) {
  add_items(5);
  cancel_at = 1;
  // Stopping on errors is off and nothing fails, so only the token can keep items 2 to 4 from
  // starting. They stay pending and are not counted as cancelled.
  const RunTally tally = run_queue(queue, work({Kind::succeeded, Kind::cancelled}), {1, false}, cancel);
  EXPECT_EQ(tally.cancelled, 1u);
  EXPECT_EQ(statuses(), (std::vector<S>{S::completed, S::cancelled, S::pending, S::pending, S::pending}));
}

TEST_F(RunnerFixture, ItemsNotPendingAreLeftAlone) {
  add_items(3);
  queue.complete_item(queue.queue[1]);
  run_queue(queue, work({}), {2, true}, cancel);
  // Two workers may note their items in either order, so the positions are compared as a set.
  EXPECT_EQ(std::set<std::size_t>(ran.begin(), ran.end()), (std::set<std::size_t>{0, 2}));
}

TEST(AutomaticJobCount, OnePerCoreUnlessAProfileRunsAVideoEncoder) {
  const CatalogueRecord* mp3 = FORMATS.find_profile("Audio Only", "MP3 Standard");
  const CatalogueRecord* copy = FORMATS.find_profile("MKV", "Copy Streams");
  const CatalogueRecord* gif = FORMATS.find_profile("GIF", "Balanced");
  const CatalogueRecord* h264 = FORMATS.find_profile("MP4", "Fast H.264");
  ASSERT_TRUE(mp3 && copy && gif && h264);
  // One video encoder among the profiles is enough to halve 8 cores to 4. One core halves to 0 and
  // is raised to 1, and zero cores count as one. An empty list or a null profile leaves the full
  // count.
  const struct {
    unsigned cores;
    std::vector<const CatalogueRecord*> profiles;
    int jobs;
  } cases[] = {
      {8, {mp3}, 8},  {8, {mp3, copy, gif}, 8}, {8, {mp3, h264}, 4}, {2, {h264}, 1},
      {1, {h264}, 1}, {0, {mp3}, 1},            {4, {}, 4},          {4, {nullptr}, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(automatic_job_count(c.cores, c.profiles), c.jobs) << c.cores;
}

}  // namespace
}  // namespace ostrimo
