/*
 * Draws a progress table below a batch's ordinary output: one line per running job, then a totals
 * line. Queue callbacks update the running jobs and the finished count, and nearly all of them end
 * in redraw, which erases the old table, writes any new text and draws the table again beneath it.
 * Every entry point takes lock_ first, because redraw and lines_text read the shared state without
 * locking.
 */
#include "cli/batch_display.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "cli/progress_line.hpp"
#include "common/number_text.hpp"
#include "platform/terminal.hpp"

namespace ostrimo::cli {
namespace {

constexpr auto TABLE_REDRAW_INTERVAL = std::chrono::milliseconds(200);
constexpr std::size_t LABEL_WIDTH = 32;

// The label cut or padded to LABEL_WIDTH columns (bytes: labels are mostly ASCII, and
// a cut inside a character only costs that character).
std::string fitted(const std::string& label) {
  if (label.size() <= LABEL_WIDTH) return label + std::string(LABEL_WIDTH - label.size(), ' ');
  // A 40-byte label keeps its first 29 bytes plus three dots, 32 in all, so the bars stay aligned.
  return label.substr(0, LABEL_WIDTH - 3) + "...";
}

}  // namespace

BatchDisplay::BatchDisplay(const BatchQueue& queue, std::vector<std::string> labels, bool live)
    : queue_(queue), labels_(std::move(labels)), live_(live) {
  if (const auto size = platform::terminal_size()) columns_ = size->columns;
}

void BatchDisplay::print_block(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  redraw(text);
}

void BatchDisplay::close() {
  std::lock_guard<std::mutex> guard(lock_);
  // Cleared before the redraw, so the old table is erased and no new one follows.
  live_ = false;
  redraw("");
}

void BatchDisplay::on_item_start(const QueueItemPtr& item) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto at = std::find(queue_.queue.begin(), queue_.queue.end(), item);
  // The position picks the label, so labels must be in queue order.
  running_[item.get()] = {static_cast<std::size_t>(at - queue_.queue.begin()), 0.0, Clock::now()};
  redraw("");
}

void BatchDisplay::on_progress(const QueueItemPtr& item, double progress) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = running_.find(item.get());
  if (found == running_.end()) return;
  found->second.percent = std::clamp(progress, 0.0, 100.0);
  // A skipped redraw loses nothing: the percentage is already stored and appears in the next
  // frame.
  if (Clock::now() - last_drawn_ >= TABLE_REDRAW_INTERVAL) redraw("");
}

void BatchDisplay::on_item_complete(const QueueItemPtr& item) { item_ended(item); }
void BatchDisplay::on_item_error(const QueueItemPtr& item, const std::string&) { item_ended(item); }
void BatchDisplay::on_item_skipped(const QueueItemPtr& item, const std::string&) { item_ended(item); }
void BatchDisplay::on_item_cancelled(const QueueItemPtr& item) { item_ended(item); }

void BatchDisplay::item_ended(const QueueItemPtr& item) {
  std::lock_guard<std::mutex> guard(lock_);
  // Erasing an absent key does nothing, so an item that ends without having started still counts
  // as finished.
  running_.erase(item.get());
  ++finished_;
  redraw("");
}

std::string BatchDisplay::lines_text(Clock::time_point now) const {
  std::string text;
  double done = static_cast<double>(finished_);
  const int room = std::max(columns_ - static_cast<int>(LABEL_WIDTH) - 1, 20);
  for (const auto& [item, job] : running_) {
    done += job.percent / 100.0;
    const double elapsed = std::chrono::duration<double>(now - job.started).count();
    const Progress progress{job.percent, 100.0, std::nullopt};
    const std::string label = job.position < labels_.size() ? labels_[job.position] : "";
    text += fitted(label) + " " + progress_line_text(progress, elapsed, room, "#", "-") + "\n";
  }
  const double total = static_cast<double>(std::max<std::size_t>(labels_.size(), 1));
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  std::string left = "--:--:--";
  // Assumes the average pace so far holds: with 4 labels, one job finished and one at 50%, done is
  // 1.5, so 30 seconds elapsed gives 30 * 2.5 / 1.5 = 50 left.
  if (done > 0) left = clock_text(elapsed * (total - done) / done);
  text += fmt::format("Total: {}/{} done, {} running, {} elapsed, {} left", finished_, labels_.size(),
                      running_.size(), clock_text(elapsed), left);
  return text;
}

void BatchDisplay::redraw(const std::string& text) {
  std::string frame;
  if (drawn_lines_ > 0) {
    // The totals line has no newline, so the cursor is still on it: clear it first, then move up
    // once for each remaining line.
    frame += "\r\x1b[K";
    for (std::size_t i = 1; i < drawn_lines_; ++i) frame += "\x1b[A\x1b[K";
  }
  frame += text;
  drawn_lines_ = 0;
  if (live_) {
    const auto now = Clock::now();
    const std::string lines = lines_text(now);
    frame += lines;
    // Two running jobs give two newlines, hence three lines to erase next time.
    drawn_lines_ = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) + 1;
    last_drawn_ = now;
  }
  if (frame.empty()) return;
  std::fflush(stdout);  // lines printed before, through the C library's buffer, come first
  platform::write_stdout(frame);
}

}  // namespace ostrimo::cli
