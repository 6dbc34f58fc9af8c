// Runs the built ostrimo as a user would and checks what it prints and returns.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

using testing::ProgramSandbox;

// Outputs are compared whole, so the blank lines and spaces here count as much as the drawing.
const std::string SMALL_BANNER = "\n  ___\n / o \\  Ostrimo CLI\n  \\_/\n  |||\n\n";

// Holds the order of the formats, the column widths and the number of profiles in each, so adding
// a profile or a format changes this text. Rows without an extension keep the column blank.
const std::string FORMAT_LISTING =
    "\n[*] Available Output Formats:\n\n"
    "  * WebM                 .webm      (4 profiles)\n"
    "  * MP4                  .mp4       (7 profiles)\n"
    "  * MKV                  .mkv       (4 profiles)\n"
    "  * AVI                  .avi       (3 profiles)\n"
    "  * MOV                  .mov       (4 profiles)\n"
    "  * FLV                  .flv       (2 profiles)\n"
    "  * GIF                  .gif       (3 profiles)\n"
    "  * Audio Only                      (5 profiles)\n"
    "  * Professional Audio              (3 profiles)\n"
    "  * Image Sequence                  (3 profiles)\n\n";

// GoogleTest builds a new fixture for each test, so tests do not share a sandbox, but the runs
// inside one test do.
class CliRun : public ::testing::Test {
 protected:
  ProgramSandbox sandbox;
};

// The rows cover precedence as well as text. A listing wins over a complete input, format and
// profile, and the octopus wins over a listing. Format names are case-sensitive, so "mp4" is
// unknown, yet the status stays 0. The last four rows name no action, an empty input included, and
// print nothing.
TEST_F(CliRun, ListingsAndBanners) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--list-formats"}, SMALL_BANNER + FORMAT_LISTING},
      {{"in.mov", "--list-formats", "-f", "MP4", "-p", "Balanced H.264"}, SMALL_BANNER + FORMAT_LISTING},
      {{"--list-profiles", "MKV"},
       SMALL_BANNER + "\n[*] Profiles for MKV:\n\n"
                      "  * High Quality H.264        - High quality with AC3 audio\n"
                      "  * Balanced H.264            - Balanced quality and size\n"
                      "  * High Quality H.265        - HEVC with high quality audio\n"
                      "  * Copy Streams              - Copy without re-encoding (fast)\n\n"},
      {{"--list-profiles", "mp4"},
       SMALL_BANNER + "[X] Error: Unknown format 'mp4'\n[!] Use --list-formats to see all available formats\n"},
      {{"--show-octopus", "--list-formats"},
       "\n    ___\n   /   \\     ========================================\n"
       "  |  o o|      Ostrimo v0.1\n   \\  ~ /      Universal Media Converter\n"
       "    |||        Powered by FFmpeg\n   / | \\      ========================================\n"
       "  |  |  |\n /   |   \\    Your friendly video conversion companion!\n|    |    |\n"
       " \\   |   /\n  |  |  |\n   \\ | /\n    \\|/\n\n"},
      {{"-v"}, ""},
      {{"-f", "MP4"}, ""},
      {{"-o", "x.mp4"}, ""},
      {{""}, ""},
  };
  for (const auto& c : cases) {
    const auto result = sandbox.run("ostrimo", c.args);
    // args[0] labels a failure, so each row needs at least one argument; the empty case is
    // therefore one empty string, not an empty list.
    EXPECT_EQ(result.status, 0) << c.args[0];
    EXPECT_EQ(result.out, c.out) << c.args[0];
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CliRun, InteractivePlaceholder) {
  const auto result = sandbox.run("ostrimo", {"-i"});
  EXPECT_EQ(result.status, 0);
  // The match starts at the last line of the large octopus, which shows that the drawing comes
  // directly before the message without repeating all of it here.
  EXPECT_NE(result.out.find("    \\|/\n\n[*] Interactive Mode\n\nThis mode is coming soon! For now, use:\n"
                            "  ostrimo          # Launch GUI\n  ostrimo --help      # See CLI options\n\n"),
            std::string::npos);
}

// The whole output is compared, so these rows also show that no banner is printed before an error.
// In the last row `-f ""` is given but empty, and counts as missing.
TEST_F(CliRun, MissingOptionsForAnAction) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"in.mov", "-p", "Fast H.264"},
       "[X] Error: --format is required for conversion\n[!] Use --list-formats to see available formats\n"},
      {{"in.mov", "-f", "MP4"},
       "[X] Error: --profile is required for conversion\n[!] Use --list-profiles MP4 to see available profiles\n"},
      {{"--batch", "a.mov", "b.mov", "-f", "MP4"}, "[X] Error: --format and --profile required for batch mode\n"},
      {{"--batch", "a.mov", "-p", "x", "-f", ""}, "[X] Error: --format and --profile required for batch mode\n"},
  };
  for (const auto& c : cases) {
    const auto result = sandbox.run("ostrimo", c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
  }
  // Checked once after the loop: none of the four runs may have started ffmpeg.
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

// One list for each kind of mistake: a second positional, two ambiguous prefixes, a value that is
// not a number, an unknown option and an option without its value.
TEST_F(CliRun, UsageErrorsGoToStandardErrorWithStatusTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"a", "b"}, {"--list"}, {"--st"}, {"--preview-interval", "x"}, {"--nope"}, {"-f"}}) {
    const auto result = sandbox.run("ostrimo", args);
    EXPECT_EQ(result.status, 2) << args[0];
    // Standard output must stay empty, so a script reading it never mistakes the usage text for a
    // result.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("usage: ostrimo"), std::string::npos);
    EXPECT_NE(result.err.find("ostrimo: error: "), std::string::npos);
  }
}

