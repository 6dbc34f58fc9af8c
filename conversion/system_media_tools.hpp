// The media tools as child processes of this system: the ffmpeg and ffprobe found on
// the search path.
#pragma once

#include "conversion/media_tools.hpp"

namespace ostrimo {

// Holds no state: one per face, or per preview tool, passed down to what needs it.
// Every call starts one child process (see platform/child_process.hpp) and returns
// once it has ended; safe on any thread.
class SystemMediaTools final : public MediaTools {
 public:
  Result<int> convert(const std::vector<std::string>& args, OutputStreams streams, const LineHandler& on_line,
                      const platform::CancelToken& cancel) override;
  Result<ToolAnswer> query(const std::vector<std::string>& args, const platform::CancelToken* cancel) override;
  Result<std::string> extract_frame(const std::vector<std::string>& args,
                                    const platform::CancelToken* cancel) override;
};

}  // namespace ostrimo
