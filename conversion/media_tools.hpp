// What the program asks of the external ffmpeg and ffprobe programs. Every function
// may run on any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_text.hpp"
#include "base/result.hpp"
#include "platform/cancel_token.hpp"

namespace ostrimo {

inline constexpr const char* FFMPEG = "ffmpeg";
inline constexpr const char* FFPROBE = "ffprobe";

// A file path as ffmpeg and ffprobe must be given it: a path that begins with "-" or
// has a ":" before its first "/" (a drive letter aside) would be read as an option or a
// protocol, so it goes as "file:" + path; every other path stands as it is.
std::string media_path_arg(const std::string& path);

// The ffprobe argument list that prints a file's duration in seconds.
std::vector<std::string> duration_probe_args(const std::string& media_path);

// Reads the probe's output: trimmed of white space, one decimal number.
std::optional<double> parse_probe_duration(const std::string& output);

// A probe or the encoder listing still running after this long is killed and its
// answer counts as unknown: an ffprobe stalled on a network share must not hold up the
// conversion, which then runs without a total as it does without ffprobe. Probing a
// local file takes a small fraction of this.
inline constexpr double PROBE_TIME_LIMIT_SECONDS = 5.0;

// A frame extraction still running after this long is killed and counts as failed, so
// an ffmpeg that hangs (a stalled network file, a broken decoder) cannot stop the live
// preview, and with it the conversion it watches, or a preview tool. One frame of a
// local file takes well under a second.
inline constexpr double FRAME_TIME_LIMIT_SECONDS = 10.0;

// Which of ffmpeg's streams a conversion run reads as lines.
enum class OutputStreams {
  standard_error,         // standard error read; standard output discarded
  standard_error_shown,   // standard error read; standard output goes to ours
  merged,                 // standard error merged into standard output, both read
};

// Receives each line ffmpeg writes on the stream a conversion reads, without its end,
// and that end ('\n', '\r', or 0 for a last line without one).
using LineHandler = std::function<void(const std::string& line, char line_end)>;

// What a probe or the encoder listing wrote on standard output, and its exit status.
struct ToolAnswer {
  int status = 0;
  std::string out;
};

// The external ffmpeg and ffprobe as the program uses them. The faces make the real one
// (SystemMediaTools) and pass it down; tests pass an in-memory fake (FakeMediaTools).
// Errors: not_found or permission when the program cannot start (with the system's
// words), other when it cannot start for another reason, timed_out, cancelled.
class MediaTools {
 public:
  virtual ~MediaTools() = default;

  // One ffmpeg run of a conversion: hands every line of the streams `streams` names to
  // `on_line`, in order, on the calling thread, and gives ffmpeg's exit status. ffmpeg
  // gets no standard input and a process group of its own, so only `cancel` stops it:
  // a pulled token interrupts it, and it may close its file before it ends.
  virtual Result<int> convert(const std::vector<std::string>& args, OutputStreams streams,
                              const LineHandler& on_line, const platform::CancelToken& cancel) = 0;

  // Runs a probe or the encoder listing (standard error discarded) with `cancel` (a
  // pulled token ends it at once) and PROBE_TIME_LIMIT_SECONDS.
  virtual Result<ToolAnswer> query(const std::vector<std::string>& args, const platform::CancelToken* cancel) = 0;

  // Runs a raw-frame extraction (see raw_frame_args) with FRAME_TIME_LIMIT_SECONDS and
  // `cancel` (a pulled token ends it at once): the bytes, when ffmpeg ends with status 0
  // having written at least one; exited (also for status 0 with nothing written)
  // otherwise.
  virtual Result<std::string> extract_frame(const std::vector<std::string>& args,
                                            const platform::CancelToken* cancel) = 0;
};

// Runs a probe or the listing through `tools`: its standard output, or nothing when it
// cannot start, is cancelled, runs past the limit or, with `require_success`, ends with
// a status other than 0.
std::optional<std::string> run_tool(MediaTools& tools, const std::vector<std::string>& args,
                                    const platform::CancelToken* cancel, bool require_success);

// Runs the duration probe (see run_tool) and gives the duration, or nothing when
// ffprobe gives no answer or no number. With `require_success` a non-zero exit status
// also gives nothing.
std::optional<double> probe_duration(MediaTools& tools, const std::string& media_path,
                                     const platform::CancelToken* cancel, bool require_success = false);

// The 14-item argument list that has ffmpeg write one raw frame of `media_path` at
// `timestamp`, scaled to width x height, in `pixel_format` ("gray" or "rgb24").
std::vector<std::string> raw_frame_args(const Number& timestamp, const std::string& media_path, int width,
                                        int height, const std::string& pixel_format);

struct PictureSize {
  int width = 0;
  int height = 0;
  double frames_per_second = 0.0;  // the stream's average frame rate; 0 when unknown
};

struct AudioLayout {
  int channels = 0;
  std::string layout;  // ffmpeg's name, such as "5.1(side)"; empty when it has none
};

// The ffprobe argument lists that print the first video stream's width, height and
// average frame rate, and
// the first audio stream's channel count and layout, as JSON (which, unlike the
// compact forms, carries no stray separators or blank lines).
std::vector<std::string> picture_size_probe_args(const std::string& media_path);
std::vector<std::string> audio_layout_probe_args(const std::string& media_path);

// Reads those probes' output: nothing when it names no such stream or is no JSON.
std::optional<PictureSize> parse_picture_size(const std::string& probe_output);
std::optional<AudioLayout> parse_audio_layout(const std::string& probe_output);

// Run the probes (see run_tool); nothing when ffprobe gives no answer, fails or names
// no such stream.
std::optional<PictureSize> probe_picture_size(MediaTools& tools, const std::string& media_path,
                                              const platform::CancelToken* cancel);
std::optional<AudioLayout> probe_audio_layout(MediaTools& tools, const std::string& media_path,
                                              const platform::CancelToken* cancel);

}  // namespace ostrimo
