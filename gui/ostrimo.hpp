// The desktop window.
#pragma once

namespace ostrimo::gui {

// Builds the main window and runs its event loop until it is closed; gives the
// process exit status.
int start_gui();

}  // namespace ostrimo::gui
