// Runs the built terminal_video_preview and video_preview against the fake ffmpeg, as
// a user would with standard output redirected (so no terminal: 80 x 24, no colour).
#include <gtest/gtest.h>

#include <chrono>

#include "common/number_text.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/text_counts.hpp"

namespace ostrimo {
namespace {

// The same bytes as the tool's CLEAR_SCREEN: erase the screen, then move the cursor home. They are
// written without a terminal too, before each drawn frame and once more when a playback ends.
const std::string CLEAR = "\x1b[2J\x1b[H";
// Bytes in one grey frame, one per cell: 1920. A raster of another length is mapped to empty text,
// so the fake output has to match this exactly.
constexpr int CELLS = 80 * 24;

// Byte 255 maps to '@', the last of the ten simple characters (255 * 10 / 256 = 9). Line feeds
// stand only between rows, so the final one is removed; `rows` must be at least 1, as pop_back
// needs a non-empty text.
std::string white_frame(int rows = 24) {
  std::string text;
  for (int row = 0; row < rows; ++row) text += std::string(80, '@') + "\n";
  text.pop_back();
  return text;
}

using testing::count_of;

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The length is compared first: with a shorter `text` the subtraction would wrap around and
// compare would throw.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PreviewTools : public ::testing::Test {
 protected:
  // The clip has to exist because the grey tool checks the path before it runs ffmpeg. By default
  // each fake ffmpeg run gives one full white frame; tests that need another size or a failure
  // replace this script.
  void SetUp() override {
    sandbox.write("clip.mp4", "not really a video; the fake ffmpeg never reads it");
    sandbox.script("ffmpeg", {{"stdout_bytes", CELLS}, {"stdout_byte", 255}});
  }

  testing::ProgramResult grey(const std::vector<std::string>& args) {
    return sandbox.run("terminal_video_preview", args);
  }

  // The -ss value of every ffmpeg call, oldest first.
  std::vector<std::string> seek_times() const {
    // A recorded call starts with the program name, so index 2 is the word after -ss. at() throws
    // on a shorter call instead of reading past its end.
    std::vector<std::string> times;
    for (const auto& call : sandbox.calls("ffmpeg")) times.push_back(call.at(2));
    return times;
  }

  testing::ProgramSandbox sandbox{{"terminal_video_preview", "video_preview"}};
};

// With no words at all the command keeps its usage action, which counts as success and never gets
// as far as ffmpeg.
TEST_F(PreviewTools, GreyToolWithoutArgumentsPrintsUsage) {
  const auto result = grey({});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(starts_with(result.out, "Terminal Video Preview\n\nUsage:\n  terminal_video_preview <video_file>"));
  EXPECT_NE(result.out.find("\n  terminal_video_preview video.mp4 --fps 15\n"), std::string::npos);
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(PreviewTools, DefaultPlaybackDrawsFiftyFramesATenthApart) {
  const auto result = grey({"clip.mp4"});
  EXPECT_EQ(result.status, 0);
  // The defaults print as "5s" and "0s", whereas values read from options are real numbers and
  // print as "5.0s"; the exact text shows which of the two was used.
  const std::string header = "Terminal size: 80x24\nPlaying 5s from 0s at 10 FPS\nPress Ctrl+C to stop\n\n";
  const std::string first = CLEAR + white_frame() + "\n\nFrame 1/50 | Time: 0.00s\n";
  EXPECT_EQ(result.out.substr(0, header.size() + first.size()), header + first);
  // 5 s at 10 FPS is 50 frames. The last has index 49, hence the time 4.90 and not 5.00 in the
  // closing line.
  EXPECT_EQ(count_of(result.out, "\nFrame "), 50u);
  const std::string last = "\n\nFrame 50/50 | Time: 4.90s\n" + CLEAR;
  EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last);

  const auto calls = sandbox.calls("ffmpeg");
  ASSERT_EQ(calls.size(), 50u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"ffmpeg", "-ss", "0.0", "-i", "clip.mp4", "-vframes", "1", "-f",
                                                "rawvideo", "-pix_fmt", "gray", "-s", "80x24", "pipe:1"}));
  // The time is divided out from n, as the tool does. Adding 0.1 repeatedly would already give
  // 0.30000000000000004 at the third step, and the texts would differ.
  for (int n = 0; n < 50; ++n) EXPECT_EQ(calls[n][2], number_text(n / 10.0)) << n;
}

