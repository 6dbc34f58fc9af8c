// Conversions of footage shaped like what users bring (odd-size MPEG-2 in several
// containers, 5.1(side) audio, clip ranges as clock times, names with "%"), with the
// real ffmpeg, checked with ffprobe.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/child_process.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Both streams are captured, so tool output appears only where a test prints it. Standard input is
// closed off because ffmpeg otherwise reads key presses from it.
platform::RunResult run_quietly(const Args& argv) {
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::capture;
  options.null_stdin = true;
  return platform::run(argv, options);
}

// Makes `name` in the sandbox with ffmpeg from lavfi sources: `video` and `audio` are
// source descriptions, `codecs` the rest of the list.
fs::path footage(const testing::TempDir& dir, const std::string& name, const std::string& video,
                 const std::string& audio, const Args& codecs) {
  // `-v error` limits what lands in the captured error text to real errors, and `-y` keeps ffmpeg
  // from asking before it overwrites a file.
  Args argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio};
  argv.insert(argv.end(), codecs.begin(), codecs.end());
  // ffmpeg applies output options to the file named after them, so the codecs must come before the
  // name. `-shortest` ends the file with the shorter of the two sources.
  argv.insert(argv.end(), {"-shortest", (dir.path() / name).string()});
  const auto result = run_quietly(argv);
  // Records the failure and goes on, since the fatal ASSERT macros cannot be used in a function
  // that returns a value. The path is returned either way.
  if (!result.succeeded()) ADD_FAILURE() << "cannot make " << name << ": " << result.err;
  return dir.path() / name;
}

nlohmann::json probe(const fs::path& file, const std::string& entries) {
  const auto result = run_quietly({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "json", file.string()});
  // Output that is not JSON gives a discarded value instead of an exception.
  return nlohmann::json::parse(result.out, nullptr, false);
}

double duration_of(const fs::path& file) {
  const auto document = probe(file, "format=duration");
  // ffprobe writes the duration as a JSON string, hence the conversion.
  return std::stod(document["format"]["duration"].get<std::string>());
}

class RealFootage : public ::testing::Test {
 protected:
  // Swaps in the search path of the real tools before any test body runs, so each run of ostrimo
  // below finds them.
  RealFootage() { sandbox.search_path = testing::real_tools_search_path(); }
  testing::ProgramResult ostrimo(const Args& args) const { return sandbox.run("ostrimo", args); }
  testing::ProgramSandbox sandbox;
};

