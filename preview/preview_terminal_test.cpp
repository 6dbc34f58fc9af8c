// Runs the preview tools in a real terminal (a detached tmux session of a fixed size)
// and reads back what the terminal received.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/text_counts.hpp"
#include "testing/tmux_terminal.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

using testing::count_of;

using testing::TmuxTerminal;

std::string quoted(const std::string& text) { return testing::shell_quoted(text); }

// Each test gets its own sandbox and terminal, and starts a tool through tool_command(). Tests of
// real frames pass real_path() as PATH, while those that script ffmpeg pass sandbox.search_path.
// The tool's exit status comes back as DONE-n on the screen, so waiting for that text also waits
// for the tool to end.
class PreviewInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  }

  // A shell command that runs one of the sandbox's tools, then reports its status and
  // stays open so the pane can be read.
  std::string tool_command(const std::string& tool, const std::vector<std::string>& args,
                           const std::string& search_path) const {
    // The trap lets the shell outlive Ctrl+C and still report the status; a caught signal is reset
    // to its default in the tool, whereas an ignored one would stay ignored there. The one-second
    // sleep gives a test time to add a clip or attach a log after start() before the tool runs.
    std::string command = fmt::format("trap true INT; sleep 1; cd {} && PATH={} ./{}", quoted(sandbox.path().string()),
                                      quoted(search_path), tool);
    for (const auto& arg : args) {
      command += ' ';
      command += quoted(arg);
    }
    command += "; echo DONE-$?; sleep 60";
    return command;
  }

  // Cuts the sandbox's bin directory and the colon after it from the front: /s/bin:/usr/bin
  // becomes /usr/bin. This relies on search_path starting with bin().
  std::string real_path() const { return sandbox.search_path.substr(sandbox.bin().string().size() + 1); }

  testing::ProgramSandbox sandbox{{"terminal_video_preview", "video_preview"}};
  TmuxTerminal terminal;
};

TEST_F(PreviewInTerminal, ColourToolDrawsTheFrameInColour) {
  const auto clip = testing::sample_clip("preview_3s_160x120.mp4", 3, 160, 120, false);
  ASSERT_TRUE(terminal.start(tool_command("video_preview", {clip.string(), "0.5"}, real_path()), 100, 30));
  ASSERT_TRUE(terminal.wait_for("DONE-0")) << terminal.screen();
  const std::string screen = terminal.screen();
  EXPECT_NE(screen.find("[OK] Terminal supports ANSI colors!"), std::string::npos) << screen;
  const auto frame_start = screen.find("Showing color preview of preview_3s_160x120.mp4 at 0.5s:");
  ASSERT_NE(frame_start, std::string::npos) << screen;
  // 80 x 24 cells, each with its own 24-bit foreground colour.
  EXPECT_GE(count_of(screen.substr(frame_start), "38;2;"), 24u * 10u) << screen;
  EXPECT_EQ(screen.find("Failed"), std::string::npos);
}

TEST_F(PreviewInTerminal, ColourToolFallsBackToGreyAndFitsTheTerminal) {
  // The first run fails and the second gives 70 x 16 = 1120 grey bytes, one per cell; 255 is the
  // brightest value and shows as '@'.
  sandbox.script("ffmpeg", {{"runs", {{{"status", 1}}, {{"stdout_bytes", 70 * 16}, {"stdout_byte", 255}}}}});
  ASSERT_TRUE(terminal.start(tool_command("video_preview", {"clip.mp4"}, sandbox.search_path), 70, 20));
  sandbox.write("clip.mp4", "x");
  ASSERT_TRUE(terminal.wait_for("DONE-0")) << terminal.screen();
  const auto calls = sandbox.calls("ffmpeg");
  ASSERT_EQ(calls.size(), 2u);
  // Entries 10 and 12 are the pixel format and the size, so these checks depend on the order of
  // ffmpeg's arguments.
  EXPECT_EQ(calls[0][10], "rgb24");
  EXPECT_EQ(calls[1][10], "gray");
  EXPECT_EQ(calls[0][12], "70x16");
  EXPECT_EQ(calls[1][12], "70x16");
  EXPECT_EQ(count_of(terminal.screen(), std::string(70, '@')), 16u);
}

TEST_F(PreviewInTerminal, ColourRasterOfTheWrongLengthIsNotRetriedInGrey) {
  // No failing status is scripted, just 10 bytes where 80 x 24 rgb24 cells need 5760. The grey
  // retry belongs to a failed run, so one call is expected.
  sandbox.script("ffmpeg", {{"stdout_bytes", 10}});
  sandbox.write("clip.mp4", "x");
  ASSERT_TRUE(terminal.start(tool_command("video_preview", {"clip.mp4"}, sandbox.search_path), 100, 30));
  ASSERT_TRUE(terminal.wait_for("DONE-1")) << terminal.screen();
  EXPECT_NE(terminal.screen().find("Failed to generate preview"), std::string::npos);
  ASSERT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  EXPECT_EQ(sandbox.calls("ffmpeg")[0][12], "80x24");
}

