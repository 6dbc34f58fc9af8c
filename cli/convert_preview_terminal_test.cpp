// A conversion with the live preview in a real terminal (tmux): the status line and the
// colour frame are redrawn in place.
#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/tmux_terminal.hpp"

namespace ostrimo {
namespace {

using testing::read_file;
using testing::TmuxTerminal;

namespace fs = std::filesystem;

// Overlapping matches count too, because the next search starts one character after the last hit:
// "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The same run is seen from two sides. script(1) records the bytes the program sent, which shows
// how it redrew, and tmux gives the screen those bytes led to.
TEST(ConvertInTerminal, LivePreviewRedrawsInPlace) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto clip = testing::sample_clip("preview_6s_160x90.mp4", 6, 160, 90);
  testing::ProgramSandbox sandbox;
  const fs::path typescript = sandbox.path() / "typescript";
  // Three layers of quoting meet here: the double quotes hold the command that script(1) hands to
  // a second shell, and the single quotes inside keep paths with spaces whole. PATH names the
  // system folders, so ffmpeg and ffprobe are looked up there and not in the sandbox's own folder
  // of tools.
  const std::string command = fmt::format(
      "PATH=/usr/bin:/bin script -q -e -c \"'{}' '{}' -f WebM -p 'Balanced VP9' -o '{}' --preview "
      "--preview-interval 0.5\" '{}'",
      (sandbox.path() / "ostrimo").string(), clip.string(), (sandbox.path() / "out.webm").string(),
      typescript.string());
  TmuxTerminal terminal;
  // The trailing sleep keeps the session open after the program ends; without it the terminal
  // could close before its screen is read.
  ASSERT_TRUE(terminal.start(command + "; sleep 30", 100, 40));

