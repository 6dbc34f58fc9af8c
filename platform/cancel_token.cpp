#include "platform/cancel_token.hpp"

#include <algorithm>
#include <chrono>

namespace ostrimo::platform {

void CancelToken::wait() const noexcept {
  while (!cancelled()) wait_for_wake(-1);
}

bool CancelToken::wait_for(double seconds) const noexcept {
  using Clock = std::chrono::steady_clock;
  // A day at the most, so the deadline cannot overflow; callers wait far less.
  const std::chrono::duration<double> wanted(seconds > 0 ? std::min(seconds, 86400.0) : 0.0);
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(wanted);
  while (!cancelled()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    wait_for_wake(static_cast<int>(left));
  }
  return cancelled();
}

}  // namespace ostrimo::platform
