#include "platform/child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/child_wait_policy.hpp"
#include "platform/process_environment.hpp"
#include "platform/utf8_path.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo::platform {
namespace {

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// The project's own stand-in for the shell's tools, which Windows does not have.
std::vector<std::string> stand_in(std::vector<std::string> args) {
  args.insert(args.begin(), path_to_utf8(testing::build_dir() / (std::string("child_stand_in") + executable_suffix())));
  return args;
}

std::vector<std::string> read_all_lines(ChildProcess& child) {
  std::vector<std::string> lines;
  std::string line;
  while (child.read_line(line)) lines.push_back(line);
  return lines;
}

TEST(ChildProcess, MissingProgramIsToldApart) {
  const auto result = run({"ostrimo-no-such-program", "-x"}, {});
  ASSERT_FALSE(result.started());
  EXPECT_EQ(result.start_error->kind, Error::Kind::not_found);

  // POSIX refuses a file without execute permission, Windows a file that is no program.
  testing::TempDir dir;
  const auto script = dir.write("not-executable", "#!/bin/sh\n");
  const auto denied = run({path_to_utf8(script)}, {});
  ASSERT_FALSE(denied.started());
  EXPECT_EQ(denied.start_error->kind, ON_WINDOWS ? Error::Kind::other : Error::Kind::permission);
}

// A child that hangs past its time limit is killed, with its stream captured or not
// and whatever it does with SIGINT; one that ends in time is left alone.
TEST(ChildProcess, AChildPastItsTimeLimitIsKilled) {
  const struct {
    const char* name;
    Stream out;
    std::vector<std::string> argv;
    bool timed_out;
    double time_limit = 0.3;
  } cases[] = {
      {"captured, silent", Stream::capture,
       ON_WINDOWS ? stand_in({"hang", "started\n"}) : std::vector<std::string>{"sh", "-c", "trap '' INT; echo started; exec sleep 60"},
       true},
      {"discarded", Stream::discard, ON_WINDOWS ? stand_in({"hang", ""}) : std::vector<std::string>{"sleep", "60"}, true},
      // A wrapper script's own child keeps the pipe open after the script was killed (its
      // standard error goes elsewhere, or the test runner would wait for it too).
      {"captured, a grandchild holds the pipe", Stream::capture,
       ON_WINDOWS ? stand_in({"hang", "started\n"})
                  : std::vector<std::string>{"sh", "-c", "trap '' INT; echo started; sleep 20 2>/dev/null; :"},
       true},
      // A limit that a loaded machine (or Wine) can start a process in.
      {"in time", Stream::capture, ON_WINDOWS ? stand_in({"write", "done\n"}) : std::vector<std::string>{"echo", "done"}, false,
       10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options;
    options.stdout_mode = c.out;
    options.null_stdin = true;
    options.time_limit_seconds = c.time_limit;
    const auto started = std::chrono::steady_clock::now();
    const auto result = run(c.argv, options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "waited past the kill";
    EXPECT_EQ(result.timed_out, c.timed_out);
    // Ended by SIGKILL; on Windows by TerminateProcess with status 1.
    EXPECT_EQ(result.status, c.timed_out ? (ON_WINDOWS ? 1 : 128 + 9) : 0);
    if (c.out == Stream::capture) {
      EXPECT_EQ(result.out, c.timed_out ? "started\n" : "done\n");
    }
  }
}

TEST(ChildProcess, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {"a b", "it's", "\"q\"", "-n", "$HOME", "%PATH%", "ünï", "*",
                                         "back\\slash\\", "x\\\"y", "tab\there", ""};
  std::vector<std::string> argv = ON_WINDOWS ? stand_in({"args"}) : std::vector<std::string>{"printf", "%s|"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.stdout_mode = Stream::capture;
  const auto result = run(argv, options);
  ASSERT_TRUE(result.succeeded());
  EXPECT_EQ(result.out, "a b|it's|\"q\"|-n|$HOME|%PATH%|ünï|*|back\\slash\\|x\\\"y|tab\there||");
}

TEST(ChildProcess, CapturesBothStreamsAndTheStatus) {
  ChildOptions options;
  options.stdout_mode = Stream::capture;
  options.stderr_mode = Stream::capture;
  // Large enough on both streams to deadlock a reader that drains one after the other.
  const auto result =
      run(ON_WINDOWS ? stand_in({"fill", "300000", "300000", "3"})
                     : std::vector<std::string>{"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; exit 3"},
          options);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out.size(), 300000u);
  EXPECT_EQ(result.err.size(), 300000u);
}

TEST(ChildProcess, LineEndsCrLfAndCrLf) {
  ChildOptions options;
  options.stdout_mode = Stream::lines;
  ChildProcess child;
  const std::string text = "a\rb\nc\r\nd\r\re";
  ASSERT_TRUE(child.start(ON_WINDOWS ? stand_in({"write", text}) : std::vector<std::string>{"printf", text}, options).ok());
  EXPECT_EQ(read_all_lines(child), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(child.wait(), 0);
}

TEST(ChildProcess, MergedOutputOfARealEncodeReadAsLines) {
  const auto clip = testing::sample_clip("child_1s_64x48.mp4", 1, 64, 48);
  testing::TempDir dir;
  ChildOptions options;
  options.stdout_mode = Stream::lines;
  options.merge_stderr_into_stdout = true;
  options.null_stdin = true;
  ChildProcess child;
  ASSERT_TRUE(child.start({"ffmpeg", "-y", "-i", path_to_utf8(clip), "-c:v", "mpeg4", "-progress", "pipe:1",
                            path_to_utf8(dir.path() / "out.mkv")},
                           options).ok());
  const auto lines = read_all_lines(child);
  EXPECT_EQ(child.wait(), 0);
  int progress_lines = 0, status_lines = 0;
  for (const auto& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    if (line.rfind("out_time_ms=", 0) == 0) ++progress_lines;
    if (line.find("time=00:00:") != std::string::npos && line.rfind("out_time", 0) != 0) ++status_lines;
  }
  EXPECT_GT(progress_lines, 0);
  EXPECT_GT(status_lines, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "progress=end"), lines.end());
}

TEST(ChildProcess, DiscardedOutputAndWorkingDirectory) {
  testing::TempDir dir;
  ChildOptions options;
  options.stdout_mode = Stream::capture;
  options.stderr_mode = Stream::discard;
  options.working_directory = path_to_utf8(dir.path());
  const auto result = run(ON_WINDOWS ? stand_in({"pwd"}) : std::vector<std::string>{"sh", "-c", "pwd; echo hidden >&2"},
                          options);
  EXPECT_EQ(result.out, path_to_utf8(dir.path()) + "\n");
  EXPECT_EQ(result.err, "");
}

// A cancelled read asks the child to stop as a user would and reads on to the end of
// its output: on POSIX SIGINT ends the stand-in, on Windows it reads the quit key.
TEST(ChildProcess, CancellingAReadStopsTheChild) {
  ChildOptions options;
  options.stdout_mode = Stream::lines;
  options.null_stdin = true;
  options.own_process_group = true;
  options.hide_console = true;
  ChildProcess child;
  ASSERT_TRUE(child.start(stand_in({"wait-for-quit"}), options).ok());
  CancelToken cancel;
  cancel.cancel();
  std::vector<std::string> lines;
  std::string line;
  while (child.read_line(line, &cancel)) lines.push_back(line);
  const int status = child.wait(&cancel);
  if (ON_WINDOWS) {
    EXPECT_EQ(lines, std::vector<std::string>{"quit"});
    EXPECT_EQ(status, 0);
  } else {
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(status, 128 + 2);
  }
}

// The one wait policy, step by step on a clock of our own: a pulled token interrupts
// once, the grace time then ends in a kill, and a time limit kills once.
// A timed wait ends at its time, or as soon as another thread pulls the token.
TEST(CancelToken, ATimedWaitEndsEarlyOnlyWhenCancelled) {
  using Clock = std::chrono::steady_clock;
  CancelToken token;
  auto started = Clock::now();
  EXPECT_FALSE(token.wait_for(0.2));
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(190));
  EXPECT_FALSE(token.wait_for(0.0));

  started = Clock::now();
  std::thread puller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    token.cancel();
  });
  EXPECT_TRUE(token.wait_for(3600.0));
  puller.join();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(60)) << "the wait did not wake on the token";
  EXPECT_TRUE(token.wait_for(3600.0)) << "a pulled token ends every later wait at once";
}

