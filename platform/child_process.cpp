#include "platform/child_process.hpp"

#include <utility>

namespace ostrimo::platform {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : ChildProcess() { *this = std::move(other); }

// Swaps, so the child this object held goes with `other` and is waited for there.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    std::swap(handles_, other.handles_);
    std::swap(out_, other.out_);
    std::swap(err_, other.err_);
    std::swap(line_buffer_, other.line_buffer_);
    std::swap(line_pos_, other.line_pos_);
    std::swap(skip_lf_, other.skip_lf_);
    std::swap(line_eof_, other.line_eof_);
    std::swap(last_line_end_, other.last_line_end_);
    std::swap(status_, other.status_);
  }
  return *this;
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
    if (line_eof_ || !read_more(line_buffer_, cancel)) {
      line_eof_ = true;
      last_line_end_ = 0;
      return !line.empty();
    }
  }
}

RunResult run(const std::vector<std::string>& argv, const ChildOptions& options, const CancelToken* cancel) {
  RunResult result;
  ChildProcess child;
  result.start_error = child.start(argv, options);
  if (result.start_error) return result;
  result.status = child.wait(cancel);
  result.timed_out = child.timed_out();
  result.out = child.captured_stdout();
  result.err = child.captured_stderr();
  return result;
}

}  // namespace ostrimo::platform
