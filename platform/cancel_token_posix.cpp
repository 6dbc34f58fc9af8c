/*
 * Turns a cancellation into something poll() can see: cancel() sets the flag first and then writes
 * one byte to a pipe. Waits only poll the read end and leave the byte there, so later waits wake
 * at once too.
 */
#include "platform/cancel_token.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix_descriptors.hpp"

namespace ostrimo::platform {

static_assert(std::atomic<bool>::is_always_lock_free, "cancel() must be usable in a signal handler");

CancelToken::CancelToken() {
  int fds[2];
  if (open_pipe(fds, true)) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
}

CancelToken::~CancelToken() {
  if (wake_read_ >= 0) ::close(static_cast<int>(wake_read_));
  if (wake_write_ >= 0) ::close(static_cast<int>(wake_write_));
}

void CancelToken::cancel() noexcept {
  // Only the first caller gets past the exchange, so a single byte is written and the pipe cannot
  // fill up and block.
  if (cancelled_.exchange(true)) return;
  if (wake_write_ >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(wake_write_), &byte, 1);
  }
}

void CancelToken::wait_for_wake(int timeout_ms) const noexcept {
  if (wake_read_ < 0) {
    ::poll(nullptr, 0, timeout_ms < 0 ? 100 : std::min(timeout_ms, 100));
    return;
  }
  pollfd wake = {static_cast<int>(wake_read_), POLLIN, 0};
  ::poll(&wake, 1, timeout_ms);
}

}  // namespace ostrimo::platform
