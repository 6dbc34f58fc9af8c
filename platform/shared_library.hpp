// Shared libraries opened while the program runs, for parts that only some runs need.
#pragma once

#include <string>

#include "base/result.hpp"

namespace ostrimo::platform {

// A library opened by name (the system's search rules apply). It stays loaded until the
// process ends: code from it may still be on some thread's stack at exit.
class SharedLibrary {
 public:
  // The library, or the error whose message is the system's description of why it
  // could not be opened.
  static Result<SharedLibrary> open(const std::string& name);

  // The address of an exported symbol, or nullptr when the library has none of that name.
  void* symbol(const char* name) const;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace ostrimo::platform
