// A request to stop one run, made from any thread and seen by whoever waits on that
// run's child process.
#pragma once

#include <atomic>
#include <cstdint>

namespace ostrimo::platform {

class CancelToken {
 public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Marks the token cancelled and wakes a ChildProcess read or wait blocked on it.
  // Safe from any thread and, on POSIX, from a signal handler; later calls do nothing.
  void cancel() noexcept;

  bool cancelled() const noexcept { return cancelled_.load(); }

  // Blocks the calling thread until the token is cancelled.
  void wait() const noexcept;

  // Blocks the calling thread for `seconds`, or until the token is cancelled if that
  // comes sooner. Gives whether it is cancelled.
  bool wait_for(double seconds) const noexcept;

  // What a wait on the token watches: on POSIX the read end of a pipe that becomes
  // readable once the token is cancelled (-1 when none could be made; the flag still
  // works, only the wake-up is lost).
  std::intptr_t wake_handle() const noexcept { return wake_read_; }

 private:
  // Blocks until the wake handle signals or `timeout_ms` passes (-1: no limit); without
  // a handle for at most 100 ms, so the flag is looked at ten times a second.
  void wait_for_wake(int timeout_ms) const noexcept;

  std::atomic<bool> cancelled_{false};
  std::intptr_t wake_read_ = -1;
  std::intptr_t wake_write_ = -1;
};

}  // namespace ostrimo::platform
