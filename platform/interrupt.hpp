// The keyboard interrupt (Ctrl+C) as a flag the program polls.
#pragma once

namespace ostrimo::platform {

// From now on an interrupt only sets the flag instead of ending the process. The
// terminal delivers it to our children too; they react on their own.
void watch_interrupts();

// Whether an interrupt arrived since watch_interrupts() or the last clear.
bool interrupted();
void clear_interrupt();

// Sleeps for the given seconds; returns early (false) when an interrupt arrives.
bool sleep_unless_interrupted(double seconds);

}  // namespace ostrimo::platform