TEST(ChildWaitPolicy, InterruptGraceAndTimeLimit) {
  using namespace std::chrono_literals;
  const auto start = ChildWaitPolicy::Clock::time_point{} + 1h;
  ChildOptions options;
  options.time_limit_seconds = 5.0;
  options.interrupt_grace_seconds = 2.0;

  ChildWaitPolicy waiting(options, start);
  CancelToken token;
  WaitStep step = waiting.next(&token, true, start + 1s);
  EXPECT_FALSE(step.interrupt || step.kill || step.stop_waiting);
  EXPECT_EQ(step.timeout_ms, 4000);
  EXPECT_TRUE(step.watch_token);
  step = waiting.next(&token, false, start + 1s);
  EXPECT_EQ(step.timeout_ms, 100) << "without a wake-up handle the flag is looked at now and then";

  token.cancel();
  step = waiting.next(&token, true, start + 2s);
  EXPECT_TRUE(step.interrupt);
  EXPECT_FALSE(step.kill);
  EXPECT_EQ(step.timeout_ms, 2000);
  step = waiting.next(&token, true, start + 3s);
  EXPECT_FALSE(step.interrupt) << "interrupted once only";
  EXPECT_EQ(step.timeout_ms, 1000);
  step = waiting.next(&token, true, start + 4s);
  EXPECT_TRUE(step.kill && step.stop_waiting);

  ChildWaitPolicy timed(options, start);
  EXPECT_EQ(timed.to_deadline(start + 4500ms).timeout_ms, 500);
  EXPECT_FALSE(timed.timed_out());
  step = timed.next(nullptr, false, start + 5s);
  EXPECT_TRUE(step.kill && step.stop_waiting);
  EXPECT_TRUE(timed.timed_out());
  EXPECT_FALSE(timed.next(nullptr, false, start + 6s).kill) << "killed once only";

  options.interrupt_grace_seconds = 0.0;  // a probe: nothing to close
  ChildWaitPolicy probe(options, start);
  step = probe.next(&token, true, start);
  EXPECT_TRUE(step.interrupt && step.kill && step.stop_waiting);

  options.time_limit_seconds = 0.0;
  ChildWaitPolicy unlimited(options, start);
  EXPECT_EQ(unlimited.next(nullptr, false, start + 100h).timeout_ms, -1);
}

}  // namespace
}  // namespace ostrimo::platform
