/*
 * Asks the dynamic loader for the program's path, giving an empty string when the path does not
 * fit the buffer.
 */
#include <mach-o/dyld.h>

#include <cstdint>

#include "platform/file_locations.hpp"

namespace ostrimo::platform {

std::string executable_path() {
  char buf[4096];
  std::uint32_t size = sizeof buf;
  return _NSGetExecutablePath(buf, &size) == 0 ? std::string(buf) : std::string();
}

}  // namespace ostrimo::platform
