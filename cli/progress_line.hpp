// The progress line of a plain conversion in a terminal: one line redrawn in place.
#pragma once

#include <chrono>
#include <string>

#include "conversion/progress.hpp"

namespace ostrimo::cli {

// The line's text for `progress` after `elapsed` seconds, at most `columns` wide:
// " 42.0% [#####-----] 00:00:12 elapsed, 1.50x, 00:00:16 left" with a total; without
// one " 00:00:12 done, 1.50x". A pass of a sized encode comes first: " Pass 1/2 42.0% ...".
// `full` and `empty` draw the bar.
std::string progress_line_text(const Progress& progress, double elapsed, int columns, std::string_view full,
                               std::string_view empty);

// "HH:MM:SS" of whole seconds (negative and non-finite values give 00:00:00).
std::string clock_text(double seconds);

// Draws the line on standard output, at most ten times a second, and clears it.
// Main thread only.
class ProgressLine {
 public:
  ProgressLine();
  void update(const Progress& progress);
  // Erases the line, if one is drawn, so the next output starts at the line's start.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point started_ = Clock::now();
  Clock::time_point last_drawn_{};
  bool drawn_ = false;
  int columns_ = 80;
  std::string_view full_, empty_;
  std::string text_;
};

}  // namespace ostrimo::cli
