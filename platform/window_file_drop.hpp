// Files dropped on a top-level window from the system's file manager through the
// window system's own drop support: Windows hands a window that accepts files each drop
// from Explorer (or any other program) as one message. Elsewhere the toolkit's own
// extension does this, and this layer has nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrimo::platform {

// The paths of one drop, files and folders, as UTF-8 in the order the system gave them.
using FileDropHandler = std::function<void(const std::vector<std::string>&)>;

// Whether this system's windows take dropped files without a toolkit extension.
bool native_file_drops_available();

// Makes the system's top-level window that holds `window` accept dropped files: `window`
// is the native id of a mapped toolkit window (Tk's `wm frame` or `winfo id`). Each drop
// then runs `on_drop` on the thread that serves the window's messages (the toolkit's
// thread), until the window is destroyed; it must not throw. Called again for the same
// window, it only replaces the handler. False where the system has no such drops or the
// window is not there.
bool accept_native_file_drops(std::uintptr_t window, FileDropHandler on_drop);

}  // namespace ostrimo::platform
