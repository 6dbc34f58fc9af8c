// Sized encodes with the real ffmpeg on tiny generated clips: both passes, the pass
// logs' folder, the corrective encode.
#include "conversion/sized_runner.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "conversion/fake_media_tools.hpp"
#include "conversion/sized_plan.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/real_encoders.hpp"
#include "conversion/system_media_tools.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

struct PassRecordingSink : ProgressSink {
  void on_progress(const Progress& progress) override {
    passes_seen.push_back(progress.pass);
    if (cancel_on_pass && progress.pass == cancel_on_pass) cancel->cancel();
  }
  void on_retry(const RetryNotice& notice) override { retries.push_back(notice); }
  std::vector<int> passes_seen;
  std::vector<RetryNotice> retries;
  int cancel_on_pass = 0;
  platform::CancelToken* cancel = nullptr;
};

class SizedRun : public ::testing::Test {
 protected:
  // The plan and run for converting the shared tiny clip to `profile` at `target`.
  std::pair<ConversionRun, SizedEncode> planned(const char* format, const char* profile, std::uint64_t target,
                                                const std::string& stem) {
    const std::string output =
        (dir.path() / stem).string() + output_extension(*FORMATS.find(format), *FORMATS.find_profile(format, profile));
    ConversionRequest request{input, output, format, profile, {}};
    request.target_bytes = target;
    const auto choice = check_request(request);
    EXPECT_TRUE(choice);
    const auto plan = fit_plan_to_size(plan_conversion(request, *choice), request, {2.0, true});
    EXPECT_TRUE(plan) << format << " / " << profile;
    ConversionRun run;
    run.args = plan->args;
    run.args.front() = "ffmpeg";
    run.input = plan->input;
    run.output = plan->output;
    run.total_seconds = 2.0;
    return {run, *plan->sized};
  }

  bool logs_left() const { return !fs::is_empty(logs.path()); }

  std::string input = testing::sample_clip("sized_64x48_2s.mp4", 2.0, 64, 48).string();
  testing::TempDir dir;
  testing::TempDir logs;
  PassRecordingSink sink;
  platform::CancelToken cancel;
  SystemMediaTools tools;
  int run_count = 0;
};

struct ProfileName {
  const char* format;
  const char* profile;
};

void PrintTo(const ProfileName& name, std::ostream* out) { *out << name.format << " / " << name.profile; }

class SizedVideoRun : public SizedRun, public ::testing::WithParamInterface<ProfileName> {};

