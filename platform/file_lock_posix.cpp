#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/error_text.hpp"

namespace ostrimo::platform {

// flock() locks belong to the open file description, so two FileLocks in one process
// exclude each other as two processes do (fcntl() locks would not).
Result<FileLock> FileLock::acquire(const std::string& lock_path, double timeout_seconds) {
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return failure(system_error(errno, lock_path));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  auto pause = std::chrono::microseconds(50);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int failure = errno;
    if ((failure != EWOULDBLOCK && failure != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      if (failure != EWOULDBLOCK) return ostrimo::failure(system_error(failure, lock_path));
      return ostrimo::failure(Error::of(Error::Kind::timed_out, "Timed out waiting for the lock: " + lock_path));
    }
    // A bounded poll instead of a blocking flock(), so a stuck holder cannot hang us.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(2000));
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(other.handle_) { other.handle_ = NO_HANDLE; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (handle_ != NO_HANDLE) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = NO_HANDLE;
  }
  return *this;
}

FileLock::~FileLock() {
  // Closing the last descriptor releases the lock.
  if (handle_ != NO_HANDLE) ::close(static_cast<int>(handle_));
}

}  // namespace ostrimo::platform
