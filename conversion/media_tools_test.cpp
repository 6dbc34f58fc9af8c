/*
 * Tests the argument lists and parsers on fixed text, then runs the real ffprobe and ffmpeg
 * through SystemMediaTools on sample clips. The last test puts a scripted ffprobe in their place
 * to check the time limit and cancellation. The tests that run real tools need both programs to be
 * installed, and the last one waits out a whole probe time limit.
 */
#include "conversion/media_tools.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "conversion/system_media_tools.hpp"
#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

TEST(MediaTools, ArgumentLists) {
  EXPECT_EQ(duration_probe_args("a b.mp4"),
            (std::vector<std::string>{"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=noprint_wrappers=1:nokey=1", "a b.mp4"}));
  EXPECT_EQ(raw_frame_args(Number::whole(0), "v.mp4", 60, 12, "gray"),
            (std::vector<std::string>{"ffmpeg", "-ss", "0", "-i", "v.mp4", "-vframes", "1", "-f", "rawvideo",
                                      "-pix_fmt", "gray", "-s", "60x12", "pipe:1"}));
  // Index 2 is the value after "-ss". A real number keeps its decimal part, "5.0", while the whole
  // number above prints as "0".
  EXPECT_EQ(raw_frame_args(Number::real(5.0), "v.mp4", 2, 2, "rgb24")[2], "5.0");
}

TEST(MediaTools, DurationProbeOutput) {
  EXPECT_EQ(parse_probe_duration("12.5\n"), 12.5);
  EXPECT_EQ(parse_probe_duration(" 3 "), 3.0);
  // "N/A" is what ffprobe prints when it knows no duration; it must read as unknown, not as 0.
  EXPECT_FALSE(parse_probe_duration("N/A\n"));
  EXPECT_FALSE(parse_probe_duration(""));
}

TEST(MediaTools, StreamProbeOutput) {
  const struct {
    std::string output;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {R"j({"programs": [], "streams": [{"width": 720, "height": 405}]})j", std::pair{720, 405}},
      // MPEG-TS lists the stream under its program as well.
      {R"j({"programs": [{"streams": [{"width": 1, "height": 1}]}], "streams": [{"width": 321, "height": 181}]})j",
       std::pair{321, 181}},
      {R"j({"programs": [], "streams": []})j", std::nullopt},
      {R"j({"streams": [{"width": 0, "height": 405}]})j", std::nullopt},
      {R"j({"streams": [{"width": "720", "height": 405}]})j", std::nullopt},
      {"720x405x\n\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto size = parse_picture_size(c.output);
    // This has to be an ASSERT: once both sides agree on having a value, *c.size below can be read
    // whenever `size` is set.
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.output;
    if (size) {
      EXPECT_EQ(std::pair(size->width, size->height), *c.size) << c.output;
    }
  }
  // The frame rate as ffprobe writes it; unknown ("0/0", missing, odd) reads as 0.
  const struct {
    std::string rate;
    double frames_per_second;
  } rates[] = {{"\"25/1\"", 25.0}, {"\"30000/1001\"", 30000.0 / 1001.0}, {"\"0/0\"", 0.0},
               {"\"25\"", 25.0},   {"25", 0.0},                         {"\"x/1\"", 0.0}};
  // `rate` is JSON source, quotes included, and is pasted into the document as it stands. So
  // "\"25\"" is a JSON string and reads as 25, while the bare 25 is a JSON number and reads as 0.
  for (const auto& r : rates) {
    const std::string output = R"j({"streams": [{"width": 720, "height": 406, "avg_frame_rate": )j" + r.rate + "}]}";
    const auto size = parse_picture_size(output);
    // The size must be found even where the rate is unknown.
    ASSERT_TRUE(size) << output;
    EXPECT_DOUBLE_EQ(size->frames_per_second, r.frames_per_second) << output;
  }
  const auto audio = parse_audio_layout(R"j({"streams": [{"channels": 6, "channel_layout": "5.1(side)"}]})j");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->channels, 6);
  EXPECT_EQ(audio->layout, "5.1(side)");
  // A stream without a layout name still counts, as long as it has a channel count.
  EXPECT_EQ(parse_audio_layout(R"j({"streams": [{"channels": 2}]})j")->layout, "");
  EXPECT_FALSE(parse_audio_layout(R"j({"streams": []})j"));
}

