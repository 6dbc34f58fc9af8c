/*
 * Checks the queue's document side and its time arithmetic without a window: a save and load
 * through a real settings file, damaged documents, the remaking of ids, the total line and the
 * time left. The tests on saving and on time build their jobs with job(), which fills the other
 * fields alike, so that jobs differ only in id, input, state and what a test then sets. The tests
 * on reading write their JSON out by hand instead.
 */
#include "gui/queue_document.hpp"

#include <gtest/gtest.h>

#include "platform/utf8_path.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo::gui {
namespace {

using json = SettingsDocument;
using ostrimo::testing::TempDir;

QueueJob job(std::string id, std::string input, JobState state) {
  QueueJob made;
  made.id = std::move(id);
  made.input = std::move(input);
  made.output = "clip_converted.mp4";
  made.format_name = "MP4";
  // The name starts with a character that takes four bytes in UTF-8, so the round trip covers such
  // names too.
  made.profile = "\U0001F527 Tiny";
  made.codecs = {"libx264", "30", "veryfast", "aac", "96k"};
  made.target_size = "8";
  made.state = state;
  return made;
}

// Every state and field survives a save and a fresh load from the file, beside the
// keys the window kept before; a job that was converting comes back waiting.
TEST(QueueDocument, RoundTripThroughTheSettingsFile) {
  TempDir dir;
  const std::string file = platform::path_to_utf8(dir.at("settings.json"));
  std::vector<QueueJob> jobs = {job("job1", "/media/a.mov", JobState::done), job("job2", "/media/b \u00e9.mkv", JobState::failed),
                                job("job3", "/media/c.mp4", JobState::converting), job("job4", "/m/d.wav", JobState::waiting),
                                job("job5", "/m/e.wav", JobState::cancelled), job("job6", "/m/f.wav", JobState::skipped)};
  jobs[0].output_size = 123456;
  jobs[1].message = "Unknown encoder 'libnothing'";
  jobs[5].message = "output exists";
  // Set so that the check on the loaded percent means something: a job that never had one would
  // read 0 in any case.
  jobs[2].percent = 40;
  {
    // The settings object ends with this block, so what is checked below can only come from the
    // file.
    AppSettings settings = load_settings(file);
    settings.set_text(LAST_FORMAT, "MKV");
    keep_queue(settings, jobs);
    keep_parallel(settings, 2);
    ASSERT_TRUE(save_settings(settings));
  }
  const AppSettings loaded = load_settings(file);
  EXPECT_EQ(loaded.text(LAST_FORMAT), "MKV");
  EXPECT_EQ(read_parallel(loaded.document()), 2);
  const std::vector<QueueJob> back = read_queue(loaded.document());
  ASSERT_EQ(back.size(), jobs.size());
  jobs[2].state = JobState::waiting;  // interrupted
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(jobs[i].id);
    // Comparing the records covers the kept fields at once, and also that message and output_size
    // stay absent where they were not set.
    EXPECT_EQ(job_record(back[i]), job_record(jobs[i]));
    EXPECT_EQ(back[i].percent, 0.0);
  }
}

// Files written before the queue existed, and queues edited by hand, still load.
TEST(QueueDocument, OlderAndDamagedDocumentsLoad) {
  struct Case {
    const char* name;
    json document;
    std::size_t jobs;
    std::optional<int> parallel;
  };
  // In the last case the number 1 and the record without input are passed over, which leaves one
  // job, and the parallel count of 0 reads as 1.
  const Case CASES[] = {
      {"no queue key", json{{"last_format", "MP4"}}, 0, std::nullopt},
      {"not an object", json::array(), 0, std::nullopt},
      {"queue not a list", json{{"queue", "x"}, {"queue_parallel", "auto"}}, 0, std::nullopt},
      {"records without input or of another kind",
       json{{"queue", json::array({1, json{{"format", "MP4"}, {"profile", "Fast H.264"}},
                                   json{{"input", "a.mov"}, {"format", "MP4"}, {"profile", "Fast H.264"}}})},
            {"queue_parallel", 0}},
       1, 1},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_queue(c.document).size(), c.jobs);
    EXPECT_EQ(read_parallel(c.document), c.parallel);
  }
}

