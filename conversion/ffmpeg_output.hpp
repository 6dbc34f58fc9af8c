// What ffmpeg's output lines tell about a run beyond its progress: the line that states
// its error, whether it could write its file, whether it encoded anything at all.
// Pure text reading: nothing here starts programs or looks at files.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrimo {

// Status lines ("frame= ... time=... speed=...") and the key=value lines of "-progress".
bool is_status_line(std::string_view line);

// ffmpeg's line that states its error, from the lines it wrote: the last line that
// reads as an error (an error word such as "Invalid", "No such", "failed", "Cannot"),
// else the last one at all, leaving out what never says why a run failed: status and
// progress lines, blank and indented lines, the stream listing and its headings, the
// closing statistics ("video:50kB audio:0kB ...", an encoder's "Qavg: 515.071" or
// "kb/s:276.74") and the closing "Conversion failed!". The "[encoder @ 0x...] " prefix
// is dropped. A generic line ("Error initializing output stream", "Could not write
// header", "av_interleaved_write_frame(): ...") gives way to the component's own line
// before it. "" when there is none.
std::string last_error_line(const std::vector<std::string>& lines);

// The text a run that wrote nothing fails with.
inline constexpr const char* NOTHING_ENCODED = "Output file is empty, nothing was encoded";

// Collects what one run's output lines tell, line by line as they come.
class FfmpegReport {
 public:
  void note(const std::string& line);

  // Why a run that ended with status 0 still failed: ffmpeg could not write its file
  // (its "Error writing trailer of ...", "Error submitting a packet to the muxer" or
  // "Error closing file ..." line; ffmpeg 5.1 ends with 0 after them), or it encoded
  // nothing (its own "Output file is empty" line, or closing statistics of 0 kB for
  // every kind of stream after a last status line with no frame and no time).
  std::optional<std::string> failure_despite_success() const;
  // Only the write errors of the above: for a run that may encode nothing.
  std::optional<std::string> write_failure() const;

  // The reason of a failed run: the write error when there was one, else the error line.
  std::string failure_reason() const;

  // The audio encoder refused the channel layout ("... channel layout ...").
  bool refused_channel_layout() const { return refused_channel_layout_; }
  // An encoder could not be set up with the given settings ("encoder setup failed",
  // as libvorbis says when the bitrate is below its minimum for the channel count).
  bool encoder_setup_failed() const { return encoder_setup_failed_; }

 private:
  bool nothing_encoded() const;

  std::deque<std::string> lines_;  // the last lines that may state the error
  std::optional<std::string> write_error_;
  std::optional<std::string> closing_error_;
  std::optional<std::string> empty_output_line_;
  std::optional<std::string> closing_statistics_;
  std::string last_status_;
  bool refused_channel_layout_ = false;
  bool encoder_setup_failed_ = false;
};

}  // namespace ostrimo
