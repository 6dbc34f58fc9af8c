// The runner against the fake ffmpeg program (progress, failures, retries, clean-up,
// cancel), and its decisions against media tools in memory, where no process starts.
#include "conversion/conversion_runner.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "conversion/fake_media_tools.hpp"
#include "conversion/system_media_tools.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Keeps everything the runner reports.
struct RecordingSink : ProgressSink {
  // Progress and retry notices are stored by value in the order they came, so a test can index
  // them after the run. They pile up over several runs of one test unless it clears them.
  void on_progress(const Progress& progress) override { readings.push_back(progress); }
  void on_retry(const RetryNotice& notice) override { retries.push_back(notice); }
  // The line arrives as a view, so its text is copied into an owned string that stays valid after
  // the call. The character that ended the line is dropped.
  void on_output(std::string_view line, char) override { lines.emplace_back(line); }
  std::vector<Progress> readings;
  std::vector<RetryNotice> retries;
  std::vector<std::string> lines;
};

// Runs here start a real process: the scripted ffmpeg in the sandbox, reached through
// SystemMediaTools. GoogleTest builds a new fixture for each test, so recorded calls, the sink and
// the token start fresh.
class Runner : public ::testing::Test {
 protected:
  // Only builds the argument list; it neither creates nor checks the output. The output goes last,
  // which lets tests find options added by a retry just before the end of the list. The replace
  // decision keeps its default, under which an existing output is refused.
  ConversionRun run_to(const std::string& output_name, const Args& middle = {"-c:v", "libx264"}) {
    ConversionRun run;
    run.input = input;
    run.output = (sandbox.path() / output_name).string();
    run.args = {(sandbox.bin() / "ffmpeg").string(), "-i", input};
    run.args.insert(run.args.end(), middle.begin(), middle.end());
    run.args.push_back(run.output);
    return run;
  }

  testing::ProgramSandbox sandbox{{}};
  // Initialised from the sandbox, so it must stay declared after it: members are built in
  // declaration order.
  std::string input = sandbox.write("in.mov", "not really a film").string();
  RecordingSink sink;
  platform::CancelToken cancel;
  SystemMediaTools tools;
};

TEST_F(Runner, ProgressAndSuccess) {
  // The heading ends in a newline, the first status line in a bare carriage return and the second
  // in both. Two readings arrive only if lines are split at a carriage return as well.
  sandbox.script("ffmpeg", {{"stderr", "Stream mapping:\nsize= 1kB time=00:00:01.00 bitrate=N/A speed=2.0x\r"
                                       "size= 2kB time=00:00:02.50 bitrate=N/A speed=2.5x\r\n"}});
  auto run = run_to("out.mp4");
  // The total comes from the caller, not from ffmpeg's output, and is handed on in each reading.
  run.total_seconds = 5.0;
  const auto outcome = run_conversion(tools, run, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::succeeded);
  ASSERT_EQ(sink.readings.size(), 2u);
  EXPECT_EQ(sink.readings[1].seconds, 2.5);
  EXPECT_EQ(sink.readings[1].total, 5.0);
  EXPECT_EQ(sink.readings[1].speed, 2.5);
  EXPECT_EQ(sink.lines.front(), "Stream mapping:");
  EXPECT_TRUE(fs::exists(run.output));
}

// The first case shows a generic "Error initializing" line giving way to the encoder's line above
// it. In the third there is no such line above, so the generic one stands. With no output at all
// the run still fails, with an empty reason.
TEST_F(Runner, FailureGivesTheErrorLineAndRemovesWhatItWrote) {
  const struct {
    std::string stderr_text;
    int status;
    std::string error;
  } cases[] = {
      {"[libx264 @ 0x55d0] height not divisible by 2 (720x405)\n"
       "Error initializing output stream 0:0 -- Error while opening encoder for output stream #0:0 - maybe "
       "incorrect parameters such as bit_rate, rate, width or height\nConversion failed!\n",
       1, "height not divisible by 2 (720x405)"},
      {"in.mov: Invalid data found when processing input\n", 1, "in.mov: Invalid data found when processing input"},
      {"Error initializing output stream 0:0 -- boom\nsize= 0kB time=00:00:00.00 bitrate=N/A speed=0x\n\n"
       "Conversion failed!\n",
       1, "Error initializing output stream 0:0 -- boom"},
      {"", 1, ""},
      // ffmpeg says so itself when nothing was encoded, and ends with status 0.
      {"size= 0kB time=00:00:00.00 bitrate=N/A speed=0x\nOutput file is empty, nothing was encoded (check -ss / -t "
       "/ -frames parameters if used)\n",
       0, "Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)"},
  };
  for (const auto& c : cases) {
    // output_on_failure makes the fake write its file even when it ends with an error; otherwise
    // there would be nothing to remove.
    sandbox.script("ffmpeg", {{"stderr", c.stderr_text}, {"status", c.status}, {"output_on_failure", true}});
    // Each pass uses the same output name. This works because the failed run before it removed its
    // file; a leftover would have this run refused instead.
    const auto run = run_to("out.mkv", {"-c:v", "copy"});
    const auto outcome = run_conversion(tools, run, sink, cancel);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed) << c.error;
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_TRUE(outcome.output_removed) << c.error;
    EXPECT_FALSE(fs::exists(run.output)) << c.error;
  }
}

