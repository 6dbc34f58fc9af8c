/*
 * Turns conversion progress into a single terminal line and keeps it up to date in place.
 * ProgressLine settles the width and the bar characters once, when it is made, and counts elapsed
 * time from then. Each update that is not too soon after the last goes through progress_line_text
 * and overwrites the line; clear removes it. The drawn_ flag links the two: it lets the first
 * update through at once and tells clear whether there is anything to erase.
 */
#include "cli/progress_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_text.hpp"
#include "platform/terminal.hpp"

namespace ostrimo::cli {
namespace {

constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
constexpr int WIDEST_BAR = 30;
constexpr int NARROWEST_BAR = 5;

}  // namespace

std::string clock_text(double seconds) {
  // Held at the 64-bit limit: a speed near zero makes the time left any size at all.
  std::int64_t whole = 0;
  // 2^63 is the first double past the largest 64-bit integer, and converting it would be
  // undefined, so the limit is tested before the cast.
  if (std::isfinite(seconds) && seconds >= 0x1p63) {
    whole = std::numeric_limits<std::int64_t>::max();
  } else if (std::isfinite(seconds) && seconds > 0) {
    whole = static_cast<std::int64_t>(seconds);
  }
  // Hours are not wrapped into days, so 360000 seconds give "100:00:00".
  return fmt::format("{:02}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string progress_line_text(const Progress& progress, double elapsed, int columns, std::string_view full,
                               std::string_view empty) {
  const std::string speed = progress.speed ? fmt::format(", {}x", fixed_text(*progress.speed, 2)) : "";
  const std::string pass = progress.passes > 1 ? fmt::format(" Pass {}/{}", progress.pass, progress.passes) : "";
  // Written as a negated comparison so that NaN is caught together with zero and negative totals;
  // the division below needs a total above zero.
  if (!progress.total || !(*progress.total > 0)) {
    return fmt::format("{} {} done{}", pass, clock_text(progress.seconds), speed);
  }
  const double share = std::clamp(progress.seconds / *progress.total, 0.0, 1.0);
  std::string left;
  // Goes negative when the position runs past the total; clock_text then shows 00:00:00.
  const double remaining = *progress.total - progress.seconds;
  if (progress.speed && *progress.speed > 0) {
    left = fmt::format(", {} left", clock_text(remaining / *progress.speed));
  } else if (progress.seconds > 0) {
    // Without a reported speed, the pace so far stands in: 4 of 10 seconds done after 2 elapsed
    // leaves 6 * 2 / 4 = 3 seconds.
    left = fmt::format(", {} left", clock_text(remaining * elapsed / progress.seconds));
  }
  const std::string percent = fmt::format("{}{:>5}%", pass, fixed_text(share * 100.0, 1));
  const std::string tail = fmt::format(" {} elapsed{}{}", clock_text(elapsed), speed, left);
  // One column stays free so the line does not wrap, which would defeat redrawing in place; the 3
  // is for " [" and "]".
  const int room = columns - 1 - static_cast<int>(percent.size() + tail.size()) - 3;
  const int bar = std::clamp(room, 0, WIDEST_BAR);
  if (bar < NARROWEST_BAR) return percent + tail;
  // Rounded down, so the bar is full only when the share reaches 1.
  const int filled = static_cast<int>(std::floor(share * bar));
  std::string text = percent + " [";
  // Counts cells, not bytes: a block character takes three bytes in UTF-8 but one column.
  for (int i = 0; i < bar; ++i) text += i < filled ? full : empty;
  return text + "]" + tail;
}

ProgressLine::ProgressLine() {
  // Without a terminal size, the default of 80 columns stays.
  if (const auto size = platform::terminal_size()) columns_ = size->columns;
  const bool shades = platform::stdout_can_encode_shades();
  // The views point at string literals, which live as long as the program, so nothing has to own
  // them.
  full_ = shades ? "\u2588" : "#";
  empty_ = shades ? "\u2591" : "-";
}

void ProgressLine::update(const Progress& progress) {
  const auto now = Clock::now();
  // An update that comes too soon is dropped, not queued; a later one brings newer figures.
  if (drawn_ && now - last_drawn_ < REDRAW_INTERVAL) return;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  // Returns to the first column and erases to the end of the line, so a shorter text leaves no
  // remains of a longer one.
  text_ = "\r\x1b[K" + progress_line_text(progress, elapsed, columns_, full_, empty_);
  platform::write_stdout(text_);
  drawn_ = true;
  last_drawn_ = now;
}

void ProgressLine::clear() {
  if (!drawn_) return;
  platform::write_stdout("\r\x1b[K");
  // Also lifts the time limit, so the next update draws at once.
  drawn_ = false;
}

}  // namespace ostrimo::cli
