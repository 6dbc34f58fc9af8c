// A named pipe (FIFO) in the file system, for tests of files that are not files.
#pragma once

#include <filesystem>

namespace ostrimo::testing {

// Makes a FIFO at the path; false where the system has none in its file system (Windows).
bool make_named_pipe(const std::filesystem::path& path);

}  // namespace ostrimo::testing