// The picture-size probe on real files of the containers odd-size MPEG-2 arrives in,
// whose compact output carried a stray separator and a blank line.
TEST(MediaTools, RealProbeOfOddSizeMpeg2InEveryContainer) {
  SystemMediaTools tools;
  const auto source = testing::sample_clip("odd_mpeg2_1s_71x41.mkv", 1, 71, 41);
  testing::TempDir dir;
  platform::ChildOptions quiet;
  quiet.stdout_mode = platform::Stream::discard;
  quiet.stderr_mode = platform::Stream::discard;
  // ffmpeg reads commands from standard input while it runs, so it is given none here.
  quiet.null_stdin = true;
  for (const std::string name : {"odd.mkv", "odd.mpg", "odd.ts", "odd.mov"}) {
    const auto path = (dir.path() / name).string();
    // The output format follows from the file extension, so one command line covers all four
    // containers.
    ASSERT_EQ(platform::run({"ffmpeg", "-v", "error", "-i", source.string(), "-c:v", "mpeg2video", "-c:a", "mp2",
                             path},
                            quiet)
                  .status,
              0)
        << name;
    // Both sides are odd, so a probe or container that rounded to even numbers would show up as 70
    // or 72, or 40 or 42.
    const auto size = probe_picture_size(tools, path, nullptr);
    ASSERT_TRUE(size) << name;
    EXPECT_EQ(size->width, 71) << name;
    EXPECT_EQ(size->height, 41) << name;
    EXPECT_NEAR(size->frames_per_second, 25.0, 0.01) << name;
  }
}

TEST(MediaTools, RealProbeAndFrame) {
  SystemMediaTools tools;
  const auto clip = testing::sample_clip("probe_2s_64x48.mp4", 2, 64, 48);
  const auto seconds = probe_duration(tools, clip.string(), nullptr, true);
  ASSERT_TRUE(seconds);
  EXPECT_NEAR(*seconds, 2.0, 0.1);
  const auto frame = tools.extract_frame(raw_frame_args(Number::real(0.5), clip.string(), 16, 9, "rgb24"), nullptr);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), 16u * 9u * 3u);
  // ffprobe ends with a non-zero status for a file that does not exist, and `require_success` is
  // true here.
  EXPECT_FALSE(probe_duration(tools, (clip.parent_path() / "missing.mp4").string(), nullptr, true));
}

// An ffprobe that never answers (a stalled network share) is ended at the time limit,
// or at once when the run is cancelled, and its answer counts as unknown.
TEST(MediaTools, AProbeThatDoesNotAnswerIsEndedAndCountsAsUnknown) {
  SystemMediaTools tools;
  testing::ProgramSandbox sandbox{{}};
  // The script holds a readable answer, "8.0", but then sleeps for 120 seconds. Output from a
  // probe that had to be ended must not pass for a duration.
  sandbox.script("ffprobe", {{"stdout", "8.0\n"}, {"sleep_ms", 120000}});
  const std::vector<std::string> probe = {(sandbox.bin() / "ffprobe").string(), "-v", "error", "in.mov"};
  platform::CancelToken cancel;
  auto started = std::chrono::steady_clock::now();
  // The token has not been pulled yet, so the time limit is what ends this run. This case must
  // come first, because the token is shared and the second case leaves it cancelled.
  EXPECT_FALSE(run_tool(tools, probe, &cancel, false));
  // 60 seconds lies well above the 5 second limit, which leaves room for a slow machine, and well
  // below the 120 second sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the probe was waited out";

  started = std::chrono::steady_clock::now();
  std::thread closing([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel.cancel();
  });
  // An EXPECT and not an ASSERT: returning early would destroy `closing` unjoined, which ends the
  // whole test program.
  EXPECT_FALSE(run_tool(tools, probe, &cancel, false));
  closing.join();
  // The bound is 5 - 1 = 4 seconds, less than the time limit, so passing shows that the cancel at
  // 300 ms ended the probe and not the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::duration<double>(PROBE_TIME_LIMIT_SECONDS - 1.0))
      << "the cancelled probe ran on";
}

}  // namespace
}  // namespace ostrimo
