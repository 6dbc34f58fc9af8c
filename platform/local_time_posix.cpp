/*
 * Splits one clock reading into local calendar fields and microseconds.
 */
#include "platform/local_time.hpp"

#include <sys/time.h>
#include <time.h>

namespace ostrimo::platform {

LocalDateTime local_now() {
  timeval now {};
  ::gettimeofday(&now, nullptr);
  const time_t seconds = now.tv_sec;
  tm parts {};
  ::localtime_r(&seconds, &parts);
  // tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
          parts.tm_min,         parts.tm_sec,     static_cast<int>(now.tv_usec)};
}

}  // namespace ostrimo::platform
