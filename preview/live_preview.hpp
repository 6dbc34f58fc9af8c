// The live preview shown while converting: a status line and, below it, a small frame
// of the input at the current media time, redrawn in place at most once per interval.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/cancel_token.hpp"

namespace ostrimo::video_preview {

// Gives the frame of `video_file` at `time` seconds as text of width x height cells,
// or "" when there is none.
using FrameSource = std::function<std::string(const std::string& video_file, double time, int width, int height)>;

// What the live preview remembers between updates.
struct LivePreviewState {
  double last_preview_time = -999.0;  // media time of the last drawn update
  int lines_printed = 0;              // lines the last drawn update wrote
};

// The live preview's schedule and drawing, apart from where frames come from and where
// the text goes.
class LivePreview {
 public:
  explicit LivePreview(FrameSource frames) : frames_(std::move(frames)) {}

  // When `current_time` is at least `preview_interval` past the last drawn update,
  // appends the update to `out` (cursor back up over the previous block, the status
  // line, the frame or "Preview not available") and returns true; otherwise leaves
  // `out` alone and returns false. Asks the frame source only when drawing.
  bool advance(const std::string& video_file, double current_time, double total_time, double preview_interval,
               int width, int height, std::string& out);

  void reset() { state_ = {}; }
  const LivePreviewState& state() const { return state_; }

 private:
  FrameSource frames_;
  LivePreviewState state_;
};

// "\rESC[KProcessing: {percent:.1f}% ({current_time:.1f}s / {total_time:.1f}s)\n";
// the percentage is 0 when `total_time` is not above 0.
std::string progress_status_line(double current_time, double total_time);

// The frame source of a conversion's live preview: preview_frame from ffmpeg, in colour
// when supports_color(); a pulled `cancel` (the run's) starts no further extraction.
FrameSource ffmpeg_frames(const platform::CancelToken& cancel);

// Where a drawn update goes.
using UpdateWriter = std::function<void(std::string_view update)>;

// Draws a live preview on a thread of its own, so a slow frame never holds up the
// thread that reads ffmpeg's progress: offer() hands over the newest progress and
// returns at once; the worker draws the newest it finds, skipping any that came while
// it was drawing. Owned by the face that shows the preview, one per conversion.
class LivePreviewWorker {
 public:
  struct Shape {
    std::string video_file;
    double interval = 2.0;  // media seconds between updates
    int width = 60;
    int height = 10;
  };

  // Starts the worker thread.
  LivePreviewWorker(FrameSource frames, UpdateWriter write, Shape shape);
  ~LivePreviewWorker();  // stop()
  LivePreviewWorker(const LivePreviewWorker&) = delete;
  LivePreviewWorker& operator=(const LivePreviewWorker&) = delete;

  // Hands over the newest progress; any earlier one not yet drawn is dropped.
  void offer(double current_time, double total_time);
  // Returns once what was offered so far has been drawn or skipped, so other output
  // can follow it.
  void settle();
  // Draws what is still offered, then ends the thread; later offers are ignored.
  void stop();

 private:
  struct Offer {
    double current_time = 0.0;
    double total_time = 0.0;
  };
  void work();

  LivePreview preview_;
  UpdateWriter write_;
  Shape shape_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Offer> pending_;
  bool drawing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ostrimo::video_preview
