// Whether this session can show windows.
#pragma once

namespace ostrimo::platform {

// Whether a graphical display is configured for this process (on X11 systems: the
// DISPLAY variable is set and not empty). Says nothing about whether it can be reached.
bool display_configured();

}  // namespace ostrimo::platform
