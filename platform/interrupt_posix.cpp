#include "platform/interrupt.hpp"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cmath>

namespace ostrimo::platform {
namespace {

volatile sig_atomic_t interrupt_flag = 0;

std::atomic<CancelToken*> token_to_cancel{nullptr};

extern "C" void on_interrupt(int) {
  interrupt_flag = 1;
  if (CancelToken* token = token_to_cancel.load()) token->cancel();
}

}  // namespace

void watch_interrupts() {
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // blocking reads and waits carry on; callers poll the flag
  sigaction(SIGINT, &action, nullptr);
}

void cancel_on_interrupt(CancelToken* token) { token_to_cancel.store(token); }

bool interrupted() { return interrupt_flag != 0; }

void clear_interrupt() { interrupt_flag = 0; }

bool sleep_unless_interrupted(double seconds) {
  if (!(seconds > 0)) return !interrupted();
  timespec remaining;
  remaining.tv_sec = static_cast<time_t>(seconds);
  remaining.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  while (nanosleep(&remaining, &remaining) != 0) {
    if (errno != EINTR || interrupted()) break;
  }
  return !interrupted();
}

}  // namespace ostrimo::platform