TEST_P(SizedVideoRun, TwoPassesStayInsideTheTarget) {
  const auto [format, profile] = GetParam();
  if (!testing::real_ffmpeg_runs(format, profile)) GTEST_SKIP() << "this ffmpeg lacks an encoder of " << profile;
  for (const std::uint64_t target : {120u * 1024u, 300u * 1024u}) {
    SCOPED_TRACE(fmt::format("{} / {} at {}", format, profile, target));
    const auto [run, sized] = planned(format, profile, target, fmt::format("out_{}", target));
    EXPECT_TRUE(sized.two_pass);
    sink.passes_seen.clear();
    const auto outcome = run_sized_conversion(tools, run, sized, sink, cancel, logs.path());
    ASSERT_EQ(outcome.kind, RunOutcome::Kind::succeeded) << outcome.error;
    EXPECT_LE(fs::file_size(run.output), target);
    EXPECT_FALSE(logs_left());
    ASSERT_FALSE(sink.passes_seen.empty());
    EXPECT_EQ(sink.passes_seen.front(), 1);
    EXPECT_EQ(sink.passes_seen.back(), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(EverySizableVideoEncoder, SizedVideoRun,
                         ::testing::Values(ProfileName{"MP4", "Fast H.264"}, ProfileName{"MP4", "Balanced H.265"},
                                           ProfileName{"WebM", "Fast VP9"}, ProfileName{"WebM", "VP8 Legacy"},
                                           ProfileName{"AVI", "XVID Compatible"}, ProfileName{"FLV", "Balanced"},
                                           ProfileName{"MKV", "High Quality H.265"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(SizedRun, AudioOnlyProfilesRunOnce) {
  for (const char* profile : {"MP3 Standard", "AAC High Quality"}) {
    if (!testing::real_ffmpeg_runs("Audio Only", profile)) continue;  // the Windows leg's ffmpeg has no MP3 encoder
    for (const std::uint64_t target : {16u * 1024u, 40u * 1024u}) {
      SCOPED_TRACE(fmt::format("{} at {}", profile, target));
      const auto [run, sized] = planned("Audio Only", profile, target, fmt::format("a_{}", run_count++));
      EXPECT_FALSE(sized.two_pass);
      const auto outcome = run_sized_conversion(tools, run, sized, sink, cancel, logs.path());
      ASSERT_EQ(outcome.kind, RunOutcome::Kind::succeeded) << outcome.error;
      EXPECT_LE(fs::file_size(run.output), target);
      // Short clips of plain tones leave the average-bitrate encoders well below.
      EXPECT_GE(fs::file_size(run.output), target / 2);
    }
  }
}

TEST_F(SizedRun, AnOvershootIsEncodedOnceMoreAtACorrectedBitrate) {
  // A picture large enough for the rate control to have room either way.
  input = testing::sample_clip("sized_320x240_2s.mp4", 2.0, 320, 240).string();
  auto [run, sized] = planned("MP4", "Fast H.264", 120 * 1024, "over");
  // Planned for more than the target holds, as an encoder that overshoots spends.
  const std::uint64_t target = 80 * 1024;
  sized.target_bytes = target;
  const auto outcome = run_sized_conversion(tools, run, sized, sink, cancel, logs.path());
  ASSERT_EQ(outcome.kind, RunOutcome::Kind::succeeded) << outcome.error;
  EXPECT_TRUE(outcome.size_corrected);
  EXPECT_LE(fs::file_size(run.output), target);
  ASSERT_GE(sink.retries.size(), 1u);
  EXPECT_EQ(sink.retries[0].kind, RetryNotice::Kind::over_target);
  EXPECT_GT(sink.retries[0].reached_bytes, target);
  EXPECT_LT(fs::file_size(run.output), sink.retries[0].reached_bytes);
  EXPECT_FALSE(logs_left());
}

TEST_F(SizedRun, ATargetNoEncodeReachesFailsAndLeavesNoFile) {
  // Planned at the lowest bitrate there is, for a target a tenth of what that gives: the
  // corrections cannot go lower, so the run must not end as a success with a file too big.
  auto [run, sized] = planned("MP4", "Fast H.264", 200 * 1024, "unreachable");
  sized.bitrates.video_kbps = VIDEO_FLOOR_KBPS;
  run.args = with_bitrate(run.args, "-b:v", VIDEO_FLOOR_KBPS);
  sized.target_bytes = 1024;
  const auto outcome = run_sized_conversion(tools, run, sized, sink, cancel, logs.path());
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed);
  EXPECT_TRUE(outcome.target_missed);
  EXPECT_NE(outcome.error.find("above the target of 0.00 MB"), std::string::npos) << outcome.error;
  EXPECT_LE(sink.retries.size(), static_cast<std::size_t>(MAX_SIZE_CORRECTIONS));
  EXPECT_FALSE(fs::exists(run.output));
  EXPECT_FALSE(logs_left());
}

TEST_F(SizedRun, PassLogsAreRemovedAfterFailureAndCancel) {
  {
    // The first pass writes nowhere; the second fails on a folder that does not exist.
    auto [run, sized] = planned("MP4", "Fast H.264", 100 * 1024, "missing/out");
    const auto outcome = run_sized_conversion(tools, run, sized, sink, cancel, logs.path());
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::failed);
    EXPECT_EQ(sink.passes_seen.back(), 1);
    EXPECT_FALSE(logs_left());
  }
  for (const int pass : {1, 2}) {
    platform::CancelToken token;
    sink.cancel = &token;
    sink.cancel_on_pass = pass;
    auto [run, sized] = planned("MP4", "Fast H.264", 100 * 1024, fmt::format("cancelled{}", pass));
    const auto outcome = run_sized_conversion(tools, run, sized, sink, token, logs.path());
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::cancelled) << "pass " << pass;
    EXPECT_FALSE(logs_left()) << "pass " << pass;
  }
}

TEST_F(SizedRun, AFolderThatCannotBeMadeStopsBeforeFfmpeg) {
  auto [run, sized] = planned("MP4", "Fast H.264", 100 * 1024, "never");
  const auto outcome = run_sized_conversion(tools, run, sized, sink, cancel, dir.path() / "no" / "such" / "parent");
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::cannot_start);
  EXPECT_NE(outcome.error.find("pass logs"), std::string::npos);
  EXPECT_FALSE(fs::exists(run.output));
}

// An encode well below its target, with the tools in memory writing outputs of chosen
// sizes: encoded again at a higher bitrate into a file of its own, which takes the
// output's place only when it is larger and still within the target; one that overshoots
// gives one more try between the two.
TEST(SizedRunFill, AnEncodeWellBelowItsTargetIsRaisedOnlyWhereTheLargerOneFits) {
  struct Fill {
    std::size_t bytes;
    int status;
  };
  const struct {
    const char* name;
    std::size_t first_bytes;
    std::vector<Fill> fills;          // the larger encodes, in order
    std::vector<std::string> rates;   // the bitrates they are given
    std::size_t kept_bytes;
    RunOutcome::Kind kind;
  } cases[] = {
      {"larger and within", 800, {{970, 0}}, {"166k"}, 970, RunOutcome::Kind::succeeded},
      // 136k gave 800 bytes, 166k 1100: 980 (the target less the margin) lies at 154k.
      {"over, then between", 800, {{1100, 0}, {960, 0}}, {"166k", "154k"}, 960, RunOutcome::Kind::succeeded},
      {"over twice", 800, {{1100, 0}, {1010, 0}}, {"166k", "154k"}, 800, RunOutcome::Kind::succeeded},
      // Raised to 900 (still below 95 %), then once more to 990.
      {"in two steps", 800, {{900, 0}, {990, 0}}, {"166k", "180k"}, 990, RunOutcome::Kind::succeeded},
      {"larger one fails", 800, {{970, 1}}, {"166k"}, 800, RunOutcome::Kind::succeeded},
      {"close enough already", 960, {}, {}, 960, RunOutcome::Kind::succeeded},
      {"a picture that needs less", 300, {}, {}, 300, RunOutcome::Kind::succeeded},
      {"cancelled at the notice", 800, {}, {}, 800, RunOutcome::Kind::cancelled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    FakeMediaTools tools;
    platform::CancelToken cancel;
    const bool cancel_at_notice = c.kind == RunOutcome::Kind::cancelled;
    struct CancellingSink : PassRecordingSink {
      platform::CancelToken* pull = nullptr;
      void on_retry(const RetryNotice& notice) override {
        PassRecordingSink::on_retry(notice);
        if (pull) pull->cancel();
      }
    } recorded;
    if (cancel_at_notice) recorded.pull = &cancel;
    ConversionRun run;
    run.output = (dir.path() / "song.mp3").string();
    run.input = (dir.path() / "in.wav").string();
    run.args = {"ffmpeg", "-i", run.input, "-c:a", "libmp3lame", "-b:a", "136k", run.output};
    run.total_seconds = 60.0;
    SizedEncode sized;
    sized.target_bytes = 1000;
    sized.bitrates.audio_kbps = 136;
    sized.audio_codec = "libmp3lame";
    FakeRun first = fake_run({}, 0);
    first.output_bytes = std::string(c.first_bytes, 'a');
    tools.runs.push_back(first);
    for (const Fill& fill : c.fills) {
      FakeRun larger = fake_run({}, fill.status);
      larger.output_bytes = std::string(fill.bytes, 'b');
      tools.runs.push_back(larger);
    }
    // Any encode beyond those scripted writes a file far too small to be kept.
    const RunOutcome outcome = run_sized_conversion(tools, run, sized, recorded, cancel, dir.path());
    EXPECT_EQ(outcome.kind, c.kind) << outcome.error;
    ASSERT_TRUE(fs::exists(run.output));
    EXPECT_EQ(fs::file_size(run.output), c.kept_bytes);
    EXPECT_EQ(outcome.size_corrected, c.kept_bytes != c.first_bytes);
    // Nothing but the output is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    ASSERT_EQ(tools.conversions.size(), 1 + c.rates.size());
    for (std::size_t i = 0; i < c.rates.size(); ++i) {
      const auto& args = tools.conversions[i + 1];
      EXPECT_EQ(args[args.size() - 2], c.rates[i]);
      // Written beside the output, never over it.
      EXPECT_EQ(fs::path(args.back()).parent_path(), dir.path());
      EXPECT_NE(args.back(), run.output);
    }
    EXPECT_EQ(recorded.retries.size(), cancel_at_notice ? 1u : c.rates.size());
    for (const RetryNotice& notice : recorded.retries) EXPECT_EQ(notice.kind, RetryNotice::Kind::under_target);
  }
}

TEST(SizedRunArgs, BitrateIsSetAfterItsLastOption) {
  EXPECT_EQ(with_bitrate({"ffmpeg", "-b:v", "1k", "-b:v", "700k", "out"}, "-b:v", 500),
            (std::vector<std::string>{"ffmpeg", "-b:v", "1k", "-b:v", "500k", "out"}));
  EXPECT_EQ(with_bitrate({"ffmpeg", "out"}, "-b:a", 500), (std::vector<std::string>{"ffmpeg", "out"}));
}

}  // namespace
}  // namespace ostrimo
