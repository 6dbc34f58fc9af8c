// Reading ffmpeg's output: the error line of real failures provoked with the real
// ffmpeg, and runs that end with status 0 but wrote nothing usable.
#include "conversion/ffmpeg_output.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/child_process.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Splits at either line ending, as status lines end in a carriage return. A pair of both gives an
// extra empty line, which does no harm because blank lines are chatter.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Text that stops without a line ending still counts as a line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

FfmpegReport report_of(const std::string& text) {
  FfmpegReport report;
  // The order matters: the report keeps the first write error but the last status line.
  for (const auto& line : lines_of(text)) report.note(line);
  return report;
}

TEST(LastErrorLine, SkipsStatusLinesAndTheClosingWords) {
  EXPECT_EQ(last_error_line({"a: No such file or directory"}), "a: No such file or directory");
  // Every line here is chatter, so nothing is left to choose and the result is empty.
  EXPECT_EQ(last_error_line({"frame=1", "progress=end", "", "Conversion failed!"}), "");
  // The closing "Exiting normally" line is skipped, and the prefix is taken off the line above it.
  EXPECT_EQ(last_error_line({"[aac @ 0x1] Too many bits", "Exiting normally, received signal 2."}), "Too many bits");
  // Brackets without " @ " inside belong to the message and stay.
  EXPECT_EQ(last_error_line({"[x] not a component prefix"}), "[x] not a component prefix");
}

// The closing statistics and encoder summaries that follow the error never replace it.
TEST(LastErrorLine, TheErrorAboveTheClosingStatisticsIsTheOneShown) {
  // From the "frame I:1" line down everything is chatter. The last line left is "Error
  // initializing output stream", which is generic, so the aac line above it is chosen and loses
  // its prefix.
  EXPECT_EQ(last_error_line({"[aac @ 0x1] Specified sample rate 1000 is not supported",
                             "Error initializing output stream 0:1 -- Error while opening encoder for output stream #0:1",
                             "[libx264 @ 0x2] frame I:1     Avg QP:20.00  size:  3741",
                             "[libx264 @ 0x2] kb/s:276.74", "[aac @ 0x3] Qavg: 515.071",
                             "[aac @ 0x3] 2 frames left in the queue on closing",
                             "video:50kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown",
                             "Conversion failed!"}),
            "Specified sample rate 1000 is not supported");
}

// The second case has both a trailer error and a closing error, and the trailer error wins. In the
// size-only case, 8 kB were written but the media time is zero, so nothing was encoded. Zero
// statistics are not enough alone: one frame, or 0.02 seconds of sound, makes the run a success.
TEST(FfmpegReport, AStatusZeroRunFailsWhenItCouldNotWriteOrEncodedNothing) {
  const std::string zero_statistics =
      "video:0kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown\n";
  const struct {
    std::string text;
    // Empty means that the run really succeeded.
    std::optional<std::string> failure;
  } cases[] = {
      {"frame=  200 fps=0.0 q=-1.0 Lsize=     352kB time=00:00:07.98 bitrate=N/A speed=N/A\n"
       "video:280kB audio:68kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 1.3%\n",
       std::nullopt},
      {"Error writing trailer of /d/b.mkv: No space left on device\n"
       "video:272kB audio:68kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: unknown\n"
       "Error closing file /d/b.mkv: No space left on device\n[aac @ 0x1] Qavg: 119.214\n",
       "Error writing trailer of /d/b.mkv: No space left on device"},
      {"Error submitting a packet to the muxer: No space left on device\n",
       "Error submitting a packet to the muxer: No space left on device"},
      {"Error closing file /d/b.wav: Input/output error\n", "Error closing file /d/b.wav: Input/output error"},
      {"frame=    0 fps=0.0 q=0.0 Lsize=       0kB time=00:00:00.00 bitrate=N/A speed=   0x\n" + zero_statistics,
       NOTHING_ENCODED},
      {"size=       8kB time=00:00:00.00 bitrate=N/A speed=   0x\n" + zero_statistics, NOTHING_ENCODED},
      // One small frame rounds to 0 kB: it was encoded all the same.
      {"frame=    1 fps=0.0 q=0.0 Lsize=       0kB time=00:00:00.10 bitrate=N/A speed=   0x\n" + zero_statistics,
       std::nullopt},
      {"size=       0kB time=00:00:00.02 bitrate=N/A speed=   0x\n" + zero_statistics, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report_of(c.text).failure_despite_success(), c.failure) << c.text;
  }
}

