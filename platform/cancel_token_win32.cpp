#include "platform/cancel_token.hpp"

#include <windows.h>

#include <algorithm>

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

void CancelToken::wait_for_wake(int timeout_ms) const noexcept {
  if (wake_read_ == -1) {
    Sleep(static_cast<DWORD>(timeout_ms < 0 ? 100 : std::min(timeout_ms, 100)));
    return;
  }
  WaitForSingleObject(reinterpret_cast<HANDLE>(wake_read_), timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
}

}  // namespace ostrimo::platform
