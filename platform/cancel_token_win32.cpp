#include "platform/cancel_token.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace ostrimo::platform {

// The wake-up is a manual-reset event: once set it stays set, as the token does.
CancelToken::CancelToken() {
  if (HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr)) wake_read_ = reinterpret_cast<std::intptr_t>(event);
}

CancelToken::~CancelToken() {
  if (wake_read_ != -1) CloseHandle(reinterpret_cast<HANDLE>(wake_read_));
}

void CancelToken::cancel() noexcept {
  if (cancelled_.exchange(true)) return;
  if (wake_read_ != -1) SetEvent(reinterpret_cast<HANDLE>(wake_read_));
}

void CancelToken::wait() const noexcept {
  while (!cancelled()) {
    if (wake_read_ == -1) {
      Sleep(100);
    } else {
      WaitForSingleObject(reinterpret_cast<HANDLE>(wake_read_), INFINITE);
    }
  }
}

bool CancelToken::wait_for(double seconds) const noexcept {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                        seconds > 0 ? std::min(seconds, 1e9) : 0.0));
  while (!cancelled()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    const DWORD timeout = static_cast<DWORD>(std::min<long long>(left, wake_read_ != -1 ? 1000000 : 100));
    if (wake_read_ == -1) {
      Sleep(timeout);
    } else {
      WaitForSingleObject(reinterpret_cast<HANDLE>(wake_read_), timeout);
    }
  }
  return cancelled();
}

}  // namespace ostrimo::platform
