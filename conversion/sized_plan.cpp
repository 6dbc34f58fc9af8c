/*
 * Decides whether a planned conversion can be made to fit a target file size, and words the answer
 * when it cannot. The checks run from the profile to the length to the bitrates, and the first
 * that fails returns a refusal in place of the plan. A plan that passes gets new ffmpeg arguments
 * and a record of the bitrates behind them, which the runner later corrects against the size it
 * measures.
 */
#include "conversion/sized_plan.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/number_text.hpp"

namespace ostrimo {

std::vector<std::string> size_refusal_lines(const SizeRefusal& refusal, const std::string& format_name,
                                            const std::string& profile_name) {
  switch (refusal.kind) {
    case SizeRefusal::Kind::unsizable_profile:
      return {fmt::format("Profile '{}' cannot be sized: {}", profile_name, unsizable_reason_text(refusal.reason)),
              refusal.sizable_profiles.empty()
                  ? fmt::format("No profile of format '{}' can be sized", format_name)
                  : fmt::format("Profiles of format '{}' that can be sized: {}", format_name,
                                fmt::join(refusal.sizable_profiles, ", "))};
    case SizeRefusal::Kind::no_duration:
      return {"Cannot size the output: the input's duration is unknown",
              "Give the clip's length, or leave the target size out"};
    // Leaves the switch for the return below it, so that message also serves as the function's
    // final return.
    case SizeRefusal::Kind::too_small:
      break;
  }
  return {fmt::format("Target size {} is too small for {} seconds with profile '{}'", megabytes_text(refusal.target_bytes),
                      fixed_text(refusal.seconds, 1), profile_name),
          fmt::format("The smallest size that works: {}", megabytes_text(refusal.smallest_bytes))};
}

std::optional<SizeRefusal> unsizable_refusal(const FormatEntry& format, const ProfileRecord& profile) {
  const Sizability sizability = sizability_of(profile);
  if (sizability.method != SizingMethod::none) return std::nullopt;
  SizeRefusal refusal;
  refusal.kind = SizeRefusal::Kind::unsizable_profile;
  refusal.reason = sizability.reason;
  refusal.sizable_profiles = sizable_profile_names(format);
  return refusal;
}

Result<ConversionPlan, SizeRefusal> fit_plan_to_size(ConversionPlan plan, const ConversionRequest& request,
                                                     const SizingFacts& facts) {
  if (!request.target_bytes) return plan;
  const ProfileRecord profile = requested_profile(request, {plan.format, plan.profile});
  // Must come before the length check: plan_for_target_size skips probing for such a profile and
  // passes empty facts, which would otherwise be reported as an unknown duration.
  if (auto refusal = unsizable_refusal(*plan.format, profile)) return failure(std::move(*refusal));
  SizeRefusal refusal;
  refusal.target_bytes = *request.target_bytes;
  const auto seconds = clip_length(request.clip, facts.duration);
  if (!seconds) {
    refusal.kind = SizeRefusal::Kind::no_duration;
    return failure(std::move(refusal));
  }
  const std::string extension = output_extension(*plan.format, profile);
  const auto bitrates = bitrates_for_size(profile, extension,
                                          *request.target_bytes, *seconds, facts.has_audio, facts.pixels_per_second);
  if (!bitrates) {
    refusal.kind = SizeRefusal::Kind::too_small;
    refusal.smallest_bytes = bitrates.error().smallest_bytes;
    refusal.seconds = *seconds;
    return failure(std::move(refusal));
  }
  // These are single-pass arguments even for a two-pass profile; run_sized_conversion derives each
  // pass from them.
  plan.args = compose_ffmpeg_args(plan.input, plan.output, sized_profile(profile, *bitrates), request.clip,
                                  request.face);
  const bool two_pass = sizability_of(profile).method == SizingMethod::video_two_pass;
  // The bitrates must be the ones written into the arguments above, because the runner computes
  // its first correction from this record, not from the argument list.
  plan.sized = SizedEncode{*request.target_bytes, *bitrates, two_pass, profile.video_codec,
                           frame_rate_mode_of(extension), profile.audio_codec};
  return plan;
}

}  // namespace ostrimo