TEST_F(CliRun, HelpGoesToStandardOutput) {
  const auto result = sandbox.run("ostrimo", {"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("usage: ostrimo", 0), 0u);
  EXPECT_EQ(result.err, "");
}

// Bytes that are not UTF-8 in every text the command line takes: file names go to
// ffmpeg byte for byte and the history stays readable JSON; names of formats and
// profiles are refused with the bytes as given; nothing crashes.
TEST_F(CliRun, BytesThatAreNotUtf8InEveryTextInput) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Windows names files and arguments in UTF-16: no bytes outside UTF-8 reach us";
  // Neither byte is valid here: 0xE9 opens a three-byte sequence but a space follows, and 0xFF
  // never occurs in UTF-8.
  const std::string latin1 = "caf\xe9 \xff.mov";
  sandbox.write(latin1, std::string(1000, 'v'));
  // In "\xff" "1" the literal is split because a hex escape takes every hex digit that follows,
  // and would swallow the 1. The batch row has one file that exists and one that does not, so
  // ffmpeg runs and the status is still 1. The refused format and profile end before ffmpeg
  // starts.
  const struct {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string out_part;
    std::string ffmpeg_output;  // the file ffmpeg was told to write; empty: ffmpeg never ran
  } cases[] = {
      {"input file", {latin1, "-f", "MKV", "-p", "Copy Streams"}, 0, "[OK] Success! File saved to: ",
       (sandbox.path() / "caf\xe9 \xff_converted.mkv").string()},
      {"output file", {latin1, "-f", "MKV", "-p", "Copy Streams", "-o", "\xfe\xfd.mkv"}, 0, "[OK] Success!",
       "\xfe\xfd.mkv"},
      {"clip values", {latin1, "-f", "MKV", "-p", "Copy Streams", "-s", "\xff" "1", "-e", "2\xe9", "-o", "clip.mkv"}, 0,
       "[OK] Success!", "clip.mkv"},
      {"batch list", {"--batch", latin1, "\xc3(.mov", "-f", "MP4", "-p", "Fast H.264"}, 1,
       "Input file not found: \xc3(.mov", (sandbox.path() / "caf\xe9 \xff_converted.mp4").string()},
      {"format", {latin1, "-f", "MP\xff", "-p", "Fast H.264"}, 1, "[X] Error: Unknown format 'MP\xff'\n", ""},
      {"profile", {latin1, "-f", "MP4", "-p", "Fast\xe9"}, 1, "[X] Error: Unknown profile 'Fast\xe9' for format 'MP4'\n", ""},
      {"profile listing", {"--list-profiles", "\xff"}, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls add up over runs, so the record is emptied to make the check below speak of this row
    // alone.
    sandbox.clear_calls("ffmpeg");
    const auto result = sandbox.run("ostrimo", c.args);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_NE(result.out.find(c.out_part), std::string::npos) << result.out;
    // Compares two yes-or-no answers: ffmpeg ran exactly when the row names a file for it to
    // write.
    EXPECT_EQ(sandbox.calls("ffmpeg").empty(), c.ffmpeg_output.empty());
    if (!c.ffmpeg_output.empty()) {
      // The fake ffmpeg writes the file its last argument names, bytes as they came.
      const std::filesystem::path written = c.ffmpeg_output;
      // A name given with -o may be relative and is then looked up inside the sandbox; the default
      // names in the table are already absolute.
      EXPECT_TRUE(std::filesystem::exists(written.is_absolute() ? written : sandbox.path() / written));
    }
  }
  const std::string history = testing::read_file(sandbox.path() / "conversion_stats.json");
  // With exceptions turned off, parse returns a discarded value for bad JSON, so the failure can
  // show the text of the history.
  EXPECT_EQ(nlohmann::json::parse(history, nullptr, false).is_discarded(), false) << history;
  const auto report = sandbox.run("ostrimo", {"--stats"});
  EXPECT_EQ(report.status, 0);
  // Four conversions reached ffmpeg: the input, output and clip rows, and the existing file of the
  // batch. The missing file and the refused names are not counted.
  EXPECT_NE(report.out.find("Total conversions: 4\n"), std::string::npos) << report.out;
}

// Output that cannot be written (a full disk under a redirection) ends the program with
// one line on standard error, never an abort.
TEST_F(CliRun, UnwritableOutputEndsWithAMessage) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "/dev/full, the always-full device, is Linux's";
  // The word after the script becomes $0 and the others "$@", so the shell starts ostrimo with its
  // arguments untouched. Because of exec the shell is replaced, and the status seen is the
  // program's own.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full",
                                   (sandbox.path() / "ostrimo").string(), "--batch"};
  // None of these files exists, so each one adds an error to an output that cannot take it.
  for (int i = 0; i < 200; ++i) argv.push_back("missing" + std::to_string(i) + ".mov");
  // -f ends the list that --batch collects, so the names have to be added before it.
  argv.insert(argv.end(), {"-f", "MP4", "-p", "Fast H.264"});
  const auto result = testing::run_program(argv, sandbox.search_path, sandbox.path());
  EXPECT_EQ(result.status, 1);
  // The whole of standard error is compared, so a second message would fail the test as well.
  EXPECT_EQ(result.err, "ostrimo: error: cannot write to file: No space left on device\n");
}

}  // namespace
}  // namespace ostrimo
