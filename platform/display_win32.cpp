#include "platform/display.hpp"

namespace ostrimo::platform {

bool display_configured() { return true; }  // every Windows session draws windows

}  // namespace ostrimo::platform
