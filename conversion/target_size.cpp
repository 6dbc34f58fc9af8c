#include "conversion/target_size.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "common/number_text.hpp"

namespace ostrimo {
namespace {

constexpr double MEGABYTE = 1048576.0;
constexpr double LARGEST_TARGET = 1024.0 * 1024.0 * MEGABYTE;  // 1 TB

// The part of the budget left unplanned, for the encoders' rate-control error.
constexpr double VIDEO_SAFETY = 0.03;
constexpr double AUDIO_SAFETY = 0.02;
// The most of a video budget the audio takes when its own bitrate would take more,
// and the audio bitrate that share never goes below.
constexpr double AUDIO_SHARE = 0.25;
constexpr int AUDIO_FLOOR_KBPS = 32;
// A second encode aims this much further below the target than the error it corrects.
constexpr double CORRECTION_SAFETY = 0.02;

struct UnitRow {
  const char* unit;
  double bytes;
};
constexpr UnitRow UNITS[] = {{"kb", 1024.0}, {"mb", MEGABYTE}, {"gb", 1024.0 * MEGABYTE}};

// Bytes a container spends besides the streams: its header, and per second of media
// its packet headers and index, measured on H.264/AAC at 25 to 30 frames a second.
struct ContainerOverhead {
  const char* extension;
  double header_bytes;
  double bytes_per_second;
};
constexpr ContainerOverhead CONTAINER_OVERHEADS[] = {
    {".mp4", 4096, 500},  {".mov", 4096, 500},  {".mkv", 4096, 300}, {".webm", 4096, 300},
    {".avi", 12288, 1800}, {".flv", 2048, 900}, {".mp3", 2048, 0},   {".m4a", 4096, 400},
};
constexpr ContainerOverhead OTHER_CONTAINER = {"", 8192, 1000};

// Audio bitrates the audio-only encoders take, in kbit/s.
struct AudioRange {
  const char* encoder;
  int lowest_kbps;
  int highest_kbps;
};
constexpr AudioRange AUDIO_RANGES[] = {{"libmp3lame", 32, 320}, {"aac", 16, 512}};

// Video encoders that take a bitrate and run two passes, and the least each spends on a
// moving picture at its coarsest quantiser, in bits per pixel of every frame: measured on
// a minute of 720x405 city footage and of 480x270 noise at 25 frames a second (MPEG-4
// part 2 stops at quantiser 31 at 0.070-0.073 on both; VP9 at 0.018-0.020 and VP8 at
// about 0.027 on the city footage; H.264 and H.265 at 0.002-0.003, below the general
// floor at everyday picture sizes). FLV's H.263 has MPEG-4's quantiser scale.
struct VideoEncoderRow {
  const char* encoder;
  double least_bits_per_pixel;
};
constexpr VideoEncoderRow BITRATE_VIDEO_ENCODERS[] = {
    {"libx264", 0.0015}, {"libx265", 0.003}, {"libvpx", 0.027}, {"libvpx-vp9", 0.02},
    {"libxvid", 0.07},   {"mpeg4", 0.07},    {"flv", 0.07},
};

template <typename Row>
const Row* find_row(const Row* begin, const Row* end, std::string_view key, const char* Row::*field) {
  const auto found = std::find_if(begin, end, [&](const Row& row) { return key == row.*field; });
  return found == end ? nullptr : found;
}

const ContainerOverhead& overhead_of(const std::string& extension) {
  const auto* row = find_row(std::begin(CONTAINER_OVERHEADS), std::end(CONTAINER_OVERHEADS), extension,
                             &ContainerOverhead::extension);
  return row ? *row : OTHER_CONTAINER;
}

const AudioRange* audio_range_of(const std::string& encoder) {
  return find_row(std::begin(AUDIO_RANGES), std::end(AUDIO_RANGES), encoder, &AudioRange::encoder);
}

const VideoEncoderRow* video_encoder_row(const std::string& encoder) {
  return find_row(std::begin(BITRATE_VIDEO_ENCODERS), std::end(BITRATE_VIDEO_ENCODERS), encoder,
                  &VideoEncoderRow::encoder);
}

bool takes_video_bitrate(const std::string& encoder) { return video_encoder_row(encoder) != nullptr; }

bool is_pcm(const std::string& encoder) { return encoder.rfind("pcm_", 0) == 0; }

bool is_lossless_audio(const std::string& encoder) {
  return encoder == "flac" || encoder == "alac" || encoder == "wavpack" || encoder == "tta";
}

bool is_image_encoder(const std::string& encoder) {
  return encoder == "gif" || encoder == "png" || encoder == "tiff" || encoder == "mjpeg" || encoder == "apng";
}

// "128k" as 128; nothing for an empty or unreadable bitrate.
std::optional<int> kbps_of(const std::string& bitrate) {
  if (bitrate.empty()) return std::nullopt;
  double value = 0.0;
  const char last = bitrate.back();
  const bool kilo = last == 'k' || last == 'K';
  const bool mega = last == 'M';
  if (!parse_decimal(kilo || mega ? bitrate.substr(0, bitrate.size() - 1) : bitrate, value) || !(value > 0)) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(mega ? value * 1000.0 : kilo ? value : value / 1000.0));
}

std::string trimmed_lower(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\t') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

std::optional<std::uint64_t> whole_bytes(double bytes) {
  if (!std::isfinite(bytes) || bytes < 1.0 || bytes > LARGEST_TARGET) return std::nullopt;
  return static_cast<std::uint64_t>(std::floor(bytes));
}

// The bytes the streams may take: the target less the container's share and a margin.
double stream_budget(std::uint64_t target_bytes, const ContainerOverhead& overhead, double seconds, double safety) {
  return (static_cast<double>(target_bytes) - overhead.header_bytes - overhead.bytes_per_second * seconds) *
         (1.0 - safety);
}

// The target whose stream budget carries `kbps` for `seconds`, rounded up to a
// hundredth of a MB so the message's figure itself works.
std::uint64_t target_for(double kbps, const ContainerOverhead& overhead, double seconds, double safety) {
  const double bytes =
      kbps * 1000.0 / 8.0 * seconds / (1.0 - safety) + overhead.header_bytes + overhead.bytes_per_second * seconds;
  return static_cast<std::uint64_t>(std::ceil(bytes / MEGABYTE * 100.0) / 100.0 * MEGABYTE);
}

// Removes "option value" pairs of the named options.
std::vector<std::string> without_options(const std::vector<std::string>& params,
                                         std::initializer_list<std::string_view> options) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (std::find(options.begin(), options.end(), params[i]) != options.end()) {
      ++i;
      continue;
    }
    kept.push_back(params[i]);
  }
  return kept;
}

