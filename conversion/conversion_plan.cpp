/*
 * Turns a conversion request and its catalogue choice into an output path and an ffmpeg argument
 * list. plan_conversion leads: it lays any requested codecs over the profile, names the output,
 * composes the arguments and passes them through fit_to_source. The order matters, since the
 * extension is worked out from the overlaid profile and the arguments contain the output path.
 * Clip times are handled in two ways, as text for ffmpeg's options and as seconds for clip_length
 * and starts_past_end.
 */
#include "conversion/conversion_plan.hpp"

#include "catalogue/output_files.hpp"
#include "common/number_text.hpp"
#include "common/path_text.hpp"
#include "conversion/media_tools.hpp"
#include "platform/utf8_path.hpp"

namespace ostrimo {
namespace {

// Doubles percent signs, the way to write a literal one in a numbered file pattern: "50%" becomes
// "50%%".
std::string percent_doubled(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

bool has_colon(const ClipValue& value) { return value.text().find(':') != std::string::npos; }

// Whether the end goes as "-to" although a start is given.
bool end_goes_beside_start(const ClipRange& clip) {
  // A duration takes precedence over an end, and without a start there is nothing for the end to
  // go beside.
  if (clip.duration.present() || !clip.end.present() || !clip.start.present()) return false;
  if (has_colon(clip.start) || has_colon(clip.end)) return true;
  return !(clip.start.as_decimal() && clip.end.as_decimal());
}

bool is_vpx(const std::string& video_codec) { return video_codec == "libvpx" || video_codec == "libvpx-vp9"; }

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// The five codec fields are replaced together, so an empty requested value clears the catalogue's
// one. The extra parameters stay those of the catalogue.
ProfileRecord requested_profile(const ConversionRequest& request, const CatalogueChoice& choice) {
  ProfileRecord profile = choice.profile;
  if (!request.codecs) return profile;
  profile.video_codec = request.codecs->video_codec;
  profile.crf = request.codecs->crf;
  profile.preset = request.codecs->preset;
  profile.audio_codec = request.codecs->audio_codec;
  profile.audio_bitrate = request.codecs->audio_bitrate;
  return profile;
}

ConversionPlan plan_conversion(const ConversionRequest& request, const CatalogueChoice& choice) {
  const bool window = request.face == FacePolicy::window;
  const ProfileRecord profile = requested_profile(request, choice);
  ConversionPlan plan;
  plan.input = window ? request.input : normal_path(request.input);
  plan.format = choice.format;
  plan.profile_name = request.profile_name;
  // Holds the catalogue's own profile, not the overlaid one that the arguments are built from.
  plan.profile = choice.profile;
  plan.output = window ? output_in_input_folder(plan.input, request.output.value_or(""), *choice.format, profile)
                       : derive_output_path(plan.input, request.output, *choice.format, profile, request.clip);
  plan.args = fit_to_source(compose_ffmpeg_args(plan.input, plan.output, profile, request.clip, request.face),
                            request.source_streams, plan.source_notes);
  return plan;
}

std::string output_in_input_folder(const std::string& input_path, const std::string& output_name,
                                   const FormatEntry& format, const ProfileRecord& profile) {
  std::string name = output_name;
  const std::string extension = output_extension(format, profile);
  // Only the comparison ignores case: with ".mp4" as the extension, "Trip.MP4" stays as typed and
  // "trip.mov" becomes "trip.mov.mp4".
  if (!extension.empty() && !ends_with(to_lower_ascii(name), extension)) name += extension;
  // Tested after the extension is added, so an absolute name gets one too.
  if (platform::path_from_utf8(name).is_absolute()) return name;
  return join_path(directory_of(normal_path(input_path)), name);
}

std::string derive_output_path(const std::string& input_path, const std::optional<std::string>& output_file,
                               const FormatEntry& format, const ProfileRecord& profile, const ClipRange& clip) {
  // A given output is only normalised and gets no extension; an empty one counts as not given.
  if (output_file && !output_file->empty()) return normal_path(*output_file);
  const std::string ending = (clip.any_present() ? "_clip" : "_converted") + output_extension(format, profile);
  const std::string stem = inner_stem(input_path);
  // With "x" as the stem, only the folder or the ending can make this a pattern. If one does,
  // percent signs in the real stem are doubled so that they are not read as part of it.
  const bool pattern = is_numbered_pattern(join_path(directory_of(input_path), "x" + ending));
  return join_path(directory_of(input_path), (pattern ? percent_doubled(stem) : stem) + ending);
}

// These go before "-i", where ffmpeg applies them to reading the input, so "-to" is a position on
// the input's own clock, like "-ss".
std::vector<std::string> clip_input_args(const ClipRange& clip) {
  std::vector<std::string> args;
  if (clip.start.present()) args.insert(args.end(), {"-ss", clip.start.text()});
  if (end_goes_beside_start(clip)) args.insert(args.end(), {"-to", clip.end.text()});
  return args;
}

// The counterpart of clip_input_args for the place after "-i"; an end is written by one of the
// two, never both. Seeking in the input restarts the output clock at zero, so start 10 and end 25
// must become a length of 15, as "-to 25" would run for 25 seconds.
std::vector<std::string> clip_end_args(const ClipRange& clip) {
  if (clip.duration.present()) return {"-t", clip.duration.text()};
  if (!clip.end.present() || end_goes_beside_start(clip)) return {};
  if (!clip.start.present()) return {"-to", clip.end.text()};
  // Both values are decimals here: with a start and an end present, end_goes_beside_start is false
  // only then.
  return {"-t", number_text(*clip.end.as_decimal() - *clip.start.as_decimal())};
}

// Gives seconds for a plain number or for two or three parts split by colons, and nothing for
// other text. Each further part multiplies the total by 60: "1:02:03.5" goes 1, 62, 3723.5. A
// leading minus is taken off first and applies to the whole time.
std::optional<double> clip_seconds(const ClipValue& value) {
  if (!value.present()) return std::nullopt;
  if (const auto seconds = value.as_decimal()) return *seconds;
  std::string text = value.text();
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  double total = 0.0;
  std::size_t begin = 0;
  for (int part = 0; part < 3; ++part) {
    const auto colon = text.find(':', begin);
    const std::string piece = text.substr(begin, colon == std::string::npos ? std::string::npos : colon - begin);
    double number = 0.0;
    const bool last = colon == std::string::npos;
    // The character check refuses signs and exponents inside a part, as in "1:-5", and a fraction
    // is accepted in the last part only.
    if (piece.empty() || piece.find_first_not_of("0123456789.") != std::string::npos ||
        !parse_decimal(piece, number) || (!last && piece.find('.') != std::string::npos)) {
      return std::nullopt;
    }
    total = total * 60.0 + number;
    // Text without a colon gets here only if as_decimal refused it, so a single part gives no
    // value.
    if (last) return part == 0 ? std::nullopt : std::optional<double>(negative ? -total : total);
    begin = colon + 1;
  }
  // Reached when a colon follows the third part, as in "1:2:3:4".
  return std::nullopt;
}

std::optional<double> clip_length(const ClipRange& clip, std::optional<double> input_duration) {
  const auto start = clip_seconds(clip.start);
  // A start that is given but unreadable makes the length unknown; taking it as 0 would give a
  // wrong one.
  if (clip.start.present() && !start) return std::nullopt;
  const double from = start.value_or(0.0);
  std::optional<double> length;
  if (clip.duration.present()) {
    length = clip_seconds(clip.duration);
  } else if (clip.end.present()) {
    if (const auto end = clip_seconds(clip.end)) length = *end - from;
  } else if (input_duration) {
    length = *input_duration - from;
  }
  // A clip cannot outlast what is left after its start: start 50 and duration 30 in a 60 second
  // input give 10.
  if (length && input_duration) length = std::min(*length, *input_duration - from);
  // The negated comparison turns away NaN as well as zero and negative lengths.
  if (!length || !(*length > 0)) return std::nullopt;
  return length;
}

// A start exactly at the end counts as past it; if either time is unknown, the answer is false.
bool starts_past_end(const ClipRange& clip, std::optional<double> input_duration) {
  const auto start = clip_seconds(clip.start);
  return start && input_duration && *start >= *input_duration;
}

// Position carries meaning for ffmpeg: options before "-i" belong to the input, those after it to
// the output, whose path ends the list.
std::vector<std::string> compose_ffmpeg_args(const std::string& input_path, const std::string& output_path,
                                             const ProfileRecord& profile, const ClipRange& clip, FacePolicy face) {
  const bool window = face == FacePolicy::window;
  std::vector<std::string> args = {FFMPEG};
  for (auto& arg : clip_input_args(clip)) args.push_back(std::move(arg));
  args.insert(args.end(), {"-i", media_path_arg(input_path)});
  for (auto& arg : clip_end_args(clip)) args.push_back(std::move(arg));
  // The window leaves quality and speed out where no encoder runs ("copy") or where
  // the GIF encoder would refuse them.
  const bool takes_quality = !window || (profile.video_codec != "copy" && profile.video_codec != "gif");
  const std::string none;
  // The libvpx encoders take their speed setting as "-speed" and have no "-preset".
  const char* preset_option = is_vpx(profile.video_codec) ? "-speed" : "-preset";
  const std::pair<const char*, const std::string*> codec_options[] = {
      {"-c:v", &profile.video_codec},
      {"-crf", takes_quality ? &profile.crf : &none},
      {preset_option, takes_quality ? &profile.preset : &none},
      {"-c:a", &profile.audio_codec},
      {"-b:a", &profile.audio_bitrate},
  };
  for (const auto& [option, value] : codec_options) {
    // An empty value drops the option with it, which is how pointing at the empty string leaves
    // out quality and speed.
    if (!value->empty()) args.insert(args.end(), {option, *value});
  }
  // These follow the codec options because ffmpeg lets the later one win when an option is
  // repeated.
  args.insert(args.end(), profile.extra_params.begin(), profile.extra_params.end());
  if (window) args.insert(args.end(), {"-progress", "pipe:1"});
  args.push_back(media_path_arg(output_path));
  return args;
}

bool encoder_needs_even_size(const std::string& video_codec) {
  return video_codec == "libx264" || video_codec == "libx265" || video_codec == "libxvid";
}

// Relies on the output path being the last argument, as compose_ffmpeg_args leaves it. The list
// must not be empty, or there is no position before its end.
std::vector<std::string> insert_before_output(std::vector<std::string> args, const std::vector<std::string>& extra) {
  args.insert(args.end() - 1, extra.begin(), extra.end());
  return args;
}

// Arguments are joined by single spaces without quoting, so the text cannot be split back reliably
// into the list.
std::string command_line_text(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace ostrimo
