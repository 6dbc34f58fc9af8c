#include "platform/window_attention.hpp"

#include <windows.h>

namespace ostrimo::platform {

bool mark_window_wanting_attention(void*, std::uintptr_t window, bool wanted) {
  const HWND top = GetAncestor(reinterpret_cast<HWND>(window), GA_ROOT);
  if (!top) return false;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = top;
  // The taskbar button flashes until the window comes to the front.
  flash.dwFlags = wanted ? FLASHW_ALL | FLASHW_TIMERNOFG : FLASHW_STOP;
  FlashWindowEx(&flash);
  return true;
}

}  // namespace ostrimo::platform
