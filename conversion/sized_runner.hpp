// Runs a sized encode: two passes for video, with the pass logs in a private temporary
// folder, and one corrective encode when the result lands above the target.
#pragma once

#include <filesystem>

#include "conversion/conversion_plan.hpp"
#include "conversion/conversion_runner.hpp"
#include "conversion/sized_plan.hpp"

namespace ostrimo {

// Runs `run` (its list the final encode of `sized`) as the sized encode: for two
// passes, first a pass to ffmpeg's null muxer without audio, then the encode; when
// the output then exceeds the target, once more at bitrates corrected by the measured
// error (announced to the sink as an over_target retry). Progress carries the pass.
// The pass logs live in a new folder, readable only by this user, below
// `pass_log_parent` (the system's temporary folder when empty), removed before the
// call returns, whatever the outcome. A folder that cannot be made gives cannot_start.
// Runs ffmpeg through `tools`; safe on any thread, one run per call.
RunOutcome run_sized_conversion(MediaTools& tools, const ConversionRun& run, const SizedEncode& sized,
                                ProgressSink& sink, const platform::CancelToken& cancel,
                                const std::filesystem::path& pass_log_parent = {});

// The input's duration, whether it has audio and (for a `video` output) its picture's
// pixels a second, from ffprobe; whether it has audio is read from `known_streams` (the
// face's own probe) when they are given.
SizingFacts probe_sizing_facts(MediaTools& tools, const std::string& input,
                               const std::vector<SourceStream>& known_streams = {}, bool video = false);

// The plan fitted to the request's target size (see fit_plan_to_size), probing the
// input only when the profile can be sized; `plan` itself without a target size.
Result<ConversionPlan, SizeRefusal> plan_for_target_size(MediaTools& tools, ConversionPlan plan,
                                                         const ConversionRequest& request);

// The list with the value after its last `option` ("-b:v", "-b:a") set to `kbps`.
std::vector<std::string> with_bitrate(std::vector<std::string> args, std::string_view option, int kbps);

}  // namespace ostrimo
