#include "conversion/sized_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "catalogue/output_files.hpp"
#include "common/number_text.hpp"
#include "conversion/media_tools.hpp"
#include "platform/atomic_file.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

// A new folder only this user can read, removed with the object.
class PassLogFolder {
 public:
  explicit PassLogFolder(const fs::path& parent) {
    std::error_code error;
    const fs::path base = parent.empty() ? fs::temp_directory_path(error) : parent;
    if (error) {
      error_ = error.message();
      return;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
      const fs::path candidate = base / fmt::format("ostrimo-passes-{:08x}", random());
      if (fs::create_directory(candidate, error)) {
        path_ = candidate;
      } else if (error) {
        error_ = error.message();
        return;
      }
    }
    if (path_.empty()) {
      error_ = "no free folder name";
      return;
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  ~PassLogFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  PassLogFolder(const PassLogFolder&) = delete;
  PassLogFolder& operator=(const PassLogFolder&) = delete;

  const fs::path& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  fs::path path_;
  std::string error_;
};

// Hands progress on with the pass it belongs to.
class PassSink : public ProgressSink {
 public:
  PassSink(ProgressSink& inner, int passes) : inner_(inner), passes_(passes) {}
  void start_pass(int pass) { pass_ = pass; }
  void on_progress(const Progress& progress) override {
    Progress labelled = progress;
    labelled.pass = pass_;
    labelled.passes = passes_;
    inner_.on_progress(labelled);
  }
  void on_retry(const RetryNotice& notice) override { inner_.on_retry(notice); }
  void on_output(std::string_view line, char line_end) override { inner_.on_output(line, line_end); }

 private:
  ProgressSink& inner_;
  int passes_;
  int pass_ = 1;
};

std::uint64_t size_of(const std::string& output) { return output_size(output).value_or(0); }

// An encode again that took off less than this share of the excess has met the
// encoder's limit (its coarsest quantiser at this picture size, say).
constexpr double SMALLER_ENOUGH = 0.25;

// The file could not be brought under the target: a failure, not a success with a file
// the user cannot use where it had to fit. The file is removed.
RunOutcome missed_target(RunOutcome outcome, const std::string& output, const SizedEncode& sized,
                         std::uint64_t reached) {
  outcome.kind = RunOutcome::Kind::failed;
  outcome.target_missed = true;
  outcome.error = fmt::format(
      "The output came to {} MB, above the target of {} MB, and encoding again did not make it small enough; "
      "a larger target size or a smaller picture will fit",
      fixed_text(static_cast<double>(reached) / 1048576.0, 2),
      fixed_text(static_cast<double>(sized.target_bytes) / 1048576.0, 2));
  outcome.output_removed = remove_output(output);
  return outcome;
}

// Where an encode that may yet be dropped writes: beside the output (so the rename over
// it stays in one folder), under a name no other output takes.
std::string fill_output_of(const std::string& output) {
  const fs::path path = platform::path_from_utf8(output);
  const fs::path fill = path.parent_path() / ("." + platform::path_to_utf8(path.stem()) + ".ostrimo-fill" +
                                               platform::path_to_utf8(path.extension()));
  return platform::path_to_utf8(fill);
}

// An encode that came out well below its target (an encoder that spends less than it is
// given) is encoded again at a bitrate raised by the shortfall, into a file of its own;
// that file replaces the output only when it is larger and still within the target. One
// that overshoots gives a second try on the line between it and the output's encode. A
// larger encode that fails leaves the output as it was.
RunOutcome filled_towards_target(MediaTools& tools, const ConversionRun& final_run, RunOutcome outcome,
                                 const SizedEncode& sized, SizedBitrates kept, std::uint64_t kept_bytes,
                                 ProgressSink& passes, ProgressSink& sink, const platform::CancelToken& cancel) {
  if (kept.audio_capped) return outcome;
  const int highest_audio = highest_audio_kbps(sized.audio_codec);
  ConversionRun fill = final_run;
  fill.output = fill_output_of(final_run.output);
  fill.replace = ReplaceDecision::refuse;
  SizedBitrates next = filled_bitrates(kept, sized.target_bytes, kept_bytes, highest_audio);
  for (int attempt = 0; attempt < MAX_FILL_ENCODES && !(next == kept); ++attempt) {
    if (output_size(fill.output)) return outcome;  // a file of that name is not ours to replace
    fill.args = next.video_kbps > 0 ? with_bitrate(final_run.args, "-b:v", next.video_kbps)
                                    : with_bitrate(final_run.args, "-b:a", next.audio_kbps);
    fill.args.back() = media_path_arg(fill.output);
    RetryNotice notice;
    notice.kind = RetryNotice::Kind::under_target;
    notice.encoder = next.video_kbps > 0 ? sized.video_codec : sized.audio_codec;
    notice.reached_bytes = kept_bytes;
    notice.target_bytes = sized.target_bytes;
    sink.on_retry(notice);
    RunOutcome larger = run_conversion(tools, fill, passes, cancel);
    const std::uint64_t larger_bytes = size_of(fill.output);
    if (larger.kind == RunOutcome::Kind::succeeded && larger_bytes > kept_bytes &&
        larger_bytes <= sized.target_bytes && platform::rename_replacing(fill.output, final_run.output).ok()) {
      larger.size_corrected = true;
      outcome = std::move(larger);
      const SizedBitrates raised = next;
      next = filled_bitrates(raised, sized.target_bytes, larger_bytes, highest_audio);
      kept = raised;
      kept_bytes = larger_bytes;
      continue;
    }
    remove_output(fill.output);
    if (larger.kind == RunOutcome::Kind::cancelled) {
      // Stopped while the output was already whole: it stays, as a cancelled run's output does.
      larger.partial_output_kept = true;
      larger.output_removed = false;
      return larger;
    }
    if (larger.kind != RunOutcome::Kind::succeeded || larger_bytes <= sized.target_bytes) return outcome;
    // Over the target: on the line through this encode and the output's, never as high.
    next = interpolated_bitrates(next, larger_bytes, kept, kept_bytes, sized.target_bytes, next);
  }
  return outcome;
}

}  // namespace

SizingFacts probe_sizing_facts(MediaTools& tools, const std::string& input,
                               const std::vector<SourceStream>& known_streams, bool video) {
  const auto has_audio = [&] {
    if (known_streams.empty()) return probe_audio_layout(tools, input, nullptr).has_value();
    return std::any_of(known_streams.begin(), known_streams.end(),
                       [](const SourceStream& stream) { return stream.codec_type == "audio"; });
  };
  SizingFacts facts{probe_duration(tools, input, nullptr, true), has_audio()};
  if (video) {
    if (const auto picture = probe_picture_size(tools, input, nullptr)) {
      facts.pixels_per_second = static_cast<double>(picture->width) * picture->height * picture->frames_per_second;
    }
  }
  return facts;
}

Result<ConversionPlan, SizeRefusal> plan_for_target_size(MediaTools& tools, ConversionPlan plan,
                                                         const ConversionRequest& request) {
  if (!request.target_bytes) return plan;
  SizingFacts facts;
  const ProfileRecord profile = requested_profile(request, {plan.format, plan.profile});
  if (!unsizable_refusal(*plan.format, profile)) {
    facts = probe_sizing_facts(tools, plan.input, request.source_streams, !profile.video_codec.empty());
  }
  return fit_plan_to_size(std::move(plan), request, facts);
}

std::vector<std::string> with_bitrate(std::vector<std::string> args, std::string_view option, int kbps) {
  const auto found = std::find(args.rbegin(), args.rend(), option);
  if (found != args.rend() && found != args.rbegin()) *(found - 1) = fmt::format("{}k", kbps);
  return args;
}

RunOutcome run_sized_conversion(MediaTools& tools, const ConversionRun& run, const SizedEncode& sized,
                                ProgressSink& sink, const platform::CancelToken& cancel,
                                const fs::path& pass_log_parent) {
  PassSink passes(sink, sized.two_pass ? 2 : 1);
  std::optional<PassLogFolder> folder;
  std::string log_prefix;
  ConversionRun final_run = run;
  if (sized.two_pass) {
    folder.emplace(pass_log_parent);
    if (folder->path().empty()) {
      RunOutcome outcome;
      outcome.kind = RunOutcome::Kind::cannot_start;
      outcome.error = "cannot make a folder for the pass logs: " + folder->error();
      return outcome;
    }
    log_prefix = platform::path_to_utf8(folder->path() / "pass");
    ConversionRun first = run;
    first.output = platform::path_to_utf8(folder->path() / "first-pass");
    first.args = pass_args(run.args, sized.video_codec, 1, log_prefix, first.output, sized.fps_mode);
    first.replace = ReplaceDecision::refuse;
    first.empty_output_ok = true;
    const RunOutcome outcome = run_conversion(tools, first, passes, cancel);
    if (outcome.kind != RunOutcome::Kind::succeeded) return outcome;
    passes.start_pass(2);
    final_run.args = pass_args(run.args, sized.video_codec, 2, log_prefix, "");
  }
  RunOutcome outcome = run_conversion(tools, final_run, passes, cancel);
  std::uint64_t reached = size_of(run.output);
  SizedBitrates bitrates = sized.bitrates;
  std::optional<std::pair<SizedBitrates, std::uint64_t>> earlier;  // the encode before, once there is one
  // Above the target: encoded again at a bitrate corrected by the measured error, up to
  // a few times, as long as each encode still makes the file clearly smaller.
  for (int correction = 0; outcome.kind == RunOutcome::Kind::succeeded && reached > sized.target_bytes;
       ++correction) {
    SizedBitrates corrected =
        corrected_bitrates(spent_bitrates(bitrates, reached, run.total_seconds.value_or(0.0)), sized.target_bytes, reached);
    if (earlier) {
      corrected = interpolated_bitrates(earlier->first, earlier->second, bitrates, reached, sized.target_bytes, corrected);
    }
    if (correction == MAX_SIZE_CORRECTIONS || corrected == bitrates) {
      return missed_target(std::move(outcome), run.output, sized, reached);
    }
    RetryNotice notice;
    notice.kind = RetryNotice::Kind::over_target;
    notice.encoder = corrected.video_kbps > 0 ? sized.video_codec : "";
    notice.reached_bytes = reached;
    notice.target_bytes = sized.target_bytes;
    sink.on_retry(notice);
    final_run.args = corrected.video_kbps > 0 ? with_bitrate(final_run.args, "-b:v", corrected.video_kbps)
                                              : with_bitrate(final_run.args, "-b:a", corrected.audio_kbps);
    final_run.replace = ReplaceDecision::replace;
    outcome = run_conversion(tools, final_run, passes, cancel);
    outcome.size_corrected = true;
    earlier.emplace(bitrates, reached);
    reached = size_of(run.output);
    bitrates = corrected;
    if (outcome.kind == RunOutcome::Kind::succeeded && reached > sized.target_bytes &&
        static_cast<double>(earlier->second - std::min(earlier->second, reached)) <
            static_cast<double>(earlier->second - sized.target_bytes) * SMALLER_ENOUGH) {
      return missed_target(std::move(outcome), run.output, sized, reached);
    }
  }
  if (outcome.kind == RunOutcome::Kind::succeeded) {
    return filled_towards_target(tools, final_run, std::move(outcome), sized, bitrates, reached, passes, sink, cancel);
  }
  return outcome;
}

}  // namespace ostrimo
