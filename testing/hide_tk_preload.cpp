// Preloaded into a program under test (LD_PRELOAD) to play a system without Tcl/Tk:
// opening any Tcl or Tk library fails as if it were not installed.
#include <dlfcn.h>

#include <cstring>

extern "C" void* dlopen(const char* name, int flags) {
  using Open = void* (*)(const char*, int);
  static const Open real_dlopen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  if (name && (std::strncmp(name, "libtcl", 6) == 0 || std::strncmp(name, "libtk", 5) == 0)) return nullptr;
  return real_dlopen(name, flags);
}
