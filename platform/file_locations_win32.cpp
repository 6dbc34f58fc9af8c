/*
 * Works out the program's and the user's folders through wide-character system calls and
 * environment variables, and converts to UTF-8 on the way out. program_files_directory() ties the
 * lookups together: it probes the executable's folder by creating a file there and turns to the
 * user's data folder when that fails. The path helpers at the end work on the UTF-8 text alone and
 * ask the system nothing.
 */
#include "platform/file_locations.hpp"

#include <windows.h>

#include <cwctype>
#include <string>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {
namespace {

std::wstring current_directory() {
  // With no buffer the call gives the size needed including the terminating null; the second call
  // gives the length without it. For "C:\work" that is 8, then 7.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  const DWORD length = size ? GetCurrentDirectoryW(size, folder.data()) : 0;
  // A length that is not below `size` means the working folder grew longer between the two calls;
  // that and a failed call both give an empty string.
  folder.resize(length < size ? length : 0);
  return folder;
}

std::wstring module_file() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A truncated path fills the whole buffer, so only a shorter length proves it complete. The
    // buffer grows from 260 characters to 520, 1040 and so on.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: try a larger buffer
  }
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether this process may create files in the folder: the one answer that covers the
// folder's security, a read-only medium and a write-protected Program Files alike is to
// try, with a file the system removes again when it is closed.
bool may_create_files_in(const std::wstring& folder) {
  // The process id keeps two running copies of the program from colliding on one probe file.
  const std::wstring probe = folder + L"\\.ostrimo-write-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // CREATE_NEW never opens a file that is already there; meeting one under this process's probe
  // name counts as a yes.
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string executable_path() { return win32::utf8(module_file()); }

std::string executable_directory() {
  std::wstring path = module_file();
  const auto separator = path.find_last_of(L"\\/");
  if (path.empty() || separator == std::wstring::npos) return win32::utf8(current_directory());
  // "C:\tool.exe" has its separator at 2 and keeps 3 characters; a bare "C:" would mean the
  // current folder of that drive. "C:\apps\tool.exe" is cut at 7, giving "C:\apps".
  path.resize(separator == 2 && path[1] == L':' ? 3 : separator);  // "C:\" keeps its backslash
  return win32::utf8(path);
}

std::string home_directory() {
  std::wstring home = win32::environment(L"USERPROFILE");
  if (home.empty()) {
    const std::wstring drive = win32::environment(L"HOMEDRIVE");
    const std::wstring path = win32::environment(L"HOMEPATH");
    // HOMEPATH carries no drive of its own, so either half alone would name the wrong place and
    // the result stays empty.
    if (!drive.empty() && !path.empty()) home = drive + path;
  }
  return win32::utf8(home);
}

std::string user_data_directory() {
  std::wstring roaming = win32::environment(L"APPDATA");
  if (roaming.empty()) {
    const std::wstring home = win32::wide(home_directory());
    if (home.empty()) return "";
    roaming = home + L"\\AppData\\Roaming";
  }
  return win32::utf8(roaming + L"\\Ostrimo");
}

std::string program_files_directory() {
  std::string beside = executable_directory();
  if (may_create_files_in(win32::wide(beside))) return beside;
  std::string data = user_data_directory();
  return data.empty() ? beside : data;
}

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

char preferred_path_separator() { return '\\'; }

bool starts_with_drive_letter(const std::string& path) {
  return path.size() >= 2 && is_letter(path[0]) && path[1] == ':';
}

std::size_t path_root_length(const std::string& path) {
  // "C:\x" gives 3 and "C:x" gives 2, since the latter is relative to the drive's current folder.
  if (starts_with_drive_letter(path)) return path.size() > 2 && is_path_separator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) {
    // \\server\share\ : the server and the share belong to the root.
    std::size_t end = 2;
    // For "\\srv\pub\docs" the first round ends at 6 and the second at 10, just past the share's
    // separator. "\\srv" runs out of text and gives its whole length, 5.
    for (int component = 0; component < 2 && end < path.size(); ++component) {
      while (end < path.size() && !is_path_separator(path[end])) ++end;
      if (end < path.size()) ++end;
    }
    return end;
  }
  return !path.empty() && is_path_separator(path[0]) ? 1 : 0;
}

}  // namespace ostrimo::platform
