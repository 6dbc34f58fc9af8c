#include "catalogue/catalogue.hpp"

#include <algorithm>

#include "common/path_text.hpp"

namespace ostrimo {
namespace {

using Params = std::vector<std::string>;

Profile video(std::string name, std::string video_codec, std::string crf, std::string preset,
              std::string audio_codec, std::string audio_bitrate, Params extra, std::string description) {
  return {std::move(name),
          {std::move(video_codec), std::move(crf), std::move(preset), std::move(audio_codec),
           std::move(audio_bitrate), std::move(extra), std::move(description), std::nullopt}};
}

Profile with_ext(Profile profile, std::string output_ext) {
  profile.record.output_ext = std::move(output_ext);
  return profile;
}

Profile audio(std::string name, std::string audio_codec, std::string audio_bitrate,
              std::string description, std::string output_ext) {
  return with_ext(video(std::move(name), "", "", "", std::move(audio_codec), std::move(audio_bitrate),
                        {"-vn"}, std::move(description)),
                  std::move(output_ext));
}

const Params FASTSTART = {"-movflags", "+faststart"};
const Params HEVC_MP4 = {"-movflags", "+faststart", "-tag:v", "hvc1"};

std::vector<FormatEntry> build_formats() {
  return {
      {"WebM", ".webm", {
          video("High Quality VP9", "libvpx-vp9", "30", "0", "libopus", "128k", {"-b:v", "0", "-row-mt", "1"}, "Best quality VP9, slow encode"),
          video("Balanced VP9", "libvpx-vp9", "32", "2", "libopus", "96k", {"-b:v", "0", "-row-mt", "1"}, "Good quality/speed balance"),
          video("Fast VP9", "libvpx-vp9", "35", "4", "libopus", "64k", {"-b:v", "0", "-row-mt", "1"}, "Fast encoding, smaller files"),
          video("VP8 Legacy", "libvpx", "10", "1", "libvorbis", "128k", {"-b:v", "1M"}, "VP8 for older browsers"),
      }},
      {"MP4", ".mp4", {
          video("High Quality H.264", "libx264", "18", "slow", "aac", "192k", FASTSTART, "Best H.264 quality, universal"),
          video("Balanced H.264", "libx264", "23", "medium", "aac", "128k", FASTSTART, "Standard quality, good size"),
          video("Fast H.264", "libx264", "28", "fast", "aac", "96k", FASTSTART, "Quick encode, smaller files"),
          video("High Quality H.265", "libx265", "20", "slow", "aac", "192k", HEVC_MP4, "HEVC, best compression (slower)"),
          video("Balanced H.265", "libx265", "24", "medium", "aac", "128k", HEVC_MP4, "HEVC, good compression"),
          video("Ultra Quality H.265", "libx265", "16", "veryslow", "aac", "256k", HEVC_MP4, "Highest HEVC quality (very slow)"),
          // FLAC in MP4 is still marked experimental in ffmpeg, which refuses it unless told.
          video("Archival H.265 10-bit", "libx265", "18", "slow", "flac", "",
                {"-movflags", "+faststart", "-tag:v", "hvc1", "-pix_fmt", "yuv420p10le", "-x265-params",
                 "profile=main10", "-strict", "experimental"},
                "10-bit HEVC archival quality"),
      }},
      {"MKV", ".mkv", {
          video("High Quality H.264", "libx264", "18", "slow", "ac3", "320k", {}, "High quality with AC3 audio"),
          video("Balanced H.264", "libx264", "23", "medium", "aac", "192k", {}, "Balanced quality and size"),
          video("High Quality H.265", "libx265", "20", "slow", "ac3", "320k", {}, "HEVC with high quality audio"),
          video("Copy Streams", "copy", "", "", "copy", "", {}, "Copy without re-encoding (fast)"),
      }},
      {"AVI", ".avi", {
          video("High Quality", "libx264", "18", "slow", "mp3", "192k", {}, "High quality AVI"),
          video("Balanced", "libx264", "23", "medium", "mp3", "128k", {}, "Standard quality"),
          video("XVID Compatible", "libxvid", "", "", "mp3", "128k", {"-qscale:v", "4"}, "Classic XVID codec"),
      }},
      {"MOV", ".mov", {
          video("High Quality", "libx264", "18", "slow", "aac", "192k", FASTSTART, "High quality QuickTime"),
          video("Balanced", "libx264", "23", "medium", "aac", "128k", FASTSTART, "Standard QuickTime"),
          video("ProRes Proxy", "prores_ks", "", "", "pcm_s16le", "", {"-profile:v", "0"}, "ProRes Proxy (editing)"),
          video("ProRes 422", "prores_ks", "", "", "pcm_s16le", "", {"-profile:v", "2"}, "ProRes 422 (editing, large)"),
      }},
      {"FLV", ".flv", {
          video("High Quality", "flv", "", "", "mp3", "128k", {"-qscale:v", "3"}, "High quality Flash video"),
          video("Balanced", "flv", "", "", "mp3", "96k", {"-qscale:v", "5"}, "Standard Flash video"),
      }},
      {"GIF", ".gif", {
          video("High Quality", "gif", "", "", "", "",
                {"-vf", "fps=15,scale=720:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse"},
                "High quality GIF, 15fps, 720p"),
          video("Balanced", "gif", "", "", "", "",
                {"-vf", "fps=10,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse"},
                "Standard GIF, 10fps, 480p"),
          video("Small/Fast", "gif", "", "", "", "", {"-vf", "fps=8,scale=320:-1:flags=lanczos"},
                "Small GIF, 8fps, 320p"),
      }},
      {"Audio Only", "", {
          audio("MP3 High Quality", "libmp3lame", "320k", "Extract audio as MP3 320kbps", ".mp3"),
          audio("MP3 Standard", "libmp3lame", "192k", "Extract audio as MP3 192kbps", ".mp3"),
          audio("AAC High Quality", "aac", "256k", "Extract audio as AAC 256kbps", ".m4a"),
          audio("FLAC Lossless", "flac", "", "Extract audio lossless FLAC", ".flac"),
          audio("WAV Uncompressed", "pcm_s16le", "", "Extract audio as WAV", ".wav"),
      }},
      {"Professional Audio", "", {
          audio("AIFF Uncompressed", "pcm_s16be", "", "Professional AIFF audio format", ".aiff"),
          audio("WAV 24-bit", "pcm_s24le", "", "High-resolution 24-bit WAV", ".wav"),
          audio("WAV 32-bit Float", "pcm_f32le", "", "Floating-point 32-bit WAV", ".wav"),
      }},
      {"Image Sequence", "", {
          with_ext(video("TIFF Uncompressed", "tiff", "", "", "", "", {"-compression_algo", "raw"},
                         "Uncompressed TIFF sequence"), "_%04d.tiff"),
          with_ext(video("TIFF LZW Compressed", "tiff", "", "", "", "", {"-compression_algo", "lzw"},
                         "LZW compressed TIFF sequence"), "_%04d.tiff"),
          with_ext(video("PNG Sequence", "png", "", "", "", "", {}, "PNG image sequence"), "_%04d.png"),
      }},
  };
}

}  // namespace

const FormatTable FORMATS(build_formats());

const ExtensionSet VIDEO_EXTENSIONS = {".3gp", ".avi", ".flv", ".m2ts", ".m4v", ".mkv", ".mov", ".mp4",
                                       ".mpeg", ".mpg", ".mts", ".ogv", ".ts", ".webm", ".wmv"};
const ExtensionSet AUDIO_EXTENSIONS = {".aac", ".aiff", ".alac", ".flac", ".m4a", ".mp3",
                                       ".ogg", ".opus", ".tif", ".tiff", ".wav", ".wma"};
// Written out rather than joined from the two above, so no static initialisation
// order is involved.
const ExtensionSet MEDIA_EXTENSIONS = {
    ".3gp", ".avi", ".flv", ".m2ts", ".m4v", ".mkv", ".mov", ".mp4", ".mpeg", ".mpg", ".mts", ".ogv", ".ts", ".webm",
    ".wmv", ".aac", ".aiff", ".alac", ".flac", ".m4a", ".mp3", ".ogg", ".opus", ".tif", ".tiff", ".wav", ".wma"};

const ProfileRecord* FormatEntry::find_profile(std::string_view profile_name) const {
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

const ProfileRecord* FormatTable::find_profile(std::string_view format_name,
                                               std::string_view profile_name) const {
  const FormatEntry* format = find(format_name);
  return format ? format->find_profile(profile_name) : nullptr;
}

std::string output_extension(const FormatEntry& format, const ProfileRecord& profile) {
  return profile.output_ext ? *profile.output_ext : format.extension;
}

bool is_media_name(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return false;
  return MEDIA_EXTENSIONS.contains(to_lower_ascii(name.substr(dot)));
}

bool ExtensionSet::contains(std::string_view extension) const {
  return std::find(members_.begin(), members_.end(), extension) != members_.end();
}

}  // namespace ostrimo
