// Child processes started from an argument vector, never through a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
  // Windows only: no console window for the child.
  bool hide_console = false;
  // Runs the child in this directory instead of ours (empty: ours).
  std::string working_directory;
};

// Why a child could not be started.
struct StartError {
  enum class Kind { not_found, permission_denied, other };
  Kind kind = Kind::other;
  std::string message;  // the system's description, e.g. "No such file or directory"
};

// One running child. Move-only; the destructor closes our ends of its pipes and waits
// for it, so a child never outlives its owner's scope unnoticed.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts argv[0], found on the search path, with argv as its argument vector.
  // At most one stream may be in `lines` mode. Returns the error when it cannot start.
  std::optional<StartError> start(const std::vector<std::string>& argv, const ChildOptions& options);

  // Next line of the `lines` stream without its line end; CR, LF and CRLF each end a
  // line. Returns false at the end of the stream. Bytes are passed through unchanged.
  bool read_line(std::string& line);

  // Reads the `capture` streams to their end, waits for the child and returns its exit
  // status (128 + signal number when a signal ended it). Call once.
  int wait();

  const std::string& captured_stdout() const { return out_; }
  const std::string& captured_stderr() const { return err_; }
  bool running() const { return pid_ > 0; }

 private:
  void drain_captures();
  void close_pipes();

  long pid_ = 0;
  int line_fd_ = -1;
  int out_fd_ = -1;  // capture pipes
  int err_fd_ = -1;
  std::string out_, err_;
  std::string line_buffer_;
  std::size_t line_pos_ = 0;
  bool skip_lf_ = false;
  bool line_eof_ = false;
  int status_ = -1;
};

struct RunResult {
  std::optional<StartError> start_error;
  int status = -1;
  std::string out;
  std::string err;
  bool started() const { return !start_error.has_value(); }
  bool succeeded() const { return started() && status == 0; }
};

// Starts the child, collects what the options capture, waits for it.
RunResult run(const std::vector<std::string>& argv, const ChildOptions& options);

}  // namespace ostrimo::platform