TEST_F(Runner, AFileThatStoodThereBeforeStaysUnlessFfmpegWroteIt) {
  // Built before the file exists, which makes no difference, since run_to does not look at the
  // disk.
  const auto run = run_to("kept.mkv", {"-c:v", "copy"});
  sandbox.write("kept.mkv", "precious");
  EXPECT_EQ(run_conversion(tools, run_to("kept.mkv"), sink, cancel).refusal, RunOutcome::Refusal::output_exists);
  auto found_free = run;
  // Stands for a caller that saw no file there earlier. One has appeared since, so the run is
  // refused just as with the default decision.
  found_free.replace = ReplaceDecision::found_free;
  EXPECT_EQ(run_conversion(tools, found_free, sink, cancel).refusal, RunOutcome::Refusal::output_exists);
  // Both refusals came before ffmpeg was started, so the existing file was never at risk.
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());

  auto agreed = run;
  agreed.replace = ReplaceDecision::replace;
  // This ffmpeg fails without touching the output. Permission to replace is not enough to delete
  // the file: the old content must survive.
  sandbox.script("ffmpeg", {{"status", 1}});
  EXPECT_FALSE(run_conversion(tools, agreed, sink, cancel).output_removed);
  EXPECT_EQ(testing::read_file(run.output), "precious");

  // Now ffmpeg writes before it fails. The old content is already lost and what remains is a
  // broken result, so it is removed.
  sandbox.script("ffmpeg", {{"status", 1}, {"output_on_failure", true}});
  EXPECT_TRUE(run_conversion(tools, agreed, sink, cancel).output_removed);
  EXPECT_FALSE(fs::exists(run.output));
}

// The faces ask this once, before any question about an existing output, and run
// nothing when it holds.
TEST_F(Runner, AnOutputThatIsTheInputIsToldApartFromOtherFiles) {
  sandbox.write("other.mov", "another film");
  struct Case {
    std::string output;
    bool is_input;
  };
  // The same file can be spelled in several ways, so comparing the strings would not do. The test
  // makes no directory "sub", so the third spelling must be recognised without it. The last entry
  // is a numbered pattern for which no picture exists.
  std::vector<Case> cases = {
      {input, true},
      {(sandbox.path() / "." / "in.mov").string(), true},
      {(sandbox.path() / "sub" / ".." / "in.mov").string(), true},
      {(sandbox.path() / "other.mov").string(), false},
      {(sandbox.path() / "new.mkv").string(), false},
      {(sandbox.path() / "in_%04d.png").string(), false},
  };
  if (!platform::HOST_IS_WINDOWS) {  // symbolic links need rights a Windows user lacks
    fs::create_symlink(input, sandbox.path() / "link.mov");
    cases.push_back({(sandbox.path() / "link.mov").string(), true});
    // A pattern counts as the input when a file it would write leads there: frames_%04d.png with
    // number 1 gives frames_0001.png, which links to the input.
    fs::create_symlink(input, sandbox.path() / "frames_0001.png");
    cases.push_back({(sandbox.path() / "frames_%04d.png").string(), true});
  }
  for (const Case& c : cases) EXPECT_EQ(output_is_input(input, c.output), c.is_input) << c.output;
}

TEST_F(Runner, MissingFfmpeg) {
  auto run = run_to("out.mkv");
  // Replaces only the program, the first item of the list, with a path where nothing exists.
  run.args[0] = (sandbox.path() / "no-such-ffmpeg").string();
  const auto outcome = run_conversion(tools, run, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::not_found);
  // Checks that there is a message but not its wording.
  EXPECT_FALSE(outcome.error.empty());
}

