// Sizes of what ffmpeg wrote: one file, or the numbered files of an image-sequence
// pattern such as "clip_converted_%04d.png".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrimo {

// Whether the name holds a frame-number pattern ("%d", "%04d", ...).
bool is_numbered_pattern(const std::string& path);

// The file name for frame `number` of a pattern: "a_%04d.png", 7 gives "a_0007.png".
std::string numbered_file(const std::string& pattern, int number);

// Size in bytes of the file at `path`; for a pattern, the sum over the numbered files
// from frame 1 upward while they exist. Nothing when no file exists.
std::optional<std::uintmax_t> output_size(const std::string& path);

}  // namespace ostrimo
