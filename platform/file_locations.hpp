// Where the program and the user's files are.
#pragma once

#include <cstddef>
#include <string>

namespace ostrimo::platform {

// The running executable's own path; empty when unknown.
std::string executable_path();

// Directory that holds the running executable; the working directory when unknown.
std::string executable_directory();

// The user's home directory; empty when unknown.
std::string home_directory();

// The user's folder for this program's data: $XDG_DATA_HOME/ostrimo, or
// ~/.local/share/ostrimo without it (an XDG_DATA_HOME that is not absolute is ignored);
// ~/Library/Application Support/Ostrimo on macOS. Empty when the home folder is unknown.
// Only a path: the folder may not exist yet.
std::string user_data_directory();

// The folder that keeps the program's own files (settings.json, conversion_stats.json):
// executable_directory() when this process may create files there, so a portable copy
// keeps its files beside itself; otherwise user_data_directory() (the executable's folder
// when that is unknown). Whoever writes there first creates the folder with its parents.
std::string program_files_directory();

// Whether the path begins with a drive letter and a colon ("C:"); never outside Windows.
bool starts_with_drive_letter(const std::string& path);

// Whether the character separates path components on this system ('/', and on Windows
// also '\\').
bool is_path_separator(char c);

// The separator this system writes between components: '/', on Windows '\\'.
char preferred_path_separator();

// Length of the root at the start of the path text, which normalising keeps as it is:
// 1 for "/" on POSIX; on Windows 3 for "C:\\", 2 for the drive-relative "C:", the whole
// "\\\\server\\share\\" prefix of a UNC path, 1 for "\\". 0 for a relative path.
std::size_t path_root_length(const std::string& path);

}  // namespace ostrimo::platform
