// What both progress-line targets check of a reading: it is a time that can be shown,
// and the terminal's progress line draws it with and without a known total.
#pragma once

#include <cmath>
#include <string>

#include "cli/progress_line.hpp"
#include "conversion/progress.hpp"
#include "fuzz/fuzz_support.hpp"

namespace ostrimo::fuzz {

inline void check_reading_shown(const ProgressReading& reading, std::string_view line) {
  check(std::isfinite(reading.seconds), "a reading that is not finite", line);
  if (reading.speed) check(*reading.speed >= 0, "a negative speed", line);
  for (const double total : {0.0, 1.0, 3600.0, reading.seconds, reading.seconds * 2}) {
    for (const double elapsed : {0.0, 0.5, 7200.0}) {
      Progress progress{reading.seconds, total > 0 ? std::optional(total) : std::nullopt, reading.speed};
      for (const int columns : {20, 80}) {
        const std::string text = cli::progress_line_text(progress, elapsed, columns, "#", "-");
        if (progress.total) {
          check(text.find('%') != std::string::npos, "a progress line without its share", text);
        } else {
          check(text.starts_with(" ") && text.find(" done") != std::string::npos, "a progress line without its time", text);
        }
      }
    }
  }
}

}  // namespace ostrimo::fuzz
