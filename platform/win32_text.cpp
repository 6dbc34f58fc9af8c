/*
 * Converts text between UTF-8 and UTF-16, and builds on that to turn Windows error codes into
 * messages and Error values. The conversions and the environment lookup call the system twice,
 * first to measure and then to fill a string of that size. Both system_error forms pair the kind
 * chosen by error_kind with the message from error_text.
 */
#include "platform/win32_text.hpp"

#include <string>

namespace ostrimo::platform::win32 {

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The input is passed with its length, so the measured size has no terminator in it; a size of 0
  // means failure and leaves the result empty.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text = utf8(std::wstring_view(buffer, length));
  // FormatMessageW allocated this buffer itself, so it is released with LocalFree, after its text
  // has been copied.
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

std::string error_text(DWORD code, const std::string& subject) {
  std::string text = error_text(code);
  text.append(": ").append(subject);
  return text;
}

namespace {

Error::Kind error_kind(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return Error::Kind::not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return Error::Kind::permission;
    default:
      return Error::Kind::other;
  }
}

}  // namespace

Error system_error(DWORD code) { return Error::of(error_kind(code), error_text(code)); }

Error system_error(DWORD code, const std::string& subject) {
  return Error::of(error_kind(code), error_text(code, subject));
}

std::wstring environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  // This size includes the terminating null but the second call's length does not: for "abc" they
  // are 4 and 3.
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // A length of size or more means the value grew between the calls; the result is then empty.
  value.resize(length < size ? length : 0);
  return value;
}

}  // namespace ostrimo::platform::win32
