/*
 * Works out the program's and the user's folders from the executable's path, the environment and
 * the user database, falling back from one source to the next. program_files_directory() joins
 * these chains: the executable's folder comes first, and the user's data folder is looked up only
 * when the access check refuses. The path helpers at the end know one separator, the slash, and no
 * drive letters.
 */
#include "platform/file_locations.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ostrimo::platform {

// executable_path() comes from executable_path_<system>.cpp.

std::string executable_directory() {
  std::error_code error;
  const std::filesystem::path exe = executable_path();
  // Passing `error` keeps current_path() from throwing, so a working folder that cannot be read
  // gives an empty string.
  if (exe.empty()) return std::filesystem::current_path(error).string();
  return exe.parent_path().string();
}

std::string home_directory() {
  // A HOME that is set but empty counts as unset, and the user database is asked instead.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

std::string user_data_directory() {
  const std::string home = home_directory();
#ifdef __APPLE__
  if (home.empty()) return "";
  return (std::filesystem::path(home) / "Library" / "Application Support" / "Ostrimo").string();
#else
  // Tested before the home folder, so an absolute XDG_DATA_HOME is enough even when the home
  // folder is unknown.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home == '/') {
    return (std::filesystem::path(data_home) / "ostrimo").string();
  }
  if (home.empty()) return "";
  return (std::filesystem::path(home) / ".local" / "share" / "ostrimo").string();
#endif
}

std::string program_files_directory() {
  std::string beside = executable_directory();
  // The kernel's own check for this process's effective user: it answers for the owner,
  // the group, ACLs and read-only mounts alike, and writes nothing to find out.
  if (::faccessat(AT_FDCWD, beside.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return beside;
  std::string data = user_data_directory();
  return data.empty() ? beside : data;
}

bool is_path_separator(char c) { return c == '/'; }

char preferred_path_separator() { return '/'; }

std::size_t path_root_length(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

bool starts_with_drive_letter(const std::string&) { return false; }

}  // namespace ostrimo::platform
