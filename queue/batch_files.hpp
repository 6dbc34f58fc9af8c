// The inputs of a file-list batch (option --batch): files as named, and the media
// files under named folders.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace ostrimo {

struct ListedFile {
  std::string path;
  // The folder below the named folder that holds the file ("" for a file named itself
  // or found at the top of its folder).
  std::string found_below;
  bool from_folder = false;
};

// The paths in order; a folder among them gives the media files under it (the
// media-file rule, at any depth), sorted by their path below the folder, in its
// place. Hidden files and folders (names beginning with ".") are left out, links to
// folders are not followed. Anything that is not a folder is kept as named, whether
// it exists or not (its conversion reports that). Fails when a folder cannot be read,
// with the system's kind and "Cannot read folder {folder}: {reason}". Looks at the file
// system; prints nothing.
Result<std::vector<ListedFile>> list_batch_files(const std::vector<std::string>& paths);

}  // namespace ostrimo
