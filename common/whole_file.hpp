// Reading a whole file that the program keeps, and making the folder it goes in.
#pragma once

#include <string>

#include "base/result.hpp"

namespace ostrimo {

enum class ReadResult { missing, read, unreadable };

// Appends every byte of the file at `path` to `bytes`. Something that is not a regular
// file (a folder, a named pipe that would block) counts as unreadable. Never throws.
ReadResult read_whole_file(const std::string& path, std::string& bytes);

// Creates the folder that holds `file`, with any missing parents; an existing folder
// is fine. On failure gives the error, its message the system's description naming
// the folder.
Result<void> make_parent_directories(const std::string& file);

}  // namespace ostrimo
