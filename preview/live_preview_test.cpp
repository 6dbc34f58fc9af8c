#include "preview/live_preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "testing/program_sandbox.hpp"

namespace ostrimo::video_preview {
namespace {

// A live preview whose frames come from the test: `frame` is what the next draw shows.
class LivePreviewTest : public ::testing::Test {
 protected:
  std::string frame = "ab\ncd";
  std::vector<double> asked_times;
  LivePreview preview{[this](const std::string& video, double time, int width, int height) {
    EXPECT_EQ(video, "in.mp4");
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 12);
    asked_times.push_back(time);
    return frame;
  }};

  // The update written for `time`, or nothing when none was due.
  std::optional<std::string> advance(double time, double total = 10.0, double interval = 2.0) {
    std::string out;
    if (!preview.advance("in.mp4", time, total, interval, 60, 12, out)) {
      EXPECT_EQ(out, "");
      return std::nullopt;
    }
    return out;
  }
};

TEST_F(LivePreviewTest, DrawsAtMostOncePerIntervalOfMediaTime) {
  const struct {
    double time;
    bool draws;
  } steps[] = {{0.0, true}, {0.5, false}, {1.9, false}, {2.0, true}, {3.9, false}, {4.0, true}};
  for (const auto& step : steps) EXPECT_EQ(advance(step.time).has_value(), step.draws) << step.time;
  EXPECT_EQ(asked_times, (std::vector<double>{0.0, 2.0, 4.0}));
  EXPECT_EQ(preview.state().last_preview_time, 4.0);
}

TEST_F(LivePreviewTest, MovesBackOverThePreviousBlock) {
  const struct {
    double time;
    std::string frame;
    std::string cursor_up;  // what the update starts with before the status line
    int lines_after;
  } steps[] = {
      {0.0, "x", "", 13},                        // first update of the process: no move
      {2.0, "x", "\x1b[13A", 13},                // after a 12-row frame and its status line
      {4.0, "", "\x1b[13A", 2},                  // no frame this time
      {6.0, "x", "\x1b[2A", 13},                 // after "Preview not available"
  };
  for (const auto& step : steps) {
    frame = step.frame;
    const auto out = advance(step.time);
    ASSERT_TRUE(out) << step.time;
    EXPECT_EQ(out->substr(0, out->find('\r')), step.cursor_up) << step.time;
    EXPECT_EQ(preview.state().lines_printed, step.lines_after) << step.time;
  }
}

TEST_F(LivePreviewTest, WritesStatusLineThenFrameOrNotice) {
  EXPECT_EQ(advance(5.0), "\r\x1b[KProcessing: 50.0% (5.0s / 10.0s)\nab\ncd\n");
  frame.clear();
  EXPECT_EQ(advance(7.5), "\x1b[13A\r\x1b[KProcessing: 75.0% (7.5s / 10.0s)\nPreview not available\n");
}

TEST_F(LivePreviewTest, ResetForgetsThePreviousConversion) {
  ASSERT_TRUE(advance(30.0));
  EXPECT_FALSE(advance(1.0));  // a new conversion would wait for 32 s without the reset
  preview.reset();
  EXPECT_EQ(preview.state().last_preview_time, -999.0);
  EXPECT_EQ(preview.state().lines_printed, 0);
  const auto out = advance(1.0);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->substr(0, 1), "\r");  // no cursor move over lines it did not write
}

TEST(ProgressStatusLine, ShowsPercentAndTimes) {
  const struct {
    double current, total;
    std::string expected;
  } cases[] = {
      {1.5, 0.0, "\r\x1b[KProcessing: 0.0% (1.5s / 0.0s)\n"},
      {1.5, -3.0, "\r\x1b[KProcessing: 0.0% (1.5s / -3.0s)\n"},
      {15.0, 10.0, "\r\x1b[KProcessing: 150.0% (15.0s / 10.0s)\n"},
      {1.0, 3.0, "\r\x1b[KProcessing: 33.3% (1.0s / 3.0s)\n"},
      {0.25, 100.0, "\r\x1b[KProcessing: 0.2% (0.2s / 100.0s)\n"},
      {59.96, 120.0, "\r\x1b[KProcessing: 50.0% (60.0s / 120.0s)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_status_line(c.current, c.total), c.expected);
}

// The worker draws real frames from ffmpeg, and each worker starts from nothing drawn.
TEST(LivePreviewWorker, DrawsRealFramesFromFfmpeg) {
  const auto clip = testing::sample_clip("preview_3s_160x120.mp4", 3, 160, 120, false);
  platform::CancelToken cancel;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> updates;
    LivePreviewWorker worker(ffmpeg_frames(cancel), [&](std::string_view update) { updates.emplace_back(update); },
                             {clip.string(), 2.0, 8, 2});
    worker.offer(0.5, 3.0);
    worker.settle();
    worker.offer(2.4, 3.0);  // not an interval later: nothing drawn
    worker.stop();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].rfind(progress_status_line(0.5, 3.0), 0), 0u) << "no cursor movement before the first";
    EXPECT_EQ(std::count(updates[0].begin(), updates[0].end(), '\n'), 3);  // the status line and two rows
  }
  std::vector<std::string> updates;
  LivePreviewWorker missing(ffmpeg_frames(cancel), [&](std::string_view update) { updates.emplace_back(update); },
                            {(clip.parent_path() / "missing.mp4").string(), 2.0, 8, 2});
  missing.offer(0.0, 3.0);
  missing.stop();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_NE(updates[0].find("Preview not available\n"), std::string::npos);
}

// While a frame is slow to come, progress keeps arriving; the next draw shows the
// newest, and offering never waits for the drawing.
TEST(LivePreviewWorker, ASlowFrameDrawsOnlyTheNewestProgressAfterIt) {
  std::promise<void> first_frame_asked;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<double> drawn_times;  // written by the worker, read after stop()
  LivePreviewWorker worker(
      [&](const std::string&, double time, int, int) {
        drawn_times.push_back(time);
        if (drawn_times.size() == 1) {
          first_frame_asked.set_value();
          released.wait();
        }
        return std::string("frame");
      },
      [](std::string_view) {}, {"in.mp4", 2.0, 4, 1});
  worker.offer(0.0, 10.0);
  first_frame_asked.get_future().wait();
  for (int time = 1; time <= 9; ++time) worker.offer(time, 10.0);  // none of these waits for the frame
  release.set_value();
  worker.stop();
  EXPECT_EQ(drawn_times, (std::vector<double>{0.0, 9.0}));
}

}  // namespace
}  // namespace ostrimo::video_preview
