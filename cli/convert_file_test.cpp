// The single-file conversion run as a user runs it, against the fake ffmpeg.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "common/path_text.hpp"
#include "conversion/source_streams.hpp"
#include "platform/host_system.hpp"
#include "platform/process_environment.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/small_disk.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Runs the real program as a child in a private sandbox and judges it from outside. SetUp writes
// the input, a test scripts how the fake ffmpeg or ffprobe behaves, convert() starts the program,
// and the checks read its exit status and text, the recorded tool calls and the statistics file.
// GoogleTest builds a new fixture for each test, so scripts, calls and records last for one test
// only. Within a test they add up until cleared, which several call counts rely on.
class ConvertFile : public ::testing::Test {
 protected:
  // The 1000 bytes matter to the estimate: with no history it prints as 0.00 MB, which the success
  // test expects word for word.
  void SetUp() override { input = sandbox.write("clips/in.mov", std::string(1000, 'v')).string(); }

  // Puts the input first and the options after it. Tests that need another order, another input or
  // another working directory call the sandbox directly.
  testing::ProgramResult convert(const Args& extra) {
    Args args = {input};
    args.insert(args.end(), extra.begin(), extra.end());
    return sandbox.run("ostrimo", args);
  }

  // Gives the whole argument list of the newest call, program name included. With no call it gives
  // an empty list, so a comparison fails cleanly instead of reading back() of an empty vector.
  Args last_ffmpeg_call() const {
    const auto calls = sandbox.calls("ffmpeg");
    return calls.empty() ? Args{} : calls.back();
  }

  // A missing file gives a null JSON value rather than an exception; looking up "conversions" in
  // it gives null again, with size 0, so a size check fails normally.
  nlohmann::json stats_file() const {
    std::ifstream in(sandbox.path() / "conversion_stats.json");
    return in ? nlohmann::json::parse(in) : nlohmann::json();
  }

  // Default outputs land beside the input, so expected paths are built in the same folder and with
  // the platform's own separators.
  std::string in_dir(const std::string& name) const { return (sandbox.path() / "clips" / name).string(); }

  testing::ProgramSandbox sandbox;
  std::string input;
};

