#include "platform/child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/program_sandbox.hpp"

namespace ostrimo::platform {
namespace {

std::vector<std::string> read_all_lines(ChildProcess& child) {
  std::vector<std::string> lines;
  std::string line;
  while (child.read_line(line)) lines.push_back(line);
  return lines;
}

TEST(ChildProcess, MissingProgramIsToldApart) {
  const auto result = run({"ostrimo-no-such-program", "-x"}, {});
  ASSERT_FALSE(result.started());
  EXPECT_EQ(result.start_error->kind, StartError::Kind::not_found);

  testing::TempDir dir;
  const auto script = dir.write("not-executable", "#!/bin/sh\n");
  const auto denied = run({script.string()}, {});
  ASSERT_FALSE(denied.started());
  EXPECT_EQ(denied.start_error->kind, StartError::Kind::permission_denied);
}

// A child that hangs past its time limit is killed, with its stream captured or not
// and whatever it does with SIGINT; one that ends in time is left alone.
TEST(ChildProcess, AChildPastItsTimeLimitIsKilled) {
  const struct {
    const char* name;
    Stream out;
    std::vector<std::string> argv;
    bool timed_out;
  } cases[] = {
      {"captured, silent", Stream::capture, {"sh", "-c", "trap '' INT; echo started; exec sleep 60"}, true},
      {"discarded", Stream::discard, {"sleep", "60"}, true},
      {"in time", Stream::capture, {"echo", "done"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options;
    options.stdout_mode = c.out;
    options.null_stdin = true;
    options.time_limit_seconds = 0.3;
    const auto result = run(c.argv, options);
    EXPECT_EQ(result.timed_out, c.timed_out);
    EXPECT_EQ(result.status, c.timed_out ? 128 + 9 : 0);
    if (c.out == Stream::capture) {
      EXPECT_EQ(result.out, c.timed_out ? "started\n" : "done\n");
    }
  }
}

TEST(ChildProcess, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {"printf", "%s|", "a b", "it's", "\"q\"", "-n", "$HOME", "ünï", "*"};
  ChildOptions options;
  options.stdout_mode = Stream::capture;
  const auto result = run(args, options);
  ASSERT_TRUE(result.succeeded());
  EXPECT_EQ(result.out, "a b|it's|\"q\"|-n|$HOME|ünï|*|");
}

TEST(ChildProcess, CapturesBothStreamsAndTheStatus) {
  ChildOptions options;
  options.stdout_mode = Stream::capture;
  options.stderr_mode = Stream::capture;
  // Large enough on both streams to deadlock a reader that drains one after the other.
  const auto result =
      run({"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; exit 3"}, options);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out.size(), 300000u);
  EXPECT_EQ(result.err.size(), 300000u);
}

TEST(ChildProcess, LineEndsCrLfAndCrLf) {
  ChildOptions options;
  options.stdout_mode = Stream::lines;
  ChildProcess child;
  ASSERT_FALSE(child.start({"printf", "a\rb\nc\r\nd\r\re"}, options));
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
  ASSERT_FALSE(child.start({"ffmpeg", "-y", "-i", clip.string(), "-c:v", "mpeg4", "-progress", "pipe:1",
                            (dir.path() / "out.mkv").string()},
                           options));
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
  options.working_directory = dir.path().string();
  const auto result = run({"sh", "-c", "pwd; echo hidden >&2"}, options);
  EXPECT_EQ(result.out, dir.path().string() + "\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ostrimo::platform
