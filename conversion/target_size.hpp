// Sizing an output to a size the user names: reading the size, telling which profiles
// can be sized and how, the bitrates that fill the size, and the refusals. Pure
// functions of their arguments: nothing here looks at files or starts programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "base/result.hpp"

namespace ostrimo {

// A size in the program's own units: KB = 1024 bytes, MB = 1048576, GB = 1073741824.
// A positive number with an optional unit KB, MB or GB (any case, blanks allowed
// between); no unit means MB. Nothing for anything else, zero, or a size beyond 1 TB.
std::optional<std::uint64_t> parse_target_size(std::string_view text);

// A number of MB as a job file gives it; nothing unless positive and at most 1 TB.
std::optional<std::uint64_t> target_size_from_megabytes(double megabytes);

// "24.00 MB": bytes / 1048576 with two decimals, as "Output size" shows sizes.
std::string megabytes_text(std::uint64_t bytes);

// How a profile reaches a named size.
enum class SizingMethod {
  video_two_pass,  // a video bitrate computed for the size, encoded in two passes
  audio_bitrate,   // an audio-only lossy profile: the audio bitrate for the size
  none,            // cannot be sized; see UnsizableReason
};

enum class UnsizableReason {
  none,
  copies_streams,   // nothing is encoded
  lossless_audio,   // FLAC: its size follows the sound, not a bitrate
  pcm_audio,        // uncompressed audio: its size is fixed by the sample format
  image_output,     // GIF and image sequences take no bitrate
  fixed_quality,    // ProRes and other encoders without a bitrate setting
};

struct Sizability {
  SizingMethod method = SizingMethod::none;
  UnsizableReason reason = UnsizableReason::none;
};

Sizability sizability_of(const ProfileRecord& profile);

// Why a profile cannot be sized, as a phrase after "cannot be sized: ".
std::string unsizable_reason_text(UnsizableReason reason);

// The names of the format's profiles that can be sized, in catalogue order.
std::vector<std::string> sizable_profile_names(const FormatEntry& format);

// The bitrates that fill a size, in kbit/s (1000 bit/s).
struct SizedBitrates {
  int video_kbps = 0;  // 0 for audio-only profiles
  int audio_kbps = 0;  // 0 when the output has no audio
  // audio-only: the bitrate for the size was above what the encoder takes, so the
  // output will be smaller than the target.
  bool audio_capped = false;
  bool operator==(const SizedBitrates&) const = default;
};

// Why a size cannot be reached.
struct SizeShortfall {
  std::uint64_t smallest_bytes = 0;  // the smallest target that works for this length
};

// The bitrates for `target_bytes` over `seconds` of output with a sizable profile:
// audio at the profile's bitrate (none when `has_audio` is false) but at most a
// quarter of the budget (not below 32 kbit/s) when the budget is small, and the rest,
// less the container's overhead and a safety margin, for the video; audio-only profiles get
// the whole budget, capped at the encoder's highest bitrate. A video bitrate below the
// encoder's floor for `pixels_per_second` (video_floor_kbps), or an audio-only bitrate
// below the encoder's lowest, gives the smallest size that works.
Result<SizedBitrates, SizeShortfall> bitrates_for_size(const ProfileRecord& profile, const std::string& output_ext,
                                                       std::uint64_t target_bytes, double seconds, bool has_audio,
                                                       double pixels_per_second = 0.0);

// Below this a video bitrate no longer gives a usable picture.
inline constexpr int VIDEO_FLOOR_KBPS = 50;

// The least video bitrate worth planning for `encoder` at `pixels_per_second` (width x
// height x frames a second of the output; 0 when unknown): what the encoder spends at
// its coarsest quantiser on a moving picture of that size, and never below
// VIDEO_FLOOR_KBPS. A size plan below it would only be refused after encoding.
int video_floor_kbps(const std::string& encoder, double pixels_per_second);

// The bitrates again after an encode at `bitrates` reached `reached_bytes` above
// `target_bytes`: the whole excess taken off the video bitrate (audio-only, where
// `video_kbps` is 0: off the audio bitrate) with a further margin, never below the
// floor. Unchanged when the encode did not exceed the target.
SizedBitrates corrected_bitrates(const SizedBitrates& bitrates, std::uint64_t target_bytes,
                                 std::uint64_t reached_bytes);

// `bitrates` lowered to what an encode that reached `reached_bytes` over `seconds`
// actually spent, where that was less (an encoder that needs fewer bits than it was
// given for a small or still picture): a correction then starts from what was spent,
// not from a bitrate the encoder never used. Unchanged without a duration.
SizedBitrates spent_bitrates(const SizedBitrates& bitrates, std::uint64_t reached_bytes, double seconds);

// The video bitrate (audio-only: the audio bitrate) again from the last two encodes,
// `earlier` that reached `earlier_bytes` and `latest` that reached `latest_bytes`, on the
// line through both: for encoders whose size moves less than their bitrate (a fixed cost
// per frame), where a correction in proportion falls short again and again. Gives
// `proportional` when the two points do not make a falling line.
SizedBitrates interpolated_bitrates(const SizedBitrates& earlier, std::uint64_t earlier_bytes,
                                    const SizedBitrates& latest, std::uint64_t latest_bytes,
                                    std::uint64_t target_bytes, const SizedBitrates& proportional);

// The bitrates again after an encode at `bitrates` came to `reached_bytes`, below
// `target_bytes` by more than the encoders' usual error: raised by the shortfall with a
// margin below the target (the video bitrate; audio-only: the audio bitrate, at most
// `highest_audio_kbps` when that is not 0), at most doubled. Unchanged when the encode
// came to FILL_BELOW of the target or more, or to less than half of it (a picture that
// needs fewer bits than it was given: more would not be spent either).
SizedBitrates filled_bitrates(const SizedBitrates& bitrates, std::uint64_t target_bytes, std::uint64_t reached_bytes,
                              int highest_audio_kbps);

// The share of the target below which a sized encode is encoded again, larger, and how
// many such encodes a run makes at most.
inline constexpr double FILL_BELOW = 0.95;
inline constexpr int MAX_FILL_ENCODES = 2;

// The highest bitrate an audio-only encoder takes, in kbit/s; 0 for an encoder not known.
int highest_audio_kbps(const std::string& encoder);

// How many times a sized encode that came out above its target is encoded again.
inline constexpr int MAX_SIZE_CORRECTIONS = 3;

// The profile with its quality setting ("-crf", "-qscale:v", a fixed "-b:v") given
// way to the sized bitrates; codecs, container and other options stay.
ProfileRecord sized_profile(const ProfileRecord& profile, const SizedBitrates& bitrates);

// How ffmpeg times frames for a container of that extension unless told: "vfr" for
// those that carry any timing (Matroska, WebM, FLV), "cfr" (frames duplicated or
// dropped to a constant rate) for the rest. The null muxer of a first pass does
// neither, so the first pass is told, or the passes see different frame counts.
std::string frame_rate_mode_of(const std::string& output_ext);

// The options that make a planned list one pass of a two-pass encode, inserted before
// its output; pass 1 also drops the audio, times its frames as `fps_mode` says, and
// writes to ffmpeg's null muxer at `null_output` (a name nothing is written to).
// `log_prefix` is where the encoder keeps its statistics between the passes.
std::vector<std::string> pass_args(const std::vector<std::string>& args, const std::string& video_codec, int pass,
                                   const std::string& log_prefix, const std::string& null_output,
                                   const std::string& fps_mode = "");

}  // namespace ostrimo
