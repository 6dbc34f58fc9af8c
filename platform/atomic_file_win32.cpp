#include "platform/atomic_file.hpp"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {
namespace {

using win32::Handle;

// A new, exclusively created file beside `path`.
Handle create_temporary(const std::wstring& path, std::wstring& temp_path) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = path + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
                L"-" + std::to_wstring(random() % 1000000);
    Handle file(CreateFileW(temp_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (file.valid() || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return {};
}

DWORD write_all(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return GetLastError();
    content.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

// Puts the temporary file in the target's place. ReplaceFileW keeps the old file's
// attributes and security; a reader that opened the old file without allowing deletion
// makes both calls fail for a moment, so they are tried again for up to a second.
DWORD move_into_place(const std::wstring& temp_path, const std::wstring& path) {
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (ReplaceFileW(path.c_str(), temp_path.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
      return ERROR_SUCCESS;
    }
    error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {  // no old file yet
      if (MoveFileExW(temp_path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return ERROR_SUCCESS;
      }
      error = GetLastError();
    }
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION && error != ERROR_UNABLE_TO_REMOVE_REPLACED) {
      return error;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return error;
}

}  // namespace

Result<void> write_file_atomically(const std::string& given_path, std::string_view content) {
  const std::wstring path = win32::wide(given_path);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return failure(win32::system_error(ERROR_ACCESS_DENIED, given_path));
  }
  std::wstring temp_path;
  Handle file = create_temporary(path, temp_path);
  if (!file.valid()) return failure(win32::system_error(GetLastError(), given_path));
  DWORD error = write_all(file.get(), content);
  // No flush to the disk, as on POSIX: a crash before the rename leaves the old file.
  file.reset();
  if (error == ERROR_SUCCESS) error = move_into_place(temp_path, path);
  if (error != ERROR_SUCCESS) {
    DeleteFileW(temp_path.c_str());
    return failure(win32::system_error(error, given_path));
  }
  return {};
}

Result<void> read_file_shared(const std::string& path, std::string& bytes) {
  Handle file(CreateFileW(win32::wide(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return failure(win32::system_error(GetLastError(), path));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return failure(win32::system_error(GetLastError(), path));
    }
    if (got == 0) return {};
    bytes.append(buffer, got);
  }
}

}  // namespace ostrimo::platform

namespace ostrimo::platform {

Result<void> rename_without_replacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists.
  if (MoveFileExW(win32::wide(from).c_str(), win32::wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  return failure(win32::system_error(GetLastError(), to));
}

Result<void> rename_replacing(const std::string& from, const std::string& to) {
  if (MoveFileExW(win32::wide(from).c_str(), win32::wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return failure(win32::system_error(GetLastError(), to));
}

}  // namespace ostrimo::platform
