// Reading a JSON job file (option --batch-json) and checking its outer shape.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrimo::cli {

// Largest job file read: far beyond any hand-written or generated job list, small
// enough that a wrong path (a disk image, a device) is refused before it fills memory.
inline constexpr std::size_t JOB_FILE_MAX_BYTES = 16u * 1024u * 1024u;

// Reads the file at `path` as UTF-8 text, parses it and checks that its top level
// holds a non-empty `jobs` array. Gives that array, or nothing and in `error` the
// message that follows "[X] Error: " (not found, unreadable, too large, not UTF-8,
// not JSON, no jobs). Prints nothing; never throws.
std::optional<nlohmann::ordered_json> load_job_file(const std::string& path, std::string& error);

}  // namespace ostrimo::cli
