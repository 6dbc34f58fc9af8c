#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/child_wait_policy.hpp"
#include "platform/error_text.hpp"
#include "platform/posix_descriptors.hpp"

extern char** environ;

namespace ostrimo::platform {
namespace {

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

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  bool open() {
    int fds[2];
    if (!open_pipe(fds, false)) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
};

}  // namespace

struct ChildProcess::Handles {
  pid_t pid = 0;
  int line_fd = -1;
  int out_fd = -1;  // capture pipes
  int err_fd = -1;
  ChildWaitPolicy policy;

  void interrupt() {
    if (pid <= 0 || policy.interrupted()) return;
    ::kill(pid, SIGINT);
    policy.note_interrupt();
  }

  // Waits until `fd` is readable, handling `cancel`; false when the child was killed
  // after the grace time.
  bool wait_readable(int fd, const CancelToken* cancel) {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {-1, POLLIN, 0}};
      int timeout = 0;
      if (!next_wait(cancel, fds[1].fd, timeout)) return false;
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return true;  // let the read report the failure
      if (ready > 0 && fds[0].revents != 0) return true;
    }
  }

  // Before each wait: does what the policy says (interrupt, kill; false once the child
  // was killed after the grace time) and gives the wait's time-out (-1: none) and the
  // token's wake-up descriptor (-1 when there is none to watch).
  bool next_wait(const CancelToken* cancel, int& wake_fd, int& timeout) {
    const bool has_handle = cancel && cancel->wake_handle() >= 0;
    const WaitStep step = policy.next(cancel, has_handle);
    if (step.interrupt && pid > 0) ::kill(pid, SIGINT);
    if (step.kill && pid > 0) ::kill(pid, SIGKILL);
    if (step.stop_waiting) return false;
    wake_fd = step.watch_token ? static_cast<int>(cancel->wake_handle()) : -1;
    timeout = step.timeout_ms;
    return true;
  }

  // Milliseconds left until the time limit, -1 when there is none (or it has passed:
  // then the child has just been killed).
  int milliseconds_to_deadline() {
    if (pid <= 0) return -1;
    const auto deadline = policy.to_deadline();
    if (deadline.kill) ::kill(pid, SIGKILL);
    return deadline.timeout_ms;
  }

  // Reads both capture pipes to their ends together, so a child filling one while we
  // wait on the other never blocks.
  void drain_captures(std::string& out, std::string& err, const CancelToken* cancel) {
    while (out_fd >= 0 || err_fd >= 0) {
      pollfd fds[3];
      nfds_t count = 0;
      int wake_fd = -1;
      int timeout = -1;
      if (!next_wait(cancel, wake_fd, timeout)) break;
      if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
      if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
      if (wake_fd >= 0) fds[count++] = {wake_fd, POLLIN, 0};
      const int ready = ::poll(fds, count, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) continue;  // the time limit or the grace time: the next round acts
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0 || fds[i].fd == wake_fd) continue;
        const bool is_out = fds[i].fd == out_fd;
        if (!read_some(fds[i].fd, is_out ? out : err)) close_fd(is_out ? out_fd : err_fd);
      }
    }
    close_fd(out_fd);
    close_fd(err_fd);
  }

  void close_pipes() {
    close_fd(line_fd);
    close_fd(out_fd);
    close_fd(err_fd);
  }
};

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
  if (running()) {
    handles_->close_pipes();
    wait();
  }
}

bool ChildProcess::running() const { return handles_ && handles_->pid > 0; }

bool ChildProcess::timed_out() const { return handles_ && handles_->policy.timed_out(); }

Result<void> ChildProcess::start(const std::vector<std::string>& argv, const ChildOptions& options) {
  if (argv.empty()) return failure(Error::of(Error::Kind::not_found, "empty argument list"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Pipe out_pipe, err_pipe;
  auto fail = [&](int error) {
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {out_pipe.read_end, out_pipe.write_end, err_pipe.read_end, err_pipe.write_end}) {
      if (fd >= 0) ::close(fd);
    }
    return failure(system_error(error));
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

  if (running()) wait();
  handles_ = std::make_unique<Handles>();
  handles_->pid = pid;
  handles_->policy = ChildWaitPolicy(options, ChildWaitPolicy::Clock::now());
  status_ = -1;
  last_line_end_ = 0;
  line_buffer_.clear();
  line_pos_ = 0;
  skip_lf_ = line_eof_ = false;
  auto keep = [&](Stream mode, int read_end) {
    if (mode == Stream::lines) handles_->line_fd = read_end;
    if (mode == Stream::capture) return read_end;
    return -1;
  };
  handles_->out_fd = keep(options.stdout_mode, out_pipe.read_end);
  handles_->err_fd = options.merge_stderr_into_stdout ? -1 : keep(options.stderr_mode, err_pipe.read_end);
  return {};
}

void ChildProcess::interrupt() {
  if (handles_) handles_->interrupt();
}

bool ChildProcess::read_more(std::string& into, const CancelToken* cancel) {
  if (!handles_ || handles_->line_fd < 0) return false;
  if (cancel && !handles_->wait_readable(handles_->line_fd, cancel)) return false;
  return read_some(handles_->line_fd, into);
}

int ChildProcess::wait(const CancelToken* cancel) {
  if (!running()) return status_;
  Handles& child = *handles_;
  close_fd(child.line_fd);  // a child still writing lines nobody reads must not block us
  child.drain_captures(out_, err_, cancel);
  if (!cancel && child.milliseconds_to_deadline() >= 0) {
    // No captured stream told us that the child ended: watch it up to the time limit.
    const int child_fd = open_exit_watch(child.pid);
    for (int left; child_fd >= 0 && (left = child.milliseconds_to_deadline()) >= 0;) {
      pollfd fds[1] = {{child_fd, POLLIN, 0}};
      if (::poll(fds, 1, left) > 0) break;
    }
    if (child_fd >= 0) {
      ::close(child_fd);
    } else {
      // Without such a descriptor: look now and then until it ends or its time is up.
      siginfo_t info{};
      while (child.milliseconds_to_deadline() >= 0 &&
             ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == 0) {
        ::usleep(20000);
      }
    }
  }
  if (cancel) {
    // A descriptor that becomes readable when the child ends, so the wait can also
    // watch the token; without one (older kernels, other systems) look now and then.
    const int child_fd = open_exit_watch(child.pid);
    if (child_fd >= 0) {
      child.wait_readable(child_fd, cancel);
      ::close(child_fd);
    } else {
      siginfo_t info{};
      int wake_fd = -1;
      int timeout = -1;
      while (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == 0 && child.next_wait(cancel, wake_fd, timeout)) {
        ::usleep(20000);
      }
    }
  }
  int raw = 0;
  pid_t done = -1;
  do {
    done = ::waitpid(child.pid, &raw, 0);
  } while (done < 0 && errno == EINTR);
  child.pid = 0;
  if (done < 0) {
    status_ = -1;
  } else if (WIFEXITED(raw)) {
    status_ = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status_ = 128 + WTERMSIG(raw);
  }
  return status_;
}

}  // namespace ostrimo::platform
