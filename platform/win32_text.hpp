// Text conversions shared by the Windows files of the platform layer (Windows only).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace ostrimo::platform::win32 {

// UTF-8 to UTF-16 for the wide Windows calls; invalid bytes become U+FFFD.
std::wstring wide(std::string_view text);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8(std::wstring_view text);

// The system's description of a Windows error code ("Access is denied."), without the
// line break FormatMessageW ends it with; "Windows error N" when it has none.
std::string error_text(DWORD code);

// "{error_text}: {subject}", as file errors name their file.
std::string error_text(DWORD code, const std::string& subject);

// A failed Windows call as an Error: not_found for a missing file, folder or program,
// permission for a refused access, other for the rest; the message is error_text's,
// naming `subject` when one is given.
Error system_error(DWORD code);
Error system_error(DWORD code, const std::string& subject);

// The value of an environment variable of this process; empty when it is not set.
std::wstring environment(const wchar_t* name);

// A handle closed when the object goes; null and INVALID_HANDLE_VALUE both mean none.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace ostrimo::platform::win32
