// Whether this session can show windows.
#pragma once

namespace ostrimo::platform {

// Whether a graphical display is configured for this process (on X11 systems: the
// DISPLAY variable is set and not empty). Says nothing about whether it can be reached.
bool display_configured();

// Once the window is up: closes a console that was opened for this program alone, as
// Windows does when the program is started from Explorer (the program is a console
// program for its command-line face). A console shared with the shell that started
// the program stays. Does nothing elsewhere.
void release_own_console();

}  // namespace ostrimo::platform
