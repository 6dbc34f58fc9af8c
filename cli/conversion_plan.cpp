/*
 * Works out the output path and ffmpeg's argument list for one conversion, from a profile and a
 * clip range. compose_ffmpeg_args builds the list with the output as its last element, and
 * insert_before_output depends on that place to add options later. The functions hold no state and
 * start no process.
 */
#include "cli/conversion_plan.hpp"

#include "catalogue/media_tools.hpp"
#include "common/number_text.hpp"
#include "common/path_text.hpp"

namespace ostrimo::cli {

std::string derive_output_path(const std::string& input_path, const std::optional<std::string>& output_file,
                               const FormatEntry& format, const ProfileRecord& profile, const ClipRange& clip) {
  // An empty text counts as no output given, and the path is then derived from the input.
  if (output_file && !output_file->empty()) return normal_path(*output_file);
  const std::string name =
      inner_stem(input_path) + (clip.any_present() ? "_clip" : "_converted") + output_extension(format, profile);
  return join_path(directory_of(input_path), name);
}

// A duration wins over an end when both are given.
std::vector<std::string> clip_end_args(const ClipRange& clip) {
  if (clip.duration.present()) return {"-t", clip.duration.text()};
  if (!clip.end.present()) return {};
  if (clip.start.present()) {
    const std::string start = clip.start.text(), end = clip.end.text();
    if (start.find(':') == std::string::npos && end.find(':') == std::string::npos) {
      const auto start_seconds = clip.start.as_decimal();
      const auto end_seconds = clip.end.as_decimal();
      // With start "10" and end "25" this gives "-t" with a length of 15. The length is used
      // because "-ss" stands before "-i", which makes ffmpeg count output time from the start
      // point.
      if (start_seconds && end_seconds) return {"-t", number_text(*end_seconds - *start_seconds)};
    }
  }
  return {"-to", clip.end.text()};
}

std::vector<std::string> compose_ffmpeg_args(const std::string& input_path, const std::string& output_path,
                                             const ProfileRecord& profile, const ClipRange& clip) {
  std::vector<std::string> args = {FFMPEG};
  // The order matters: ffmpeg applies options to the next file named, so "-ss" before "-i" seeks
  // in the input, while what follows the input belongs to the output.
  if (clip.start.present()) args.insert(args.end(), {"-ss", clip.start.text()});
  args.insert(args.end(), {"-i", media_path_arg(input_path)});
  for (auto& arg : clip_end_args(clip)) args.push_back(std::move(arg));
  const std::pair<const char*, const std::string*> codec_options[] = {
      {"-c:v", &profile.video_codec}, {"-crf", &profile.crf},        {"-preset", &profile.preset},
      {"-c:a", &profile.audio_codec}, {"-b:a", &profile.audio_bitrate},
  };
  for (const auto& [option, value] : codec_options) {
    // An empty profile field leaves out the option together with its value; a lone "-crf" would
    // swallow the next argument.
    if (!value->empty()) args.insert(args.end(), {option, *value});
  }
  args.insert(args.end(), profile.extra_params.begin(), profile.extra_params.end());
  args.push_back(media_path_arg(output_path));
  return args;
}

bool encoder_needs_even_size(const std::string& video_codec) {
  return video_codec == "libx264" || video_codec == "libx265" || video_codec == "libxvid";
}

std::vector<std::string> insert_before_output(std::vector<std::string> args, const std::vector<std::string>& extra) {
  // Needs a non-empty list, since end() - 1 must point at the output.
  args.insert(args.end() - 1, extra.begin(), extra.end());
  return args;
}

std::string command_line_text(const std::vector<std::string>& args) {
  std::string text;
  // For display only: nothing is quoted, so a path with blanks reads as several words.
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace ostrimo::cli