TEST_F(PreviewInTerminal, GreyToolKeepsTwoLinesBelowTheFrame) {
  const auto clip = testing::sample_clip("preview_3s_160x120.mp4", 3, 160, 120, false);
  ASSERT_TRUE(terminal.start(tool_command("terminal_video_preview", {clip.string(), "--frame", "0.5"}, real_path()), 100, 40));
  ASSERT_TRUE(terminal.wait_for("DONE-0")) << terminal.screen();
  EXPECT_NE(terminal.screen().find("Frame at 0.5s | Terminal size: 100x38"), std::string::npos)
      << terminal.screen();
}

// Whether an ffmpeg still runs with `needle` among its arguments (Linux /proc).
bool ffmpeg_running_with(const std::string& needle) {
  // With the error code, a system that has no /proc gives an empty range and the answer false
  // instead of an exception.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Arguments are separated by null bytes. Checking the first one keeps out the shell, whose own
    // command line can also hold the clip's name.
    const std::string program = cmdline.substr(0, cmdline.find('\0'));
    if (fs::path(program).filename() == "ffmpeg" && cmdline.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST_F(PreviewInTerminal, CtrlCStopsPlaybackAndLeavesNoFfmpegBehind) {
  // No other test here uses this file name, so the /proc search can't mistake an ffmpeg of theirs
  // for this one.
  const auto clip = testing::sample_clip("preview_ctrl_c_10s_320x240.mp4", 10, 320, 240, false);
  const fs::path log = sandbox.path() / "terminal.log";
  ASSERT_TRUE(terminal.start(tool_command("terminal_video_preview", {clip.string(), "--duration", "10"}, real_path()), 100, 30));
  // The screen is cleared right after the stop message, so the test reads the raw stream from a
  // log.
  ASSERT_TRUE(terminal.tmux({"pipe-pane", "-t", "t", "cat > " + quoted(log.string())}).succeeded());
  ASSERT_TRUE(terminal.wait_for("Frame 3/100")) << terminal.screen();
  terminal.send_keys("C-c");
  ASSERT_TRUE(terminal.wait_for("DONE-0")) << terminal.screen();
  EXPECT_FALSE(ffmpeg_running_with(clip.filename().string()));

  std::ifstream in(log, std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The terminal driver turns each line feed the tool writes into \r\n.
  const auto stop = received.find("\r\n\r\nPlayback stopped by user\r\n\x1b[2J\x1b[H");
  EXPECT_NE(stop, std::string::npos) << received.substr(received.size() > 300 ? received.size() - 300 : 0);
  EXPECT_EQ(received.find("Frame 100/100"), std::string::npos);
}

// Ctrl+C while a frame is being extracted (an ffmpeg that takes its time): either
// tool ends at once with status 130, and no ffmpeg stays behind.
TEST_F(PreviewInTerminal, CtrlCDuringAFrameExtractionEndsEitherToolWithStatus130) {
  const struct {
    const char* tool;
    std::vector<std::string> args;
    const char* working;  // shown while the frame is extracted
  } cases[] = {
      {"terminal_video_preview", {"slow.mp4", "--frame", "1"}, "Extracting frame at 1.0s..."},
      {"video_preview", {"slow.mp4", "1"}, "Showing color preview of slow.mp4 at 1.0s:"},
  };
  sandbox.write("slow.mp4", "the fake ffmpeg never reads it");
  // Ten minutes, far longer than the test waits, so DONE- can appear in time only if the
  // extraction was cut short.
  sandbox.script("ffmpeg", {{"sleep_ms", 600000}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    TmuxTerminal tool_terminal;
    ASSERT_TRUE(tool_terminal.start(tool_command(c.tool, c.args, sandbox.search_path), 100, 30));
    ASSERT_TRUE(tool_terminal.wait_for(c.working)) << tool_terminal.screen();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The working text may be on screen before ffmpeg has started; a key sent then would miss the
    // extraction.
    while (!ffmpeg_running_with("slow.mp4") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    tool_terminal.send_keys("C-c");
    ASSERT_TRUE(tool_terminal.wait_for("DONE-", 8)) << "the extraction was waited out\n" << tool_terminal.screen();
    EXPECT_NE(tool_terminal.screen(false).find("DONE-130"), std::string::npos) << tool_terminal.screen(false);
    EXPECT_FALSE(ffmpeg_running_with("slow.mp4"));
  }
}

}  // namespace
}  // namespace ostrimo
