// Reading a JSON job file (option --batch-json) and checking its outer shape.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace ostrimo::cli {

// Largest job file read: far beyond any hand-written or generated job list, small
// enough that a wrong path (a disk image, a device) is refused before it fills memory.
inline constexpr std::size_t JOB_FILE_MAX_BYTES = 16u * 1024u * 1024u;

// Reads the file at `path` as UTF-8 text, parses it and checks that its top level
// holds a non-empty `jobs` array. Gives that array, or an Error whose message is what
// follows "[X] Error: ": not_found for a missing file, the system's kind for one that
// cannot be read, bad_input for a folder, a file too large, not UTF-8, not JSON or
// without jobs. Prints nothing; never throws.
Result<nlohmann::ordered_json> load_job_file(const std::string& path);

}  // namespace ostrimo::cli
