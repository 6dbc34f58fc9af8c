#include "platform/interrupt.hpp"

#include <windows.h>

#include <atomic>
#include <cmath>

namespace ostrimo::platform {
namespace {

std::atomic<bool> interrupt_flag{false};
std::atomic<CancelToken*> token_to_cancel{nullptr};

// Set by an interrupt, so sleeps end at once; manual reset, cleared with the flag.
HANDLE interrupt_event() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // closing: the default ends us
  interrupt_flag = true;
  if (CancelToken* token = token_to_cancel.load()) token->cancel();
  if (HANDLE wake = interrupt_event()) SetEvent(wake);
  return TRUE;
}

}  // namespace

void watch_interrupts() {
  interrupt_event();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void cancel_on_interrupt(CancelToken* token) { token_to_cancel.store(token); }

bool interrupted() { return interrupt_flag.load(); }

void clear_interrupt() {
  interrupt_flag = false;
  if (HANDLE wake = interrupt_event()) ResetEvent(wake);
}

bool sleep_unless_interrupted(double seconds) {
  if (!(seconds > 0) || interrupted()) return !interrupted();
  const DWORD milliseconds = static_cast<DWORD>(std::ceil(seconds * 1000));
  if (HANDLE wake = interrupt_event()) {
    WaitForSingleObject(wake, milliseconds);
  } else {
    Sleep(milliseconds);
  }
  return !interrupted();
}

}  // namespace ostrimo::platform