// The first case shows that an unknown word is skipped and that the last --fps wins: 0.5 * 8 = 4
// frames, 0.125 s apart. In the second, a trailing --frame has no value and is ignored, so
// playback goes on. Zero and negative durations draw no frame but still succeed.
TEST_F(PreviewTools, PlaybackOptions) {
  const struct {
    std::vector<std::string> args;
    std::string playing;
    std::vector<std::string> times;
  } cases[] = {
      {{"clip.mp4", "--fps", "4", "--loop", "--fps", "8", "--duration", "0.5"},
       "Playing 0.5s from 0s at 8 FPS",
       {"0.0", "0.125", "0.25", "0.375"}},
      {{"clip.mp4", "--start", "1", "--duration", "0.2", "--frame"}, "Playing 0.2s from 1.0s at 10 FPS",
       {"1.0", "1.1"}},
      {{"clip.mp4", "--duration", "0"}, "Playing 0.0s from 0s at 10 FPS", {}},
      {{"clip.mp4", "--duration", "-3"}, "Playing -3.0s from 0s at 10 FPS", {}},
  };
  for (const auto& c : cases) {
    // The cases share one sandbox, so without this seek_times() would also return the calls of the
    // earlier cases.
    sandbox.clear_calls("ffmpeg");
    const auto result = grey(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\n" + c.playing + "\n"), std::string::npos) << result.out.substr(0, 120);
    EXPECT_EQ(seek_times(), c.times);
    EXPECT_EQ(count_of(result.out, "\nFrame "), c.times.size());
    // The closing clear is expected even where no frame was drawn.
    EXPECT_EQ(result.out.substr(result.out.size() - CLEAR.size()), CLEAR);
  }
}

// 2.55 * 10 is 25.5, which is cut to 25 rather than rounded to 26. The last frame has index 24 and
// so lies at 2.40 s.
TEST_F(PreviewTools, DurationWithAFractionTruncatesTheFrameCount) {
  const auto result = grey({"clip.mp4", "--duration", "2.55", "--fps", "10"});
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 25u);
  EXPECT_NE(result.out.find("\nFrame 25/25 | Time: 2.40s\n"), std::string::npos);
}

