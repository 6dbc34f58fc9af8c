// The fixed catalogue of output formats and encoding profiles, and the file
// extensions the browser counts as media. All of it is constant data in the program
// image: nothing is built when the program starts.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrimo {

// One set of encoder settings that a program keeps and changes (custom profiles, the
// window's fields). An empty codec field means "not given".
struct ProfileRecord {
  std::string video_codec;
  std::string crf;
  std::string preset;
  std::string audio_codec;
  std::string audio_bitrate;
  std::vector<std::string> extra_params;
  std::string description;
  std::optional<std::string> output_ext;  // replaces the format's extension when set
};

// A built-in profile's settings, as constant data: the same fields as ProfileRecord,
// and taken wherever a ProfileRecord is (the conversion copies it).
struct CatalogueRecord {
  std::string_view video_codec;
  std::string_view crf;
  std::string_view preset;
  std::string_view audio_codec;
  std::string_view audio_bitrate;
  std::span<const std::string_view> extra_params;
  std::string_view description;
  std::optional<std::string_view> output_ext;  // replaces the format's extension when set

  operator ProfileRecord() const;  // NOLINT: implicit, so catalogue records go where records do
};

struct Profile {
  std::string_view name;
  CatalogueRecord record;
};

struct FormatEntry {
  std::string_view name;
  std::string_view extension;  // with its dot, or empty when the profiles bring their own
  std::span<const Profile> profiles;

  // The profile of that exact (case-sensitive) name, or nullptr.
  const CatalogueRecord* find_profile(std::string_view profile_name) const;
};

// The formats in display order.
class FormatTable {
 public:
  constexpr explicit FormatTable(std::span<const FormatEntry> entries) : entries_(entries) {}
  // The format of that exact (case-sensitive) name, or nullptr.
  const FormatEntry* find(std::string_view format_name) const;
  // The profile record of a format and profile name, or nullptr.
  const CatalogueRecord* find_profile(std::string_view format_name, std::string_view profile_name) const;
  constexpr auto begin() const { return entries_.begin(); }
  constexpr auto end() const { return entries_.end(); }
  constexpr std::size_t size() const { return entries_.size(); }

 private:
  std::span<const FormatEntry> entries_;
};

extern const FormatTable FORMATS;

// The output extension of a profile of a format: the profile's `output_ext` when it
// has one, else the format's `extension`. May be empty.
std::string output_extension(const FormatEntry& format, const ProfileRecord& profile);
std::string output_extension(const FormatEntry& format, const CatalogueRecord& profile);

// A fixed set of lower-case extensions with their dot.
class ExtensionSet {
 public:
  constexpr explicit ExtensionSet(std::span<const std::string_view> members) : members_(members) {}
  bool contains(std::string_view extension) const;
  constexpr std::size_t size() const { return members_.size(); }
  constexpr std::span<const std::string_view> members() const { return members_; }

 private:
  std::span<const std::string_view> members_;
};

extern const ExtensionSet VIDEO_EXTENSIONS;
extern const ExtensionSet AUDIO_EXTENSIONS;
extern const ExtensionSet MEDIA_EXTENSIONS;

// The media-file rule: a name (of something that is not a folder) is a media file's when
// its extension (from the last dot, unless that dot is first or last), lower-cased, is
// in MEDIA_EXTENSIONS. "MOVIE.MKV" is one, ".mp4" is not.
bool is_media_name(const std::string& name);

}  // namespace ostrimo
