// The program ended from outside while ffmpeg converts (a kill, a service manager, a
// closed terminal, Ctrl+C): ffmpeg is told to stop, closes its file and is gone before
// the program ends with 128 + the signal. POSIX only: it sends real signals.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "testing/program_sandbox.hpp"
#include "testing/real_media.hpp"
#include "testing/signalled_program.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

struct Ending {
  int status = -1;  // the exit status, -1 when it did not end in time or a signal ended it
  bool ffmpeg_seen = false;
  bool ffmpeg_gone = false;
  std::string log;
};

// Runs the program until ffmpeg has been converting for a moment (and, with
// `written`, has written into that file), sends `signal` to the program alone and waits
// for its end.
Ending signal_while_converting(const testing::ProgramSandbox& sandbox, const Args& args, int signal,
                               const fs::path& written = {}) {
  const fs::path log = sandbox.path() / fmt::format("log-{}.txt", signal);
  Args argv = {(sandbox.path() / "ostrimo").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t program = testing::start_signallable(argv, log, testing::real_tools_search_path());
  Ending ending;
  pid_t ffmpeg = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (ffmpeg == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (testing::read_file(log).find("[...] Processing...") != std::string::npos) {
      ffmpeg = testing::child_named(program, "ffmpeg");
    }
  }
  ending.ffmpeg_seen = ffmpeg != 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto has_bytes = [&] {
    std::error_code error;
    const auto size = fs::file_size(written, error);
    return !error && size > 0;
  };
  while (!written.empty() && !has_bytes() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(program, signal);
  ending.status = testing::wait_for_exit(program, 90).value_or(-1);
  ending.ffmpeg_gone = ffmpeg != 0 && testing::process_gone(ffmpeg);
  if (ffmpeg != 0 && !ending.ffmpeg_gone) ::kill(ffmpeg, SIGKILL);
  ending.log = testing::read_file(log);
  return ending;
}

TEST(SignalForwarding, TerminateAndHangUpStopFfmpegAndKeepWhatItClosed) {
  const auto clip = testing::sample_clip("cancel_20s_320x240.mp4", 20, 320, 240);
  for (const int signal : {SIGTERM, SIGHUP}) {
    testing::ProgramSandbox sandbox;
    const fs::path output = sandbox.path() / "out.webm";
    const Ending ending =
        signal_while_converting(sandbox, {clip.string(), "-f", "WebM", "-p", "Balanced VP9", "-o", output.string()},
                                signal, output);
    ASSERT_TRUE(ending.ffmpeg_seen) << ending.log;
    EXPECT_EQ(ending.status, 128 + signal) << ending.log;
    EXPECT_TRUE(ending.ffmpeg_gone) << signal;
    EXPECT_NE(ending.log.find("\n[X] Conversion cancelled\n[!] Partial output kept: " + output.string()),
              std::string::npos) << ending.log;
    // ffmpeg closed its file: what it wrote is readable.
    EXPECT_NE(testing::probe_media(output, "format=duration")["format"].value("duration", ""), "") << signal;
    EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
  }
}

// A GIF with a palette writes nothing before its end: the empty file that Ctrl+C leaves
// is removed, so the same conversion can run again at once.
TEST(SignalForwarding, CtrlCDuringAGifLeavesNoEmptyFile) {
  const auto clip = testing::sample_clip("cancel_20s_320x240.mp4", 20, 320, 240);
  testing::ProgramSandbox sandbox;
  sandbox.search_path = testing::real_tools_search_path();
  const fs::path output = sandbox.path() / "out.gif";
  const Args args = {clip.string(), "-f", "GIF", "-p", "High Quality", "-o", output.string()};
  const Ending ending = signal_while_converting(sandbox, args, SIGINT);
  ASSERT_TRUE(ending.ffmpeg_seen) << ending.log;
  EXPECT_EQ(ending.status, 130) << ending.log;
  EXPECT_TRUE(ending.ffmpeg_gone);
  EXPECT_NE(ending.log.find("\n[X] Conversion cancelled\n"), std::string::npos) << ending.log;
  EXPECT_EQ(ending.log.find("Partial output kept"), std::string::npos) << ending.log;
  EXPECT_FALSE(fs::exists(output));
  const auto again = sandbox.run("ostrimo", {clip.string(), "-f", "GIF", "-p", "Small/Fast", "-o", output.string(),
                                             "-d", "1"});
  EXPECT_EQ(again.status, 0) << again.out;
}

}  // namespace
}  // namespace ostrimo
