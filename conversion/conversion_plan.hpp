// What a conversion will do: its output path and ffmpeg's argument list. Pure
// functions of their arguments: nothing here looks at files or starts programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "conversion/conversion_request.hpp"
#include "conversion/target_size.hpp"

namespace ostrimo {

// A sized encode: the size asked for, the bitrates planned for it, and whether the
// video runs two passes.
struct SizedEncode {
  std::uint64_t target_bytes = 0;
  SizedBitrates bitrates;
  bool two_pass = false;
  std::string video_codec;
  std::string fps_mode;  // how the output's container times frames (frame_rate_mode_of)
  std::string audio_codec;
};

struct ConversionPlan {
  std::string input;   // normal form of the input path
  std::string output;  // normal form of the output path
  const FormatEntry* format = nullptr;
  std::string profile_name;  // the chosen profile's name, as the request gives it
  ProfileRecord profile;     // the chosen profile, before the window's codec fields
  std::vector<std::string> args;  // ffmpeg's argument list, "ffmpeg" first
  SourceFitNotes source_notes;    // what fitting the list to the input's streams left out
  // For a request with a target size: how the size is reached (see sized_plan.hpp);
  // `args` are then those of the final encode, at the sized bitrates.
  std::optional<SizedEncode> sized;

  std::string format_name() const { return std::string(format->name); }
};

// The plan for a checked request (see check_request), or for a window's request whose
// choice the window made from its own profile lookup: the only place where an output
// path and an ffmpeg argument list are composed. "-y" is the runner's to add. The list
// is fitted to the request's source streams (see fit_to_source).
ConversionPlan plan_conversion(const ConversionRequest& request, const CatalogueChoice& choice);

// The choice's profile with the request's codec values, when it has them, in place of
// the profile's own.
ProfileRecord requested_profile(const ConversionRequest& request, const CatalogueChoice& choice);

// The output path: `output_file` unchanged when given, else beside the input as
// stem + "_clip" or "_converted" + the profile's output extension. When that extension
// makes an image-sequence pattern, a "%" of the stem is doubled, so the frame number
// stays the only pattern ("100% done" gives "100%% done_converted_%04d.png").
std::string derive_output_path(const std::string& input_path, const std::optional<std::string>& output_file,
                               const FormatEntry& format, const ProfileRecord& profile, const ClipRange& clip);

// The clip options that go before "-i": "-ss" start, and, when the end goes as
// "-to" beside a start, "-to" end too, so the end is measured in the input's time.
std::vector<std::string> clip_input_args(const ClipRange& clip);

// The clip options after the input: "-t" duration, "-t" end - start for two decimal
// numbers, or "-to" end when there is no start.
std::vector<std::string> clip_end_args(const ClipRange& clip);

// Seconds the clip range covers, given the input's duration when known: the duration,
// end - start, end alone, or the input's duration - start; nothing when the range
// cannot be read as times (HH:MM:SS, MM:SS or seconds) or leaves nothing to convert.
// Without a range, the input's duration.
std::optional<double> clip_length(const ClipRange& clip, std::optional<double> input_duration);

// The window's output path: the name with the profile's output extension appended
// unless it already ends with it in any case, placed in the input's folder (an
// absolute name stands for itself).
std::string output_in_input_folder(const std::string& input_path, const std::string& output_name,
                                   const FormatEntry& format, const ProfileRecord& profile);

// Whether the clip starts at or past the end of an input that lasts `input_duration`
// seconds (false when either is unknown): ffmpeg would then write an empty file.
bool starts_past_end(const ClipRange& clip, std::optional<double> input_duration);

// A clip value read as ffmpeg reads a time: [-][HH:]MM:SS[.frac] or seconds.
std::optional<double> clip_seconds(const ClipValue& value);

// ffmpeg's argument list for converting `input_path` to `output_path` with the profile.
// Paths that ffmpeg would read as options or protocols go with a "file:" prefix. The
// preset goes as "-speed" for libvpx and libvpx-vp9, which ignore "-preset". The face
// selects the window's differences (see FacePolicy).
std::vector<std::string> compose_ffmpeg_args(const std::string& input_path, const std::string& output_path,
                                             const ProfileRecord& profile, const ClipRange& clip,
                                             FacePolicy face = FacePolicy::command_line);

// Whether the video encoder refuses odd picture widths and heights.
bool encoder_needs_even_size(const std::string& video_codec);

// The argument list with `extra` inserted just before its last element (the output).
std::vector<std::string> insert_before_output(std::vector<std::string> args, const std::vector<std::string>& extra);

// The list joined by single blanks, as the verbose mode shows it.
std::string command_line_text(const std::vector<std::string>& args);

}  // namespace ostrimo
