/*
 * Turns single lines of ffmpeg output into progress readings, without keeping any state between
 * lines. One reader takes the "-progress" key with an integer count, the other searches a status
 * line for a clock time and adds the speed if there is one. Both answer nothing for text they
 * can't read, so a caller can pass them every line.
 */
#include "conversion/progress.hpp"

#include "common/number_text.hpp"

namespace ostrimo {
namespace {

bool digits_at(std::string_view text, std::size_t at, std::size_t count) {
  // Checked before the loop so that no index runs past the end; a text that is too short counts as
  // having no digits there.
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Does no checks of its own: the caller must have confirmed with digits_at that both characters
// exist and are digits.
int two_digits(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// "HH:MM:SS.ss" at `at`, in seconds.
std::optional<double> clock_time_at(std::string_view text, std::size_t at) {
  // "HH:MM:SS.ss" is 11 characters long. The length test has to stand before the separators are
  // indexed, since || stops at the first failure. A sign or "N/A" fails the first digit test, and
  // "100:00:00.00" fails because its third character is '0', not ':'.
  if (!digits_at(text, at, 2) || at + 11 > text.size() || text[at + 2] != ':' || !digits_at(text, at + 3, 2) ||
      text[at + 5] != ':' || !digits_at(text, at + 6, 2) || text[at + 8] != '.' || !digits_at(text, at + 9, 2)) {
    return std::nullopt;
  }
  // For "00:01:05.25" this is 0 + 60 + 5 + 25 / 100.0 = 65.25. Digits after the second decimal are
  // not looked at, so "00:00:01.019" gives 1.01.
  return two_digits(text, at) * 3600.0 + two_digits(text, at + 3) * 60.0 + two_digits(text, at + 6) +
         two_digits(text, at + 9) / 100.0;
}

// "speed=1.5x" (blanks allowed before the number) anywhere in the line.
std::optional<double> speed_in(std::string_view line) {
  const auto key = line.find("speed=");
  if (key == std::string_view::npos) return std::nullopt;
  // Skips the 6 characters of "speed=".
  std::size_t begin = key + 6;
  while (begin < line.size() && line[begin] == ' ') ++begin;
  // The number ends at the next 'x'. "speed=N/A" with no 'x' after it gives no speed, and the time
  // reading still stands without one.
  const auto x = line.find('x', begin);
  if (x == std::string_view::npos) return std::nullopt;
  double speed = 0.0;
  // Written as !(speed >= 0) rather than speed < 0 so that NaN, for which every comparison is
  // false, is refused too.
  if (!parse_decimal(std::string(line.substr(begin, x - begin)), speed) || !(speed >= 0)) return std::nullopt;
  return speed;
}

}  // namespace

std::optional<ProgressReading> read_progress_pipe_line(std::string_view line) {
  static constexpr std::string_view key = "out_time_ms=";
  // substr cuts the count to what is there, so a line shorter than the key compares unequal
  // instead of failing.
  if (line.substr(0, key.size()) != key) return std::nullopt;
  std::string_view value = line.substr(key.size());
  // "out_time_ms=3000000=x" is read as 3000000.
  if (const auto next = value.find('='); next != std::string_view::npos) value = value.substr(0, next);
  std::int64_t micros = 0;
  if (!parse_integer(std::string(value), micros)) return std::nullopt;
  // Despite the "ms" in the key, the value counts microseconds: 1500000 becomes 1.5 seconds. This
  // line form carries no speed.
  return ProgressReading{static_cast<double>(micros) / 1000000.0, std::nullopt};
}

std::optional<ProgressReading> read_status_line(std::string_view line) {
  // Goes on to the next "time=" when one has no readable clock, so "time=N/A then
  // time=00:00:02.50" gives 2.5. The search also matches inside "out_time=", which is how those
  // lines are read.
  for (auto at = line.find("time="); at != std::string_view::npos; at = line.find("time=", at + 1)) {
    // The clock starts 5 characters on, after "time=". The speed is searched for in the whole
    // line, not just behind the time.
    if (const auto seconds = clock_time_at(line, at + 5)) return ProgressReading{*seconds, speed_in(line)};
  }
  return std::nullopt;
}

}  // namespace ostrimo