// The rows pin how a clip range becomes arguments. Any range, even a start of 0, changes the
// default name from in_converted to in_clip. Two plain numbers become a length after -i (0 to 10
// gives -t 10.0), while a time such as 00:00:10 or the text abc sends both ends unchanged as -ss
// and -to before -i. An end alone goes after -i as -to, and a duration wins over an end: -d 5 with
// -e 10 gives -t 5.
TEST_F(ConvertFile, ArgumentListsFollowTheProfileAndClipRange) {
  const std::string in = input;
  const struct {
    // Each row starts with -f and -p in this order, because the failure message below takes the
    // format from index 1 and the profile from index 3.
    Args options;
    // The complete list in order, since the place of -ss, -to and -t relative to -i decides
    // whether ffmpeg applies them to the input or to the output. The length 7.300000000000001 is
    // the double result of 10.3 - 3, written without rounding.
    Args expected;
  } cases[] = {
      {{"-f", "MKV", "-p", "Copy Streams"}, {"ffmpeg", "-i", in, "-c:v", "copy", "-c:a", "copy", in_dir("in_converted.mkv")}},
      {{"-f", "WebM", "-p", "Balanced VP9"},
       {"ffmpeg", "-i", in, "-c:v", "libvpx-vp9", "-crf", "32", "-speed", "2", "-c:a", "libopus", "-b:a", "96k",
        "-b:v", "0", "-row-mt", "1", in_dir("in_converted.webm")}},
      {{"-f", "Audio Only", "-p", "WAV Uncompressed"}, {"ffmpeg", "-i", in, "-c:a", "pcm_s16le", "-vn", in_dir("in_converted.wav")}},
      {{"-f", "Image Sequence", "-p", "PNG Sequence"}, {"ffmpeg", "-i", in, "-c:v", "png", in_dir("in_converted_%04d.png")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-s", "0"},
       {"ffmpeg", "-ss", "0", "-i", in, "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-s", "5", "-e", "00:00:10"},
       {"ffmpeg", "-ss", "5", "-to", "00:00:10", "-i", in, "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-s", "abc", "-e", "10"},
       {"ffmpeg", "-ss", "abc", "-to", "10", "-i", in, "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-e", "10"},
       {"ffmpeg", "-i", in, "-to", "10", "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-d", "5", "-s", "2", "-e", "10"},
       {"ffmpeg", "-ss", "2", "-i", in, "-t", "5", "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-s", "3", "-e", "10.3"},
       {"ffmpeg", "-ss", "3", "-i", in, "-t", "7.300000000000001", "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-s", "9.5", "-e", "4.5"},
       {"ffmpeg", "-ss", "9.5", "-i", in, "-t", "-5.0", "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-s", "0", "-e", "10"},
       {"ffmpeg", "-ss", "0", "-i", in, "-t", "10.0", "-c:v", "copy", "-c:a", "copy", in_dir("in_clip.mkv")}},
      {{"-f", "MKV", "-p", "Copy Streams", "-o", (sandbox.path() / "out" / "..//noext").string()},
       {"ffmpeg", "-i", in, "-c:v", "copy", "-c:a", "copy", normal_path((sandbox.path() / "out/../noext").string())}},
  };
  for (const auto& c : cases) {
    // Without this, a row that started no ffmpeg would be compared with the call of the row before
    // it.
    sandbox.clear_calls("ffmpeg");
    // Many rows write the same in_clip.mkv, and an output that already exists is refused, so
    // everything but the input has to go before each run.
    for (const auto& entry : fs::directory_iterator(sandbox.path() / "clips")) {
      if (entry.path().filename() != "in.mov") fs::remove(entry.path());
    }
    // The row with -o writes outside the clips folder, where the loop above does not reach. The
    // error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    fs::remove(sandbox.path() / "noext", ignored);
    const auto result = convert(c.options);
    EXPECT_EQ(result.status, 0) << result.out;
    // Names the failing row by its format and profile.
    EXPECT_EQ(last_ffmpeg_call(), c.expected) << c.options[1] << " " << c.options[3];
  }
}

TEST_F(ConvertFile, SuccessPrintsTheHeaderAndResultAndRecordsIt) {
  // 1048576 * 3 / 2 is 1572864 bytes, which is exactly 1.50 when a megabyte counts 1048576 bytes,
  // so the printed size needs no rounding.
  sandbox.script("ffmpeg", {{"output_bytes", 1048576 * 3 / 2}});
  const auto result = convert({"-f", "MKV", "-p", "Copy Streams"});
  ASSERT_EQ(result.status, 0);
  const std::string output = in_dir("in_converted.mkv");
  // Only the text up to the conversion time can be compared exactly, because the measured time
  // differs between runs; the ending is checked separately.
  const std::string expected_start =
      "\n  ___\n / o \\  Ostrimo CLI\n  \\_/\n  |||\n\n"
      "\n[>] Converting: in.mov\n[>] Output: " + output +
      "\n[>] Format: MKV -> Copy Streams\n[>] Estimated output size: 0.00 MB (low confidence)\n"
      "\n[...] Processing...\n\n\n[OK] Success! File saved to: " + output + "\n[OK] Output size: 1.50 MB\n"
      "[OK] Conversion time: ";
  EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start);
  // The suffix is 9 characters long: a space, the word "seconds" and the newline.
  EXPECT_EQ(result.out.substr(result.out.size() - 9), " seconds\n");

  const auto stats = stats_file();
  // An ASSERT, because the lines below index the first record.
  ASSERT_EQ(stats["conversions"].size(), 1u);
  EXPECT_EQ(stats["conversions"][0]["success"], true);
  EXPECT_EQ(stats["conversions"][0]["output_size"], 1048576 * 3 / 2);
  EXPECT_EQ(stats["conversions"][0]["input_ext"], ".mov");

  // The next conversion with the same profile rests its estimate on that record.
  fs::remove(output);
  // The earlier output had to be removed first, or this run would be refused. The input has the
  // same size as before, so the estimate now equals the recorded 1.50 MB instead of 0.00 MB.
  const auto again = convert({"-f", "MKV", "-p", "Copy Streams"});
  EXPECT_NE(again.out.find("[>] Estimated output size: 1.50 MB (low confidence)\n    Based on 1 previous conversion\n"),
            std::string::npos) << again.out;
}

