// The keyboard interrupt (Ctrl+C) as a flag the program polls.
#pragma once

#include "platform/cancel_token.hpp"

namespace ostrimo::platform {

// From now on an interrupt only sets the flag instead of ending the process. The
// terminal delivers it to our children too; they react on their own.
void watch_interrupts();

// From now on the requests to end the program that come from outside act as an
// interrupt does: on POSIX SIGTERM (kill, a service manager) and SIGHUP (the terminal
// closed); on Windows the console window closed, the user logging off, the system
// shutting down. Call after watch_interrupts().
void watch_termination_requests();

// The exit status that reports the interrupt or request that arrived: 128 + the POSIX
// signal number (130 for Ctrl+C, 143 for SIGTERM, 129 for SIGHUP; on Windows 129 for a
// closed console, 143 for logging off or shutting down); 130 when none arrived.
int interrupt_exit_status();

// From now on an interrupt also cancels `token` (nullptr: no token). Unset it before
// the token goes: on Windows unsetting it also tells a closing console that the
// program has stopped its work and may be ended.
void cancel_on_interrupt(CancelToken* token);

// Whether an interrupt arrived since watch_interrupts() or the last clear.
bool interrupted();
void clear_interrupt();

}  // namespace ostrimo::platform
