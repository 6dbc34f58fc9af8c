#include "platform/display.hpp"

#include <cstdlib>

namespace ostrimo::platform {

bool display_configured() {
#ifdef __APPLE__
  return true;  // Tk draws through the system's own window server there
#else
  const char* display = std::getenv("DISPLAY");
  return display && *display;
#endif
}

void release_own_console() {}  // a terminal belongs to whoever opened it

}  // namespace ostrimo::platform
