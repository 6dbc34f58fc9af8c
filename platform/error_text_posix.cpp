#include "platform/error_text.hpp"

#include <string.h>

namespace ostrimo::platform {

std::string error_text(int error_number) {
  char buffer[256];
  // The GNU form: gives either `buffer` or a constant text of the C library, never a
  // shared static buffer as strerror may.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace ostrimo::platform