// Real failures: the inputs below, made once with the real ffmpeg, and a dozen argument
// lists that make ffmpeg fail in different ways.
class RealFailures : public ::testing::Test {
 protected:
  // Runs once for the whole suite, since making the clips starts the real ffmpeg several times.
  // Both tests share the files, so a test must write its output under a name that is not one of
  // the inputs.
  static void SetUpTestSuite() {
    // Has to come first, because at() reads this pointer.
    dir = new testing::TempDir();
    const auto make = [](const Args& args) {
      Args argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
      argv.insert(argv.end(), args.begin(), args.end());
      platform::ChildOptions options;
      options.stdout_mode = options.stderr_mode = platform::Stream::capture;
      options.null_stdin = true;
      const auto result = platform::run(argv, options);
      // Reports which file could not be made and goes on; ADD_FAILURE does not stop the set-up.
      if (!result.succeeded()) ADD_FAILURE() << argv.back() << ": " << result.err;
    };
    // One second at 10 frames a second. The test that starts at 20 seconds relies on the clip
    // being shorter than that.
    const std::string video = "testsrc2=size=64x48:rate=10:duration=1";
    make({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-preset",
          "ultrafast", "-c:a", "aac", "-shortest", at("clip.mp4")});
    // Has no sound, so asking for sound only leaves the output without a stream.
    make({"-f", "lavfi", "-i", video, "-c:v", "libx264", "-preset", "ultrafast", at("silent.mp4")});
    make({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "flac", at("sound.flac")});
    // The timecode option adds a data track to the MOV file. Copying all tracks to Matroska then
    // fails on it.
    make({"-f", "lavfi", "-i", video, "-c:v", "libx264", "-preset", "ultrafast", "-timecode", "01:00:00:00",
          at("timecode.mov")});
    // The same byte 3000 times, which no demuxer accepts as a film. The temporary stream closes at
    // the end of the statement, so the file is complete before ffmpeg reads it.
    std::ofstream(at("garbage.mp4"), std::ios::binary) << std::string(3000, '\x5a');
    std::ifstream whole(at("clip.mp4"), std::ios::binary);
    // Keeps the first 4000 bytes of the clip. ffmpeg by default writes the index of an MP4 file at
    // its end, so the cut file lacks it and cannot be opened.
    std::string head(4000, '\0');
    whole.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(at("cut.mp4"), std::ios::binary) << head;
  }
  static void TearDownTestSuite() {
    // A plain static pointer does not destroy what it points to, so the directory object has to be
    // deleted here.
    delete dir;
    dir = nullptr;
  }
  // Valid only between the set-up and the tear-down of the suite, while dir points to a directory.
  static std::string at(const std::string& name) { return (dir->path() / name).string(); }

