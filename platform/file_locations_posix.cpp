#include "platform/file_locations.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace ostrimo::platform {

std::string executable_directory() {
  std::error_code error;
#ifdef __APPLE__
  char buf[4096];
  uint32_t size = sizeof buf;
  std::filesystem::path exe = _NSGetExecutablePath(buf, &size) == 0 ? buf : "";
#else
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
#endif
  if (exe.empty() || error) return std::filesystem::current_path(error).string();
  return exe.parent_path().string();
}

std::string home_directory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

bool is_path_separator(char c) { return c == '/'; }

bool starts_with_drive_letter(const std::string&) { return false; }

}  // namespace ostrimo::platform
