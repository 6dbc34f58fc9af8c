// --target-size and a job file's "target_size", run as a user runs the program: with
// the real ffmpeg on a tiny generated clip, and with the fake tools where a refusal
// must come before any ffmpeg runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/host_system.hpp"
#include "platform/process_environment.hpp"
#include "testing/real_encoders.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::ordered_json;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test starts with a fresh sandbox holding its own copy of the clip, so outputs named after
// the clip cannot meet those of another test.
class TargetSizeCli : public ::testing::Test {
 protected:
  TargetSizeCli() {
    fs::copy_file(testing::sample_clip("target_64x48_2s.mp4", 2.0, 64, 48), sandbox.path() / "clip.mp4");
  }
  // Puts the real tools on the sandbox's search path. The setting stays for later runs in the same
  // test; a test that needs the fake tools calls sandbox.run directly.
  testing::ProgramResult real(const Args& args) {
    sandbox.search_path = testing::process_search_path();
    return sandbox.run("ostrimo", args);
  }
  // Each call overwrites jobs.json, so a test can run several lists in turn.
  testing::ProgramResult jobs(const Json& list) {
    sandbox.write("jobs.json", Json{{"jobs", list}}.dump(2));
    return real({"--batch-json", "jobs.json"});
  }
  testing::ProgramSandbox sandbox;
};

