/*
 * Holds the built-in formats, their encoding profiles and the media extension sets as constant
 * tables, with the lookups over them. Small constexpr helpers build the profiles, one array
 * gathers those of each format, and FORMAT_ENTRIES points at these arrays. FORMATS and the
 * extension sets are only views, so the arrays must outlive them, and found pointers stay valid
 * while the program runs. A lookup goes from format name to entry to record. From there
 * output_extension picks the file ending, and the conversion to ProfileRecord makes a copy that
 * owns its text.
 */
#include "catalogue/catalogue.hpp"

#include <algorithm>
#include <array>

#include "common/path_text.hpp"

namespace ostrimo {
namespace {

// Everything below is constant-initialised: the tables are part of the program image.
using Args = std::span<const std::string_view>;

// Leaves output_ext unset, so the profile takes its format's extension. The record keeps only a
// view of the extra arguments, so they must be an array with static storage, like the named ones
// below; a temporary list would leave the span dangling.
constexpr Profile video(std::string_view name, std::string_view video_codec, std::string_view crf,
                        std::string_view preset, std::string_view audio_codec, std::string_view audio_bitrate,
                        Args extra, std::string_view description) {
  return {name, {video_codec, crf, preset, audio_codec, audio_bitrate, extra, description, std::nullopt}};
}

// Works on its own copy of the profile, so it can wrap video() inside a constant table. Setting
// output_ext makes output_extension ignore the format's extension.
constexpr Profile with_ext(Profile profile, std::string_view output_ext) {
  profile.record.output_ext = output_ext;
  return profile;
}

// ffmpeg's switch for leaving the video stream out of the output.
constexpr std::string_view NO_VIDEO[] = {"-vn"};

// Reuses video() with empty codec, crf and preset, which count as not given. The extension is a
// required parameter because the two audio formats have none of their own to fall back on.
constexpr Profile audio(std::string_view name, std::string_view audio_codec, std::string_view audio_bitrate,
                        std::string_view description, std::string_view output_ext) {
  return with_ext(video(name, "", "", "", audio_codec, audio_bitrate, NO_VIDEO, description), output_ext);
}

constexpr Args NONE{};
// With libvpx-vp9, a bitrate of 0 lets the crf alone decide the quality; a non-zero bitrate would
// also limit it.
constexpr std::string_view VP9_CONSTANT_QUALITY[] = {"-b:v", "0", "-row-mt", "1"};
constexpr std::string_view VP8_BITRATE[] = {"-b:v", "1M"};
// Has ffmpeg move the index to the front of the finished file, so playback can begin before the
// whole file has arrived.
constexpr std::string_view FASTSTART[] = {"-movflags", "+faststart"};
// Apple players expect HEVC in MP4 to be tagged hvc1, while ffmpeg writes hev1 by default.
constexpr std::string_view HEVC_MP4[] = {"-movflags", "+faststart", "-tag:v", "hvc1"};
// FLAC in MP4 is still marked experimental in ffmpeg, which refuses it unless told.
constexpr std::string_view HEVC_MP4_ARCHIVAL[] = {"-movflags",    "+faststart",   "-tag:v",      "hvc1",
                                                  "-pix_fmt",     "yuv420p10le",  "-x265-params", "profile=main10",
                                                  "-strict",      "experimental"};
// On the qscale a lower number means better quality and a larger file, so 4 here sits between the
// 3 and 5 of the FLV profiles.
constexpr std::string_view XVID_QUALITY[] = {"-qscale:v", "4"};
// prores_ks numbers its profiles by rising quality: 0 is Proxy and 2 is the standard 422.
constexpr std::string_view PRORES_PROXY[] = {"-profile:v", "0"};
constexpr std::string_view PRORES_422[] = {"-profile:v", "2"};
constexpr std::string_view FLV_HIGH[] = {"-qscale:v", "3"};
constexpr std::string_view FLV_BALANCED[] = {"-qscale:v", "5"};
// The frames are split in two: one copy yields a palette made for this clip, the other is drawn
// with it. The -1 keeps the aspect ratio, so a 1920x1080 source becomes 720x405.
constexpr std::string_view GIF_HIGH[] = {
    "-vf", "fps=15,scale=720:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse"};
constexpr std::string_view GIF_BALANCED[] = {
    "-vf", "fps=10,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse"};
// Skips the palette step, which saves work at the cost of colour accuracy.
constexpr std::string_view GIF_SMALL[] = {"-vf", "fps=8,scale=320:-1:flags=lanczos"};
constexpr std::string_view TIFF_RAW[] = {"-compression_algo", "raw"};
constexpr std::string_view TIFF_LZW[] = {"-compression_algo", "lzw"};

constexpr Profile WEBM[] = {
    video("High Quality VP9", "libvpx-vp9", "30", "0", "libopus", "128k", VP9_CONSTANT_QUALITY, "Best quality VP9, slow encode"),
    video("Balanced VP9", "libvpx-vp9", "32", "2", "libopus", "96k", VP9_CONSTANT_QUALITY, "Good quality/speed balance"),
    video("Fast VP9", "libvpx-vp9", "35", "4", "libopus", "64k", VP9_CONSTANT_QUALITY, "Fast encoding, smaller files"),
    video("VP8 Legacy", "libvpx", "10", "1", "libvorbis", "128k", VP8_BITRATE, "VP8 for older browsers"),
};
constexpr Profile MP4[] = {
    video("High Quality H.264", "libx264", "18", "slow", "aac", "192k", FASTSTART, "Best H.264 quality, universal"),
    video("Balanced H.264", "libx264", "23", "medium", "aac", "128k", FASTSTART, "Standard quality, good size"),
    video("Fast H.264", "libx264", "28", "fast", "aac", "96k", FASTSTART, "Quick encode, smaller files"),
    video("High Quality H.265", "libx265", "20", "slow", "aac", "192k", HEVC_MP4, "HEVC, best compression (slower)"),
    video("Balanced H.265", "libx265", "24", "medium", "aac", "128k", HEVC_MP4, "HEVC, good compression"),
    video("Ultra Quality H.265", "libx265", "16", "veryslow", "aac", "256k", HEVC_MP4, "Highest HEVC quality (very slow)"),
    video("Archival H.265 10-bit", "libx265", "18", "slow", "flac", "", HEVC_MP4_ARCHIVAL, "10-bit HEVC archival quality"),
};
constexpr Profile MKV[] = {
    video("High Quality H.264", "libx264", "18", "slow", "ac3", "320k", NONE, "High quality with AC3 audio"),
    video("Balanced H.264", "libx264", "23", "medium", "aac", "192k", NONE, "Balanced quality and size"),
    video("High Quality H.265", "libx265", "20", "slow", "ac3", "320k", NONE, "HEVC with high quality audio"),
    video("Copy Streams", "copy", "", "", "copy", "", NONE, "Copy without re-encoding (fast)"),
};
constexpr Profile AVI[] = {
    video("High Quality", "libx264", "18", "slow", "mp3", "192k", NONE, "High quality AVI"),
    video("Balanced", "libx264", "23", "medium", "mp3", "128k", NONE, "Standard quality"),
    video("XVID Compatible", "libxvid", "", "", "mp3", "128k", XVID_QUALITY, "Classic XVID codec"),
};
constexpr Profile MOV[] = {
    video("High Quality", "libx264", "18", "slow", "aac", "192k", FASTSTART, "High quality QuickTime"),
    video("Balanced", "libx264", "23", "medium", "aac", "128k", FASTSTART, "Standard QuickTime"),
    video("ProRes Proxy", "prores_ks", "", "", "pcm_s16le", "", PRORES_PROXY, "ProRes Proxy (editing)"),
    video("ProRes 422", "prores_ks", "", "", "pcm_s16le", "", PRORES_422, "ProRes 422 (editing, large)"),
};
constexpr Profile FLV[] = {
    video("High Quality", "flv", "", "", "mp3", "128k", FLV_HIGH, "High quality Flash video"),
    video("Balanced", "flv", "", "", "mp3", "96k", FLV_BALANCED, "Standard Flash video"),
};
constexpr Profile GIF[] = {
    video("High Quality", "gif", "", "", "", "", GIF_HIGH, "High quality GIF, 15fps, 720p"),
    video("Balanced", "gif", "", "", "", "", GIF_BALANCED, "Standard GIF, 10fps, 480p"),
    video("Small/Fast", "gif", "", "", "", "", GIF_SMALL, "Small GIF, 8fps, 320p"),
};
constexpr Profile AUDIO_ONLY[] = {
    audio("MP3 High Quality", "libmp3lame", "320k", "Extract audio as MP3 320kbps", ".mp3"),
    audio("MP3 Standard", "libmp3lame", "192k", "Extract audio as MP3 192kbps", ".mp3"),
    audio("AAC High Quality", "aac", "256k", "Extract audio as AAC 256kbps", ".m4a"),
    audio("FLAC Lossless", "flac", "", "Extract audio lossless FLAC", ".flac"),
    audio("WAV Uncompressed", "pcm_s16le", "", "Extract audio as WAV", ".wav"),
};
constexpr Profile PROFESSIONAL_AUDIO[] = {
    audio("AIFF Uncompressed", "pcm_s16be", "", "Professional AIFF audio format", ".aiff"),
    audio("WAV 24-bit", "pcm_s24le", "", "High-resolution 24-bit WAV", ".wav"),
    audio("WAV 32-bit Float", "pcm_f32le", "", "Floating-point 32-bit WAV", ".wav"),
};
// The extension here is a file name pattern: ffmpeg replaces %04d with the frame number padded to
// four digits, giving endings such as _0001.tiff.
constexpr Profile IMAGE_SEQUENCE[] = {
    with_ext(video("TIFF Uncompressed", "tiff", "", "", "", "", TIFF_RAW, "Uncompressed TIFF sequence"), "_%04d.tiff"),
    with_ext(video("TIFF LZW Compressed", "tiff", "", "", "", "", TIFF_LZW, "LZW compressed TIFF sequence"), "_%04d.tiff"),
    with_ext(video("PNG Sequence", "png", "", "", "", "", NONE, "PNG image sequence"), "_%04d.png"),
};

// The order of the rows is the display order. The last three rows have an empty extension, so each
// profile in their arrays must bring its own output_ext, or the output would have no ending.
constexpr FormatEntry FORMAT_ENTRIES[] = {
    {"WebM", ".webm", WEBM},
    {"MP4", ".mp4", MP4},
    {"MKV", ".mkv", MKV},
    {"AVI", ".avi", AVI},
    {"MOV", ".mov", MOV},
    {"FLV", ".flv", FLV},
    {"GIF", ".gif", GIF},
    {"Audio Only", "", AUDIO_ONLY},
    {"Professional Audio", "", PROFESSIONAL_AUDIO},
    {"Image Sequence", "", IMAGE_SEQUENCE},
};

// Entries must be lower case and start with the dot, because contains() compares them exactly and
// is_media_name lowers only the name it is given.
constexpr std::string_view VIDEO[] = {".3gp", ".avi", ".flv", ".m2ts", ".m4v", ".mkv", ".mov", ".mp4",
                                      ".mpeg", ".mpg", ".mts", ".ogv", ".ts", ".webm", ".wmv"};
constexpr std::string_view AUDIO[] = {".aac", ".aiff", ".alac", ".flac", ".m4a", ".mp3",
                                      ".ogg", ".opus", ".tif", ".tiff", ".wav", ".wma"};

// The two sets above joined, at compile time.
constexpr auto MEDIA = [] {
  // The size follows from the two sources, 15 + 12 = 27, so adding an extension above needs no
  // change here.
  std::array<std::string_view, std::size(VIDEO) + std::size(AUDIO)> joined{};
  // The inner copy runs first and returns the position after the last video entry, which is where
  // the outer copy starts writing the audio entries.
  std::copy(std::begin(AUDIO), std::end(AUDIO), std::copy(std::begin(VIDEO), std::end(VIDEO), joined.begin()));
  return joined;
}();

}  // namespace

// constinit makes the build fail if this would need code at start-up, so other static initialisers
// may use the table in whatever order they run.
constinit const FormatTable FORMATS(FORMAT_ENTRIES);

constinit const ExtensionSet VIDEO_EXTENSIONS(VIDEO);
constinit const ExtensionSet AUDIO_EXTENSIONS(AUDIO);
constinit const ExtensionSet MEDIA_EXTENSIONS(MEDIA);

// Copies each view into a string or vector of its own, so the result can be changed without
// touching the table.
CatalogueRecord::operator ProfileRecord() const {
  ProfileRecord owned{std::string(video_codec), std::string(crf),
                      std::string(preset),      std::string(audio_codec),
                      std::string(audio_bitrate), std::vector<std::string>(extra_params.begin(), extra_params.end()),
                      std::string(description), std::nullopt};
  // An absent override stays absent, so the copy still falls back to the format's extension.
  if (output_ext) owned.output_ext = std::string(*output_ext);
  return owned;
}

// Profile names are unique only within a format: "Balanced" occurs under AVI, MOV, FLV and GIF
// with different settings. That is why the search stays inside one entry.
const CatalogueRecord* FormatEntry::find_profile(std::string_view profile_name) const {
  for (const auto& profile : profiles) {
    if (profile.name == profile_name) return &profile.record;
  }
  return nullptr;
}

const FormatEntry* FormatTable::find(std::string_view format_name) const {
  for (const auto& entry : entries_) {
    if (entry.name == format_name) return &entry;
  }
  return nullptr;
}

// An unknown format and an unknown profile both give nullptr, so callers cannot tell from the
// result which name was wrong.
const CatalogueRecord* FormatTable::find_profile(std::string_view format_name, std::string_view profile_name) const {
  const FormatEntry* format = find(format_name);
  return format ? format->find_profile(profile_name) : nullptr;
}

// What counts is whether output_ext is set, not whether it holds text: an override set to an empty
// string still wins over the format's extension.
std::string output_extension(const FormatEntry& format, const ProfileRecord& profile) {
  return profile.output_ext ? *profile.output_ext : std::string(format.extension);
}

// Without this overload a catalogue record would convert implicitly to a ProfileRecord, copying
// all its fields just to read one.
std::string output_extension(const FormatEntry& format, const CatalogueRecord& profile) {
  return std::string(profile.output_ext ? *profile.output_ext : format.extension);
}

bool is_media_name(const std::string& name) {
  const auto dot = name.rfind('.');
  // The npos test must come first: npos + 1 wraps to 0, and substr(npos) would throw. The other
  // two tests turn away names like ".mp4" and "clip.".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
  // The dot stays in the piece, so "a.b.MKV" is looked up as ".mkv".
  return MEDIA_EXTENSIONS.contains(to_lower_ascii(name.substr(dot)));
}

bool ExtensionSet::contains(std::string_view extension) const {
  return std::find(members_.begin(), members_.end(), extension) != members_.end();
}

}  // namespace ostrimo
