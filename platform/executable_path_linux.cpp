/*
 * Finds the running program by reading the link the kernel keeps under /proc, giving an empty
 * string instead of throwing.
 */
#include <filesystem>
#include <system_error>

#include "platform/file_locations.hpp"

namespace ostrimo::platform {

std::string executable_path() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.string();
}

}  // namespace ostrimo::platform
