/*
 * Recognises an ffmpeg error line that reports a missing encoder and works out what to tell the
 * user. explain_missing_encoder drives it: the line is parsed first, and only a match leads to a
 * run of ffmpeg for its encoder listing. The fault, the arguments and the listing are then
 * combined into a MissingEncoder, which missing_encoder_lines puts into words. A listing that
 * could not be had stays nullopt throughout, which is kept apart from a listing that lacks the
 * encoder.
 */
#include "conversion/missing_encoder.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "conversion/media_tools.hpp"

namespace ostrimo {
namespace {

// The text between `open` and the next `close` after it, or nothing.
std::optional<std::string> between(std::string_view text, std::string_view open, char close) {
  const auto start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const auto from = start + open.size();
  const auto end = text.find(close, from);
  // Empty text between the marks counts as nothing, so a caller never gets an empty name as if it
  // were one.
  if (end == std::string_view::npos || end == from) return std::nullopt;
  return std::string(text.substr(from, end - from));
}

// Takes the next word off the front of `text`, so repeated calls walk along the line. The result
// is a view into the caller's buffer, and is empty when nothing but spaces is left.
std::string_view next_word(std::string_view& text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  const auto end = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

// " V....D libx265   libx265 H.265 / HEVC (codec hevc)" as an entry; nothing for a
// line of another shape.
std::optional<EncoderEntry> parse_encoder_line(std::string_view line) {
  // A leftover '\r' would hide the closing ')' from the codec test below.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view flags = next_word(line);
  if (flags.size() != 6 || std::string_view("VAS").find(flags[0]) == std::string_view::npos) return std::nullopt;
  const std::string_view name = next_word(line);
  if (name.empty()) return std::nullopt;
  // The codec starts out as the encoder's own name and is replaced when the line ends in "(codec
  // ...)". libx265 thus gets hevc, while a line without that ending keeps its name for both.
  EncoderEntry entry{std::string(name), std::string(name)};
  // Searching from the right finds the closing note even if the description holds the same words
  // earlier.
  const auto codec_at = line.rfind("(codec ");
  if (codec_at != std::string_view::npos && !line.empty() && line.back() == ')') {
    if (auto codec = between(line.substr(codec_at), "(codec ", ')')) entry.codec = std::move(*codec);
  }
  return entry;
}

bool is_codec_option(std::string_view arg) {
  static constexpr std::string_view OPTIONS[] = {"-c:v", "-c:a", "-codec:v", "-codec:a", "-vcodec", "-acodec", "-c",
                                                 "-codec"};
  return std::find(std::begin(OPTIONS), std::end(OPTIONS), arg) != std::end(OPTIONS);
}

std::vector<std::string> profile_encoders(const ProfileRecord& profile) {
  std::vector<std::string> names;
  // "copy" passes a stream through without encoding it, and an empty codec names nothing, so
  // neither needs an encoder.
  for (const std::string* codec : {&profile.video_codec, &profile.audio_codec}) {
    if (!codec->empty() && *codec != "copy") names.push_back(*codec);
  }
  return names;
}

}  // namespace

std::optional<EncoderFault> parse_encoder_fault(std::string_view error_line) {
  // The most telling wording is tried first, as it names the encoder itself. The later ones give a
  // codec at best.
  if (auto encoder = between(error_line, "Unknown encoder '", '\'')) return EncoderFault{std::move(*encoder), ""};
  if (error_line.find("Encoder (codec ") != std::string_view::npos ||
      error_line.find("Automatic encoder selection failed") != std::string_view::npos) {
    return EncoderFault{"", between(error_line, "(codec ", ')').value_or("")};
  }
  // Both fields stay empty, but this is still a fault: it differs from nullopt, which means the
  // line is about something else.
  if (error_line.find("Encoder not found") != std::string_view::npos) return EncoderFault{};
  return std::nullopt;
}

std::vector<EncoderEntry> parse_encoder_list(std::string_view listing) {
  std::vector<EncoderEntry> entries;
  // Lines up to the dashed rule are a legend. One such as " V..... = Video" has the shape of an
  // entry and would be read as an encoder named "=".
  bool past_rule = false;
  while (!listing.empty()) {
    const auto end = std::min(listing.find('\n'), listing.size());
    const std::string_view line = listing.substr(0, end);
    // On a last line without '\n', `end` is already the full size, so end + 1 must be capped to
    // stay within the view.
    listing.remove_prefix(std::min(end + 1, listing.size()));
    if (!past_rule) {
      const auto start = line.find_first_not_of(' ');
      past_rule = start != std::string_view::npos && line.substr(start).rfind("------", 0) == 0;
      continue;
    }
    if (auto entry = parse_encoder_line(line)) entries.push_back(std::move(*entry));
  }
  return entries;
}

// `name` may be an encoder or a codec, as ffmpeg takes either after "-c:v". With libx265 (codec
// hevc) listed, both "libx265" and "hevc" give true.
bool can_encode(const std::vector<EncoderEntry>& encoders, std::string_view name) {
  const auto named = [&](const EncoderEntry& entry) { return entry.name == name; };
  const auto writes = [&](const EncoderEntry& entry) { return entry.codec == name; };
  return std::any_of(encoders.begin(), encoders.end(), named) ||
         std::any_of(encoders.begin(), encoders.end(), writes);
}

std::vector<std::string> encoders_asked(const std::vector<std::string>& args) {
  std::vector<std::string> names;
  // Written as i + 1 < size so that an empty list does not wrap below zero, and an option at the
  // very end, with no value after it, is passed over.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (is_codec_option(args[i]) && args[i + 1] != "copy") names.push_back(args[i + 1]);
  }
  return names;
}

std::vector<std::string> runnable_profiles(const FormatEntry& format, const std::vector<EncoderEntry>& encoders) {
  std::vector<std::string> names;
  for (const auto& profile : format.profiles) {
    const auto needed = profile_encoders(profile.record);
    // all_of is true for an empty list, so a profile that just copies its streams counts as
    // runnable.
    if (std::all_of(needed.begin(), needed.end(), [&](const std::string& name) { return can_encode(encoders, name); })) {
      names.emplace_back(profile.name);
    }
  }
  return names;
}

std::vector<std::string> encoder_listing_args() { return {FFMPEG, "-hide_banner", "-encoders"}; }

std::optional<std::vector<EncoderEntry>> list_encoders(MediaTools& tools, const platform::CancelToken* cancel) {
  const auto listing = run_tool(tools, encoder_listing_args(), cancel, true);
  if (!listing) return std::nullopt;
  auto encoders = parse_encoder_list(*listing);
  // A listing with no entries is treated as unknown. Passed on as an empty list, it would make
  // each profile that needs an encoder look impossible to run.
  if (encoders.empty()) return std::nullopt;
  return encoders;
}

MissingEncoder describe_missing_encoder(const EncoderFault& fault, const std::vector<std::string>& args,
                                        const std::string& format_name,
                                        const std::optional<std::vector<EncoderEntry>>& encoders) {
  MissingEncoder missing{fault.encoder, fault.codec, "", std::nullopt};
  // When ffmpeg named no encoder, the first one asked for that the listing cannot supply is taken.
  // With "-c:v libx265 -c:a aac" and a listing that has aac alone, that is libx265.
  if (missing.encoder.empty() && encoders) {
    for (const auto& asked : encoders_asked(args)) {
      if (can_encode(*encoders, asked)) continue;
      missing.encoder = asked;
      break;
    }
  }
  // For a format not in FORMATS the name stays empty, which later suppresses the line about
  // profiles.
  if (const FormatEntry* format = FORMATS.find(format_name)) {
    missing.format_name = format_name;
    if (encoders) missing.runnable = runnable_profiles(*format, *encoders);
  }
  return missing;
}

std::optional<MissingEncoder> explain_missing_encoder(MediaTools& tools, const std::string& error_line,
                                                      const std::vector<std::string>& args,
                                                      const std::string& format_name,
                                                      const platform::CancelToken* cancel) {
  const auto fault = parse_encoder_fault(error_line);
  if (!fault) return std::nullopt;
  // The fault is reported even if the listing fails or is cancelled; the result then merely has no
  // `runnable` list.
  return describe_missing_encoder(*fault, args, format_name, list_encoders(tools, cancel));
}

std::vector<std::string> missing_encoder_lines(const MissingEncoder& missing) {
  std::vector<std::string> lines;
  if (!missing.encoder.empty()) {
    lines.push_back(fmt::format("This ffmpeg lacks the encoder {}", missing.encoder));
  } else if (!missing.codec.empty()) {
    lines.push_back(fmt::format("This ffmpeg lacks an encoder for {}", missing.codec));
  } else {
    lines.push_back("This ffmpeg lacks an encoder this conversion needs");
  }
  // `runnable` has three states: nullopt adds no line, an empty list says that no profile can run,
  // and a filled one is joined by commas.
  if (missing.runnable && !missing.format_name.empty()) {
    lines.push_back(missing.runnable->empty()
                        ? fmt::format("It can run no profile of {}", missing.format_name)
                        : fmt::format("Profiles of {} it can run: {}", missing.format_name,
                                      fmt::join(*missing.runnable, ", ")));
  }
  return lines;
}

}  // namespace ostrimo
