// Child processes started from an argument vector, never through a shell.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo::platform {

// What becomes of one output stream of the child.
enum class Stream {
  inherit,  // the child writes to our own stream
  discard,  // the null device
  capture,  // collected whole by run()
  lines,    // a pipe read line by line with ChildProcess::read_line
};

struct ChildOptions {
  Stream stdout_mode = Stream::inherit;
  Stream stderr_mode = Stream::inherit;
  // Sends standard error into the standard output pipe (stdout_mode decides).
  bool merge_stderr_into_stdout = false;
  // Gives the child the null device as standard input instead of ours.
  bool null_stdin = false;
  // Starts the child in a process group of its own (Windows: CREATE_NEW_PROCESS_GROUP),
  // so the terminal's Ctrl+C reaches only us and we decide what the child gets. Give
  // such a child no terminal on standard input (null_stdin): reading one from outside
  // the foreground group would stop it.
  bool own_process_group = false;
  // Windows only: no console window for the child.
  bool hide_console = false;
  // Runs the child in this directory instead of ours (empty: ours).
  std::string working_directory;
  // Kills a child that is still running this many seconds after its start, when
  // wait() (or run()) waits for it: a child that hangs cannot hang us. 0: no limit.
  double time_limit_seconds = 0.0;
  // After an interrupt for a cancellation, how long the child may take to end before
  // it is killed: ffmpeg needs a moment to close its output; a probe has nothing to
  // close and gets 0.
  double interrupt_grace_seconds = 20.0;
};

// One running child. Move-only; the destructor closes our ends of its pipes and waits
// for it, so a child never outlives its owner's scope unnoticed.
class ChildProcess {
 public:
  ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts argv[0], found on the search path, with argv as its argument vector.
  // At most one stream may be in `lines` mode. When it cannot start, gives the error:
  // not_found (no such program), permission (refused), other; its message is the
  // system's description, e.g. "No such file or directory".
  Result<void> start(const std::vector<std::string>& argv, const ChildOptions& options);

  // Next line of the `lines` stream without its line end; CR, LF and CRLF each end a
  // line. Returns false at the end of the stream. Bytes are passed through unchanged.
  // With a `cancel` token, a cancellation wakes the wait for more output: the child is
  // interrupted (see interrupt()) and reading goes on to the end of its output, so it
  // can close its files and say so; a child that has not ended its output the options'
  // interrupt_grace_seconds later is killed. A child still running at its time limit is
  // killed too. Call only on the thread that owns the child.
  bool read_line(std::string& line, const CancelToken* cancel = nullptr);

  // The end of the line read last: '\n', '\r' (also for CRLF), or 0 at the end of the
  // stream.
  char last_line_end() const { return last_line_end_; }

  // Reads the `capture` streams to their end, waits for the child and returns its exit
  // status (on POSIX 128 + signal number when a signal ended it). With a `cancel` token
  // the wait (the reading of captured streams included) also wakes on cancellation,
  // interrupts the child and waits for it as read_line does. Call once.
  int wait(const CancelToken* cancel = nullptr);

  // Asks the child to stop as a user would: SIGINT on POSIX (ffmpeg then finishes its
  // output file); on Windows the same through the child's console, or the child's own
  // quit key on its standard input when it has no console of its own.
  void interrupt();

  const std::string& captured_stdout() const { return out_; }
  const std::string& captured_stderr() const { return err_; }
  bool running() const;
  // Whether the child was killed for running past ChildOptions::time_limit_seconds.
  bool timed_out() const;

 private:
  // The system's handles of the child and of our ends of its pipes.
  struct Handles;

  // Appends the next bytes of the `lines` stream to `into`, handling `cancel`; false at
  // the end of the stream or when the child was killed after the grace time.
  bool read_more(std::string& into, const CancelToken* cancel);

  std::unique_ptr<Handles> handles_;
  std::string out_, err_;
  std::string line_buffer_;
  std::size_t line_pos_ = 0;
  bool skip_lf_ = false;
  bool line_eof_ = false;
  char last_line_end_ = 0;
  int status_ = -1;
};

struct RunResult {
  std::optional<Error> start_error;  // why it did not start (see ChildProcess::start)
  int status = -1;
  std::string out;
  std::string err;
  bool timed_out = false;  // killed for running past the options' time limit
  bool started() const { return !start_error.has_value(); }
  bool succeeded() const { return started() && status == 0; }
};

// Starts the child, collects what the options capture, waits for it; a pulled `cancel`
// ends the wait as ChildProcess::wait does.
RunResult run(const std::vector<std::string>& argv, const ChildOptions& options,
              const CancelToken* cancel = nullptr);

}  // namespace ostrimo::platform
