// Sizes of what ffmpeg wrote: one file, or the numbered files of an image-sequence
// pattern such as "clip_converted_%04d.png".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrimo {

// Whether ffmpeg writes the name as a numbered image sequence: an image file name
// (".png", ".tiff", ...) holding a frame-number pattern ("%d", "%04d"; "%%" is a
// literal "%"). Any other name, "100%done.mp4" among them, is one literal file.
bool is_numbered_pattern(const std::string& path);

// The file name for frame `number` of a pattern: "a_%04d.png", 7 gives "a_0007.png";
// a name that is no pattern stays as it is.
std::string numbered_file(const std::string& pattern, int number);

// Size in bytes of the file at `path`; for a pattern, the sum over the numbered files
// from frame 1 upward while they exist. Nothing when no file exists.
std::optional<std::uintmax_t> output_size(const std::string& path);

}  // namespace ostrimo
