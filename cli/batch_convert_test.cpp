// The two batch forms run as a user runs them: job files against the fake ffmpeg
// (shape errors, job checks, stop-on-error, argument lists), file lists, Ctrl+C, and
// one run of both forms with the real ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "cli/job_file.hpp"
#include "common/path_text.hpp"
#include "conversion/media_tools.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"
#include "conversion/system_media_tools.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// What the program prints before anything else in a batch run: the small banner with its leading
// line break and the empty line after it. Tests that compare the whole output put it in front.
const std::string SMALL_BANNER = "\n  ___\n / o \\  Ostrimo CLI\n  \\_/\n  |||\n\n";
// Must stay equal to the 60 signs of the separator in cli/batch_convert.cpp, since the expected
// headers and summaries are built from it.
const std::string SEPARATOR(60, '=');

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The length is compared first: for a text shorter than the tail, the subtraction would wrap round
// and `compare` would throw instead of giving false.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs the built program in a sandbox of its own. GoogleTest makes a new fixture object for each
// test, so files, scripted behaviour and recorded ffmpeg calls do not pass from one test to the
// next. Within a test they do, which is why several tests clear the calls or change folders
// between runs.
class BatchRun : public ::testing::Test {
 protected:
  // A stand-in input file below clips/; the fake ffmpeg never reads it.
  std::string clip(const std::string& name) const {
    return sandbox.write("clips/" + name, std::string(1000, 'v')).string();
  }
  // Gives a path without creating the file, for expected outputs and for inputs that are meant to
  // be missing.
  std::string in_clips(const std::string& name) const { return (sandbox.path() / "clips" / name).string(); }

  // Takes raw text, so that broken JSON can be passed too. Each call writes jobs.json again,
  // replacing the file of the call before.
  testing::ProgramResult run_job_text(const std::string& text, const Args& extra = {}) const {
    const std::string path = sandbox.write("jobs.json", text).string();
    Args args = {"--batch-json", path};
    args.insert(args.end(), extra.begin(), extra.end());
    return sandbox.run("ostrimo", args);
  }
  // Wraps the array in the object the program expects. The ordered JSON type keeps members as they
  // were inserted, so the file reads like the test.
  testing::ProgramResult run_jobs(const Json& jobs, const Args& extra = {}) const {
    return run_job_text(Json{{"jobs", jobs}}.dump(2), extra);
  }
  // The files come straight after --batch and the options after them, as the command line takes
  // any number of paths there.
  testing::ProgramResult run_list(const Args& files, const Args& options) const {
    Args args = {"--batch"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), options.begin(), options.end());
    return sandbox.run("ostrimo", args);
  }

  // The smallest valid job. Without an "output" member the result goes beside the input, so a.mov
  // becomes a_converted.mkv. Tests add or remove single members from here.
  Json copy_job(const std::string& input) const {
    return {{"input", input}, {"format", "MKV"}, {"profile", "Copy Streams"}};
  }

  testing::ProgramSandbox sandbox;
};

