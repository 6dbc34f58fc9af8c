#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <utility>

#include "platform/error_text.hpp"

extern char** environ;

namespace ostrimo::platform {
namespace {

StartError start_error_from(int error) {
  StartError result;
  result.message = error_text(error);
  if (error == ENOENT || error == ENOTDIR) {
    result.kind = StartError::Kind::not_found;
  } else if (error == EACCES || error == EPERM) {
    result.kind = StartError::Kind::permission_denied;
  }
  return result;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Reads what is available on fd into `into`; returns false at end of stream.
bool read_some(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

double monotonic_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
};

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    std::swap(pid_, other.pid_);
    std::swap(line_fd_, other.line_fd_);
    std::swap(out_fd_, other.out_fd_);
    std::swap(err_fd_, other.err_fd_);
    std::swap(out_, other.out_);
    std::swap(err_, other.err_);
    std::swap(line_buffer_, other.line_buffer_);
    std::swap(line_pos_, other.line_pos_);
    std::swap(skip_lf_, other.skip_lf_);
    std::swap(line_eof_, other.line_eof_);
    std::swap(last_line_end_, other.last_line_end_);
    std::swap(interrupted_, other.interrupted_);
    std::swap(interrupted_at_, other.interrupted_at_);
    std::swap(status_, other.status_);
    std::swap(deadline_, other.deadline_);
    std::swap(timed_out_, other.timed_out_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    close_pipes();
    wait();
  }
}

std::optional<StartError> ChildProcess::start(const std::vector<std::string>& argv,
                                              const ChildOptions& options) {
  if (argv.empty()) return StartError{StartError::Kind::not_found, "empty argument list"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Pipe out_pipe, err_pipe;
  auto fail = [&](int error) {
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {out_pipe.read_end, out_pipe.write_end, err_pipe.read_end, err_pipe.write_end}) {
      if (fd >= 0) ::close(fd);
    }
    return start_error_from(error);
  };

  if (!options.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
  }
  if (options.null_stdin) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  auto plan = [&](Stream mode, int target, Pipe& pipe) -> bool {
    if (mode == Stream::discard) {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    } else if (mode == Stream::capture || mode == Stream::lines) {
      if (!pipe.open()) return false;
      posix_spawn_file_actions_adddup2(&actions, pipe.write_end, target);
    }
    return true;
  };
  if (!plan(options.stdout_mode, 1, out_pipe)) return fail(errno);
  if (options.merge_stderr_into_stdout) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (!plan(options.stderr_mode, 2, err_pipe)) {
    return fail(errno);
  }

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.own_process_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return fail(error);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(out_pipe.write_end);
  close_fd(err_pipe.write_end);

  pid_ = pid;
  status_ = -1;
  interrupted_ = false;
  timed_out_ = false;
  deadline_ = options.time_limit_seconds > 0 ? monotonic_seconds() + options.time_limit_seconds : 0.0;
  last_line_end_ = 0;
  auto keep = [&](Stream mode, int read_end) {
    if (mode == Stream::lines) line_fd_ = read_end;
    if (mode == Stream::capture) return read_end;
    return -1;
  };
  out_fd_ = keep(options.stdout_mode, out_pipe.read_end);
  err_fd_ = options.merge_stderr_into_stdout ? -1 : keep(options.stderr_mode, err_pipe.read_end);
  return std::nullopt;
}

void ChildProcess::interrupt() {
  if (pid_ <= 0 || interrupted_) return;
  ::kill(static_cast<pid_t>(pid_), SIGINT);
  interrupted_ = true;
  interrupted_at_ = monotonic_seconds();
}

bool ChildProcess::wait_readable(int fd, const CancelToken* cancel) {
  for (;;) {
    if (cancel && cancel->cancelled()) interrupt();
    pollfd fds[2] = {{fd, POLLIN, 0}, {-1, POLLIN, 0}};
    int timeout = -1;
    if (interrupted_) {
      const double left = interrupted_at_ + INTERRUPT_GRACE_SECONDS - monotonic_seconds();
      if (left <= 0) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        return false;
      }
      timeout = static_cast<int>(std::ceil(left * 1000));
    } else if (cancel) {
      fds[1].fd = static_cast<int>(cancel->wake_handle());
      if (fds[1].fd < 0) timeout = 100;  // no wake-up pipe: look at the flag now and then
    }
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return true;  // let the read report the failure
    if (ready > 0 && fds[0].revents != 0) return true;
  }
}

bool ChildProcess::read_line(std::string& line, const CancelToken* cancel) {
  line.clear();
  for (;;) {
    while (line_pos_ < line_buffer_.size()) {
      const char c = line_buffer_[line_pos_++];
      if (skip_lf_) {
        skip_lf_ = false;
        if (c == '\n') continue;
      }
      if (c == '\n' || c == '\r') {
        skip_lf_ = (c == '\r');
        last_line_end_ = c;
        return true;
      }
      line += c;
    }
    line_buffer_.clear();
    line_pos_ = 0;
    const bool readable = line_fd_ >= 0 && !line_eof_ && (!cancel || wait_readable(line_fd_, cancel));
    if (!readable || !read_some(line_fd_, line_buffer_)) {
      line_eof_ = true;
      last_line_end_ = 0;
      return !line.empty();
    }
  }
}

int ChildProcess::milliseconds_to_deadline() {
  if (deadline_ <= 0 || timed_out_ || pid_ <= 0) return -1;
  const double left = deadline_ - monotonic_seconds();
  if (left > 0) return static_cast<int>(std::ceil(left * 1000));
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  timed_out_ = true;
  return -1;
}

void ChildProcess::drain_captures() {
  while (out_fd_ >= 0 || err_fd_ >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
    const int ready = ::poll(fds, count, milliseconds_to_deadline());
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;  // the time limit: the next round kills the child
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      const bool is_out = fds[i].fd == out_fd_;
      if (!read_some(fds[i].fd, is_out ? out_ : err_)) close_fd(is_out ? out_fd_ : err_fd_);
    }
  }
  close_fd(out_fd_);
  close_fd(err_fd_);
}

