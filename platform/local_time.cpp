/*
 * Formats a date and time in a fixed stack buffer, appending the fraction only when it is nonzero.
 */
#include "platform/local_time.hpp"

#include <cstdio>

namespace ostrimo::platform {

std::string iso_text(const LocalDateTime& t) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
  if (t.microsecond != 0 && length > 0) {
    // Padding to six digits keeps the value's scale: 12345 becomes .012345, not .12345.
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%06d", t.microsecond);
  }
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace ostrimo::platform
