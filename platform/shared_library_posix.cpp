#include "platform/shared_library.hpp"

#include <dlfcn.h>

namespace ostrimo::platform {

Result<SharedLibrary> SharedLibrary::open(const std::string& name) {
  // Global symbols: a library opened later (Tk) binds to the one opened first (Tcl).
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = ::dlerror();
    return failure(Error::of(Error::Kind::not_found, why ? why : "cannot open " + name));
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace ostrimo::platform
