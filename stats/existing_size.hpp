// The size the statistics store gives a path that a conversion read or wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrimo {

// The size in bytes of an existing path; a directory or other non-regular file
// counts as 0 bytes. Nothing when the path does not exist. One stat() in the common
// case of a regular file.
std::optional<std::uintmax_t> existing_size(const std::string& path);

}  // namespace ostrimo