  // ffmpeg's standard error of one run, read as the runner reads it.
  static FfmpegReport fail(const Args& args, int& status) {
    // Unlike the calls in the set-up, this one leaves the log level alone: "-v error" would hide
    // the status lines and closing statistics that the report needs.
    Args argv = {"ffmpeg", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ChildOptions options;
    options.stdout_mode = platform::Stream::discard;
    options.stderr_mode = platform::Stream::capture;
    // With no standard input, ffmpeg cannot stop to wait for an answer.
    options.null_stdin = true;
    const auto result = platform::run(argv, options);
    // Handed back apart from the report, because the status decides which of the report's
    // questions applies.
    status = result.status;
    return report_of(result.err);
  }

  static testing::TempDir* dir;
};

testing::TempDir* RealFailures::dir = nullptr;

TEST_F(RealFailures, TheReasonIsTheLineThatStatesTheError) {
  // Each list is built when the test runs, after the suite's set-up, so at() can be used in it.
  const struct {
    Args args;
    std::string reason;
    // Set for the rows that use /dev/full or /proc, or that open a directory as the input.
    bool posix_only;
  } cases[] = {
      {{"-i", at("garbage.mp4"), at("o1.mp4")}, at("garbage.mp4") + ": Invalid data found when processing input", false},
      {{"-i", at("cut.mp4"), at("o2.mp4")}, at("cut.mp4") + ": Invalid data found when processing input", false},
      {{"-i", at("clip.mp4"), at("no/such/o3.mp4")}, at("no/such/o3.mp4") + ": No such file or directory", false},
      {{"-i", at("clip.mp4"), "-c:v", "libfoo", at("o4.mp4")}, "Unknown encoder 'libfoo'", false},
      {{"-i", at("silent.mp4"), "-vn", "-c:a", "aac", at("o5.m4a")}, "Output file #0 does not contain any stream", false},
      {{"-i", at("sound.flac"), "-c:v", "gif", at("o6.gif")}, "Output file #0 does not contain any stream", false},
      {{"-i", at("timecode.mov"), "-map", "0", "-c", "copy", at("o7.mkv")},
       "Only audio, video, and subtitles are supported for Matroska.", false},
      {{"-i", dir->path().string(), at("o8.mp4")}, dir->path().string() + ": Is a directory", true},
      {{"-i", at("clip.mp4"), "-vf", "scale=71:41", "-c:v", "libx264", "-c:a", "aac", at("o9.mp4")},
       "width not divisible by 2 (71x41)", false},
      {{"-i", at("clip.mp4"), "-c:v", "libx264", "-c:a", "aac", "-ar", "1000", at("o10.mp4")},
       "Specified sample rate 1000 is not supported", false},
      {{"-i", at("clip.mp4"), "-c:v", "libx264", "-pix_fmt", "nosuch", at("o11.mp4")},
       "Unknown pixel format requested: nosuch.", false},
      {{"-i", at("clip.mp4"), "-vn", "-c:a", "flac", "-f", "flac", "/dev/full"},
       "Error writing trailer of /dev/full: No space left on device", true},
      {{"-i", at("clip.mp4"), "-c:v", "png", "/proc/o13_%04d.png"}, "Could not open file : /proc/o13_0001.png", true},
  };
  for (const auto& c : cases) {
    if (c.posix_only && platform::HOST_IS_WINDOWS) continue;
    // Overwritten by fail. A status of 0 asks why the run failed despite it, any other asks for
    // the plain reason; an absent failure becomes an empty string and so misses the expected text.
    int status = 0;
    const FfmpegReport report = fail(c.args, status);
    // ffmpeg 5.1 ends some write failures with status 0.
    EXPECT_EQ(status == 0 ? report.failure_despite_success().value_or("") : report.failure_reason(), c.reason);
  }
}

TEST_F(RealFailures, AStartPastTheEndEncodesNothingThoughFfmpegEndsWithZero) {
  // The three lists cover picture with sound, and sound alone in two formats. Without a picture
  // the status line has no frame count, so the media time has to show that nothing was encoded.
  for (const Args& codecs : {Args{"-c:v", "libx264", "-c:a", "aac", at("past.mp4")},
                             Args{"-vn", "-c:a", "flac", at("past.flac")},
                             Args{"-vn", "-c:a", "aac", at("past.m4a")}}) {
    // Placed before -i, the start applies to the input: 20 seconds into a clip of one second.
    Args args = {"-ss", "20", "-i", at("clip.mp4")};
    args.insert(args.end(), codecs.begin(), codecs.end());
    // Starts at a value other than 0, so the check below passes only if the run itself set it.
    int status = -1;
    const FfmpegReport report = fail(args, status);
    EXPECT_EQ(status, 0) << codecs.back();
    EXPECT_EQ(report.failure_despite_success(), std::string(NOTHING_ENCODED)) << codecs.back();
  }
  int status = -1;
  // The counterpart: the same clip and codecs without a start time must not be taken for an empty
  // run. This call also sets the status checked after it.
  EXPECT_EQ(fail({"-i", at("clip.mp4"), "-c:v", "libx264", "-c:a", "aac", at("whole.mp4")}, status)
                .failure_despite_success(),
            std::nullopt);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace ostrimo