// libx264 refuses odd sizes for the usual 4:2:0 picture format, while MPEG-2 files can have them.
// Each side goes up to the next even number, 71 to 72 and 41 to 42.
TEST_F(RealFootage, OddSizeMpeg2InEveryContainerIsPaddedForH264) {
  for (const std::string name : {"city-mkv.mkv", "city-ts.ts", "city-ps.mpg"}) {
    const auto input = footage(sandbox, name, "testsrc=size=71x41:rate=25:duration=1", "sine=duration=1",
                               {"-c:v", "mpeg2video", "-c:a", "mp2"});
    const auto result = ostrimo({input.string(), "-f", "MP4", "-p", "Fast H.264"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("[!] libx264 needs an even picture size; converting 71x41 again padded to 72x42\n"),
              std::string::npos) << name << result.out;
    // Without -o the result lands beside the input under its stem, so city-ts.ts becomes
    // city-ts_converted.mp4.
    const auto stream = probe(input.parent_path() / (input.stem().string() + "_converted.mp4"), "stream=width,height");
    EXPECT_EQ(stream["streams"][0]["width"], 72) << name;
    EXPECT_EQ(stream["streams"][0]["height"], 42) << name;
  }
}

TEST_F(RealFootage, ClipRangesCoverExactlyStartToEnd) {
  const auto input = footage(sandbox, "eight.mp4", "testsrc2=size=64x48:rate=25:duration=8", "sine=duration=8",
                             {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
  // The first three rows tell an end from a length: from 2 to 5 is 3 seconds, but an end mistaken
  // for a length would give 5. They also mix clock times with plain seconds. The last row has no
  // start, so its end equals its length.
  const struct {
    Args range;
    double seconds;
  } cases[] = {
      {{"-s", "00:00:02", "-e", "00:00:05"}, 3.0},
      {{"-s", "2", "-e", "00:00:05"}, 3.0},
      {{"-s", "2", "-e", "5"}, 3.0},
      {{"-e", "00:00:05"}, 5.0},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each row writes a file of its own, so no row can measure the result of an earlier one.
    const fs::path output = sandbox.path() / fmt::format("range{}.mp4", n++);
    Args args = {input.string(), "-f", "MP4", "-p", "Fast H.264", "-o", output.string()};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const auto result = ostrimo(args);
    // Stops the test here, because without a result there is no duration to read.
    ASSERT_EQ(result.status, 0) << result.out;
    // The margin is a little under four frames at 25 frames a second, as cuts and audio packets
    // seldom end exactly on the second.
    EXPECT_NEAR(duration_of(output), c.seconds, 0.15) << c.range[1];
  }
}

TEST_F(RealFootage, SurroundWithSideChannelsBecomesWebM) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the Windows test leg's ffmpeg has no VP9 or Opus encoder";
  // The aformat filter spreads the sine over six channels in the side layout, and FLAC stores them
  // without loss.
  const auto input = footage(sandbox, "film.mkv", "testsrc=size=64x48:rate=25:duration=1",
                             "sine=duration=1,aformat=channel_layouts=5.1(side)", {"-c:v", "ffv1", "-c:a", "flac"});
  const auto result = ostrimo({input.string(), "-f", "WebM", "-p", "Fast VP9"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("[!] libopus refused the channel layout 5.1(side); converting again with it remapped"),
            std::string::npos) << result.out;
  const auto audio = probe(sandbox.path() / "film_converted.webm", "stream=channels");
  bool six = false;
  // The video stream has no "channels" entry and counts as 0. Six channels in the result show that
  // the audio was remapped and not mixed down to stereo.
  for (const auto& stream : audio["streams"]) six = six || stream.value("channels", 0) == 6;
  EXPECT_TRUE(six) << audio.dump();
}

TEST_F(RealFootage, AStartPastTheEndIsRefusedWithTheInputsDuration) {
  const auto input = footage(sandbox, "short.mp4", "testsrc2=size=64x48:rate=25:duration=2", "sine=duration=2",
                             {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
  const auto result = ostrimo({input.string(), "-f", "Audio Only", "-p", "WAV Uncompressed", "-s", "10"});
  EXPECT_EQ(result.status, 1);
  // The match stops at the bracket, so the duration may be printed in any form.
  EXPECT_NE(result.out.find("[X] Error: Start time is past the end of the input ("), std::string::npos) << result.out;
  // A refused run must not leave an output file behind.
  EXPECT_FALSE(fs::exists(sandbox.path() / "short_clip.wav"));
  // Nothing is left in the way of the next try.
  EXPECT_EQ(ostrimo({input.string(), "-f", "Audio Only", "-p", "WAV Uncompressed", "-s", "1"}).status, 0);
}

TEST_F(RealFootage, APercentSignInTheNameStaysInTheImageNames) {
  // Five frames a second for one second make five images, numbered 0001 to 0005. ffmpeg reads "%"
  // in an image name as the start of a number pattern, so the one in "100% done" has to reach it
  // escaped.
  const auto input = footage(sandbox, "100% done.mp4", "testsrc2=size=64x48:rate=5:duration=1", "sine=duration=1",
                             {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"});
  const auto result = ostrimo({input.string(), "-f", "Image Sequence", "-p", "PNG Sequence"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(fs::exists(sandbox.path() / "100% done_converted_0001.png")) << result.out;
  // The last of the five, which shows that the numbering ran on and did not overwrite one file.
  EXPECT_TRUE(fs::exists(sandbox.path() / "100% done_converted_0005.png"));
  // The result is a set of images and not one file, so the reported size must not come out as
  // zero.
  EXPECT_EQ(result.out.find("[OK] Output size: 0.00 MB"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace ostrimo
