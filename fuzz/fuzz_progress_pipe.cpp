// The "-progress" lines ffmpeg writes ("out_time_ms=<microseconds>"). Checks: nothing
// escapes; only such lines give a reading; the reading's microseconds written out in
// the same form read back the same; the reading can be drawn as a progress line.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/number_text.hpp"
#include "conversion/progress.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/progress_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ostrimo::fuzz::check;
  const std::string line = ostrimo::fuzz::as_text(data, size);
  const auto reading = ostrimo::read_progress_pipe_line(line);
  if (!reading) return 0;
  check(line.starts_with("out_time_ms="), "a reading from another line", line);
  check(!reading->speed, "a speed from a line that has none", line);
  ostrimo::fuzz::check_reading_shown(*reading, line);
  // Up to 2^40 µs (12 days) the seconds carry the microseconds with room to spare.
  const double micros = std::round(reading->seconds * 1e6);
  if (std::fabs(micros) < 0x1p40) {
    const std::string again = "out_time_ms=" + ostrimo::integer_text(static_cast<std::int64_t>(micros));
    const auto reread = ostrimo::read_progress_pipe_line(again);
    check(reread && reread->seconds == reading->seconds, "the reading written out reads back differently", again);
  }
  return 0;
}