// The rows also show that messages repeat names as typed: the missing path keeps its "./" and
// double slash, and "mp4" is unknown because format names are matched with their case. "Copy
// Streams" exists for MKV, which does not make it valid for MP4.
TEST_F(ConvertFile, ChecksComeFirstAndNothingIsRecorded) {
  const struct {
    Args args;
    // The text after the banner. The comparison covers the entire output, so a header or an
    // estimate printed before the error would fail the row.
    std::string out;
  } cases[] = {
      {{"./missing//x.mov", "-f", "MP4", "-p", "Fast H.264"}, "[X] Error: Input file not found: ./missing//x.mov\n"},
      {{input, "-f", "mp4", "-p", "Fast H.264"}, "[X] Error: Unknown format 'mp4'\n"},
      {{input, "-f", "MP4", "-p", "Copy Streams"},
       "[X] Error: Unknown profile 'Copy Streams' for format 'MP4'\n[!] Use --list-profiles MP4 to see available profiles\n"},
  };
  for (const auto& c : cases) {
    const auto result = sandbox.run("ostrimo", c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\n  ___\n / o \\  Ostrimo CLI\n  \\_/\n  |||\n\n" + c.out);
  }
  // Nothing is cleared between the rows, so these two checks after the loop cover all of them.
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
}

TEST_F(ConvertFile, FailureIsReportedAndRecordedAsFailed) {
  // The cause sits among other lines on purpose: the report has to pick "boom", not the stream
  // heading, the progress line or ffmpeg's closing "Conversion failed!". The fake also leaves an
  // output behind, so that its removal can be checked.
  sandbox.script("ffmpeg", {{"status", 1},
                            {"stderr", "Stream mapping:\nboom\nsize= 0kB time=00:00:00.00 speed=0x\nConversion failed!\n"},
                            {"output_on_failure", true}});
  const auto result = convert({"-f", "MP4", "-p", "Fast H.264"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("\n[X] Conversion failed!\n[!] ffmpeg: boom\n[!] Use --verbose for detailed error output\n"),
            std::string::npos) << result.out;
  // Without --verbose, ffmpeg's own messages stay off the error stream; the user sees just the
  // chosen line in the report.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(stats_file()["conversions"][0]["success"], false);
  // The torn output is gone, so the same command can run again.
  EXPECT_FALSE(fs::exists(in_dir("in_converted.mp4")));

  const auto verbose = convert({"-f", "MP4", "-p", "Fast H.264", "-v"});
  EXPECT_NE(verbose.out.find("\n[>] FFmpeg command:\nffmpeg -i " + input +
                             " -c:v libx264 -crf 28 -preset fast -c:a aac -b:a 96k -movflags +faststart " +
                             in_dir("in_converted.mp4") + "\n"),
            std::string::npos) << verbose.out;
  // With -v the messages arrive complete and in order on the error stream, while the command line
  // is printed on standard output.
  EXPECT_NE(verbose.err.find("Stream mapping:\nboom\nsize= 0kB time=00:00:00.00 speed=0x\nConversion failed!\n"),
            std::string::npos) << verbose.err;
  // The hint would be pointless in a run that is already verbose.
  EXPECT_EQ(verbose.out.find("[!] Use --verbose"), std::string::npos);
}

TEST_F(ConvertFile, AMissingEncoderIsNamedWithTheProfilesThisFfmpegCanRun) {
  sandbox.script("ffmpeg", {{"missing_encoders", {"libx265"}}});
  // The question the program puts to ffmpeg after such a failure, to learn which profiles it can
  // still offer.
  const Args listing = {"ffmpeg", "-hide_banner", "-encoders"};
  const struct {
    std::string format, profile;
    // Profiles of the same format that need libx265 are left out of the list; "Copy Streams" stays
    // because it encodes nothing.
    std::string runnable;
  } cases[] = {
      {"MP4", "Balanced H.265", "[!] Profiles of MP4 it can run: High Quality H.264, Balanced H.264, Fast H.264\n"},
      {"MKV", "High Quality H.265", "[!] Profiles of MKV it can run: High Quality H.264, Balanced H.264, Copy Streams\n"},
  };
  for (const auto& c : cases) {
    sandbox.clear_calls("ffmpeg");
    const auto result = convert({"-f", c.format, "-p", c.profile});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("\n[X] Conversion failed!\n[!] ffmpeg: Unknown encoder 'libx265'\n"
                              "[!] This ffmpeg lacks the encoder libx265\n" + c.runnable +
                              "[!] Use --verbose for detailed error output\n"),
              std::string::npos) << result.out;
    const auto calls = sandbox.calls("ffmpeg");
    // Two calls: the failed conversion, then the listing. The ASSERT guards the index below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], listing);
  }

  // An odd picture size is no reason to try again: the encoder is still missing.
  sandbox.script("ffprobe", {{"stdout", R"j({"streams": [{"width": 321, "height": 181}]})j"}});
  sandbox.clear_calls("ffmpeg");
  sandbox.clear_calls("ffprobe");
  const auto odd = convert({"-f", "MP4", "-p", "Balanced H.265"});
  EXPECT_EQ(odd.out.find("even picture size"), std::string::npos) << odd.out;
  // Again the conversion and the listing; a padded retry would make it three.
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 2u);
  // Only the plan's look at the input's streams: no probe for a retry.
  EXPECT_EQ(sandbox.calls("ffprobe"), (std::vector<Args>{streams_probe_args(input)}));

  // A run that succeeds, and one that fails for another reason, start nothing more.
  sandbox.clear_calls("ffmpeg");
  sandbox.clear_calls("ffprobe");
  // The libx265 script is still in force here, but this profile uses libx264 and so succeeds with
  // a single call.
  EXPECT_EQ(convert({"-f", "MP4", "-p", "Fast H.264"}).status, 0);
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  EXPECT_EQ(sandbox.calls("ffprobe"), (std::vector<Args>{streams_probe_args(input)}));
  sandbox.script("ffmpeg", {{"status", 1}, {"stderr", "Invalid data found when processing input\n"}});
  const auto other = convert({"-f", "MKV", "-p", "Copy Streams"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out.find("lacks"), std::string::npos) << other.out;
  // The calls were not cleared after the successful run, so two means one for that run and one for
  // this failure, with no encoder listing added.
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 2u);
}