// A value for x265's ":"-separated parameter list, quoted so that a path's ":" or "\"
// stays in it.
std::string x265_quoted(const std::string& value) {
  std::string out = "'";
  for (const char c : value) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::optional<std::uint64_t> parse_target_size(std::string_view text) {
  std::string lower = trimmed_lower(text);
  double unit_bytes = MEGABYTE;
  for (const auto& row : UNITS) {
    const std::string_view unit = row.unit;
    if (lower.size() > unit.size() && lower.compare(lower.size() - unit.size(), unit.size(), unit) == 0) {
      unit_bytes = row.bytes;
      lower.erase(lower.size() - unit.size());
      break;
    }
  }
  if (lower.empty() || lower.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  double number = 0.0;
  if (!parse_decimal(lower, number) || !(number > 0)) return std::nullopt;
  return whole_bytes(number * unit_bytes);
}

std::optional<std::uint64_t> target_size_from_megabytes(double megabytes) {
  if (!(megabytes > 0)) return std::nullopt;
  return whole_bytes(megabytes * MEGABYTE);
}

std::string megabytes_text(std::uint64_t bytes) {
  return fmt::format("{} MB", fixed_text(static_cast<double>(bytes) / MEGABYTE, 2));
}

Sizability sizability_of(const ProfileRecord& profile) {
  const std::string& video = profile.video_codec;
  const std::string& audio = profile.audio_codec;
  if (video == "copy" || audio == "copy") return {SizingMethod::none, UnsizableReason::copies_streams};
  if (is_image_encoder(video)) return {SizingMethod::none, UnsizableReason::image_output};
  if (is_lossless_audio(audio)) return {SizingMethod::none, UnsizableReason::lossless_audio};
  if (is_pcm(audio)) return {SizingMethod::none, UnsizableReason::pcm_audio};
  if (video.empty()) {
    if (audio_range_of(audio)) return {SizingMethod::audio_bitrate, UnsizableReason::none};
    return {SizingMethod::none, UnsizableReason::fixed_quality};
  }
  if (takes_video_bitrate(video) && (audio.empty() || kbps_of(profile.audio_bitrate))) {
    return {SizingMethod::video_two_pass, UnsizableReason::none};
  }
  return {SizingMethod::none, UnsizableReason::fixed_quality};
}

std::string unsizable_reason_text(UnsizableReason reason) {
  switch (reason) {
    case UnsizableReason::copies_streams:
      return "it copies the streams without encoding them";
    case UnsizableReason::lossless_audio:
      return "its lossless audio takes the size the sound needs";
    case UnsizableReason::pcm_audio:
      return "its uncompressed audio has a size fixed by its sample format";
    case UnsizableReason::image_output:
      return "its images take no bitrate";
    case UnsizableReason::fixed_quality:
    case UnsizableReason::none:
      break;
  }
  return "its encoder takes no bitrate";
}

std::vector<std::string> sizable_profile_names(const FormatEntry& format) {
  std::vector<std::string> names;
  for (const auto& profile : format.profiles) {
    if (sizability_of(profile.record).method != SizingMethod::none) names.emplace_back(profile.name);
  }
  return names;
}

int video_floor_kbps(const std::string& encoder, double pixels_per_second) {
  const VideoEncoderRow* row = video_encoder_row(encoder);
  if (!row || !(pixels_per_second > 0)) return VIDEO_FLOOR_KBPS;
  const double kbps = std::ceil(row->least_bits_per_pixel * pixels_per_second / 1000.0);
  return kbps > VIDEO_FLOOR_KBPS ? static_cast<int>(std::min(kbps, 1.0e6)) : VIDEO_FLOOR_KBPS;
}

Result<SizedBitrates, SizeShortfall> bitrates_for_size(const ProfileRecord& profile, const std::string& output_ext,
                                                       std::uint64_t target_bytes, double seconds, bool has_audio,
                                                       double pixels_per_second) {
  const ContainerOverhead& overhead = overhead_of(output_ext);
  SizedBitrates bitrates;
  if (sizability_of(profile).method == SizingMethod::audio_bitrate) {
    const AudioRange& range = *audio_range_of(profile.audio_codec);
    const double kbps = stream_budget(target_bytes, overhead, seconds, AUDIO_SAFETY) * 8.0 / 1000.0 / seconds;
    if (kbps < range.lowest_kbps) {
      return failure(SizeShortfall{target_for(range.lowest_kbps, overhead, seconds, AUDIO_SAFETY)});
    }
    bitrates.audio_kbps = std::min(static_cast<int>(kbps), range.highest_kbps);
    bitrates.audio_capped = kbps >= range.highest_kbps + 1;
    return bitrates;
  }
  const int profile_audio_kbps = has_audio ? kbps_of(profile.audio_bitrate).value_or(0) : 0;
  const double total_kbps = stream_budget(target_bytes, overhead, seconds, VIDEO_SAFETY) * 8.0 / 1000.0 / seconds;
  // The profile's audio bitrate, unless that would take more than its share of a small
  // budget; then the share, down to a floor that still carries speech and music.
  const int lowest_audio_kbps = std::min(profile_audio_kbps, AUDIO_FLOOR_KBPS);
  bitrates.audio_kbps = std::clamp(static_cast<int>(total_kbps * AUDIO_SHARE), lowest_audio_kbps, profile_audio_kbps);
  const double kbps = total_kbps - bitrates.audio_kbps;
  const int floor_kbps = video_floor_kbps(profile.video_codec, pixels_per_second);
  if (kbps < floor_kbps) {
    // The smallest size: the floor beside the audio this size would then give it.
    const int audio_kbps = std::max(lowest_audio_kbps, std::min(profile_audio_kbps, static_cast<int>(
                                                           floor_kbps * AUDIO_SHARE / (1.0 - AUDIO_SHARE))));
    return failure(SizeShortfall{target_for(floor_kbps + audio_kbps, overhead, seconds, VIDEO_SAFETY)});
  }
  bitrates.video_kbps = static_cast<int>(kbps);
  return bitrates;
}

SizedBitrates corrected_bitrates(const SizedBitrates& bitrates, std::uint64_t target_bytes,
                                 std::uint64_t reached_bytes) {
  SizedBitrates corrected = bitrates;
  const double excess = static_cast<double>(reached_bytes) - static_cast<double>(target_bytes);
  if (excess <= 0 || reached_bytes == 0) return corrected;
  const double ratio = static_cast<double>(target_bytes) / static_cast<double>(reached_bytes) - CORRECTION_SAFETY;
  if (bitrates.video_kbps == 0) {
    corrected.audio_kbps = std::max(8, static_cast<int>(bitrates.audio_kbps * ratio));
    return corrected;
  }
  // The whole excess comes off the video: the audio bitrate is the same in both runs.
  const double total_kbps = bitrates.video_kbps + bitrates.audio_kbps;
  const double video_kbps = total_kbps * ratio - bitrates.audio_kbps;
  corrected.video_kbps = std::max(VIDEO_FLOOR_KBPS, static_cast<int>(video_kbps));
  return corrected;
}

SizedBitrates filled_bitrates(const SizedBitrates& bitrates, std::uint64_t target_bytes, std::uint64_t reached_bytes,
                              int highest_audio_kbps) {
  if (target_bytes == 0) return bitrates;
  const double share = static_cast<double>(reached_bytes) / static_cast<double>(target_bytes);
  if (share >= FILL_BELOW || share < 0.5) return bitrates;
  const double ratio = std::min(2.0, (1.0 - CORRECTION_SAFETY) / share);
  SizedBitrates filled = bitrates;
  if (bitrates.video_kbps == 0) {
    const int raised = static_cast<int>(bitrates.audio_kbps * ratio);
    filled.audio_kbps = highest_audio_kbps > 0 ? std::min(raised, highest_audio_kbps) : raised;
    return filled;
  }
  // The whole shortfall goes to the video, as a correction takes the whole excess off it.
  const double total_kbps = bitrates.video_kbps + bitrates.audio_kbps;
  filled.video_kbps = std::max(bitrates.video_kbps, static_cast<int>(total_kbps * ratio - bitrates.audio_kbps));
  return filled;
}

int highest_audio_kbps(const std::string& encoder) {
  const AudioRange* range = audio_range_of(encoder);
  return range ? range->highest_kbps : 0;
}

SizedBitrates spent_bitrates(const SizedBitrates& bitrates, std::uint64_t reached_bytes, double seconds) {
  if (seconds <= 0 || reached_bytes == 0) return bitrates;
  const double spent_kbps = static_cast<double>(reached_bytes) * 8.0 / 1000.0 / seconds;
  SizedBitrates spent = bitrates;
  if (bitrates.video_kbps == 0) {
    spent.audio_kbps = std::min(bitrates.audio_kbps, std::max(8, static_cast<int>(spent_kbps)));
    return spent;
  }
  const int spent_video_kbps = static_cast<int>(spent_kbps) - bitrates.audio_kbps;
  spent.video_kbps = std::min(bitrates.video_kbps, std::max(VIDEO_FLOOR_KBPS, spent_video_kbps));
  return spent;
}

SizedBitrates interpolated_bitrates(const SizedBitrates& earlier, std::uint64_t earlier_bytes,
                                    const SizedBitrates& latest, std::uint64_t latest_bytes,
                                    std::uint64_t target_bytes, const SizedBitrates& proportional) {
  const bool video = latest.video_kbps > 0;
  const double rate_before = video ? earlier.video_kbps : earlier.audio_kbps;
  const double rate_now = video ? latest.video_kbps : latest.audio_kbps;
  const double bytes_before = static_cast<double>(earlier_bytes);
  const double bytes_now = static_cast<double>(latest_bytes);
  if (rate_now >= rate_before || bytes_now >= bytes_before) return proportional;
  const double bytes_per_kbps = (bytes_before - bytes_now) / (rate_before - rate_now);
  const double aim = static_cast<double>(target_bytes) * (1.0 - CORRECTION_SAFETY);
  const double rate = rate_now - (bytes_now - aim) / bytes_per_kbps;
  SizedBitrates next = latest;
  // Never above what the proportional step gives, never below the floor.
  if (video) {
    next.video_kbps = std::max(VIDEO_FLOOR_KBPS, std::min(proportional.video_kbps, static_cast<int>(rate)));
  } else {
    next.audio_kbps = std::max(8, std::min(proportional.audio_kbps, static_cast<int>(rate)));
  }
  return next;
}

ProfileRecord sized_profile(const ProfileRecord& profile, const SizedBitrates& bitrates) {
  ProfileRecord sized = profile;
  sized.crf.clear();
  sized.extra_params = without_options(profile.extra_params, {"-crf", "-qscale:v", "-q:v", "-b:v", "-abr"});
  if (bitrates.video_kbps > 0) {
    sized.extra_params.insert(sized.extra_params.end(), {"-b:v", fmt::format("{}k", bitrates.video_kbps)});
  }
  if (bitrates.audio_kbps > 0) sized.audio_bitrate = fmt::format("{}k", bitrates.audio_kbps);
  // libmp3lame's constant bitrates come in steps; its average-bitrate mode takes any.
  if (profile.video_codec.empty() && profile.audio_codec == "libmp3lame") {
    sized.extra_params.insert(sized.extra_params.end(), {"-abr", "1"});
  }
  return sized;
}

std::string frame_rate_mode_of(const std::string& output_ext) {
  for (const char* ext : {".mkv", ".webm", ".flv"}) {
    if (output_ext == ext) return "vfr";
  }
  return "cfr";
}

std::vector<std::string> pass_args(const std::vector<std::string>& args, const std::string& video_codec, int pass,
                                   const std::string& log_prefix, const std::string& null_output,
                                   const std::string& fps_mode) {
  std::vector<std::string> out(args.begin(), args.end() - 1);
  if (video_codec == "libx265") {
    // libx265 ignores "-pass"; its own parameters carry the pass and the statistics file.
    const std::string params = fmt::format("pass={}:stats={}", pass, x265_quoted(log_prefix + ".log"));
    const auto existing = std::find(out.begin(), out.end(), "-x265-params");
    if (existing != out.end() && existing + 1 != out.end()) {
      *(existing + 1) += ":" + params;
    } else {
      out.insert(out.end(), {"-x265-params", params});
    }
  } else {
    out.insert(out.end(), {"-pass", std::to_string(pass), "-passlogfile", log_prefix});
  }
  if (pass == 1) {
    if (!fps_mode.empty()) out.insert(out.end(), {"-fps_mode", fps_mode});
    out.insert(out.end(), {"-an", "-f", "null", null_output});
  } else {
    out.push_back(args.back());
  }
  return out;
}

}  // namespace ostrimo
