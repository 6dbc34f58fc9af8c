// The desktop window.
#pragma once

#include <string>

namespace ostrimo::gui {

// Builds the main window and runs its event loop until it is closed; gives the
// process exit status.
int start_gui();

// What --version adds about the window: whether it takes files dropped on it, as one
// line, e.g. "File drops: tkdnd 2.6".
std::string window_version_details();

}  // namespace ostrimo::gui
