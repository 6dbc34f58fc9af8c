#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "conversion/missing_encoder.hpp"
#include "conversion/system_media_tools.hpp"
#include "platform/process_environment.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo::testing {

// The real ffmpeg's encoders, listed once. Debian's has every profile's; the small
// Windows build of the test leg has only ffmpeg's own encoders and x264.
inline const std::vector<EncoderEntry>& real_encoders() {
  static const std::vector<EncoderEntry> encoders = [] {
    platform::set_environment_variable("PATH", real_tools_search_path());
    SystemMediaTools tools;
    return list_encoders(tools, nullptr).value_or(std::vector<EncoderEntry>{});
  }();
  return encoders;
}

// Whether the real ffmpeg has every encoder a catalogue profile asks for.
inline bool real_ffmpeg_runs(std::string_view format, std::string_view profile) {
  const std::vector<std::string> runnable = runnable_profiles(*FORMATS.find(format), real_encoders());
  return std::find(runnable.begin(), runnable.end(), profile) != runnable.end();
}

}  // namespace ostrimo::testing
