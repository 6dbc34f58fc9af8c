#include "platform/window_file_drop.hpp"

namespace ostrimo::platform {

// X11 windows take drops through a protocol between programs that the toolkit's
// extension speaks; there is nothing of the system's own here.
bool native_file_drops_available() { return false; }

bool accept_native_file_drops(std::uintptr_t, FileDropHandler) { return false; }

}  // namespace ostrimo::platform