TEST_F(Runner, OddSizesAndRefusedChannelLayoutsAreRetriedOnce) {
  // A real clip is needed because the padding depends on the picture size found in the input.
  // run_to reads this member at each call, so later runs use the clip too.
  input = testing::sample_clip("odd_1s_71x41.mkv", 1, 71, 41).string();
  // The first attempt fails after writing a file and the second succeeds. The script sets no error
  // text for the failure, so the retry does not hang on a particular message.
  sandbox.script("ffmpeg", {{"runs", {{{"status", 1}, {"output_on_failure", true}}, {{"status", 0}}}}});
  auto outcome = run_conversion(tools, run_to("padded.mp4"), sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::succeeded);
  EXPECT_TRUE(outcome.padded_to_even_size);
  ASSERT_EQ(sink.retries.size(), 1u);
  EXPECT_EQ(sink.retries[0].encoder, "libx264");
  EXPECT_EQ(sink.retries[0].size.width, 71);
  auto calls = sandbox.calls("ffmpeg");
  ASSERT_EQ(calls.size(), 2u);
  // The failed attempt may have left a file at the output path. Without -y ffmpeg would ask before
  // overwriting it, or give up.
  EXPECT_EQ(calls[1][1], "-y");
  // The range covers the two items before the output. The filter rounds each side up to an even
  // number: 71x41 becomes 72x42.
  EXPECT_EQ(Args(calls[1].end() - 3, calls[1].end() - 1), (Args{"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"}));

  // Calls and notices from the first half would otherwise be counted again below.
  sandbox.clear_calls("ffmpeg");
  sink.retries.clear();
  const std::string refusal = "[libopus @ 0x1] Invalid channel layout 5.1(side) for specified mapping family -1.\n";
  // Both attempts are refused alike, so the test can tell whether a third would follow.
  sandbox.script("ffmpeg", {{"runs", {{{"status", 1}, {"stderr", refusal}}, {{"status", 1}, {"stderr", refusal}}}}});
  outcome = run_conversion(tools, run_to("remapped.webm", {"-c:a", "libopus"}), sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed);
  EXPECT_TRUE(outcome.channel_layout_converted);
  EXPECT_EQ(outcome.error, "Invalid channel layout 5.1(side) for specified mapping family -1.");
  ASSERT_EQ(sink.retries.size(), 1u);
  EXPECT_EQ(sink.retries[0].kind, RetryNotice::Kind::channel_layout);
  calls = sandbox.calls("ffmpeg");
  ASSERT_EQ(calls.size(), 2u);  // once, not again and again
  EXPECT_EQ(Args(calls[1].end() - 3, calls[1].end() - 1), (Args{"-af", "aformat=channel_layouts=7.1|5.1|stereo|mono"}));
}

TEST_F(Runner, CancelFromAnotherThreadWhileFfmpegPrintsNothing) {
  // Ten minutes, far longer than the test should take: the run ends early only if cancelling stops
  // the silent process.
  sandbox.script("ffmpeg", {{"sleep_ms", 600000}});
  for (const auto streams : {OutputStreams::standard_error, OutputStreams::merged}) {
    // The fake writes its output before it sleeps, as ffmpeg has written part of it.
    auto run = run_to(streams == OutputStreams::merged ? "merged.mkv" : "partial.mkv");
    run.streams = streams;
    // A new token for each pass, since one that is already cancelled would keep the second run
    // from starting.
    platform::CancelToken token;
    // Cancels once the fake has written (not only made the file), however slowly it starts.
    std::thread canceller([&] {
      // Bounds the wait: if the fake never writes, the token is still pulled, so the run can end
      // and the checks below report the failure.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      const auto written = [&] {
        std::error_code error;
        // For a missing file file_size returns the largest value of its type, which is above 0.
        // The error check is what makes this false, and it has to come after the call that sets
        // it.
        return fs::file_size(run.output, error) > 0 && !error;
      };
      while (!written() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      token.cancel();
    });
    const auto outcome = run_conversion(tools, run, sink, token);
    // The thread holds references to run and token, so it must end before they leave scope.
    canceller.join();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::cancelled);
    EXPECT_TRUE(outcome.partial_output_kept);
    EXPECT_TRUE(fs::exists(run.output));
  }
  // A token cancelled before the run starts nothing.
  sandbox.clear_calls("ffmpeg");
  platform::CancelToken pulled;
  pulled.cancel();
  EXPECT_EQ(run_conversion(tools, run_to("never.mkv"), sink, pulled).kind, RunOutcome::Kind::cancelled);
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
}

