// Descriptors the POSIX side of the platform layer needs, made the best way the system
// offers: posix_descriptors_linux.cpp uses Linux's own calls, posix_descriptors_posix.cpp
// the portable ones (chosen by CMake).
#pragma once

namespace ostrimo::platform {

// A pipe whose two ends are closed on exec (and do not block when `nonblocking`), made
// in one step where the system can, so no child started meanwhile inherits them.
// Fills `fds` (read end, write end) and gives true, or false with errno set.
bool open_pipe(int fds[2], bool nonblocking);

// A descriptor that becomes readable when the child `pid` ends, or -1 where the
// system has none (the caller then looks at the child now and then).
int open_exit_watch(int pid);

}  // namespace ostrimo::platform
