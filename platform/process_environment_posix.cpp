/*
 * Wraps the POSIX process calls and looks for a program by walking PATH entry by entry until one
 * holds a runnable regular file.
 */
#include "platform/process_environment.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace ostrimo::platform {

long current_process_id() { return static_cast<long>(::getpid()); }

void set_environment_variable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

char search_path_separator() { return ':'; }

bool program_on_search_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH acts as a single empty entry, so the loop still runs once.
  const std::string_view folders = path ? path : "";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folders.find(':', start);
    // With "/bin:/usr/bin" the first pass takes characters 0 to 3 and the next starts at 5.
    const std::string_view folder = folders.substr(start, end == std::string_view::npos ? end : end - start);
    // An empty entry is the working folder, as exec takes it.
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate += '/';
    candidate += name;
    struct stat status {};
    // Folders can carry the execute bit too, hence the regular-file test.
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

const char* executable_suffix() { return ""; }

}  // namespace ostrimo::platform
