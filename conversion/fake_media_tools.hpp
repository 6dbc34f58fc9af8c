// Media tools in memory, for tests of what drives ffmpeg and ffprobe: each conversion
// attempt plays a scripted run, each query gives the answer set for its argument list,
// and every call is recorded. No process starts.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "conversion/media_tools.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {

// What one scripted conversion attempt does.
struct FakeRun {
  std::vector<std::string> lines;  // written, each ended by '\n'
  int status = 0;
  // Bytes written to the output (the list's last item) before the lines; nothing
  // written when empty and write_output is false.
  bool write_output = true;
  std::string output_bytes = "converted";
  // Waits for the token after writing, as an ffmpeg that is busy and prints nothing;
  // then ends with status 255 as an interrupted ffmpeg does.
  bool wait_for_cancel = false;
  // Set: the attempt cannot start, with this error.
  std::optional<Error> start_error;
};

// A run that writes its output, then `lines`, and ends with `status`.
inline FakeRun fake_run(std::vector<std::string> lines, int status) {
  FakeRun run;
  run.lines = std::move(lines);
  run.status = status;
  return run;
}

class FakeMediaTools final : public MediaTools {
 public:
  // Attempts play these runs in order; once they are used up, every attempt succeeds.
  std::deque<FakeRun> runs;
  // Queries answer by their argument list; a list not set here is not_found.
  std::map<std::vector<std::string>, Result<ToolAnswer>> answers;
  Result<std::string> frame = failure(Error::exited_with(1));

  // What was asked, in order.
  std::vector<std::vector<std::string>> conversions;
  std::vector<std::vector<std::string>> queries;

  Result<int> convert(const std::vector<std::string>& args, OutputStreams, const LineHandler& on_line,
                      const platform::CancelToken& cancel) override {
    conversions.push_back(args);
    FakeRun run;
    if (!runs.empty()) {
      run = std::move(runs.front());
      runs.pop_front();
    }
    if (run.start_error) return failure(*run.start_error);
    if (run.write_output && !args.empty()) {
      std::ofstream(platform::path_from_utf8(args.back()), std::ios::binary) << run.output_bytes;
    }
    for (const auto& line : run.lines) on_line(line, '\n');
    if (run.wait_for_cancel) {
      cancel.wait();
      return 255;
    }
    return run.status;
  }

  Result<ToolAnswer> query(const std::vector<std::string>& args, const platform::CancelToken* cancel) override {
    queries.push_back(args);
    if (cancel && cancel->cancelled()) return failure(Error::of(Error::Kind::cancelled));
    const auto answer = answers.find(args);
    if (answer == answers.end()) return failure(Error::of(Error::Kind::not_found, "No such file or directory"));
    return answer->second;
  }

  Result<std::string> extract_frame(const std::vector<std::string>& args,
                                    const platform::CancelToken* cancel) override {
    queries.push_back(args);
    if (cancel && cancel->cancelled()) return failure(Error::of(Error::Kind::cancelled));
    return frame;
  }
};

}  // namespace ostrimo
