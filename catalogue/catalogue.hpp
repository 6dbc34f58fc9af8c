// The fixed catalogue of output formats and encoding profiles, and the file
// extensions the browser counts as media.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrimo {

// One set of encoder settings. An empty codec field means "not given".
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

struct Profile {
  std::string name;
  ProfileRecord record;
};

struct FormatEntry {
  std::string name;
  std::string extension;  // with its dot, or empty when the profiles bring their own
  std::vector<Profile> profiles;

  // The profile of that exact (case-sensitive) name, or nullptr.
  const ProfileRecord* find_profile(std::string_view profile_name) const;
};

// Ordered map from format name to entry; iteration gives the display order.
class FormatTable {
 public:
  explicit FormatTable(std::vector<FormatEntry> entries) : entries_(std::move(entries)) {}
  // The format of that exact (case-sensitive) name, or nullptr.
  const FormatEntry* find(std::string_view format_name) const;
  // The profile record of a format and profile name, or nullptr.
  const ProfileRecord* find_profile(std::string_view format_name, std::string_view profile_name) const;
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<FormatEntry> entries_;
};

extern const FormatTable FORMATS;

// The output extension of a profile of a format: the profile's `output_ext` when it
// has one, else the format's `extension`. May be empty.
std::string output_extension(const FormatEntry& format, const ProfileRecord& profile);

// A fixed set of lower-case extensions with their dot.
class ExtensionSet {
 public:
  ExtensionSet(std::initializer_list<std::string_view> members) : members_(members) {}
  bool contains(std::string_view extension) const;
  std::size_t size() const { return members_.size(); }
  const std::vector<std::string_view>& members() const { return members_; }

 private:
  std::vector<std::string_view> members_;
};

extern const ExtensionSet VIDEO_EXTENSIONS;
extern const ExtensionSet AUDIO_EXTENSIONS;
extern const ExtensionSet MEDIA_EXTENSIONS;

// The media-file rule: a name (of something that is not a folder) is a media file's when
// its extension (from the last dot, unless that dot is first or last), lower-cased, is
// in MEDIA_EXTENSIONS. "MOVIE.MKV" is one, ".mp4" is not.
bool is_media_name(const std::string& name);

}  // namespace ostrimo