// --frame takes precedence: --start 10 has no effect, and the bad --fps value is not even reported
// because reading stops after the value of --frame.
TEST_F(PreviewTools, FrameOptionShowsOneFrameAndEnds) {
  const auto result = grey({"clip.mp4", "--start", "10", "--frame", "5", "--fps", "x"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "Extracting frame at 5.0s...\n" + CLEAR + white_frame() + "\n\nFrame at 5.0s | Terminal size: 80x24\n");
  EXPECT_EQ(seek_times(), (std::vector<std::string>{"5.0"}));
}

// No frame at all ends with status 1.
TEST_F(PreviewTools, FailingOrMissingFfmpeg) {
  // A full frame is written here, so only the exit status of 1 can make the extraction fail: bytes
  // from a failed run are not drawn.
  sandbox.script("ffmpeg", {{"status", 1}, {"stdout_bytes", CELLS}});
  const auto playback = grey({"clip.mp4", "--start", "2"});
  EXPECT_EQ(playback.status, 1);
  EXPECT_EQ(playback.out,
            "Terminal size: 80x24\nPlaying 5s from 2.0s at 10 FPS\nPress Ctrl+C to stop\n\n"
            "Failed to extract frame at 2.0s\n" +
                CLEAR);
  const auto frame = grey({"clip.mp4", "--frame", "1"});
  EXPECT_EQ(frame.status, 1);
  EXPECT_EQ(frame.out, "Extracting frame at 1.0s...\nFailed to extract frame\n");
  sandbox.script("ffmpeg", nlohmann::json::object());  // status 0, nothing written
  const auto silent = grey({"clip.mp4"});
  EXPECT_EQ(silent.status, 1);
  EXPECT_NE(silent.out.find("\n\nFailed to extract frame at 0.0s\n" + CLEAR), std::string::npos);
  // One message and not fifty: playback gives up at the first failure instead of trying the
  // remaining times.
  EXPECT_EQ(count_of(silent.out, "Failed"), 1u);

  // With the search path pointing at a directory that does not exist, ffmpeg cannot be started.
  // Unlike a run that fails, this adds an "Error extracting frame" line with the reason before the
  // usual message.
  sandbox.search_path = (sandbox.path() / "nothing-here").string();
  const auto missing = grey({"clip.mp4", "--frame", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(starts_with(missing.out, "Extracting frame at 1.0s...\nError extracting frame: ")) << missing.out;
  EXPECT_TRUE(ends_with(missing.out, "\nFailed to extract frame\n")) << missing.out;
  const auto colour = sandbox.run("video_preview", {"clip.mp4"});
  EXPECT_EQ(colour.status, 1);
  EXPECT_TRUE(ends_with(colour.out, "\nFailed to generate preview\n")) << colour.out;
  EXPECT_NE(colour.out.find("Error extracting frame: "), std::string::npos);
}

// A frame that cannot be extracted after the first is the end of the video.
TEST_F(PreviewTools, PlaybackThatShowedFramesEndsWithSuccess) {
  // The first run keeps the full frame and the second writes nothing. Frame 1 of 10 is therefore
  // drawn, and the failure at 0.1 s ends the playback with status 0, where a failure on the first
  // frame gives 1.
  sandbox.script("ffmpeg", {{"stdout_bytes", CELLS}, {"runs", {nlohmann::json::object(), {{"stdout_bytes", 0}}}}});
  const auto result = grey({"clip.mp4", "--duration", "1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("\nFrame 1/10 | Time: 0.00s\nFailed to extract frame at 0.1s\n" + CLEAR),
            std::string::npos)
      << result.out;
}

// Values are checked before anything is shown: the message goes to standard error and the status
// is 2, which keeps bad usage apart from the 1 of a failed extraction.
TEST_F(PreviewTools, BadValuesEndWithAnErrorAndNoFfmpeg) {
  const struct {
    std::vector<std::string> args;
    std::string program, error;
  } cases[] = {
      {{"clip.mp4", "--fps", "x"}, "terminal_video_preview", "Error: --fps needs a whole number above 0, got 'x'\n"},
      {{"clip.mp4", "--fps", "0"}, "terminal_video_preview", "Error: --fps needs a whole number above 0, got '0'\n"},
      {{"clip.mp4", "--fps", "2.5"}, "terminal_video_preview",
       "Error: --fps needs a whole number above 0, got '2.5'\n"},
      {{"clip.mp4", "--start", "soon"}, "terminal_video_preview",
       "Error: --start needs a number of seconds, got 'soon'\n"},
      {{"clip.mp4", "--duration", "long"}, "terminal_video_preview",
       "Error: --duration needs a number of seconds, got 'long'\n"},
      {{"clip.mp4", "--frame", "end"}, "terminal_video_preview",
       "Error: --frame needs a number of seconds, got 'end'\n"},
      {{"clip.mp4", "half"}, "video_preview", "Error: the time stamp needs a number of seconds, got 'half'\n"},
  };
  for (const auto& c : cases) {
    const auto result = sandbox.run(c.program, c.args);
    EXPECT_EQ(result.status, 2) << c.error;
    EXPECT_EQ(result.err, c.error);
    // The colour tool runs its colour test whatever its arguments (which on Windows
    // always finds colours: the console mode is set, not checked).
    if (c.program == std::string("video_preview") && platform::HOST_IS_WINDOWS) {
      EXPECT_EQ(result.out.rfind("Testing terminal color support...\n\n[OK] Terminal supports ANSI colors!\n", 0), 0u)
          << result.out;
      continue;
    }
    EXPECT_EQ(result.out, c.program == std::string("video_preview") ? "Testing terminal color support...\n\n"
                                                                    "[X] Terminal does not support ANSI colors\n"
                                                                    "  Color preview will be disabled\n\n"
                                                                  : "");
  }
  // Checked once after the loop, since the calls of all cases add up in the same sandbox.
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(PreviewTools, MissingVideoFile) {
  // Playback and single frame each do their own check for the file, so both are tried.
  for (const auto& args : {std::vector<std::string>{"gone.mp4"}, std::vector<std::string>{"gone.mp4", "--frame", "1"}}) {
    const auto result = grey(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: Video file not found: gone.mp4\n");
  }
  // The colour tool has no message of its own for a missing file, and its heading shows the file
  // name without the directory.
  const auto colour = sandbox.run("video_preview", {"dir/gone.mp4"});
  EXPECT_EQ(colour.status, 1);
  EXPECT_TRUE(ends_with(colour.out, "\n\nShowing color preview of gone.mp4 at 0s:\n\nFailed to generate preview\n"))
      << colour.out;
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

// An ffmpeg that hangs on a frame extraction is killed after the time limit, and the
// tool says that the frame failed instead of waiting forever.
TEST_F(PreviewTools, AHangingFrameExtractionIsGivenUp) {
  // Ten minutes of sleep against a bound of one minute: the test can pass only if the child was
  // ended early, and slow machines still have ample room.
  sandbox.script("ffmpeg", {{"sleep_ms", 600000}});
  const auto started = std::chrono::steady_clock::now();
  const auto frame = grey({"clip.mp4", "--frame", "1"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the hang was waited out";
  EXPECT_EQ(frame.status, 1);
  // Running into the time limit is not reported as an "Error extracting frame", only as a failed
  // frame.
  EXPECT_EQ(frame.out, "Extracting frame at 1.0s...\nFailed to extract frame\n");
}

TEST_F(PreviewTools, ColourToolWithoutTerminal) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "on Windows the colour test always finds colours, terminal or not";
  const std::string test_lines =
      "Testing terminal color support...\n\n[X] Terminal does not support ANSI colors\n"
      "  Color preview will be disabled\n\n";
  const auto alone = sandbox.run("video_preview", {});
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.out, test_lines);
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());

  // Without a terminal (80 x 24) the frame is 80 x 20 and grey; colour is not even tried.
  sandbox.script("ffmpeg", {{"stdout_bytes", 80 * 20}, {"stdout_byte", 255}});
  const auto shown = sandbox.run("video_preview", {"clip.mp4", "2.5"});
  EXPECT_EQ(shown.out, test_lines + "\nShowing color preview of clip.mp4 at 2.5s:\n\n" + white_frame(20) + "\n");
  const auto calls = sandbox.calls("ffmpeg");
  ASSERT_EQ(calls.size(), 1u);
  // Positions in the recorded call, counted from the program name: 2 is the time, 10 the pixel
  // format and 12 the size.
  EXPECT_EQ(calls[0][2], "2.5");
  EXPECT_EQ(calls[0][10], "gray");
  EXPECT_EQ(calls[0][12], "80x20");

  EXPECT_EQ(shown.status, 0);

  // 1920 bytes arrive where an 80 x 20 frame needs 1600. ffmpeg itself succeeded, but the tool
  // treats the wrong size as a failure with status 1.
  sandbox.script("ffmpeg", {{"stdout_bytes", 80 * 24}});
  const auto wrong_size = sandbox.run("video_preview", {"clip.mp4"});
  EXPECT_EQ(wrong_size.out.substr(test_lines.size()),
            "\nShowing color preview of clip.mp4 at 0s:\n\nFailed to generate preview\n");
  EXPECT_EQ(wrong_size.status, 1);
}

}  // namespace
}  // namespace ostrimo
