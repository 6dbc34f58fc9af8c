/*
 * Lays out the memory block of a file drop by hand and posts it to a window, and reads a window's
 * extended style to tell whether it takes drops. The block changes owner with the message: if the
 * post fails it is freed here, otherwise it belongs to the receiver.
 */
#include "testing/explorer_drop.hpp"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "platform/win32_text.hpp"

namespace ostrimo::testing {

std::string post_explorer_drop(std::uintptr_t window, const std::vector<std::string>& paths) {
  // DROPFILES, then each name with its terminating zero, then one more zero.
  std::wstring names;
  for (const auto& path : paths) names += platform::win32::wide(path) + L'\0';
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!memory) return "GlobalAlloc: " + platform::win32::error_text(GetLastError());
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // Offset in bytes from the start of the block to the first name.
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = POINT{20, 20};
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  if (!PostMessageW(reinterpret_cast<HWND>(window), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
    // Read before GlobalFree, which may overwrite the last error.
    const DWORD error = GetLastError();
    GlobalFree(memory);
    return "PostMessageW: " + platform::win32::error_text(error);
  }
  return {};
}

bool window_accepts_dropped_files(std::uintptr_t window) {
  return (GetWindowLongPtrW(reinterpret_cast<HWND>(window), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

}  // namespace ostrimo::testing
