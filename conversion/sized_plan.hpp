// Turning a plan into one that fits the request's target size, or the reason it
// cannot. Pure: the facts about the input come from the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion_plan.hpp"

namespace ostrimo {

// What sizing needs to know of the input.
struct SizingFacts {
  std::optional<double> duration;  // the input's duration in seconds, when ffprobe gave one
  bool has_audio = false;          // whether it has an audio stream
  // Width x height x frames a second of its first video stream; 0 when unknown (no
  // picture, or ffprobe gave no size or rate).
  double pixels_per_second = 0.0;
};

// Why a request's target size cannot be met.
struct SizeRefusal {
  enum class Kind { unsizable_profile, no_duration, too_small };
  Kind kind = Kind::unsizable_profile;
  UnsizableReason reason = UnsizableReason::none;   // unsizable_profile
  std::vector<std::string> sizable_profiles;        // unsizable_profile: those of the same format
  std::uint64_t target_bytes = 0;
  std::uint64_t smallest_bytes = 0;                 // too_small
  double seconds = 0.0;                             // too_small: the output's length
};

// The refusal as lines of text for either face: the error first, then what to do.
std::vector<std::string> size_refusal_lines(const SizeRefusal& refusal, const std::string& format_name,
                                            const std::string& profile_name);

// The refusal a profile meets before anything is probed, when it cannot be sized.
std::optional<SizeRefusal> unsizable_refusal(const FormatEntry& format, const ProfileRecord& profile);

// The plan (from plan_conversion) with its argument list made for the request's
// target size (`plan` itself when the request has none): the requested profile's
// quality setting replaced by the bitrates for the size over the clip's length, and
// `sized` filled in. The window's codec values count as they do in plan_conversion.
Result<ConversionPlan, SizeRefusal> fit_plan_to_size(ConversionPlan plan, const ConversionRequest& request,
                                                     const SizingFacts& facts);

}  // namespace ostrimo