TEST_F(ConvertFile, MissingOrBrokenFfmpegIsNotRecorded) {
  // An empty search result for ffmpeg is a different case from a file that is found but cannot be
  // started, which the second half sets up.
  sandbox.search_path = "/nonexistent";
  auto result = convert({"-f", "MP4", "-p", "Fast H.264"});
  EXPECT_EQ(result.status, 1);
  // The estimate does not depend on ffmpeg, so it is printed even when the program cannot be
  // found.
  EXPECT_NE(result.out.find("[>] Estimated output size:"), std::string::npos);
  EXPECT_NE(result.out.find("\n[X] Error: FFmpeg not found!\n[!] Please install FFmpeg:\n   * Windows: "),
            std::string::npos);
  EXPECT_NE(result.out.find("   * macOS: brew install ffmpeg\n   * Linux: apt install ffmpeg\n"), std::string::npos);

  // Not executable: no execute permission, and on Windows no program in the file.
  const auto broken = sandbox.write(std::string("broken/ffmpeg") + platform::executable_suffix(), "not a program");
  // Read and write permission without execute makes the start itself fail on POSIX systems, which
  // gives the "Permission denied" text.
  fs::permissions(broken, fs::perms::owner_read | fs::perms::owner_write);
  sandbox.search_path = broken.parent_path().string();
  result = convert({"-f", "MP4", "-p", "Fast H.264"});
  EXPECT_EQ(result.status, 1);
  // On Windows only the fixed beginning is compared, as the reason after it comes from the system.
  EXPECT_NE(result.out.find(platform::HOST_IS_WINDOWS ? "[X] Error: Cannot start FFmpeg: "
                                                      : "[X] Error: Cannot start FFmpeg: Permission denied\n"),
            std::string::npos)
      << result.out;
  // Checked once after both runs: a conversion that never started leaves no record that could
  // lower the success figures.
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
}

