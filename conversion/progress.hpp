// What a running conversion reports while it runs, and how progress is read from
// ffmpeg's output lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/media_tools.hpp"

namespace ostrimo {

// One reading taken from a line of ffmpeg's output.
struct ProgressReading {
  double seconds = 0.0;         // media time written so far
  std::optional<double> speed;  // media seconds per wall-clock second, when the line says
};

// Takes a reading from one output line, or nothing for lines that carry none. The
// runner calls it on its own thread.
using ProgressParser = std::optional<ProgressReading> (*)(std::string_view line);

// "out_time_ms=<microseconds>", as "-progress" writes it: the text after the first "="
// up to the next "=" or the end, trimmed, as an integer; other lines and values give
// nothing.
std::optional<ProgressReading> read_progress_pipe_line(std::string_view line);

// The first "time=HH:MM:SS.ss" of a line (two digits each for hours, minutes and
// seconds, two decimals; further decimals ignored), as ffmpeg's status lines and the
// "out_time=" lines of "-progress" carry it, with the line's "speed=1.5x" when it has
// one. "time=N/A", negative times and hours of three digits give nothing.
std::optional<ProgressReading> read_status_line(std::string_view line);

// How far a run has come.
struct Progress {
  double seconds = 0.0;
  std::optional<double> total;  // seconds the run writes in all, when known
  std::optional<double> speed;
  int pass = 0;    // of a sized encode: which of its passes runs (from 1); 0 otherwise
  int passes = 0;  // ... and how many it has
};

// Something about to be tried again, and why.
struct RetryNotice {
  enum class Kind { even_size, channel_layout, stereo_downmix, over_target, under_target };
  Kind kind = Kind::even_size;
  std::string encoder;  // the encoder that refused: "libx264", "libopus", ...
  PictureSize size;     // even_size: the odd picture size; padded to the next even one
  std::string layout;   // channel_layout, stereo_downmix: the input's layout ("7.1"), when it has one
  std::uint64_t reached_bytes = 0;  // over_target, under_target: the size the encode reached
  std::uint64_t target_bytes = 0;   // ... and the size asked for
};

// Where a run reports. Called on the thread that runs the conversion, in order; an
// implementation that hands values to another thread does so itself.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void on_progress(const Progress& progress) { (void)progress; }
  virtual void on_retry(const RetryNotice& notice) { (void)notice; }
  // Every line ffmpeg wrote on the stream the runner reads, without its end, and that
  // end ('\n', '\r', or 0 for a last line without one), for a face that shows them.
  virtual void on_output(std::string_view line, char line_end) {
    (void)line;
    (void)line_end;
  }
};

}  // namespace ostrimo
