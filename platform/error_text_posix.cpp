#include "platform/error_text.hpp"

#include <string.h>

namespace ostrimo::platform {

std::string error_text(int error_number) {
  char buffer[256];
  // The GNU form: gives either `buffer` or a constant text of the C library, never a
  // shared static buffer as strerror may.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

std::string error_text(int error_number, const std::string& subject) {
  std::string text = error_text(error_number);
  text.append(": ").append(subject);
  return text;
}

}  // namespace ostrimo::platform
