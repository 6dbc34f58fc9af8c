#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix_descriptors.hpp"

namespace ostrimo::platform {

bool open_pipe(int fds[2], bool nonblocking) {
  return ::pipe2(fds, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0;
}

// pidfd_open (Linux 5.3); older kernels give -1 and the caller's fallback.
int open_exit_watch(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace ostrimo::platform
