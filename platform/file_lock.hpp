// Advisory locks that serialise read-modify-write cycles on a file between processes.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace ostrimo::platform {

// An exclusive advisory lock on a lock file, held until the object is destroyed.
// Every process (and every FileLock in one process) that locks the same lock file
// waits for the others. The lock file is created when missing and never removed,
// since removing it would let two processes lock two different files.
class FileLock {
 public:
  // Locks `lock_path`, waiting at most `timeout_seconds` for another holder. On
  // failure gives the error: the system's, naming the file, when it cannot be opened;
  // timed_out when the wait runs out.
  static Result<FileLock> acquire(const std::string& lock_path, double timeout_seconds);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  // The system's handle of the open lock file: a descriptor on POSIX, a HANDLE on
  // Windows; NO_HANDLE when moved from.
  static constexpr std::intptr_t NO_HANDLE = -1;
  std::intptr_t handle_ = NO_HANDLE;
};

}  // namespace ostrimo::platform
