#include "platform/interrupt.hpp"

#include <windows.h>

#include <atomic>

namespace ostrimo::platform {
namespace {

std::atomic<bool> interrupt_flag{false};
std::atomic<int> interrupt_status{0};
std::atomic<bool> termination_watched{false};
std::atomic<CancelToken*> token_to_cancel{nullptr};

// How long a closing console waits for the program to stop its work: the system ends
// the program about five seconds after the event in any case.
constexpr DWORD CLOSE_WAIT_MILLISECONDS = 4500;

// Set when the program has let go of its token: its work has stopped.
HANDLE work_stopped_event() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// The POSIX signal a console event stands for: 2 interrupt, 1 hangup, 15 terminate.
int signal_of(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return 2;
    case CTRL_CLOSE_EVENT:
      return 1;
    default:
      return 15;
  }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (!interrupt && !termination_watched.load()) return FALSE;  // the default ends us
  interrupt_flag = true;
  interrupt_status = 128 + signal_of(event);
  const bool working = token_to_cancel.load() != nullptr;
  if (CancelToken* token = token_to_cancel.load()) token->cancel();
  if (interrupt) return TRUE;
  // The system ends us when this returns: first let the work under way stop its child.
  if (HANDLE stopped = work_stopped_event(); stopped && working) WaitForSingleObject(stopped, CLOSE_WAIT_MILLISECONDS);
  return FALSE;
}

}  // namespace

void watch_interrupts() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void watch_termination_requests() {
  work_stopped_event();
  termination_watched = true;
}

int interrupt_exit_status() {
  const int status = interrupt_status.load();
  return status != 0 ? status : 130;
}

void cancel_on_interrupt(CancelToken* token) {
  token_to_cancel.store(token);
  if (HANDLE stopped = work_stopped_event()) {
    if (token) {
      ResetEvent(stopped);
    } else {
      SetEvent(stopped);
    }
  }
}

bool interrupted() { return interrupt_flag.load(); }

void clear_interrupt() { interrupt_flag = false; }

}  // namespace ostrimo::platform
