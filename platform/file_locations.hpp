// Where the program and the user's files are.
#pragma once

#include <string>

namespace ostrimo::platform {

// Directory that holds the running executable; the working directory when unknown.
std::string executable_directory();

// The user's home directory; empty when unknown.
std::string home_directory();

// Whether the path begins with a drive letter and a colon ("C:"); never outside Windows.
bool starts_with_drive_letter(const std::string& path);

// Whether the character separates path components on this system.
bool is_path_separator(char c);

}  // namespace ostrimo::platform