// The runner's decisions with the tools in memory: which attempts it makes, with which
// lists, and what it leaves on disk.
class RunnerLogic : public ::testing::Test {
 protected:
  // Nothing is started here, so a bare program name will do. The output must be the last item
  // because FakeMediaTools writes its bytes to args.back().
  ConversionRun run_to(const std::string& name, const Args& middle = {"-c:v", "libx264"}) {
    ConversionRun run;
    run.input = input;
    run.output = (dir.path() / name).string();
    run.args = {"ffmpeg", "-i", input};
    run.args.insert(run.args.end(), middle.begin(), middle.end());
    run.args.push_back(run.output);
    return run;
  }
  // The fake finds answers by the whole argument list, so pass the list built by the function the
  // runner uses. A list that differs in one item gets not_found.
  void answer_probe(const Args& args, const std::string& out) {
    tools.answers.insert_or_assign(args, ToolAnswer{0, out});
  }

  testing::TempDir dir;
  // No file is made at this path; what a probe says about it comes from tools.answers.
  std::string input = (dir.path() / "in.mov").string();
  FakeMediaTools tools;
  RecordingSink sink;
  platform::CancelToken cancel;
};

TEST_F(RunnerLogic, StartFailuresAreNamedAndLeaveNothing) {
  const struct {
    Error error;
    RunOutcome::Kind kind;
  } cases[] = {
      {Error::of(Error::Kind::not_found, "No such file or directory"), RunOutcome::Kind::not_found},
      {Error::of(Error::Kind::permission, "Permission denied"), RunOutcome::Kind::cannot_start},
      {Error::of(Error::Kind::other, "Too many open files"), RunOutcome::Kind::cannot_start},
  };
  // One run is scripted per pass, and once it is used up the fake lets every attempt succeed. The
  // expected failure therefore also shows that no second attempt was made.
  for (const auto& c : cases) {
    FakeRun refusing;
    refusing.start_error = c.error;
    tools.runs = {refusing};
    const auto outcome = run_conversion(tools, run_to("out.mp4"), sink, cancel);
    EXPECT_EQ(outcome.kind, c.kind) << c.error.message;
    EXPECT_EQ(outcome.error, c.error.message);
    EXPECT_FALSE(fs::exists(dir.path() / "out.mp4"));
  }
}

TEST_F(RunnerLogic, AnOddPictureIsPaddedOnceAfterAProbe) {
  // The probe's answer, not the numbers in the error line, supplies the size reported in the retry
  // notice.
  answer_probe(picture_size_probe_args(input), R"({"streams": [{"width": 71, "height": 41}]})");
  // Both scripted attempts fail and a third would succeed, so a failed outcome means that the
  // runner stopped after two. Each writes its output first, which gives the clean-up something to
  // remove.
  tools.runs = {fake_run({"[libx264 @ 0x1] width not divisible by 2 (71x41)"}, 1), fake_run({}, 1)};
  const auto run = run_to("padded.mp4");
  const auto outcome = run_conversion(tools, run, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed);
  EXPECT_TRUE(outcome.padded_to_even_size);
  EXPECT_TRUE(outcome.output_removed);
  EXPECT_FALSE(fs::exists(run.output));
  ASSERT_EQ(tools.conversions.size(), 2u);  // padded once, not again
  EXPECT_EQ(tools.conversions[1], even_size_retry_args(run.args));
  ASSERT_EQ(sink.retries.size(), 1u);
  EXPECT_EQ(sink.retries[0].size.width, 71);
}

// A probe that gives no answer (timed out, cannot start, says nothing useful) leaves the
// size unknown: the failure stands and nothing is retried.
TEST_F(RunnerLogic, NoRetryWithoutAnAnswerFromTheProbe) {
  // Two queries that fail outright, one that ends with status 1, and one that ends with status 0
  // but whose text is not JSON.
  const Result<ToolAnswer> answers[] = {failure(Error::of(Error::Kind::timed_out)),
                                        failure(Error::of(Error::Kind::not_found)), ToolAnswer{1, ""},
                                        ToolAnswer{0, "not json"}};
  for (const auto& answer : answers) {
    tools.answers.insert_or_assign(picture_size_probe_args(input), answer);
    // The fake only adds to this record, so without clearing it the count would grow with each
    // pass.
    tools.conversions.clear();
    tools.runs = {fake_run({"[libx264 @ 0x1] height not divisible by 2 (70x41)"}, 1)};
    const auto outcome = run_conversion(tools, run_to("out.mp4"), sink, cancel);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed);
    EXPECT_EQ(outcome.error, "height not divisible by 2 (70x41)");
    EXPECT_EQ(tools.conversions.size(), 1u);
  }
}

