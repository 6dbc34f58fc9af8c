#include "platform/cancel_token.hpp"

#include <windows.h>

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

}  // namespace ostrimo::platform
