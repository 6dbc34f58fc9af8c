/*
 * Draws conversion progress as a block of terminal text, each update starting where the last one
 * began. LivePreview::advance decides by media time whether an update is due and remembers how far
 * the cursor must climb. The worker calls it on its own thread with the newest offer; the mutex
 * guards pending_, drawing_ and stopping_, while drawing and writing run unlocked.
 */
#include "preview/live_preview.hpp"

#include "common/number_text.hpp"
#include "platform/terminal.hpp"
#include "preview/video_preview.hpp"

namespace ostrimo::video_preview {

// Keeps a reference to `cancel`, so the token must outlive the returned source.
FrameSource ffmpeg_frames(const platform::CancelToken& cancel) {
  return [&cancel](const std::string& video_file, double time, int width, int height) {
    return preview_frame(video_file, Number::real(time), width, height, supports_color(), false, &cancel);
  };
}

std::string progress_status_line(double current_time, double total_time) {
  const double percent = total_time > 0 ? current_time / total_time * 100 : 0.0;
  std::string line = "\r\x1b[KProcessing: ";
  line += fixed_text(percent, 1);
  line += "% (";
  line += fixed_text(current_time, 1);
  line += "s / ";
  line += fixed_text(total_time, 1);
  line += "s)\n";
  return line;
}

bool LivePreview::advance(const std::string& video_file, double current_time, double total_time,
                          double preview_interval, int width, int height, std::string& out) {
  if (current_time - state_.last_preview_time < preview_interval) return false;
  if (state_.lines_printed > 0) out += "\x1b[" + std::to_string(state_.lines_printed) + "A";
  out += progress_status_line(current_time, total_time);
  const std::string frame = frames_(video_file, current_time, width, height);
  if (!frame.empty()) {
    out += frame;
    out += '\n';
    // A frame counts as `height` rows whatever its text holds, plus the status line: height 12
    // gives 13.
    state_.lines_printed = height + 1;
  } else {
    out += "Preview not available\n";
    state_.lines_printed = 2;
  }
  state_.last_preview_time = current_time;
  return true;
}

LivePreviewWorker::LivePreviewWorker(FrameSource frames, UpdateWriter write, Shape shape)
    : preview_(std::move(frames)), write_(std::move(write)), shape_(std::move(shape)) {
  thread_ = std::thread([this] { work(); });
}

LivePreviewWorker::~LivePreviewWorker() { stop(); }

void LivePreviewWorker::offer(double current_time, double total_time) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    pending_ = Offer{current_time, total_time};
  }
  // The worker and settle() wait on the same condition, so notify_one could wake the wrong one.
  changed_.notify_all();
}

void LivePreviewWorker::settle() {
  std::unique_lock lock(mutex_);
  // The worker clears pending_ before it draws, so drawing_ must be checked too.
  changed_.wait(lock, [this] { return !pending_ && !drawing_; });
}

// Joins the thread, so neither the frame source nor the writer may call it. A second call, as from
// the destructor, finds nothing to join.
void LivePreviewWorker::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LivePreviewWorker::work() {
  std::string update;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    // Testing pending_ rather than stopping_ lets the last offer be drawn after stop().
    if (!pending_) return;
    const Offer offer = *pending_;
    pending_.reset();
    drawing_ = true;
    lock.unlock();
    update.clear();
    try {
      if (preview_.advance(shape_.video_file, offer.current_time, offer.total_time, shape_.interval, shape_.width,
                           shape_.height, update)) {
        write_(update);
      }
    } catch (...) {
      // A preview that cannot draw must not stop the conversion it shows.
    }
    lock.lock();
    drawing_ = false;
    changed_.notify_all();
  }
}

}  // namespace ostrimo::video_preview
