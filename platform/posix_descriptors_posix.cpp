#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_descriptors.hpp"

namespace ostrimo::platform {
namespace {

bool add_flag(int fd, int get, int set, int flag) {
  const int flags = ::fcntl(fd, get);
  return flags >= 0 && ::fcntl(fd, set, flags | flag) == 0;
}

}  // namespace

// Without pipe2 the ends are marked after the pipe is made: a child started by another
// thread in between could inherit them, which the callers here tolerate (they start
// children with posix_spawn and close every end they hand over).
bool open_pipe(int fds[2], bool nonblocking) {
  if (::pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (!add_flag(fds[i], F_GETFD, F_SETFD, FD_CLOEXEC) ||
        (nonblocking && !add_flag(fds[i], F_GETFL, F_SETFL, O_NONBLOCK))) {
      const int error = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      errno = error;
      return false;
    }
  }
  return true;
}

int open_exit_watch(int) { return -1; }

}  // namespace ostrimo::platform
