// Files dropped on a window as Windows hands over a drop from Explorer to a window that
// accepts files (Windows only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrimo::testing {

// Posts `window` a WM_DROPFILES message holding `paths` (UTF-8) as wide names, in
// memory of this process as the system's drop does: the window's thread takes it the
// next time it serves its messages, and the window frees it. Empty when posted, else
// what failed.
std::string post_explorer_drop(std::uintptr_t window, const std::vector<std::string>& paths);

// Whether Explorer would drop files on `window`: it has the style that says it takes them.
bool window_accepts_dropped_files(std::uintptr_t window);

}  // namespace ostrimo::testing
