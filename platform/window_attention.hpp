// Drawing the user's eye to a window of ours that is in the background.
#pragma once

#include <cstdint>

namespace ostrimo::platform {

// Marks a top-level window as wanting the user, or takes the mark away: on X11 the
// urgency hint of its window manager hints (the taskbar or dock highlights it), on
// Windows the taskbar button flashes until the window comes to the front; other systems
// have nothing of the kind. `display` is the toolkit's connection to the window system
// (X11: its Display*; unused elsewhere) and `window` the native id of the top-level
// window's inside as the toolkit gives it (Tk's `winfo id`): the mark goes on the
// system's top-level window that holds it. False when it could not be set.
bool mark_window_wanting_attention(void* display, std::uintptr_t window, bool wanted);

}  // namespace ostrimo::platform