// 100 KB is 102400 bytes, or 0.098 MB, which the program prints as 0.10 MB. The limit is checked
// against the bytes, not the rounded figure.
TEST_F(TargetSizeCli, FitsTheClipAndSaysSoInPlaceOfTheEstimate) {
  const auto result = real({"clip.mp4", "-f", "MP4", "-p", "Fast H.264", "--target-size", "100KB", "-o", "out.mp4"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(contains(result.out, "[>] Target size: 0.10 MB\n")) << result.out;
  EXPECT_FALSE(contains(result.out, "Estimated output size"));
  EXPECT_LE(fs::file_size(sandbox.path() / "out.mp4"), 100u * 1024u);
  // The run is recorded as any other.
  EXPECT_TRUE(contains(testing::read_file(sandbox.path() / "conversion_stats.json"), "\"Fast H.264\""));
}

TEST_F(TargetSizeCli, RefusalsComeBeforeAnyFfmpegRuns) {
  sandbox.script("ffprobe", {{"stdout", ""}});
  // Status 1 marks a request that was understood but cannot be met, with its lines on standard
  // output. Status 2 marks an argument that does not parse; its message goes to standard error, so
  // those cases list no lines.
  const struct {
    Args args;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {{"-f", "MKV", "-p", "Copy Streams", "--target-size", "5"},
       1,
       {"[X] Error: Profile 'Copy Streams' cannot be sized: it copies the streams without encoding them\n",
        "[!] Profiles of format 'MKV' that can be sized: High Quality H.264, Balanced H.264, High Quality H.265\n"}},
      {{"-f", "GIF", "-p", "Balanced", "--target-size", "5"},
       1,
       {"cannot be sized: its images take no bitrate\n", "[!] No profile of format 'GIF' can be sized\n"}},
      {{"-f", "Audio Only", "-p", "WAV Uncompressed", "--target-size", "5"}, 1, {"uncompressed audio"}},
      // The fake ffprobe gives no duration.
      {{"-f", "MP4", "-p", "Fast H.264", "--target-size", "5"},
       1,
       {"[X] Error: Cannot size the output: the input's duration is unknown\n"}},
      {{"-f", "MP4", "-p", "Fast H.264", "--target-size", "1KB", "-d", "60"},
       1,  // 50 kbit/s of video for a minute; the fake ffprobe finds no audio
       {"[X] Error: Target size 0.00 MB is too small for 60.0 seconds with profile 'Fast H.264'\n",
        "[!] The smallest size that works: 0.41 MB\n"}},
      {{"-f", "MP4", "-p", "Fast H.264", "--target-size", "big"}, 2, {}},
      {{"-f", "MP4", "-p", "Fast H.264", "--target-size", "0"}, 2, {}},
  };
  for (const auto& c : cases) {
    Args args = {"clip.mp4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = sandbox.run("ostrimo", args);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    for (const auto& line : c.lines) EXPECT_TRUE(contains(result.out, line)) << line << "\n---\n" << result.out;
    if (c.status == 2) {
      EXPECT_TRUE(contains(result.err, "argument --target-size: invalid size")) << result.err;
    }
  }
  // All cases share one sandbox, so this single check after the loop covers every run above.
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(TargetSizeCli, JobFilesTakeATextOrANumberOfMegabytes) {
  // Encoders differ between ffmpeg builds, so the test is skipped where the MP3 job could not
  // succeed.
  if (!testing::real_ffmpeg_runs("Audio Only", "MP3 Standard")) GTEST_SKIP() << "this ffmpeg has no MP3 encoder";
  const auto result = jobs({
      {{"input", "clip.mp4"}, {"format", "MP4"}, {"profile", "Fast H.264"}, {"output", "a.mp4"}, {"target_size", "90 KB"}},
      {{"input", "clip.mp4"}, {"format", "Audio Only"}, {"profile", "MP3 Standard"}, {"output", "b.mp3"},
       {"target_size", 0.03}},
  });
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_LE(fs::file_size(sandbox.path() / "a.mp4"), 90u * 1024u);
  // A plain number counts megabytes of 1048576 bytes: 0.03 of them is 31457.28, so 31457 is the
  // largest whole size allowed.
  EXPECT_LE(fs::file_size(sandbox.path() / "b.mp3"), 31457u);
}

// The faulty job always stands second, behind one that could run. The messages count from 1 and so
// name job 2.
TEST_F(TargetSizeCli, JobFileSizesAreCheckedBeforeTheFirstJob) {
  const Json good = {{"input", "clip.mp4"}, {"format", "MP4"}, {"profile", "Fast H.264"}, {"target_size", 1}};
  const struct {
    Json job;
    const char* message;
  } cases[] = {
      {{{"input", "clip.mp4"}, {"format", "MP4"}, {"profile", "Fast H.264"}, {"target_size", "lots"}},
       "Job 2: 'target_size' must be a positive size such as \"25MB\" or a number of MB"},
      {{{"input", "clip.mp4"}, {"format", "MP4"}, {"profile", "Fast H.264"}, {"target_size", -3}},
       "Job 2: 'target_size' must be a positive size"},
      {{{"input", "clip.mp4"}, {"format", "MKV"}, {"profile", "Copy Streams"}, {"target_size", 5}},
       "Job 2: Profile 'Copy Streams' cannot be sized: it copies the streams without encoding them"},
  };
  for (const auto& c : cases) {
    const auto result = jobs({good, c.job});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.out, c.message)) << result.out;
    // The first job names no output, so a run of it would have left this default name beside the
    // clip. Its absence shows that the whole list is checked before work starts.
    EXPECT_FALSE(fs::exists(sandbox.path() / "clip_converted.mp4"));
  }
}

// Ctrl+C in the second pass: the run ends cancelled and the pass logs are gone.
TEST_F(TargetSizeCli, InterruptLeavesNoPassLogs) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the interrupting ffmpeg is a shell script that signals its parent";
  {
    // The script stands in for ffmpeg: on the second pass it sends SIGINT to the program that
    // started it and lingers for a second before failing, and any other call goes on to the real
    // ffmpeg. It resets PATH first, since otherwise exec would find this same script again. The
    // enclosing block closes the stream, so the script is complete on disk before it runs.
    std::ofstream script(sandbox.bin() / "ffmpeg", std::ios::trunc);
    script << "#!/bin/sh\ncase \"$*\" in *'-pass 2'*) kill -INT $PPID; sleep 1; exit 255;; esac\n"
              "PATH=/usr/bin:/bin exec ffmpeg \"$@\"\n";
  }
  // A newly created file has no execute permission, and the search path lookup needs it.
  fs::permissions(sandbox.bin() / "ffmpeg", fs::perms::owner_all);
  const testing::TempDir temporary;
  // Read before TMPDIR changes, because temp_directory_path follows that variable on POSIX.
  const std::string kept = fs::temp_directory_path().string();
  platform::set_environment_variable("TMPDIR", temporary.path().string());
  // The sandbox's directory comes first so that the script hides the real ffmpeg, while tools it
  // does not hold are still found further along.
  sandbox.search_path = sandbox.bin().string() + ":" + testing::process_search_path();
  const auto result = sandbox.run("ostrimo", {"clip.mp4", "-f", "MP4", "-p", "Fast H.264", "--target-size", "1"});
  // The variable belongs to the test process itself, so it is put back before the checks and later
  // tests see the usual directory.
  platform::set_environment_variable("TMPDIR", kept);
  // 130 is 128 plus 2, the number of SIGINT.
  EXPECT_EQ(result.status, 130) << result.out;
  EXPECT_TRUE(contains(result.out, "[X] Conversion cancelled")) << result.out;
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

}  // namespace
}  // namespace ostrimo
