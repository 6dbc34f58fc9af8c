#include "platform/error_text.hpp"

#include <cstring>

namespace ostrimo::platform {

std::string error_text(int error_number) {
  // The C runtime's numbers (errno); its strerror keeps a buffer per thread.
  return std::strerror(error_number);
}

std::string error_text(int error_number, const std::string& subject) {
  std::string text = error_text(error_number);
  text.append(": ").append(subject);
  return text;
}

}  // namespace ostrimo::platform
