/*
 * Opens a DLL by its UTF-8 name and looks up its exports through the stored module handle.
 */
#include "platform/shared_library.hpp"

#include <windows.h>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
  HMODULE module = LoadLibraryW(win32::wide(name).c_str());
  if (!module) return failure(win32::system_error(GetLastError(), name));
  return SharedLibrary(module);
}

void* SharedLibrary::symbol(const char* name) const {
  // The class keeps the handle as void*, so it is cast back here.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace ostrimo::platform
