// The live preview shown while converting: a status line and, below it, a small frame
// of the input at the current media time, redrawn in place at most once per interval.
#pragma once

#include <functional>
#include <string>
#include <utility>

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

// Advances the process-wide live preview: when an update is due, extracts the frame
// (colour when supports_color(), else grey; one or two ffmpeg children, blocking) and
// writes the whole update to standard output in one write. Between updates it only
// compares two numbers. Single-threaded use only.
void print_progress_with_preview(const std::string& video_file, double current_time, double total_time,
                                 double preview_interval = 2.0, int width = 60, int height = 10);

// Puts the process-wide live preview back to its first state (nothing drawn yet), so
// a new conversion neither waits for the previous one's time nor moves the cursor up
// over lines it did not write.
void reset_live_preview();

// The process-wide live preview's state.
const LivePreviewState& live_preview_state();

}  // namespace ostrimo::video_preview