TEST_F(RunnerLogic, ManyChannelsAreDownmixedWhenTheEncoderCannotBeSetUp) {
  answer_probe(audio_layout_probe_args(input), R"({"streams": [{"channels": 8, "channel_layout": "7.1"}]})");
  // Only the failing attempt is scripted; the retry gets the fake's default run, which writes a
  // file and ends with status 0.
  tools.runs = {fake_run({"[libvorbis @ 0x1] encoder setup failed"}, 1)};
  const auto run = run_to("out.ogg", {"-c:a", "libvorbis"});
  const auto outcome = run_conversion(tools, run, sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::succeeded);
  EXPECT_TRUE(outcome.downmixed_to_stereo);
  ASSERT_EQ(tools.conversions.size(), 2u);
  EXPECT_EQ(tools.conversions[1], stereo_retry_args(run.args));
  ASSERT_EQ(sink.retries.size(), 1u);
  EXPECT_EQ(sink.retries[0].layout, "7.1");
}

// ffmpeg that lacks the encoder is not retried in another shape, and not even probed.
TEST_F(RunnerLogic, AMissingEncoderIsNotRetried) {
  tools.runs = {fake_run({"Unknown encoder 'libx264'"}, 1)};
  const auto outcome = run_conversion(tools, run_to("out.mp4"), sink, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed);
  EXPECT_EQ(tools.conversions.size(), 1u);
  // The error line alone settles the matter, so not even a probe is made.
  EXPECT_TRUE(tools.queries.empty());
}

TEST_F(RunnerLogic, ACancelledRunKeepsWhatItWroteUnlessEmpty) {
  for (const std::string written : {"part of a film", ""}) {
    FakeRun busy;
    // write_output stays true, so the empty string still creates a file, of 0 bytes. The thread
    // below needs it to appear before it can cancel.
    busy.output_bytes = written;
    busy.wait_for_cancel = true;
    tools.runs = {busy};
    platform::CancelToken token;
    const auto run = run_to("partial.mkv");
    std::thread closing([&] {
      while (!fs::exists(run.output)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Cancelling as soon as the file appears does not cut the content short: the fake finishes
      // writing before it waits for the token.
      token.cancel();
    });
    const auto outcome = run_conversion(tools, run, sink, token);
    closing.join();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::cancelled);
    // A partial file is worth keeping only if it holds something; an empty one is removed.
    EXPECT_EQ(outcome.partial_output_kept, !written.empty());
    EXPECT_EQ(fs::exists(run.output), !written.empty());
    // Both passes use the same name, so the file kept by the first must go. After the second there
    // is nothing left, and remove then returns false without throwing.
    fs::remove(run.output);
  }
}

TEST_F(RunnerLogic, ProgressIsReportedUntilTheTokenIsPulled) {
  // This run does not wait for the token and ends with status 0, so the cancelled outcome comes
  // from the token and not from ffmpeg's status.
  FakeRun run_lines;
  run_lines.lines = {"size= 1kB time=00:00:01.00 bitrate=N/A speed=1x",
                     "size= 2kB time=00:00:02.00 bitrate=N/A speed=1x"};
  tools.runs = {run_lines};
  // Cancels from inside the callback, so the token is pulled at a known point: after the first
  // status line and before the second.
  struct CancellingSink : RecordingSink {
    platform::CancelToken* token = nullptr;
    void on_progress(const Progress& progress) override {
      RecordingSink::on_progress(progress);
      token->cancel();
    }
  } cancelling;
  cancelling.token = &cancel;
  auto run = run_to("out.mkv");
  run.total_seconds = 4.0;
  const auto outcome = run_conversion(tools, run, cancelling, cancel);
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::cancelled);
  // The second status line came after the cancel and gives no reading.
  ASSERT_EQ(cancelling.readings.size(), 1u);
  EXPECT_EQ(cancelling.readings[0].total, 4.0);
  EXPECT_EQ(cancelling.lines.size(), 2u);  // every line is still shown
}

}  // namespace
}  // namespace ostrimo
