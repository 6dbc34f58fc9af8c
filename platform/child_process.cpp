/*
 * Splits a child's output into lines and decides, before each wait on the child, how long to wait
 * and whether to interrupt or kill it. ChildWaitPolicy sends no signals itself: next() returns a
 * step that the platform code carries out, then asks again after the wait. run() ties start, wait
 * and the collected results together for callers that need no line-by-line reading.
 */
#include "platform/child_process.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/child_wait_policy.hpp"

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
      // A CR returns its line at once instead of waiting to see whether an LF follows. The flag
      // outlives the call and the buffer, so for "c\r\nd" the LF is dropped when "d" is read, even
      // if it arrives in a later chunk.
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
      // A last line without a line end is still delivered; the call after it finds nothing and
      // returns false.
      return !line.empty();
    }
  }
}

namespace {

using Clock = ChildWaitPolicy::Clock;

// Whole milliseconds until `later`, rounded up, so a wait never wakes just short of it.
int milliseconds_until(Clock::time_point later, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(later - now).count();
  return static_cast<int>(std::ceil(seconds * 1000));
}

// A negative value means no limit, so sooner(-1, 100) gives 100 and sooner(-1, -1) stays -1.
int sooner(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }


Clock::duration clock_seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

ChildWaitPolicy::ChildWaitPolicy(const ChildOptions& options, Clock::time_point started)
    : has_deadline_(options.time_limit_seconds > 0),
      deadline_(started + clock_seconds(options.time_limit_seconds)),
      grace_(clock_seconds(options.interrupt_grace_seconds)) {}

ChildWaitPolicy::DeadlineStep ChildWaitPolicy::to_deadline(Clock::time_point now) {
  if (!has_deadline_ || timed_out_) return {};
  if (now < deadline_) return {milliseconds_until(deadline_, now), false};
  timed_out_ = true;
  return {-1, true};
}

void ChildWaitPolicy::note_interrupt(Clock::time_point now) {
  // Keeping the first time means a repeated interrupt cannot extend the grace period.
  if (interrupted_) return;
  interrupted_ = true;
  interrupted_at_ = now;
}

WaitStep ChildWaitPolicy::next(const CancelToken* cancel, bool token_has_handle, Clock::time_point now) {
  WaitStep step;
  if (cancel && cancel->cancelled() && !interrupted_) {
    step.interrupt = true;
    note_interrupt(now);
  }
  const DeadlineStep deadline = to_deadline(now);
  step.timeout_ms = deadline.timeout_ms;
  if (deadline.kill) {
    // Not a moment longer: a child of the child (a wrapper script's) may hold the pipes
    // open long after it was killed.
    step.kill = true;
    step.stop_waiting = true;
    return step;
  }
  // With an interrupt at 2 s and a grace of 2 s, a call at 3 s waits 1000 ms and one at 4 s kills.
  // The token is no longer watched here: it stays readable and would end each wait at once.
  if (interrupted_) {
    const Clock::time_point kill_at = interrupted_at_ + grace_;
    if (now >= kill_at) {
      step.kill = true;
      step.stop_waiting = true;
      return step;
    }
    step.timeout_ms = sooner(step.timeout_ms, milliseconds_until(kill_at, now));
  } else if (cancel) {
    step.watch_token = token_has_handle;
    if (!token_has_handle) step.timeout_ms = sooner(step.timeout_ms, 100);
  }
  return step;
}

RunResult run(const std::vector<std::string>& argv, const ChildOptions& options, const CancelToken* cancel) {
  RunResult result;
  ChildProcess child;
  if (auto started = child.start(argv, options); !started) {
    result.start_error = started.error();
    return result;
  }
  result.status = child.wait(cancel);
  // Read after wait(), since the time limit is enforced while waiting.
  result.timed_out = child.timed_out();
  result.out = child.captured_stdout();
  result.err = child.captured_stderr();
  return result;
}

}  // namespace ostrimo::platform
