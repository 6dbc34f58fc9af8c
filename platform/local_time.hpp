// The local wall-clock date and time.
#pragma once

#include <string>

namespace ostrimo::platform {

struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;  // 0-999999
};

// The current local date and time (no zone), to the microsecond.
LocalDateTime local_now();

// ISO 8601 text without a zone: "2024-03-05T14:07:09.012345", or
// "2024-03-05T14:07:09" when the microseconds are zero.
std::string iso_text(const LocalDateTime& time);

}  // namespace ostrimo::platform
