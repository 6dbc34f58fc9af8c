/*
 * Turns signals into a flag to poll, a remembered number for the exit status and, when a token is
 * registered, its cancellation, with one handler serving every signal caught.
 */
#include "platform/interrupt.hpp"

#include <signal.h>

#include <atomic>

namespace ostrimo::platform {
namespace {

volatile sig_atomic_t interrupt_flag = 0;
volatile sig_atomic_t interrupt_signal = 0;

// Atomic because the handler can read it at any moment, even while cancel_on_interrupt() is
// storing another token.
std::atomic<CancelToken*> token_to_cancel{nullptr};

extern "C" void on_interrupt(int signal_number) {
  interrupt_flag = 1;
  interrupt_signal = signal_number;
  if (CancelToken* token = token_to_cancel.load()) token->cancel();
}

void catch_signal(int signal_number) {
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // blocking reads and waits carry on; callers poll the flag
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void watch_interrupts() { catch_signal(SIGINT); }

void watch_termination_requests() {
  catch_signal(SIGTERM);
  catch_signal(SIGHUP);
}

int interrupt_exit_status() { return 128 + (interrupt_signal != 0 ? static_cast<int>(interrupt_signal) : SIGINT); }

void cancel_on_interrupt(CancelToken* token) { token_to_cancel.store(token); }

bool interrupted() { return interrupt_flag != 0; }

// Clears the flag alone: `interrupt_signal` stays, so interrupt_exit_status() still reports the
// last signal, such as 128 + 15 = 143 after SIGTERM.
void clear_interrupt() { interrupt_flag = 0; }

}  // namespace ostrimo::platform
