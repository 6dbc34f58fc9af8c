#include "preview/live_preview.hpp"

#include "common/number_text.hpp"
#include "platform/terminal.hpp"
#include "preview/video_preview.hpp"

namespace ostrimo::video_preview {
namespace {

std::string frame_from_ffmpeg(const std::string& video_file, double time, int width, int height) {
  return preview_frame(video_file, Number::real(time), width, height, supports_color(), false);
}

LivePreview& process_live_preview() {
  static LivePreview preview(frame_from_ffmpeg);
  return preview;
}

}  // namespace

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
    state_.lines_printed = height + 1;
  } else {
    out += "Preview not available\n";
    state_.lines_printed = 2;
  }
  state_.last_preview_time = current_time;
  return true;
}

void print_progress_with_preview(const std::string& video_file, double current_time, double total_time,
                                 double preview_interval, int width, int height) {
  static std::string update;
  update.clear();
  if (process_live_preview().advance(video_file, current_time, total_time, preview_interval, width, height,
                                     update)) {
    platform::write_stdout(update);
  }
}

void reset_live_preview() { process_live_preview().reset(); }

const LivePreviewState& live_preview_state() { return process_live_preview().state(); }

}  // namespace ostrimo::video_preview
