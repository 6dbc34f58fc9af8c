// This process as other programs see it: its number, its environment and how the
// system names and finds programs.
#pragma once

#include <string>

namespace ostrimo::platform {

// The system's number of this process.
long current_process_id();

// Sets (or, with an empty value, on Windows removes) an environment variable of this
// process; children started afterwards inherit it.
void set_environment_variable(const std::string& name, const std::string& value);

// What separates the folders of the PATH variable: ':', on Windows ';'.
char search_path_separator();

// Whether a program of that bare name ("ffmpeg") can be found on the search path: a
// file that may be run in one of the PATH folders (on Windows with ".exe" or another
// extension the system runs). Looks at the file system only.
bool program_on_search_path(const std::string& name);

// What program file names end with: "", on Windows ".exe".
const char* executable_suffix();

}  // namespace ostrimo::platform