  // Running out of time is no failure by itself. The loop just ends, and the check for the success
  // line below decides, showing the start of the recording.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (read_file(typescript).find("[OK] Conversion time") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::string screen = terminal.screen(false);
  const std::string raw = read_file(typescript);
  ASSERT_NE(raw.find("[OK] Success! File saved to:"), std::string::npos) << raw.substr(0, 2000);
  // The line break is \r\n because the recording is taken behind a terminal, which turns each
  // newline into carriage return and line feed.
  EXPECT_NE(raw.find("[*] Live preview enabled (60x12)\r\n[*] Updating every 0.5s"), std::string::npos);
  // Several drawn updates, each after the first moving back over the 13 lines before it.
  EXPECT_GE(count(raw, "\r\x1b[KProcessing: "), 2u);
  // The 12 rows of the 60x12 preview and the status line make 13. The first update has nothing to
  // move back over, so two updates guarantee one such move.
  EXPECT_GE(count(raw, "\x1b[13A"), 1u);
  // This escape sets a 24-bit foreground colour. It shows that a picture was drawn, since the
  // status line alone would satisfy the counts above.
  EXPECT_NE(raw.find("\x1b[38;2;"), std::string::npos);
  // On the screen the block stands once: redrawn in place, not scrolled.
  EXPECT_EQ(count(screen, "Processing: "), 1u) << screen;
}

// Here standard output goes to a file, so the log holds plain newlines, while the keyboard still
// belongs to the terminal and C-c arrives as a real interrupt. The shell writes the exit status to
// a second file, which also serves as the sign that the program has ended.
TEST(ConvertInTerminal, CtrlCLetsFfmpegFinishAndEndsWithStatus130) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto clip = testing::sample_clip("cancel_20s_320x240.mp4", 20, 320, 240);
  testing::ProgramSandbox sandbox;
  const fs::path log = sandbox.path() / "log.txt";
  const fs::path status = sandbox.path() / "status.txt";
  const fs::path output = sandbox.path() / "out.webm";
  const std::string command =
      fmt::format("PATH=/usr/bin:/bin '{}' '{}' -f WebM -p 'Balanced VP9' -o '{}' > '{}'; echo $? > '{}'; sleep 30",
                  (sandbox.path() / "ostrimo").string(), clip.string(), output.string(), log.string(), status.string());
  TmuxTerminal terminal;
  ASSERT_TRUE(terminal.start(command, 100, 30));
  // Both waits below count from this moment. If the first one uses its full 60 s, the pause and
  // the wait for the ending share the remaining 30 s.
  const auto started = std::chrono::steady_clock::now();
  while (read_file(log).find("[...] Processing...") == std::string::npos &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The log line announces the conversion but does not prove that ffmpeg has written anything yet.
  // The pause gives it time to, since the partial file must be readable at the end.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  terminal.send_keys("C-c");
  // The shell writes the status after the program has exited, so once it holds text the log is
  // complete as well.
  while (read_file(status).empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(90)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // 130 is 128 plus 2, the number of SIGINT; the newline comes from echo.
  EXPECT_EQ(read_file(status), "130\n");
  EXPECT_NE(read_file(log).find("\n[X] Conversion cancelled\n[!] Partial output kept: " + output.string() + "\n"),
            std::string::npos) << read_file(log);
  EXPECT_EQ(read_file(log).find("[OK] Success"), std::string::npos);
  // ffmpeg closed its file properly: what it wrote so far is readable.
  platform::ChildOptions options;
  // The exit status is the whole answer wanted from ffprobe, so both of its streams are dropped.
  options.stdout_mode = platform::Stream::discard;
  options.stderr_mode = platform::Stream::discard;
  EXPECT_EQ(platform::run({"ffprobe", "-v", "error", output.string()}, options).status, 0);
  // A cancelled run leaves no statistics record at all, unlike a failed conversion, which is
  // recorded with success false.
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
}

// Ctrl+C while the live preview draws (its frame extractions run beside ffmpeg): the
// same ending as without the preview.
TEST(ConvertInTerminal, CtrlCDuringTheLivePreviewEndsWithStatus130) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto clip = testing::sample_clip("cancel_preview_20s_320x240.mp4", 20, 320, 240);
  testing::ProgramSandbox sandbox;
  const fs::path typescript = sandbox.path() / "typescript";
  const fs::path status = sandbox.path() / "status.txt";
  const fs::path output = sandbox.path() / "out.webm";
  // The -e option makes script(1) end with the status of the program it ran. Without it, $? would
  // be the status of script itself and the 130 would be lost.
  const std::string command = fmt::format(
      "PATH=/usr/bin:/bin script -q -e -c \"'{}' '{}' -f WebM -p 'Balanced VP9' -o '{}' --preview "
      "--preview-interval 0.5\" '{}'; echo $? > '{}'; sleep 30",
      (sandbox.path() / "ostrimo").string(), clip.string(), output.string(), typescript.string(), status.string());
  TmuxTerminal terminal;
  ASSERT_TRUE(terminal.start(command, 100, 40));
  const auto started = std::chrono::steady_clock::now();
  // Two status lines mean that the preview has already redrawn itself once, so the interrupt lands
  // while it is active and not during the start.
  while (count(read_file(typescript), "Processing: ") < 2 &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  terminal.send_keys("C-c");
  while (read_file(status).empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(90)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string raw = read_file(typescript);
  // On failure the last 1500 characters are shown, where the ending stands. The size test matters:
  // for a shorter text the unsigned subtraction would wrap round and substr would throw.
  EXPECT_EQ(read_file(status), "130\n") << raw.substr(raw.size() > 1500 ? raw.size() - 1500 : 0);
  EXPECT_NE(raw.find("[X] Conversion cancelled"), std::string::npos);
  EXPECT_EQ(raw.find("[OK] Success"), std::string::npos);
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
}

// Runs ostrimo with `args` under script(1) in a terminal of 100x40 and gives what it
// wrote, escapes included, and the screen at the end.
std::pair<std::string, std::string> run_recorded(const testing::ProgramSandbox& sandbox, const std::string& args) {
  const fs::path typescript = sandbox.path() / "typescript";
  // The arguments go into the double-quoted command as they are. Callers put single quotes round
  // their own paths, and a double quote in them would end the command early.
  const std::string command = fmt::format("PATH=/usr/bin:/bin script -q -e -c \"'{}' {}\" '{}'",
                                          (sandbox.path() / "ostrimo").string(), args, typescript.string());
  TmuxTerminal terminal;
  // ASSERT macros cannot be used in a function that returns a value, so the failure comes back as
  // the recorded text. The caller's check for the success line then fails and prints it.
  if (!terminal.start(command + "; sleep 30", 100, 40)) return {"tmux could not start the terminal", ""};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (read_file(typescript).find("[OK] Conversion time") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The recording can hold the awaited line before tmux has drawn it, and more output may follow,
  // so the screen gets a moment to settle.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return {read_file(typescript), terminal.screen(false)};
}

// With an ffprobe that never answers (a stalled network share), a plain run on a
// terminal gives up on the total after the probe's time limit, runs the real ffmpeg and
// ends normally.
TEST(ConvertInTerminal, AHangingProbeDelaysTheRunOnlyByItsTimeLimit) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto clip = testing::sample_clip("progress_6s_320x240.mp4", 6, 320, 240);
  testing::ProgramSandbox sandbox;
  fs::remove(sandbox.bin() / "ffmpeg");  // the real one, from the search path
  // The fake sleeps for 600000 ms, ten minutes, against the 60 s allowed below. The test can pass
  // only if the program stops waiting for it.
  sandbox.script("ffprobe", {{"stdout", "8.0\n"}, {"sleep_ms", 600000}});
  const fs::path typescript = sandbox.path() / "typescript";
  // The sandbox folder comes first, so ffprobe resolves to the fake. With the fake ffmpeg removed,
  // that name falls through to the system folders.
  const std::string command =
      fmt::format("PATH='{}':/usr/bin:/bin script -q -e -c \"'{}' '{}' -f MKV -p 'Copy Streams' -o '{}'\" '{}'",
                  sandbox.bin().string(), (sandbox.path() / "ostrimo").string(), clip.string(),
                  (sandbox.path() / "o.mkv").string(), typescript.string());
  TmuxTerminal terminal;
  ASSERT_TRUE(terminal.start(command + "; sleep 30", 100, 40));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read_file(typescript).find("[OK] Conversion time") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  const std::string raw = read_file(typescript);
  EXPECT_NE(raw.find("[OK] Success! File saved to:"), std::string::npos) << raw;
  // One call means that the probe is not tried again after its time limit, which would add a
  // second wait.
  EXPECT_EQ(sandbox.calls("ffprobe").size(), 1u);
  EXPECT_TRUE(fs::exists(sandbox.path() / "o.mkv"));
}

TEST(ConvertInTerminal, APlainRunShowsOneProgressLineAndClearsIt) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto clip = testing::sample_clip("progress_6s_320x240.mp4", 6, 320, 240);
  testing::ProgramSandbox sandbox;
  const auto [raw, screen] = run_recorded(
      sandbox, fmt::format("'{}' -f WebM -p 'Balanced VP9' -o '{}'", clip.string(), (sandbox.path() / "o.webm").string()));
  ASSERT_NE(raw.find("[OK] Success! File saved to:"), std::string::npos) << raw.substr(0, 2000);
  // Redrawn in place: percentage, bar, elapsed time, speed and time left.
  EXPECT_NE(raw.find("\r\x1b[K"), std::string::npos);
  EXPECT_NE(raw.find("% ["), std::string::npos) << raw;
  EXPECT_NE(raw.find(" elapsed, "), std::string::npos) << raw;
  EXPECT_NE(raw.find(" left"), std::string::npos) << raw;
  // Cleared before the result: the screen keeps the lines it had before.
  EXPECT_EQ(screen.find(" elapsed"), std::string::npos) << screen;
  // Three newlines in a row are two empty lines: the progress line left no text behind between the
  // announcement and the result.
  EXPECT_NE(screen.find("[...] Processing...\n\n\n[OK] Success!"), std::string::npos) << screen;
}

TEST(ConvertInTerminal, ThePreviewCountsAgainstTheClipRange) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto clip = testing::sample_clip("preview_6s_160x90.mp4", 6, 160, 90);
  testing::ProgramSandbox sandbox;
  // The range from 1 to 4 covers 3 s of a 6 s clip, so the two possible totals, 3.0 and 6.0, can
  // be told apart in the status line.
  const auto [raw, screen] = run_recorded(
      sandbox, fmt::format("'{}' -f WebM -p 'Fast VP9' -o '{}' --preview --preview-interval 0.5 -s 1 -e 4",
                           clip.string(), (sandbox.path() / "o.webm").string()));
  ASSERT_NE(raw.find("[OK] Success! File saved to:"), std::string::npos) << raw.substr(0, 2000);
  EXPECT_NE(raw.find("s / 3.0s)"), std::string::npos) << raw.substr(0, 3000);
  EXPECT_EQ(raw.find("s / 6.0s)"), std::string::npos);
}

// Runs `command` in a fresh tmux session and waits until `done_file` holds text. The
// keys are typed once the program shows its question ("[y/N]"): typed earlier, on a
// slow machine, Ctrl+C would reach the program before its handler is in place.
std::string run_in_terminal(const std::string& command, const fs::path& done_file,
                            const std::vector<std::string>& keys = {}) {
  TmuxTerminal terminal;
  // The error text takes the place of the screen, so the caller's failing checks print it.
  if (!terminal.start(command + "; sleep 30", 100, 30)) return "tmux could not start the terminal";
  const auto started = std::chrono::steady_clock::now();
  // Without keys there is no question to wait for, and the function goes straight to the wait for
  // the file.
  if (!keys.empty()) {
    while (terminal.screen(false).find("[y/N]") == std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The keys are also sent when the question never showed up in time. The pause before each one
  // keeps an answer and its Enter apart.
  for (const auto& key : keys) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    terminal.send_keys(key);
  }
  // This wait shares its 60 s with the one for the question: if that took 20 s, 40 s are left. A
  // file that still holds text from an earlier run would end it at once, so callers remove it
  // first.
  while (read_file(done_file).empty() && std::chrono::steady_clock::now() - started < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return terminal.screen(false);
}

// Four runs share one sandbox, and its list of ffmpeg calls grows across them. The three refused
// runs therefore come first, and the accepted one must be the last.
TEST(ConvertInTerminal, AnExistingOutputIsOverwrittenOnlyOnYes) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  testing::ProgramSandbox sandbox;
  const auto input = sandbox.write("in.mov", std::string(1000, 'v'));
  // No output is named on the command line, so the program derives this name from in.mov and meets
  // the file already there.
  const auto output = sandbox.write("in_converted.mkv", "precious");
  const fs::path status = sandbox.path() / "status.txt";
  // The label goes in front of the exit status, as in "no1" for status 1, so each result can be
  // matched to its run.
  const auto command = [&](const char* label) {
    return fmt::format("PATH='{}' '{}' '{}' -f MKV -p 'Copy Streams'; echo {}$? > '{}'", sandbox.search_path,
                       (sandbox.path() / "ostrimo").string(), input.string(), label, status.string());
  };

  std::string screen = run_in_terminal(command("no"), status, {"n", "Enter"});
  EXPECT_NE(screen.find("Overwrite " + output.string() + "? [y/N]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[X] Error: Output file already exists: " + output.string()), std::string::npos) << screen;
  EXPECT_EQ(read_file(status), "no1\n");
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
  EXPECT_EQ(read_file(output), "precious");

  // Ctrl+C at the question cancels at once.
  fs::remove(status);
  screen = run_in_terminal(command("cancel"), status, {"C-c"});
  EXPECT_NE(screen.find("[X] Conversion cancelled"), std::string::npos) << screen;
  EXPECT_EQ(read_file(status), "cancel130\n");
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());

  // With the output going to a file nobody would see the question: refused unasked.
  fs::remove(status);
  const fs::path log = sandbox.path() / "log.txt";
  // No keys are passed. If the program did ask, nobody would answer, the status file would stay
  // empty and the check below would fail.
  screen = run_in_terminal(fmt::format("PATH='{}' '{}' '{}' -f MKV -p 'Copy Streams' > '{}'; echo log$? > '{}'",
                                       sandbox.search_path, (sandbox.path() / "ostrimo").string(), input.string(),
                                       log.string(), status.string()),
                           status);
  EXPECT_EQ(read_file(status), "log1\n") << screen;
  EXPECT_EQ(read_file(log).find("Overwrite"), std::string::npos);
  EXPECT_NE(read_file(log).find("[X] Error: Output file already exists: "), std::string::npos);
  EXPECT_EQ(read_file(output), "precious");

  fs::remove(status);
  screen = run_in_terminal(command("yes"), status, {"y", "Enter"});
  EXPECT_EQ(read_file(status), "yes0\n") << screen;
  const auto calls = sandbox.calls("ffmpeg");
  // The size is asserted first because the next line indexes into the list.
  ASSERT_EQ(calls.size(), 1u);
  // With -y ffmpeg overwrites without asking; the user has already answered that question here.
  EXPECT_EQ(calls[0][1], "-y");
}

TEST(ConvertInTerminal, PreviewSurvivesGarbageOutputAndAMissingDuration) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  testing::ProgramSandbox sandbox;
  const auto input = sandbox.write("in.mov", std::string(1000, 'v'));
  sandbox.script("ffprobe", {{"stdout", "N/A\n"}});
  // Of the three time values one is a number: 1500000, in microseconds, gives the 1.5 s expected
  // below. It ends in a bare \r, so the reader must take that as a line end too.
  const auto garbage = sandbox.write("garbage.txt", "\xff\xfe garbage \x01\r\nout_time_ms=abc\nout_time_ms=1500000\r"
                                                   "frame=12\nout_time_ms=\xff\n\x80\x80\n");
  sandbox.script("ffmpeg", {{"stderr_file", garbage.string()}});
  const fs::path status = sandbox.path() / "status.txt";
  const std::string screen = run_in_terminal(
      fmt::format("PATH='{}' '{}' '{}' -f MKV -p 'Copy Streams' --preview; echo $? > '{}'", sandbox.search_path,
                  (sandbox.path() / "ostrimo").string(), input.string(), status.string()),
      status);
  EXPECT_EQ(read_file(status), "0\n") << screen;
  // One update, drawn at 1.5 s against the fallback total of 100 s; the input is no
  // video, so the fake extraction gives no frame.
  EXPECT_NE(screen.find("Processing: 1.5% (1.5s / 100.0s)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[OK] Success!"), std::string::npos) << screen;
}

}  // namespace
}  // namespace ostrimo
