#include "platform/cancel_token.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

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
  if (cancelled_.exchange(true)) return;
  if (wake_write_ >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(wake_write_), &byte, 1);
  }
}

void CancelToken::wait() const noexcept {
  while (!cancelled()) {
    pollfd wake = {static_cast<int>(wake_read_), POLLIN, 0};
    // Without a wake-up pipe the flag is looked at ten times a second.
    ::poll(wake_read_ >= 0 ? &wake : nullptr, wake_read_ >= 0 ? 1 : 0, wake_read_ >= 0 ? -1 : 100);
  }
}

bool CancelToken::wait_for(double seconds) const noexcept {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                        seconds > 0 ? std::min(seconds, 1e9) : 0.0));
  while (!cancelled()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    pollfd wake = {static_cast<int>(wake_read_), POLLIN, 0};
    const int timeout = static_cast<int>(std::min<long long>(left, wake_read_ >= 0 ? 1000000 : 100));
    ::poll(wake_read_ >= 0 ? &wake : nullptr, wake_read_ >= 0 ? 1 : 0, timeout);
  }
  return cancelled();
}

}  // namespace ostrimo::platform
