// Running ffmpeg for a conversion: plainly, or with the live preview drawn from its
// progress lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrimo::cli {

struct PreviewSettings {
  int width = 60;
  int height = 12;
  double interval = 2.0;
};

struct RunOutcome {
  enum class Kind { succeeded, failed, cancelled, not_found, cannot_start };
  Kind kind = Kind::failed;
  std::string error;  // why ffmpeg could not start
};

// Runs ffmpeg with `args` and waits for it. Without a preview its output goes to ours
// when `verbose`, else it is discarded. With a preview, "-progress pipe:2" is added
// before the output, the duration of `input_path` is probed (100.0 when unknown) and
// every progress value advances the live preview. A keyboard interrupt lets ffmpeg
// finish its file and gives `cancelled`.
RunOutcome run_conversion(const std::vector<std::string>& args, const std::string& input_path, bool verbose,
                          const std::optional<PreviewSettings>& preview);

}  // namespace ostrimo::cli
