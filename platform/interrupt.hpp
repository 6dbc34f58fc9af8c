// The keyboard interrupt (Ctrl+C) as a flag the program polls.
#pragma once

#include "platform/cancel_token.hpp"

namespace ostrimo::platform {

// From now on an interrupt only sets the flag instead of ending the process. The
// terminal delivers it to our children too; they react on their own.
void watch_interrupts();

// From now on an interrupt also cancels `token` (nullptr: no token). Unset it before
// the token goes.
void cancel_on_interrupt(CancelToken* token);

// Whether an interrupt arrived since watch_interrupts() or the last clear.
bool interrupted();
void clear_interrupt();

// Sleeps for the given seconds; returns early (false) when an interrupt arrives.
bool sleep_unless_interrupted(double seconds);

}  // namespace ostrimo::platform
