#include "platform/display.hpp"

#include <windows.h>

namespace ostrimo::platform {

bool display_configured() { return true; }  // every Windows session draws windows

void release_own_console() {
  // The list holds this process alone when the console was made for it; a shell or
  // another program sharing the console makes it longer.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

}  // namespace ostrimo::platform
