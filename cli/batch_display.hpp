// What a terminal shows while several jobs of a batch run at once: each finished job's
// lines whole, and below them one progress line per running job and a total with the
// time left, redrawn in place. Without a terminal only the finished jobs' lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "queue/batch_queue.hpp"

namespace ostrimo::cli {

class BatchDisplay : public QueueObserver {
 public:
  // `labels` holds the label of each item of `queue`, in queue order ("[2/16]
  // song.wav"); `live` draws the progress lines (a terminal on standard output).
  BatchDisplay(const BatchQueue& queue, std::vector<std::string> labels, bool live);

  // Writes one job's lines whole above the progress lines. Any thread.
  void print_block(const std::string& text);

  // Removes the progress lines (before the summary).
  void close();

  void on_item_start(const QueueItemPtr& item) override;
  void on_item_complete(const QueueItemPtr& item) override;
  void on_item_error(const QueueItemPtr& item, const std::string& error) override;
  void on_item_skipped(const QueueItemPtr& item, const std::string& reason) override;
  void on_item_cancelled(const QueueItemPtr& item) override;
  void on_progress(const QueueItemPtr& item, double progress) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Running {
    std::size_t position;
    double percent = 0.0;
    Clock::time_point started;
  };

  void item_ended(const QueueItemPtr& item);
  // The progress lines' text for now.
  std::string lines_text(Clock::time_point now) const;
  // Erases what is drawn, writes `text` in its place, draws the lines again. Under lock_.
  void redraw(const std::string& text);

  const BatchQueue& queue_;
  std::vector<std::string> labels_;
  bool live_;
  std::mutex lock_;
  std::map<const QueueItem*, Running> running_;
  std::size_t finished_ = 0;
  std::size_t drawn_lines_ = 0;
  int columns_ = 80;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_drawn_{};
};

}  // namespace ostrimo::cli