void ChildProcess::close_pipes() {
  close_fd(line_fd_);
  close_fd(out_fd_);
  close_fd(err_fd_);
}

int ChildProcess::wait(const CancelToken* cancel) {
  if (pid_ <= 0) return status_;
  close_fd(line_fd_);  // a child still writing lines nobody reads must not block us
  drain_captures();
  if (!cancel && milliseconds_to_deadline() >= 0) {
    // No captured stream told us that the child ended: watch it up to the time limit.
    const int child_fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0));
    for (int left; child_fd >= 0 && (left = milliseconds_to_deadline()) >= 0;) {
      pollfd fds[1] = {{child_fd, POLLIN, 0}};
      if (::poll(fds, 1, left) > 0) break;
    }
    if (child_fd >= 0) ::close(child_fd);
  }
  if (cancel) {
    // A descriptor that becomes readable when the child ends, so the wait can also
    // watch the token; without one (kernels before 5.3) look now and then.
    const int child_fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0));
    if (child_fd >= 0) {
      wait_readable(child_fd, cancel);
      ::close(child_fd);
    } else {
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
        if (cancel->cancelled()) interrupt();
        if (interrupted_ && monotonic_seconds() > interrupted_at_ + INTERRUPT_GRACE_SECONDS) {
          ::kill(static_cast<pid_t>(pid_), SIGKILL);
        }
        ::usleep(20000);
      }
    }
  }
  int raw = 0;
  pid_t done = -1;
  do {
    done = ::waitpid(static_cast<pid_t>(pid_), &raw, 0);
  } while (done < 0 && errno == EINTR);
  pid_ = 0;
  if (done < 0) {
    status_ = -1;
  } else if (WIFEXITED(raw)) {
    status_ = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status_ = 128 + WTERMSIG(raw);
  }
  return status_;
}

RunResult run(const std::vector<std::string>& argv, const ChildOptions& options) {
  RunResult result;
  ChildProcess child;
  result.start_error = child.start(argv, options);
  if (result.start_error) return result;
  result.status = child.wait();
  result.timed_out = child.timed_out();
  result.out = child.captured_stdout();
  result.err = child.captured_stderr();
  return result;
}

}  // namespace ostrimo::platform