// ffmpeg ended by a signal halfway (killed, or crashed): a failed conversion, its
// partial output removed, recorded as failed; never a success.
TEST_F(ConvertFile, FfmpegEndedByASignalIsAFailedConversion) {
  // Both passes use the same output path, so the second one also depends on the first having
  // removed its partial file.
  for (const int signal : {testing::killing_signal(), SIGSEGV}) {
    SCOPED_TRACE(signal);
    sandbox.script("ffmpeg", {{"stderr", "frame=   10 fps=0.0 size=    256kB time=00:00:00.40 speed=0.8x\n"},
                              {"signal", signal}});
    const auto result = convert({"-f", "MP4", "-p", "Fast H.264"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("\n[X] Conversion failed!\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("[OK]"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(in_dir("in_converted.mp4")));
    // Records add up over the loop, so back() is the one from this signal.
    EXPECT_EQ(stats_file()["conversions"].back()["success"], false);
  }
}

// A full disk where the program keeps its statistics (a small tmpfs filled to the last
// byte): every record warns and the batch goes on, the estimates of the same run still
// count the records it could not save, and the old file stays whole.
TEST_F(ConvertFile, AFullDiskKeepsTheOldStatisticsAndWarnsAtEveryRecord) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Windows has no private mounts for a small disk";
  const fs::path disk = sandbox.path() / "disk";
  fs::create_directories(disk);
  // The statistics file lies beside the program, so a copy of the program on the small disk moves
  // its statistics there, while the converted files still go to the clips folder outside it.
  const fs::path program = disk / "ostrimo";
  const std::string stats = (disk / "conversion_stats.json").string();
  const std::string second = sandbox.write("clips/second.mov", std::string(1000, 'w')).string();
  const std::string third = sandbox.write("clips/third.mov", std::string(1000, 't')).string();
  // Starts the copy by its full path; sandbox.run would start the one in the sandbox, whose
  // statistics are on a disk with free space. The search path still leads to the fake tools.
  const auto run = [&](const Args& args) {
    Args argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run_program(argv, sandbox.search_path, sandbox.path());
  };
  std::string why;
  // The disk holds the program plus 256 KiB, enough for the first record before it is filled. The
  // body returns its findings as one JSON string, and the checks are made on that afterwards.
  const auto report = testing::on_small_disk(disk, fs::file_size(sandbox.path() / "ostrimo") + 256 * 1024, [&] {
    fs::copy_file(sandbox.path() / "ostrimo", program);
    // Has to come before fill_disk: it creates the old file whose bytes are compared after the
    // batch.
    const auto first = run({input, "-f", "MKV", "-p", "Copy Streams"});
    const std::string old_bytes = testing::read_file(stats);
    testing::fill_disk(disk);
    const auto batch = run({"--batch", second, third, "-f", "MKV", "-p", "Copy Streams"});
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(disk)) entries.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed list.
    std::sort(entries.begin(), entries.end());
    // An empty or missing file counts as 0 records, because parsing empty text would throw.
    return nlohmann::json{{"first", first.status}, {"old_records", old_bytes.empty() ? 0 : nlohmann::json::parse(old_bytes)["conversions"].size()},
                          {"status", batch.status}, {"out", batch.out},
                          {"old_file_whole", testing::read_file(stats) == old_bytes}, {"entries", entries}}
        .dump();
  }, why);
  if (!report) GTEST_SKIP() << "no small file system can be mounted here: " << why;
  const auto seen = nlohmann::json::parse(*report);
  // Setup conditions: without one saved record from a successful first run, the later checks would
  // prove nothing.
  ASSERT_EQ(seen["first"], 0);
  ASSERT_EQ(seen["old_records"], 1);
  const std::string out = seen["out"];
  EXPECT_EQ(seen["status"], 0) << out;
  const std::string warning = "Warning: Could not save statistics: No space left on device: " + stats + "\n";
  std::size_t warnings = 0;
  for (auto at = out.find(warning); at != std::string::npos; at = out.find(warning, at + 1)) ++warnings;
  // One warning for each of the two batch inputs, so the second failure is not silenced by the
  // first.
  EXPECT_EQ(warnings, 2u) << out;
  // For the third file the estimate counts one record from disk and one that was kept only in
  // memory.
  EXPECT_NE(out.find("Based on 2 previous conversions"), std::string::npos) << out;
  EXPECT_EQ(seen["old_file_whole"], true);
  // The exact list also shows that the failed saves left no half-written temporary file behind.
  EXPECT_EQ(seen["entries"], nlohmann::json::array({"conversion_stats.json", "conversion_stats.json.lock", "filler", "ostrimo"}));
}

TEST_F(ConvertFile, AnExistingOutputIsNeverOverwrittenUnasked) {
  // A "%d" in a video name is part of the name, not a frame number.
  for (const std::string name : {"in_converted.mkv", "100%done.mkv"}) {
    sandbox.write("clips/" + name, "precious");
    Args args = {"-f", "MKV", "-p", "Copy Streams"};
    // The first name is the default output, the second has to be asked for with -o, so both ways
    // of choosing an output are covered.
    if (name != "in_converted.mkv") args.insert(args.end(), {"-o", in_dir(name)});
    const auto result = convert(args);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_NE(result.out.find("[X] Error: Output file already exists: " + in_dir(name) + "\n"), std::string::npos)
        << result.out;
    EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
    // The message alone would not prove the file survived, so its content is read back.
    std::ifstream kept(in_dir(name));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious");
    EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
  }
}

TEST_F(ConvertFile, AnOutputThatIsTheInputIsRefusedBeforeAnythingRuns) {
  struct Case {
    // Relative outputs are resolved against this folder, which lets "./in.mov" and "clips/in.mov"
    // mean the same file.
    fs::path cwd;
    std::string output;
  };
  std::vector<Case> cases = {
      {sandbox.path(), "clips/in.mov"},
      {sandbox.path() / "clips", "./in.mov"},
      {sandbox.path(), (sandbox.path() / "clips" / ".." / "clips" / "in.mov").string()},
  };
  if (!platform::HOST_IS_WINDOWS) {  // symbolic links need rights a Windows user lacks
    fs::create_symlink(input, sandbox.path() / "clips" / "link.mov");
    // The path text differs from the input here, so the match has to be made on the file the link
    // leads to.
    cases.push_back({sandbox.path(), "clips/link.mov"});
  }
  for (const auto& c : cases) {
    const auto result = sandbox.run_in(c.cwd, "ostrimo", {input, "-f", "MKV", "-p", "Copy Streams", "-o", c.output});
    EXPECT_EQ(result.status, 1) << c.output;
    // The input exists, so "already exists" would be true as well; the more exact reason must be
    // the one reported. The path is shown normalised, but not made absolute.
    EXPECT_EQ(result.out, "\n  ___\n / o \\  Ostrimo CLI\n  \\_/\n  |||\n\n[X] Error: Output file is the input file: " +
                              normal_path(c.output) + "\n")
        << c.output;
  }
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
  EXPECT_EQ(testing::read_file(input), std::string(1000, 'v'));
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json"));
}

TEST_F(ConvertFile, NamesThatLookLikeOptionsOrProtocolsGoAsPlainFiles) {
  // Written in the sandbox's root and used from there, because only a relative name can begin with
  // the dash.
  sandbox.write("-in.mov", "x");
  if (!platform::HOST_IS_WINDOWS) sandbox.write("c:ol [1].mov", "x");
  // The "--" ends the program's own options; without it "-in.mov" would be read as one.
  auto result = sandbox.run_in(sandbox.path(), "ostrimo", {"-f", "MKV", "-p", "Copy Streams", "--", "-in.mov"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // The "file:" prefix stops ffmpeg from taking a leading dash for an option or the text before a
  // colon for a protocol. The output needs it too, as its name is derived from the input and
  // inherits the dash.
  EXPECT_EQ(last_ffmpeg_call(), (Args{"ffmpeg", "-i", "file:-in.mov", "-c:v", "copy", "-c:a", "copy",
                                      "file:-in_converted.mkv"}));
  if (platform::HOST_IS_WINDOWS) return;  // "c:ol" names a drive there, never a file
  result = sandbox.run_in(sandbox.path(), "ostrimo", {"c:ol [1].mov", "-f", "MKV", "-p", "Copy Streams"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(last_ffmpeg_call(), (Args{"ffmpeg", "-i", "file:c:ol [1].mov", "-c:v", "copy", "-c:a", "copy",
                                      "file:c:ol [1]_converted.mkv"}));
  // The prefix is meant for ffmpeg only; the user sees the plain name.
  EXPECT_NE(result.out.find("[>] Output: c:ol [1]_converted.mkv\n"), std::string::npos);
}

TEST_F(ConvertFile, OddPictureSizesAreRetriedPadded) {
  // The first run fails and the second succeeds, so the conversion can only succeed through a
  // retry.
  sandbox.script("ffmpeg", {{"runs", {{{"status", 1}}, {{"status", 0}}}}});
  // Each side is rounded up to the next even number: ceil(321/2)*2 = 322 and ceil(181/2)*2 = 182.
  sandbox.script("ffprobe", {{"stdout", R"j({"programs": [], "streams": [{"width": 321, "height": 181}]})j"}});
  const auto result = convert({"-f", "MP4", "-p", "Fast H.264"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("[!] libx264 needs an even picture size; converting 321x181 again padded to 322x182\n"),
            std::string::npos) << result.out;
  const auto calls = sandbox.calls("ffmpeg");
  ASSERT_EQ(calls.size(), 2u);
  const Args& retry = calls[1];
  // The retry writes to the same path, where the first attempt may have left a file; -y lets
  // ffmpeg replace it without asking.
  EXPECT_EQ(retry[1], "-y");
  EXPECT_EQ(Args(retry.end() - 3, retry.end()), (Args{"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", in_dir("in_converted.mp4")}));
  const auto stats = stats_file();
  // Two attempts make one conversion, recorded once with the final outcome.
  ASSERT_EQ(stats["conversions"].size(), 1u);
  EXPECT_EQ(stats["conversions"][0]["success"], true);

  // A profile whose encoder takes odd sizes is not retried.
  sandbox.clear_calls("ffmpeg");
  // The picture is still 321x181, but this profile does not use libx264, so its first failure is
  // final.
  EXPECT_EQ(convert({"-f", "WebM", "-p", "Fast VP9"}).status, 1);
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 1u);
}

TEST_F(ConvertFile, PreviewFallsBackWithoutATerminal) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "on Windows the colour check always passes, so the preview is never declined";
  const auto result = convert({"-f", "MKV", "-p", "Copy Streams", "--preview"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("\n[!] Color preview not available, falling back to standard progress\n\n"
                            "\n[...] Processing...\n"),
            std::string::npos) << result.out;
  // The eight are ffmpeg, -i, the input, -c:v, copy, -c:a, copy and the output; a progress option
  // would make the list longer.
  EXPECT_EQ(last_ffmpeg_call().size(), 8u);  // no progress option in a plain run
}

TEST_F(ConvertFile, ImageSequencesAreMeasuredByTheirFiles) {
  // Three frames of 524288 bytes make 1572864 bytes, or 1.50 MB. Measuring a single frame would
  // give 0.50 MB, and the pattern path itself names no file to measure.
  sandbox.script("ffmpeg", {{"output_bytes", 524288}, {"frames", 3}});
  const auto result = convert({"-f", "Image Sequence", "-p", "PNG Sequence"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("[OK] Output size: 1.50 MB\n"), std::string::npos) << result.out;
  const auto record = stats_file()["conversions"][0];
  EXPECT_EQ(record["output_size"], 3 * 524288);
  // The extension comes from the pattern in_converted_%04d.png.
  EXPECT_EQ(record["output_ext"], ".png");
}

}  // namespace
}  // namespace ostrimo
