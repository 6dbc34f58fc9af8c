#include "platform/file_lock.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/win32_text.hpp"

namespace ostrimo::platform {

// LockFileEx locks belong to the handle, so two FileLocks in one process exclude each
// other as two processes do.
Result<FileLock> FileLock::acquire(const std::string& lock_path, double timeout_seconds) {
  HANDLE file = CreateFileW(win32::wide(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(win32::system_error(GetLastError(), lock_path));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  auto pause = std::chrono::microseconds(50);
  for (;;) {
    OVERLAPPED whole_file{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole_file)) {
      return FileLock(reinterpret_cast<std::intptr_t>(file));
    }
    const DWORD failure = GetLastError();
    if (failure != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(file);
      if (failure != ERROR_LOCK_VIOLATION) return ostrimo::failure(win32::system_error(failure, lock_path));
      return ostrimo::failure(Error::of(Error::Kind::timed_out, "Timed out waiting for the lock: " + lock_path));
    }
    // A bounded poll instead of a blocking lock, so a stuck holder cannot hang us.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = NO_HANDLE; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != NO_HANDLE) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = other.handle_;
    other.handle_ = NO_HANDLE;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the handle releases its lock.
  if (handle_ != NO_HANDLE) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace ostrimo::platform