// Faults of the file as a whole: each ends the run with one error line and status 1.
TEST_F(BatchRun, JobFileFaultsStopBeforeAnyJob) {
  const std::string job = R"({"input": "clips/a.mov", "format": "MKV", "profile": "Copy Streams"})";
  const std::string path = (sandbox.path() / "jobs.json").string();
  // The nesting rows show where the limit falls. With 512 levels allowed, the 513th bracket of a
  // bare run is the first one too many, at column 513. Inside {"jobs": the brace already is level
  // 1 and the first bracket stands at column 10, so the 512th bracket is level 513, at column 9 +
  // 512 = 521. The size row has 12 characters of valid JSON before the spaces, so it passes the
  // limit by 12 bytes although its content would be accepted as JSON.
  const struct {
    std::string text;
    // Positions count from 1. In the row with the comma too many, 4 spaces and 67 characters of
    // the job come first, the comma is column 72 and the brace column 73. The number 1e400 is
    // beyond the range of a double, and the bytes ed a0 80 encode a surrogate, which UTF-8
    // forbids.
    std::string message;
  } cases[] = {
      {"[" + job + "]", "JSON file must contain a 'jobs' array"},
      {"42", "JSON file must contain a 'jobs' array"},
      {"\"jobs\"", "JSON file must contain a 'jobs' array"},
      {"null", "JSON file must contain a 'jobs' array"},
      {R"({"job": [)" + job + "]}", "JSON file must contain a 'jobs' array"},
      {R"({"jobs": {"first": )" + job + "}}", "'jobs' must be an array"},
      {R"({"jobs": "clips/a.mov"})", "'jobs' must be an array"},
      {R"({"jobs": []})", "No jobs defined in JSON file"},
      {"", "Invalid JSON format: parse error at line 1, column 1: syntax error while parsing value - unexpected "
           "end of input; expected '[', '{', or a literal"},
      {"{\n  \"jobs\": [\n    " + job.substr(0, job.size() - 1) + ",}\n  ]\n}",
       "Invalid JSON format: parse error at line 3, column 73: syntax error while parsing object key - unexpected "
       "'}'; expected string literal"},
      {std::string(100000, '['), "Invalid JSON format: nesting deeper than 512 levels at line 1, column 513"},
      {R"({"jobs": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "Invalid JSON format: nesting deeper than 512 levels at line 1, column 521"},
      {"{\"jobs\": [{\"input\": \"a.mov\", \"start\": 1e400}]}",
       "Invalid JSON format: number overflow parsing '1e400' at line 1, column 39"},
      {"{\"jobs\": [{\"input\": \"clips/\xff.mov\"}]}",
       "JSON file is not valid UTF-8 text: " + path + " (line 1, column 28)"},
      {"{\n\"jobs\": [{\"input\": \"\xed\xa0\x80.mov\"}]}",
       "JSON file is not valid UTF-8 text: " + path + " (line 2, column 21)"},
      {R"({"jobs": []})" + std::string(cli::JOB_FILE_MAX_BYTES, ' '),
       "JSON file is larger than 16 MiB: " + path},
  };
  // The input named in the cases really exists, so none of them can fail for the lack of it.
  clip("a.mov");
  for (const auto& c : cases) {
    const auto result = run_job_text(c.text);
    EXPECT_EQ(result.status, 1) << c.message;
    // Compares the whole output: the "Validating" line must be absent, because the file is refused
    // before any job is looked at.
    EXPECT_EQ(result.out, SMALL_BANNER + "[X] Error: " + c.message + "\n");
  }
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(BatchRun, JobFilesThatCannotBeRead) {
  const std::string missing = (sandbox.path() / "no" / "jobs.json").string();
  const std::string folder = (sandbox.path() / "folder.json").string();
  // A folder whose name looks like a job file: opening it must give an error of its own rather
  // than empty text.
  fs::create_directories(folder);
  const std::string locked = sandbox.write("locked.json", R"({"jobs": []})").string();
  fs::permissions(locked, fs::perms::none);
  // Removing the permissions does not stop root from reading, so the test tries it out and leaves
  // that case out when the file still opens.
  const bool locked_readable = static_cast<bool>(std::ifstream(locked));  // so it is for root
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {missing, "JSON file not found: " + missing},
      {folder, "Cannot read JSON file " + folder + ": it is a directory"},
      {locked, "Cannot read JSON file " + locked + ": Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.path == locked && locked_readable) continue;
    const auto result = sandbox.run("ostrimo", {"--batch-json", c.path});
    EXPECT_EQ(result.status, 1) << c.path;
    EXPECT_EQ(result.out, SMALL_BANNER + "[X] Error: " + c.message + "\n");
  }
}

// Faults of one job, always job 2 of two: the first job is valid, and still nothing
// is converted.
TEST_F(BatchRun, InvalidJobsAreReportedBeforeAnyConversion) {
  const std::string a = clip("a.mov");
  const Json valid = copy_job(a);
  // Copies the valid job and changes one member, so that the message can come from that member
  // alone.
  auto with = [&](const char* key, Json value) {
    Json job = valid;
    job[key] = std::move(value);
    return job;
  };
  auto without = [&](const char* key) {
    Json job = valid;
    job.erase(key);
    return job;
  };
  const std::string missing = in_clips("missing.mov");
  // The job with only a profile lacks two fields and is reported for "input", which fixes the
  // order of the checks. The row with a NUL begins with the path of an existing file: cut at the
  // NUL, it would pass as a.mov. Format and profile names must match in case, and a preview
  // interval given as text is refused, although a start or end may be text.
  const struct {
    Json job;
    std::string message;
  } cases[] = {
      {Json(5), "must be an object"},
      {Json::array({a, "MKV", "Copy Streams"}), "must be an object"},
      {without("input"), "Missing 'input' field"},
      {without("format"), "Missing 'format' field"},
      {without("profile"), "Missing 'profile' field"},
      {Json{{"profile", "Copy Streams"}}, "Missing 'input' field"},
      {with("input", 5), "'input' must be a text"},
      {with("input", nullptr), "'input' must be a text"},
      {with("format", Json::array({"MKV"})), "'format' must be a text"},
      {with("profile", Json::object()), "'profile' must be a text"},
      {with("input", a + std::string(1, '\0') + "x"), "'input' must not contain a NUL character"},
      {with("input", missing), "Input file not found: " + missing},
      {with("format", "mkv"), "Invalid format 'mkv'. Use --list-formats to see available formats."},
      {with("profile", "copy streams"),
       "Invalid profile 'copy streams' for format 'MKV'. Use --list-profiles MKV to see available profiles."},
      {with("output", 5), "'output' must be a text"},
      {with("output", false), "'output' must be a text"},
      {with("output", Json::array()), "'output' must be a text"},
      {with("start", true), "'start' must be a text or a number"},
      {with("end", Json::array({10})), "'end' must be a text or a number"},
      {with("duration", Json::object()), "'duration' must be a text or a number"},
      {with("preview", Json::array()), "'preview' must be true or false, a number or a text"},
      {with("preview", Json::object()), "'preview' must be true or false, a number or a text"},
      {with("preview_interval", 0), "'preview_interval' must be a positive number"},
      {with("preview_interval", -1.5), "'preview_interval' must be a positive number"},
      {with("preview_interval", "2"), "'preview_interval' must be a positive number"},
      {with("preview_interval", true), "'preview_interval' must be a positive number"},
  };
  for (const auto& c : cases) {
    // The valid job goes first, so a program that converted while checking would reach ffmpeg
    // before it met the fault.
    const auto result = run_jobs(Json::array({valid, c.job}));
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_EQ(result.out,
              SMALL_BANNER + "\n[*] Validating 2 job(s)...\n\n[X] Validation failed: Job 2: " + c.message + "\n");
  }
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(BatchRun, SecondOfThreeJobsWithoutProfile) {
  // Here the faulty job stands between two good ones, all with existing inputs; neither the one
  // before it nor the one after it may run.
  Json second = copy_job(clip("b.mov"));
  second.erase("profile");
  const auto result = run_jobs({copy_job(clip("a.mov")), second, copy_job(clip("c.mov"))});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, SMALL_BANNER +
                            "\n[*] Validating 3 job(s)...\n\n[X] Validation failed: Job 2: Missing 'profile' field\n");
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(BatchRun, JobsRunInOrderWithHeadersAndSummary) {
  clip("b.mov");
  // The second input is written as "./clips//b.mov" on purpose: the header must show the bare file
  // name, and the output path must be tidied but stay relative.
  const auto result = run_jobs({copy_job(clip("a.mov")), copy_job("./clips//b.mov")});
  EXPECT_EQ(result.status, 0);
  const std::string start = SMALL_BANNER +
                            "\n[*] Validating 2 job(s)...\n\n[OK] All jobs validated successfully\n\n\n"
                            "[*] Processing 2 job(s)\n\n\n" +
                            SEPARATOR + "\n[1/2] Job 1: a.mov\n" + SEPARATOR +
                            "\n[>] Format: MKV -> Copy Streams\n\n[>] Converting: a.mov\n";
  // The start and the end are compared exactly, the middle only by search, since the lines of a
  // conversion include its time, which differs from run to run.
  EXPECT_EQ(result.out.substr(0, start.size()), start);
  EXPECT_TRUE(contains(result.out, "\n\n" + SEPARATOR + "\n[2/2] Job 2: b.mov\n" + SEPARATOR +
                                       "\n[>] Format: MKV -> Copy Streams\n\n[>] Converting: b.mov\n"));
  EXPECT_TRUE(ends_with(result.out, "\n\n" + SEPARATOR + "\n[*] Batch Processing Complete\n" + SEPARATOR +
                                        "\nSuccessful: 2/2\nFailed: 0/2\n"));
  ASSERT_EQ(sandbox.calls("ffmpeg").size(), 2u);
  // The output is the last argument of the ffmpeg call. For "./clips//b.mov" it has to be the
  // normal form of clips/b_converted.mkv.
  EXPECT_EQ(sandbox.calls("ffmpeg")[1].back(), normal_path("clips/b_converted.mkv"));
}

// Job 2 of three fails in ffmpeg; by default the batch stops there.
TEST_F(BatchRun, StopOnErrorAndNoStopOnError) {
  // By default jobs 1 and 2 reach ffmpeg and job 3 does not, giving 2 calls and the short summary.
  // With --no-stop-on-error there are 3 calls and the full summary, which lists the failure by its
  // number and name.
  const struct {
    Args options;
    std::size_t ffmpeg_calls;
    std::string tail;
  } cases[] = {
      {{},
       2,
       "\n[X] Conversion failed!\n[!] Use --verbose for detailed error output\n\n"
       "[X] Job 2 failed - stopping batch processing (--no-stop-on-error to continue)\n\n"
       "[*] Batch Summary:\n    Completed: 1/3\n    Failed: 1/3\n"},
      {{"--no-stop-on-error"},
       3,
       "\n\n" + SEPARATOR + "\n[*] Batch Processing Complete\n" + SEPARATOR +
           "\nSuccessful: 2/3\nFailed: 1/3\n\n[!] Failed jobs:\n  - Job 2: b.mov\n"},
  };
  // The fake ffmpeg fails only for the call that has b.mov among its arguments, so jobs 1 and 3
  // can succeed.
  sandbox.script("ffmpeg", {{"fail_if_arg", "b.mov"}});
  for (const auto& c : cases) {
    // Fresh folders per case: outputs of the previous case would block these.
    const std::string dir = c.options.empty() ? "stop/" : "go/";
    const Json jobs = {copy_job(clip(dir + "a.mov")), copy_job(clip(dir + "b.mov")), copy_job(clip(dir + "c.mov"))};
    sandbox.clear_calls("ffmpeg");
    const auto result = run_jobs(jobs, c.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(ends_with(result.out, c.tail)) << result.out;
    // The header of job 3 may appear only if job 3 was run, so both cases are covered by one
    // comparison.
    EXPECT_EQ(contains(result.out, "[3/3] Job 3: c.mov"), c.ffmpeg_calls == 3);
    EXPECT_EQ(sandbox.calls("ffmpeg").size(), c.ffmpeg_calls);
  }
}

// Numbers from the job file follow the clip-value rules; other members as given.
TEST_F(BatchRun, JobValuesBecomeTheArgumentList) {
  // Two numbers become a length: 10 - 5 gives "5.0", and 10.3 - 3 gives 7.300000000000001, printed
  // with all its digits. The number 0 as start means no clip at all, but the text "0" is passed on
  // and makes the name end in _clip. A duration wins over an end: 1.5e1 gives "15.0" beside an end
  // of 10. The largest 64-bit number must keep its digits; as a double it would end in 616.
  const struct {
    Json members;
    Args before_input;
    Args after_input;
    std::string output;  // relative to clips/, "" for the given one
  } cases[] = {
      {{{"start", 5}, {"end", 10}}, {"-ss", "5"}, {"-t", "5.0"}, "_clip.mkv"},
      {{{"start", 2.5}, {"end", 10}}, {"-ss", "2.5"}, {"-t", "7.5"}, "_clip.mkv"},
      {{{"start", 3}, {"end", 10.3}}, {"-ss", "3"}, {"-t", "7.300000000000001"}, "_clip.mkv"},
      {{{"start", 0}}, {}, {}, "_converted.mkv"},
      {{{"start", 0.0}, {"duration", nullptr}}, {}, {}, "_converted.mkv"},
      {{{"start", "0"}}, {"-ss", "0"}, {}, "_clip.mkv"},
      // Beside a start the end goes before the input, so it is measured in the input's time.
      {{{"start", 5}, {"end", "00:00:10"}}, {"-ss", "5", "-to", "00:00:10"}, {}, "_clip.mkv"},
      {{{"end", 10.0}}, {}, {"-to", "10.0"}, "_clip.mkv"},
      {{{"duration", 1.5e1}, {"start", 2}, {"end", 10}}, {"-ss", "2"}, {"-t", "15.0"}, "_clip.mkv"},
      // A start past the input's end is refused before anything runs; an end may lie past it.
      {{{"end", 18446744073709551615ull}}, {}, {"-to", "18446744073709551615"}, "_clip.mkv"},
      {{{"output", nullptr}, {"preview", false}, {"preview_interval", 3}}, {}, {}, "_converted.mkv"},
      {{{"output", ""}, {"preview", 0}, {"preview_interval", 0.5}}, {}, {}, "_converted.mkv"},
      {{{"output", "given"}, {"preview", ""}, {"comment", "ignored"}}, {}, {}, ""},
  };
  Json jobs = Json::array();
  std::vector<Args> expected;
  // Builds the job and the arguments expected for it side by side. The names in0, in1 and so on
  // keep the outputs of the rows apart, so all of them can run in one batch.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "in" + std::to_string(i);
    const std::string input = clip(name + ".mov");
    Json job = copy_job(input);
    // Null values are written into the job as null, so those rows check that a null member acts
    // like an absent one.
    for (const auto& [key, value] : cases[i].members.items()) job[key] = value;
    const std::string output = cases[i].output.empty() ? in_clips(name + "-given") : in_clips(name + cases[i].output);
    if (cases[i].output.empty()) job["output"] = output;
    jobs.push_back(job);
    Args args = {"ffmpeg"};
    args.insert(args.end(), cases[i].before_input.begin(), cases[i].before_input.end());
    args.insert(args.end(), {"-i", input});
    args.insert(args.end(), cases[i].after_input.begin(), cases[i].after_input.end());
    args.insert(args.end(), {"-c:v", "copy", "-c:a", "copy", output});
    expected.push_back(args);
  }
  const auto result = run_jobs(jobs);
  EXPECT_EQ(result.status, 0) << result.out;
  // Compares the list of calls as a whole, so a missing, extra or reordered job fails as well as a
  // wrong argument.
  EXPECT_EQ(sandbox.calls("ffmpeg"), expected);
}

TEST_F(BatchRun, PreviewFromAJobFileIsAskedFor) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "on Windows the colour check always passes, so the preview is never declined";
  const Json values[] = {true, 2, 0.5, "yes"};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // A new input for each value: with the same one, the output of the run before would already be
    // there.
    Json job = copy_job(clip(fmt::format("p{}.mov", i)));
    job["preview"] = values[i];
    // `Json::array` is needed for a single job, because a braced list with one JSON value may be
    // taken as a copy of that value rather than as an array.
    const auto result = run_jobs(Json::array({job}));
    // Without a terminal the preview declines and the conversion runs plainly.
    EXPECT_TRUE(contains(result.out, "falling back to standard progress")) << values[i].dump() << result.out;
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(BatchRun, FileListsConvertEveryFileAndSummarise) {
  // The missing path is relative and no file is made for it. The two files called same.mov lie in
  // different folders, so the summary lists the same name twice.
  const std::string a = clip("a.mov"), b = clip("b.mov"), missing = "clips/missing.mov";
  const std::string x = sandbox.write("x/same.mov", "v").string(), y = sandbox.write("y/same.mov", "v").string();
  // A missing file is a failure of its own and the others still run: 3 files, 2 calls. An unknown
  // format is likewise reported for each file with no call at all, where a job file would be
  // refused as a whole. In the last row ffmpeg does start twice and fails both times. The formats
  // differ between the rows that convert a.mov, so their outputs do not meet.
  const struct {
    Args files;
    Args options;
    int status;
    std::size_t ffmpeg_calls;
    std::vector<std::string> parts;
    std::string tail;
  } cases[] = {
      {{a, b},
       {"-f", "MKV", "-p", "Copy Streams"},
       0,
       2,
       {"\n[*] Batch Processing 2 file(s)\n\n\n" + SEPARATOR + "\n[1/2] Processing: a.mov\n" + SEPARATOR +
            "\n\n[>] Converting: a.mov\n",
        "\n" + SEPARATOR + "\n[2/2] Processing: b.mov\n" + SEPARATOR + "\n\n[>] Converting: b.mov\n"},
       "\n\n" + SEPARATOR + "\n[*] Batch Conversion Summary\n" + SEPARATOR +
           "\n  Total files: 2\n  Successful: 2\n  Failed: 0\n"},
      {{a, missing, b},
       {"-f", "MP4", "-p", "Fast H.264"},
       1,
       2,
       {"[2/3] Processing: missing.mov\n" + SEPARATOR + "\n[X] Error: Input file not found: " + missing + "\n\n" +
        SEPARATOR + "\n[3/3] Processing: b.mov\n"},
       "  Total files: 3\n  Successful: 2\n  Failed: 1\n\n  Failed files:\n    - missing.mov\n"},
      {{a, b},
       {"-f", "mkv", "-p", "Copy Streams"},
       1,
       0,
       {"[1/2] Processing: a.mov\n" + SEPARATOR + "\n[X] Error: Unknown format 'mkv'\n",
        "[2/2] Processing: b.mov\n" + SEPARATOR + "\n[X] Error: Unknown format 'mkv'\n"},
       "  Total files: 2\n  Successful: 0\n  Failed: 2\n\n  Failed files:\n    - a.mov\n    - b.mov\n"},
      {{x, y},
       {"-f", "Audio Only", "-p", "MP3 Standard"},
       1,
       2,
       {},
       "  Total files: 2\n  Successful: 0\n  Failed: 2\n\n  Failed files:\n    - same.mov\n    - same.mov\n"},
  };
  for (const auto& c : cases) {
    // Only the last case has files called same.mov, so one script serves all the cases.
    sandbox.script("ffmpeg", {{"fail_if_arg", "same.mov"}});
    sandbox.clear_calls("ffmpeg");
    const auto result = run_list(c.files, c.options);
    EXPECT_EQ(result.status, c.status) << c.tail;
    EXPECT_EQ(result.out.substr(0, SMALL_BANNER.size()), SMALL_BANNER);
    for (const auto& part : c.parts) EXPECT_TRUE(contains(result.out, part)) << part << "\n---\n" << result.out;
    EXPECT_TRUE(ends_with(result.out, c.tail)) << result.out;
    EXPECT_EQ(sandbox.calls("ffmpeg").size(), c.ffmpeg_calls);
  }
}

// Ctrl+C during an item ends either batch at once with status 130, without a summary.
TEST_F(BatchRun, InterruptStopsTheBatchAtOnce) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the interrupting ffmpeg is a shell script that signals its parent";
  const fs::path log = sandbox.bin() / "interrupting-ffmpeg.log";
  {
    // Replaces the fake ffmpeg by a script with a log of its own, so the calls are counted from
    // that log below. The block closes the file before it is run; a program file still open for
    // writing cannot be started on Linux.
    std::ofstream script(sandbox.bin() / "ffmpeg", std::ios::trunc);
    // $PPID is the process that started the script, so the signal reaches the program in the
    // middle of its conversion, as Ctrl+C would.
    script << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\nkill -INT $PPID\nexit 255\n";
  }
  fs::permissions(sandbox.bin() / "ffmpeg", fs::perms::owner_all);
  const std::string a = clip("a.mov"), b = clip("b.mov");
  // Both forms can use the same inputs, because the script writes no output that could stand in
  // the way of the second batch.
  const testing::ProgramResult results[] = {
      run_jobs({copy_job(a), copy_job(b)}),
      run_list({a, b}, {"-f", "MKV", "-p", "Copy Streams"}),
  };
  for (const auto& result : results) {
    EXPECT_EQ(result.status, 130);
    // The cancellation must be the last line, which also shows that no summary follows it.
    EXPECT_TRUE(ends_with(result.out, "\n[X] Conversion cancelled\n")) << result.out;
    EXPECT_FALSE(contains(result.out, "[2/2]"));
  }
  std::ifstream in(log);
  std::string line;
  int calls = 0;
  while (std::getline(in, line)) ++calls;
  EXPECT_EQ(calls, 2);  // one per batch
}

// --jobs 3: three jobs run at once, and each job's lines come out whole.
TEST_F(BatchRun, ParallelJobsPrintEachJobWhole) {
  // Keeps each conversion running long enough for three to overlap, so that lines printed without
  // a buffer would have the chance to mix.
  sandbox.script("ffmpeg", {{"sleep_ms", 150}});
  Json jobs = Json::array();
  for (int i = 1; i <= 6; ++i) jobs.push_back(copy_job(clip(fmt::format("p{}.mov", i))));
  const auto result = run_jobs(jobs, {"--jobs", "3"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(contains(result.out, "[*] Processing 6 job(s)\n\n[*] Running 3 conversions at once\n")) << result.out;
  for (int i = 1; i <= 6; ++i) {
    // Searches without the leading "[n/6" and without relying on the order of the blocks, since
    // jobs that run at once may finish in any order.
    const auto header = result.out.find(fmt::format("] Job {}: p{}.mov\n", i, i));
    ASSERT_NE(header, std::string::npos) << i;
    const auto done = result.out.find("[OK] Conversion time:", header);
    ASSERT_NE(done, std::string::npos) << i;
    // Looks for the next job header twice, from just after this header and from this job's closing
    // line. If another header lay between the two, the first search would find it earlier. For the
    // last block both searches find nothing and are equal as well.
    EXPECT_EQ(result.out.find("] Job ", header + 1), result.out.find("] Job ", done)) << "job " << i << " split";
  }
  EXPECT_TRUE(ends_with(result.out, "\nSuccessful: 6/6\nFailed: 0/6\n")) << result.out;
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 6u);
  // Three writers at once, each under the statistics file's lock: no record lost.
  EXPECT_TRUE(contains(sandbox.run("ostrimo", {"--stats"}).out, "Total conversions: 6\n"));
}

// Without --no-stop-on-error the first failure lets the running job finish and
// starts no new one; with it every job runs.
TEST_F(BatchRun, ParallelStopOnErrorStartsNothingNew) {
  // Job 2 has to be still running when job 1 fails, so that the test sees a running job finish
  // while waiting ones are not started.
  sandbox.script("ffmpeg", {{"sleep_ms", 300}});
  // Job 1 fails at once (its output is its input), while job 2 runs on.
  Json jobs = {copy_job(clip("s/bad.mov")), copy_job(clip("s/b.mov"))};
  jobs[0]["output"] = jobs[0]["input"];
  for (int i = 3; i <= 6; ++i) jobs.push_back(copy_job(clip(fmt::format("s/{}.mov", i))));
  const auto stopped = run_jobs(jobs, {"--jobs", "2"});
  EXPECT_EQ(stopped.status, 1);
  // At most one call, not exactly one: job 1 fails without ffmpeg, and it may do so before job 2
  // has started.
  EXPECT_LE(sandbox.calls("ffmpeg").size(), 1u);
  for (int i = 3; i <= 6; ++i) EXPECT_FALSE(contains(stopped.out, fmt::format("Job {}:", i))) << stopped.out;
  // The completed count is left open for the same reason: it is 1 if job 2 was under way and 0 if
  // it was not.
  EXPECT_TRUE(contains(stopped.out, "[X] Job 1 failed - stopping batch processing (--no-stop-on-error to continue)\n\n"
                                    "[*] Batch Summary:\n    Completed: "))
      << stopped.out;
  EXPECT_TRUE(ends_with(stopped.out, "/6\n    Failed: 1/6\n")) << stopped.out;

  sandbox.clear_calls("ffmpeg");
  // A new output folder keeps results of the first run out of the way. Job 1 names its own output,
  // which is still its input, so it fails again and the other 5 of 6 reach ffmpeg.
  const auto all = run_jobs(jobs, {"--jobs", "2", "--no-stop-on-error", "--output-dir", "second"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 5u);
  EXPECT_TRUE(ends_with(all.out, "Successful: 5/6\nFailed: 1/6\n\n[!] Failed jobs:\n  - Job 1: bad.mov\n")) << all.out;
}

TEST_F(BatchRun, ShardsTogetherRunEveryJobExactlyOnce) {
  Json jobs = Json::array();
  std::vector<std::string> inputs;
  for (int i = 0; i < 7; ++i) {
    inputs.push_back(clip(fmt::format("j{}.mov", i)));
    jobs.push_back(copy_job(inputs.back()));
  }
  std::vector<std::string> seen;
  for (int shard = 1; shard <= 3; ++shard) {
    sandbox.clear_calls("ffmpeg");
    const auto result = run_jobs(jobs, {"--shard", fmt::format("{}/3", shard)});
    EXPECT_EQ(result.status, 0) << result.out;
    // Positions 0 to 6 go round the three shards, so the first gets one more than the others.
    const std::size_t mine = shard == 1 ? 3 : 2;  // positions 0,3,6 / 1,4 / 2,5
    EXPECT_TRUE(contains(result.out, fmt::format("[*] Processing {} of 7 job(s) (shard {}/3)\n", mine, shard)));
    // The first item of shard s is position s - 1, shown as job s: shard 2 begins with "[1/2] Job
    // 2: j1.mov". The job number is the one in the file, not a new count for the shard.
    EXPECT_TRUE(contains(result.out, fmt::format("[1/{}] Job {}: j{}.mov\n", mine, shard, shard - 1))) << result.out;
    // A plain copy is called as ffmpeg, -i, input, so the input is argument 2.
    for (const auto& call : sandbox.calls("ffmpeg")) seen.push_back(call[2]);
  }
  // The shards append their inputs in the order 0, 3, 6, 1, 4, 2, 5. Sorting both lists leaves
  // only the question of whether each input occurs exactly once.
  std::sort(seen.begin(), seen.end());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_EQ(seen, inputs);  // each once: the union, no repeats

  // The file list shares out the same way.
  sandbox.clear_calls("ffmpeg");
  // Of positions 0 to 2, shard 2 of 2 gets position 1 alone. The separate output folder is needed
  // because the runs above have already written the outputs beside the inputs.
  const auto listed = run_list({inputs[0], inputs[1], inputs[2]},
                               {"-f", "MKV", "-p", "Copy Streams", "--shard", "2/2", "--output-dir", "listed"});
  EXPECT_TRUE(contains(listed.out, "[*] Batch Processing 1 of 3 file(s) (shard 2/2)\n")) << listed.out;
  ASSERT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  EXPECT_EQ(sandbox.calls("ffmpeg")[0][2], inputs[1]);
}

TEST_F(BatchRun, BadJobCountsAndShardsAreUsageErrors) {
  const std::string a = clip("a.mov");
  // A job count of 0 is refused here, although the same value inside `BatchSettings` means an
  // automatic choice. The other rows cover text, a negative and a too large number, and shards
  // outside 1 to the count or not written as two numbers.
  const Args cases[] = {{"--jobs", "0"}, {"--jobs", "x"}, {"--jobs", "-2"}, {"-j", "257"}, {"--shard", "0/3"},
                        {"--shard", "4/3"}, {"--shard", "3"},  {"--shard", "1/0"}, {"--shard", "a/b"}};
  for (const auto& options : cases) {
    const auto result = run_list({a}, [&] {
      Args all = {"-f", "MKV", "-p", "Copy Streams"};
      all.insert(all.end(), options.begin(), options.end());
      return all;
    }());
    // Status 2 marks a wrong command line, unlike the 1 of a failed batch, and the message goes to
    // standard error.
    EXPECT_EQ(result.status, 2) << options[1];
    EXPECT_TRUE(contains(result.err, "ostrimo: error: argument ")) << result.err;
  }
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

// A folder adds its media files at any depth, sorted; hidden ones, other files and an
// earlier run's outputs stay out. --output-dir mirrors the folders below it.
TEST_F(BatchRun, FoldersAddTheirMediaFiles) {
  // Of these eight names three remain: a.WAV, b.wav and sub/deep/c.flac. The upper-case extension
  // must count, while ".mp3" is a hidden file and not one with an extension.
  for (const char* name : {"lib/b.wav", "lib/a.WAV", "lib/sub/deep/c.flac", "lib/notes.txt", "lib/.hidden.wav",
                           "lib/.cache/d.wav", "lib/a_converted.mp3", "lib/.mp3"}) {
    sandbox.write(name, "v");
  }
  const std::string lib = (sandbox.path() / "lib").string();
  // a_converted.mp3 is a.WAV's output from an earlier run: skipped, and no input itself.
  const auto beside = run_list({lib}, {"-f", "Audio Only", "-p", "MP3 Standard", "--skip-existing"});
  EXPECT_EQ(beside.status, 0) << beside.out;
  // The count of 3 shows that a_converted.mp3 was left out as an input; the skip line shows that
  // the same file still serves as the finished output of a.WAV. A skipped item has its title on
  // that one line, without separators.
  EXPECT_TRUE(contains(beside.out, "\n[*] Batch Processing 3 file(s)\n\n\n[1/3] Processing: a.WAV - skipped, output exists: " +
                                       normal_path(lib + "/a_converted.mp3") + "\n\n" + SEPARATOR +
                                       "\n[2/3] Processing: b.wav\n"))
      << beside.out;
  EXPECT_TRUE(contains(beside.out, "[3/3] Processing: c.flac\n")) << beside.out;
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 2u);
  EXPECT_TRUE(fs::is_regular_file(sandbox.path() / "lib" / "sub" / "deep" / "c_converted.mp3"));

  sandbox.clear_calls("ffmpeg");
  for (const char* name : {"lib2/x.wav", "lib2/sub/deep/y.flac", "lib2/sub/z.mkv"}) sandbox.write(name, "v");
  const std::string out = (sandbox.path() / "out").string();
  // Mixes a folder with a single file. The folders below lib2 are repeated under the output
  // folder, but lib2 itself is not, and the single file goes directly into it.
  const auto mirrored = run_list({(sandbox.path() / "lib2").string(), clip("single.mov")},
                                 {"-f", "Audio Only", "-p", "MP3 Standard", "--output-dir", out});
  EXPECT_EQ(mirrored.status, 0) << mirrored.out;
  std::vector<std::string> outputs;
  for (const auto& call : sandbox.calls("ffmpeg")) outputs.push_back(call.back());
  // Compared in call order: files under sub come before x.wav because the listing is sorted by
  // path, and the file named second on the command line comes last.
  EXPECT_EQ(outputs, (std::vector<std::string>{normal_path(out + "/sub/deep/y_converted.mp3"),
                                               normal_path(out + "/sub/z_converted.mp3"),
                                               normal_path(out + "/x_converted.mp3"),
                                               normal_path(out + "/single_converted.mp3")}));

  // A folder holding just a text file and a hidden folder gives an empty list, which is an error
  // with status 1 and not a batch of nothing.
  sandbox.write("lib3/notes.txt", "v");
  sandbox.write("lib3/.hidden/e.wav", "v");
  const auto empty = run_list({(sandbox.path() / "lib3").string()}, {"-f", "Audio Only", "-p", "MP3 Standard"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(ends_with(empty.out, "[X] No media files found for batch conversion\n")) << empty.out;
}

// Two inputs whose outputs would be one file get two; two explicit outputs that are
// one file are refused when the job file is checked.
TEST_F(BatchRun, OutputsThatWouldRepeatAreKeptApart) {
  // Both inputs would become clip_converted.mp3. The first keeps that name, and the second puts
  // its own extension into it: clip_mov_converted.mp3.
  const std::string mp4 = clip("clip.mp4"), mov = clip("clip.mov");
  const auto listed = run_list({mp4, mov}, {"-f", "Audio Only", "-p", "MP3 Standard"});
  EXPECT_EQ(listed.status, 0) << listed.out;
  ASSERT_EQ(sandbox.calls("ffmpeg").size(), 2u);
  EXPECT_EQ(sandbox.calls("ffmpeg")[0].back(), normal_path(in_clips("clip_converted.mp3")));
  EXPECT_EQ(sandbox.calls("ffmpeg")[1].back(), normal_path(in_clips("clip_mov_converted.mp3")));
  EXPECT_TRUE(contains(listed.out, "[2/2] Processing: clip.mov\n" + SEPARATOR + "\n[!] " +
                                       normal_path(in_clips("clip_converted.mp3")) +
                                       " is also the output of file 1; this one writes " +
                                       normal_path(in_clips("clip_mov_converted.mp3")) + "\n"))
      << listed.out;

  sandbox.clear_calls("ffmpeg");
  // The job in the middle has no output of its own, so the repeat must be found between jobs that
  // are not neighbours.
  Json jobs = {copy_job(mp4), copy_job(mov), copy_job(mov)};
  jobs[0]["output"] = "out/same.mkv";
  // Another spelling of the path of job 1. The comparison has to see one file, while the message
  // shows the spelling used in the job.
  jobs[2]["output"] = "./out//same.mkv";
  const auto checked = run_jobs(jobs);
  EXPECT_EQ(checked.status, 1);
  EXPECT_TRUE(ends_with(checked.out, "[X] Validation failed: Job 3: Same output as job 1: ./out//same.mkv\n"))
      << checked.out;
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

TEST_F(BatchRun, SkipExistingSkipsFinishedJobsAndWritesUnderATemporaryName) {
  const std::string a = clip("a.mov"), b = clip("b.mov");
  // Stands for a finished output. Its content is no real video, as the existence of the file is
  // what decides.
  sandbox.write("clips/a_converted.mkv", "done");
  const auto result = run_jobs({copy_job(a), copy_job(b)}, {"--skip-existing"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(contains(result.out, "\n[1/2] Job 1: a.mov - skipped, output exists: " +
                                       normal_path(in_clips("a_converted.mkv")) + "\n"))
      << result.out;
  EXPECT_TRUE(ends_with(result.out, "Successful: 1/2\nFailed: 0/2\nSkipped: 1/2\n")) << result.out;
  ASSERT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  // ffmpeg wrote the temporary name; the program moved it into place.
  const Args call = sandbox.calls("ffmpeg")[0];
  // The option -y lets ffmpeg overwrite, so a partial file left at the temporary name does not
  // block the conversion.
  EXPECT_EQ(call[1], "-y");
  // The name still ends in .mkv, because ffmpeg chooses the container by the extension. The
  // leading dot makes it a hidden file, and folder listings leave those out.
  EXPECT_EQ(call.back(), normal_path(in_clips(".b_converted.ostrimo-partial.mkv")));
  EXPECT_TRUE(fs::is_regular_file(in_clips("b_converted.mkv")));
  EXPECT_FALSE(fs::exists(in_clips(".b_converted.ostrimo-partial.mkv")));
  EXPECT_TRUE(contains(result.out, "[OK] Success! File saved to: " + normal_path(in_clips("b_converted.mkv")) + "\n"));

  // A failed job leaves nothing at either name.
  sandbox.script("ffmpeg", {{"status", 1}, {"output_on_failure", true}});
  const auto failed = run_list({clip("c.mov")}, {"-f", "MKV", "-p", "Copy Streams", "--skip-existing"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(ends_with(failed.out, "  Total files: 1\n  Successful: 0\n  Failed: 1\n  Skipped: 0\n\n  Failed files:\n    - c.mov\n"))
      << failed.out;
  EXPECT_FALSE(fs::exists(in_clips("c_converted.mkv")));
  EXPECT_FALSE(fs::exists(in_clips(".c_converted.ostrimo-partial.mkv")));
}

// A job file interrupted with Ctrl+C in its third job, run again with --skip-existing:
// only the jobs left are converted, and every output is whole. Two of the inputs share
// a stem, so their outputs have two names, the same in both runs.
TEST_F(BatchRun, InterruptedJobFileRerunConvertsOnlyTheRest) {
  SystemMediaTools tools;
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the interrupting ffmpeg is a shell script that signals its parent";
  const fs::path wrap = sandbox.path() / "wrap";
  fs::create_directories(wrap);
  const fs::path log = wrap / "calls.log";
  {
    // The third call interrupts the program a moment after ffmpeg started.
    std::ofstream script(wrap / "ffmpeg", std::ios::trunc);
    // The signal is sent from the background while `exec` turns the script itself into the real
    // ffmpeg, so a genuine conversion is interrupted. The full path is needed: by its bare name,
    // the script would find and start itself.
    script << "#!/bin/sh\necho \"$*\" >> '" << log.string() << "'\n"
           << "if [ \"$(wc -l < '" << log.string() << "')\" -eq 3 ]; then (sleep 0.1; kill -INT $PPID) & fi\n"
           << "exec /usr/bin/ffmpeg \"$@\"\n";
  }
  // A file created by a stream is not executable until its permissions are set.
  fs::permissions(wrap / "ffmpeg", fs::perms::owner_all);
  // The script's folder comes first, so the program finds the script before the real ffmpeg. The
  // inputs below are made with the real search path and leave no line in the log.
  sandbox.search_path = wrap.string() + ":" + testing::real_tools_search_path();
  const char* names[] = {"t1.wav", "t2.wav", "t3.wav", "t4.wav", "tone.wav", "tone.flac"};
  Json jobs = Json::array();
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const std::string input = (sandbox.path() / names[i]).string();
    // Ten seconds of tone per input, with frequencies from 300 to 550; the known length is what
    // the outputs are measured against at the end.
    const auto made = testing::run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                            fmt::format("sine=frequency={}:duration=10", 300 + 50 * i), input},
                                           testing::real_tools_search_path());
    ASSERT_EQ(made.status, 0) << made.err;
    jobs.push_back({{"input", input}, {"format", "Audio Only"}, {"profile", "MP3 Standard"}});
  }
  // tone.wav and tone.flac share a stem, so the second output carries its extension. Were that
  // name different in the rerun, a finished output would not be recognised.
  const std::string outputs[] = {"t1_converted.mp3", "t2_converted.mp3", "t3_converted.mp3",
                                 "t4_converted.mp3", "tone_converted.mp3", "tone_flac_converted.mp3"};
  const auto interrupted = run_jobs(jobs, {"--skip-existing"});
  EXPECT_EQ(interrupted.status, 130) << interrupted.out;
  std::size_t finished = 0;
  for (const auto& output : outputs) finished += fs::exists(sandbox.path() / output) ? 1 : 0;
  EXPECT_GE(finished, 2u);
  EXPECT_LE(finished, 3u);  // the third may have ended before the interrupt arrived
  EXPECT_FALSE(fs::exists(sandbox.path() / "t4_converted.mp3"));

  const auto rerun = run_jobs(jobs, {"--skip-existing"});
  EXPECT_EQ(rerun.status, 0) << rerun.out;
  // With 2 outputs finished before the interrupt, the rerun must report 4 successes and 2 skipped;
  // with 3 finished, 3 and 3.
  EXPECT_TRUE(ends_with(rerun.out, fmt::format("Successful: {}/6\nFailed: 0/6\nSkipped: {}/6\n", 6 - finished, finished)))
      << rerun.out;
  std::ifstream in(log);
  std::string line;
  std::size_t calls = 0;
  while (std::getline(in, line)) ++calls;
  // Three calls in the first run and one for each output still missing: 3 + 6 - 2 = 7, or 6 if the
  // third had finished.
  EXPECT_EQ(calls, 3 + 6 - finished);
  for (const auto& output : outputs) {
    // A cut-off output would be shorter than its input. The tolerance leaves room for the padding
    // that MP3 encoding adds.
    const auto seconds = probe_duration(tools, (sandbox.path() / output).string(), nullptr);
    ASSERT_TRUE(seconds) << output;
    EXPECT_NEAR(*seconds, 10.0, 0.1) << output;
  }
  for (const auto& entry : fs::directory_iterator(sandbox.path())) {
    EXPECT_FALSE(contains(entry.path().filename().string(), "ostrimo-partial")) << entry.path();
  }
}

// Both forms with the real ffmpeg, then the statistics report counts them (profiles
// whose encoders every ffmpeg has, the small Windows test build's too).
TEST_F(BatchRun, RealConversionsAreRecorded) {
  // Lets the program find the ffmpeg installed on the machine in place of the fake one.
  sandbox.search_path = testing::process_search_path();
  const std::string names[] = {"a.mp4", "b.mp4", "c.mp4"};
  for (const auto& name : names) {
    fs::copy_file(testing::sample_clip("batch-" + name, 1.0, 64, 48), sandbox.path() / name);
  }
  // Covers three ways of naming an output: the clip range gives a_clip.mp4, the audio profile
  // b_converted.m4a, and the last job names its own path.
  const Json jobs = {
      {{"input", "a.mp4"}, {"format", "MP4"}, {"profile", "Fast H.264"}, {"start", 0.25}, {"end", 0.75}},
      {{"input", "b.mp4"}, {"format", "Audio Only"}, {"profile", "AAC High Quality"}},
      {{"input", "c.mp4"}, {"format", "MKV"}, {"profile", "Copy Streams"}, {"output", "out/explicit.mkv"}},
  };
  // Must exist beforehand, because the batch creates folders only when --output-dir is given.
  fs::create_directories(sandbox.path() / "out");
  const auto json_run = run_jobs(jobs);
  EXPECT_EQ(json_run.status, 0) << json_run.out;
  EXPECT_TRUE(ends_with(json_run.out, "Successful: 3/3\nFailed: 0/3\n"));
  // Uses two of the inputs again; as MKV their derived outputs differ from the three written
  // above, so nothing is in the way.
  const auto list_run = sandbox.run("ostrimo", {"--batch", "a.mp4", "c.mp4", "-f", "MKV", "-p", "Copy Streams"});
  EXPECT_EQ(list_run.status, 0) << list_run.out;
  for (const char* output : {"a_clip.mp4", "b_converted.m4a", "out/explicit.mkv", "a_converted.mkv", "c_converted.mkv"}) {
    const fs::path file = sandbox.path() / output;
    EXPECT_TRUE(fs::is_regular_file(file) && fs::file_size(file) > 0) << output;
  }
  const auto stats = sandbox.run("ostrimo", {"--stats"});
  EXPECT_EQ(stats.status, 0);
  // Three jobs and two listed files make 5 records. The MKV profile has 3 of them: one from the
  // job file and two from the list.
  EXPECT_TRUE(contains(stats.out, "Total conversions: 5\n")) << stats.out;
  EXPECT_TRUE(contains(stats.out, "  Audio Only - AAC High Quality\n    Conversions: 1\n")) << stats.out;
  EXPECT_TRUE(contains(stats.out, "  MKV - Copy Streams\n    Conversions: 3\n")) << stats.out;
  EXPECT_TRUE(contains(stats.out, "  MP4 - Fast H.264\n    Conversions: 1\n")) << stats.out;
}

}  // namespace
}  // namespace ostrimo