// The second "job7" repeats the first and becomes "job8", one above the highest so far; the record
// without id then gets "job9". The state "odd" is not among the known texts and so reads as
// waiting.
TEST(QueueDocument, MissingOrRepeatedIdsAreMadeAnewAndUnknownStatesWait) {
  const json document = {{"queue", json::array({
                                       json{{"id", "job7"}, {"input", "a"}, {"format", "MP4"}, {"profile", "p"}},
                                       json{{"id", "job7"}, {"input", "b"}, {"format", "MP4"}, {"profile", "p"}},
                                       json{{"input", "c"}, {"format", "MP4"}, {"profile", "p"}, {"state", "odd"}},
                                   })}};
  const std::vector<QueueJob> jobs = read_queue(document);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].id, "job7");
  EXPECT_EQ(jobs[1].id, "job8");
  EXPECT_EQ(jobs[2].id, "job9");
  EXPECT_EQ(jobs[2].state, JobState::waiting);
}

TEST(QueueDocument, TotalLine) {
  std::vector<QueueJob> jobs = {job("job1", "a", JobState::done), job("job2", "b", JobState::failed),
                                job("job3", "c", JobState::converting), job("job4", "d", JobState::waiting),
                                job("job5", "e", JobState::waiting)};
  // The converting job and the two waiting ones make the 3 left; with nothing running the line
  // ends before any time.
  EXPECT_EQ(queue_total_text(jobs, 2, false, {}), "Done 1 \u00b7 Failed 1 \u00b7 Left 3");
  // Nothing known of any job yet.
  EXPECT_EQ(queue_total_text(jobs, 2, true, {}), "Done 1 \u00b7 Failed 1 \u00b7 Left 3 \u00b7 Time left --:--");
  jobs[2].seconds_left = 10;
  jobs[3].estimated_seconds = 30;
  jobs[4].estimated_seconds = 30;
  // (10 + 30 + 30) / 2 = 35 s, which is more than the converting job's own 10 s.
  EXPECT_EQ(queue_total_text(jobs, 2, true, {}), "Done 1 \u00b7 Failed 1 \u00b7 Left 3 \u00b7 Time left 0:35");
}

// The whole queue's time left: the converting jobs' own, the waiting jobs' estimates
// (scaled by how the finished ones compared with theirs) or the finished jobs' average,
// shared among the parallel places.
TEST(QueueDocument, TimeLeftOfTheWholeQueue) {
  struct Case {
    const char* what;
    std::optional<double> running_left;  // the converting job's own time left
    std::optional<double> running_estimate;
    std::optional<double> waiting_estimate;  // each of the two waiting jobs
    int parallel;
    QueuePace pace;
    std::optional<double> expected;
  };
  // A pace lists finished, finished_seconds, estimated_seconds and estimated_took. {1, 40, 20, 40}
  // doubles each estimate of 30 to 60, while {2, 50, 0, 0} has no estimates to compare and gives
  // each waiting job the average of 25.
  const Case CASES[] = {
      {"estimates, two at a time", 10, std::nullopt, 30, 2, {}, (10 + 60) / 2.0},
      {"estimates, one at a time", 10, std::nullopt, 30, 1, {}, 70},
      {"finished jobs took twice their estimate", 10, std::nullopt, 30, 2, {1, 40, 20, 40}, (10 + 120) / 2.0},
      {"no estimates: the finished jobs' average", 10, std::nullopt, std::nullopt, 2, {2, 50, 0, 0}, (10 + 50) / 2.0},
      {"a long converting job outlasts the rest", 100, std::nullopt, 10, 2, {}, 100},
      {"a job just started counts its estimate", std::nullopt, 20, 30, 2, {}, (20 + 60) / 2.0},
      {"a job with nothing known", 10, std::nullopt, std::nullopt, 2, {}, std::nullopt},
  };
  for (const Case& c : CASES) {
    // The done and the skipped job are there to show that neither adds to the time.
    std::vector<QueueJob> jobs = {job("job1", "a", JobState::done), job("job2", "b", JobState::converting),
                                  job("job3", "c", JobState::waiting), job("job4", "d", JobState::waiting),
                                  job("job5", "e", JobState::skipped)};
    jobs[1].seconds_left = c.running_left;
    jobs[1].estimated_seconds = c.running_estimate;
    jobs[2].estimated_seconds = c.waiting_estimate;
    jobs[3].estimated_seconds = c.waiting_estimate;
    const std::optional<double> left = queue_seconds_left(jobs, c.parallel, c.pace);
    // A mismatch ends the test here, so the values are compared below only when both sides have
    // one.
    ASSERT_EQ(left.has_value(), c.expected.has_value()) << c.what;
    if (left) {
      EXPECT_DOUBLE_EQ(*left, *c.expected) << c.what;
    }
  }
}

}  // namespace
}  // namespace ostrimo::gui
