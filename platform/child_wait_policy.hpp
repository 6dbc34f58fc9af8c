// When a wait for a child interrupts it and when it kills it: one policy for every
// system. The per-system ChildProcess files ask it before each blocking wait and make
// only the system calls it names.
#pragma once

#include <chrono>

#include "platform/cancel_token.hpp"
#include "platform/child_process.hpp"

namespace ostrimo::platform {

// What to do before the next blocking wait on a child.
struct WaitStep {
  bool interrupt = false;     // the token was pulled: interrupt the child now (once)
  bool kill = false;          // its time limit or its grace time is over: kill it now
  bool stop_waiting = false;  // killed: the wait ends here, whoever still holds its pipes
  int timeout_ms = -1;        // the longest the next wait may block; -1: no limit
  bool watch_token = false;   // the wait also wakes on the token's wake_handle()
};

class ChildWaitPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  ChildWaitPolicy() = default;
  // For a child started at `started` with the options' time limit and grace time.
  ChildWaitPolicy(const ChildOptions& options, Clock::time_point started);

  // The step before the next wait at `now`; with a pulled `cancel` the first step asks
  // for the interrupt. `token_has_handle`: the token's wake_handle() can be watched
  // (without one the wait looks at the flag every 100 ms).
  WaitStep next(const CancelToken* cancel, bool token_has_handle, Clock::time_point now = Clock::now());

  // The wait up to the time limit alone: its milliseconds left (-1: no limit, or it has
  // passed), and whether it has just passed, when the child is to be killed.
  struct DeadlineStep {
    int timeout_ms = -1;
    bool kill = false;
  };
  DeadlineStep to_deadline(Clock::time_point now = Clock::now());

  // Records an interrupt sent at `now` (from a cancellation or ChildProcess::interrupt);
  // the grace time runs from the first.
  void note_interrupt(Clock::time_point now = Clock::now());
  bool interrupted() const { return interrupted_; }
  bool timed_out() const { return timed_out_; }

 private:
  bool has_deadline_ = false;
  Clock::time_point deadline_{};
  Clock::duration grace_ = std::chrono::seconds(20);
  bool interrupted_ = false;
  Clock::time_point interrupted_at_{};
  bool timed_out_ = false;
};

}  // namespace ostrimo::platform
