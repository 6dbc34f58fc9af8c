// ffmpeg's status lines ("frame= ... time=00:01:02.50 ... speed=1.5x"). Checks: nothing
// escapes; only lines with "time=" give a reading, within two digits each of hours,
// minutes and seconds; the time written out as such a line reads back the same; the
// reading can be drawn as a progress line.
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "conversion/progress.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/progress_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ostrimo::fuzz::check;
  const std::string line = ostrimo::fuzz::as_text(data, size);
  const auto reading = ostrimo::read_status_line(line);
  if (!reading) return 0;
  check(line.find("time=") != std::string::npos, "a reading from a line without a time", line);
  check(reading->seconds >= 0 && reading->seconds <= 99 * 3600 + 99 * 60 + 99.99, "a time beyond HH:MM:SS.ss", line);
  ostrimo::fuzz::check_reading_shown(*reading, line);
  // Hundredths of a second, laid out again as a status line of ffmpeg's own form.
  const auto hundredths = static_cast<std::int64_t>(std::llround(reading->seconds * 100));
  if (hundredths < 100 * 3600 * 100) {
    const std::string again =
        fmt::format("frame=  1 time={:02}:{:02}:{:02}.{:02} bitrate=N/A", hundredths / 360000,
                    hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    const auto reread = ostrimo::read_status_line(again);
    check(reread && std::fabs(reread->seconds - reading->seconds) < 1e-9 && !reread->speed,
          "the time written out reads back differently", again);
  }
  return 0;
}
