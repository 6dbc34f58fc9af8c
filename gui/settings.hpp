// The window's settings document (settings.json): the remembered folder, format and
// profile, and the user's custom profiles; and the profile lookup that joins the
// catalogue's profiles with the custom ones.
#pragma once

#include <cstddef>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/catalogue.hpp"
#include "base/result.hpp"

namespace ostrimo::gui {

using SettingsDocument = nlohmann::ordered_json;

// "🔧 " (U+1F527 and a space): put before a custom profile's name in the profile
// picker. A display name that begins with it marks a custom profile.
inline constexpr std::string_view CUSTOM_PREFIX = "\xF0\x9F\x94\xA7 ";

// Keys of the settings document.
inline constexpr std::string_view LAST_PATH = "last_path";
inline constexpr std::string_view LAST_FORMAT = "last_format";
inline constexpr std::string_view LAST_PROFILE = "last_profile";
inline constexpr std::string_view CUSTOM_PROFILES = "custom_profiles";
// The window's size and place on the screen as Tk writes it ("850x900+40+30"); added
// after the keys above, so files without it still load.
inline constexpr std::string_view WINDOW_GEOMETRY = "window_geometry";

// The title of the warning box that reports a failed save.
inline constexpr std::string_view SETTINGS_NOT_SAVED_TITLE = "Settings Not Saved";

// Whether a display name begins with CUSTOM_PREFIX.
bool is_custom_display_name(std::string_view display_name);
// CUSTOM_PREFIX followed by a custom profile's stored name.
std::string custom_display_name(std::string_view name);
// A display name without its leading CUSTOM_PREFIX (unchanged when it has none).
std::string stored_profile_name(std::string_view display_name);

// settings.json in platform::program_files_directory(): beside the running executable
// when that folder is writable, else in the user's data folder. Looks at the folders
// each time; the window asks once, when it opens (the command line never does).
std::string settings_file();

// The document a first start uses: `last_path` the home folder, `last_format` "MP4",
// `last_profile` "Balanced H.264", `custom_profiles` empty, in this order.
SettingsDocument default_settings();

// The five editable codec texts of the window, as typed (never trimmed).
struct CodecFields {
  std::string video_codec;
  std::string crf;
  std::string preset;
  std::string audio_codec;
  std::string audio_bitrate;
};

// One entry of the profile picker: the display name and the profile behind it.
struct DisplayedProfile {
  std::string display_name;
  ProfileRecord record;
};

// The settings document of the window (`app_settings`) and the file it is kept in.
// The window makes one as the first step of building itself and owns it; only the
// window's thread uses it. Nothing here throws, whatever the file holds: the parts
// that do not have the expected shape are passed over by every reader below, kept in
// the document and written back as they were.
//
// Every change is made in memory at once and also kept as a change of its own until a
// save has written it, so that a save can apply this window's changes to what another
// window has written meanwhile instead of writing its own older copy over it.
class AppSettings {
 public:
  const std::string& file() const { return file_; }
  const SettingsDocument& document() const { return document_; }
  // Why the last save failed ("" after a successful one).
  const std::string& last_save_error() const { return last_save_error_; }

  // The text under a top-level key (LAST_PATH, LAST_FORMAT, LAST_PROFILE), or nothing
  // when the key is missing or holds something other than text.
  std::optional<std::string> text(std::string_view key) const;
  // Sets a top-level key to a text: an existing key keeps its place, a new one goes
  // to the end. Does not save.
  void set_text(std::string_view key, const std::string& value);

  // Sets a top-level key to any value, placed as set_text places it. Does not save.
  void set_value(std::string_view key, const SettingsDocument& value);

  // The format's custom profile records that can be shown, in stored order: objects
  // with a text `name`, as display name and profile record. Text fields that are
  // missing or not text are empty; `extra_params` is used when it is a list of texts.
  std::vector<DisplayedProfile> custom_profiles(std::string_view format_name) const;

  // The profile of the format's last record named exactly `name` (the one a repeated
  // name shows), or nothing.
  std::optional<ProfileRecord> last_custom_profile(std::string_view format_name, std::string_view name) const;
  // Whether the format's list holds a record whose `name` is exactly `name`.
  bool has_custom_profile(std::string_view format_name, std::string_view name) const;
  // Appends a new record (name, the five fields, an empty `extra_params`, description
  // "Custom profile: {name}") to the format's list, adding `custom_profiles` and the
  // list when missing. Returns false and changes nothing when `custom_profiles` is not
  // an object or the format's entry is not a list. Does not save.
  bool add_custom_profile(std::string_view format_name, const std::string& name, const CodecFields& fields);
  // Overwrites the five codec members of the format's first record named `name`,
  // leaving its other members and its place. Returns false when there is none.
  bool update_custom_profile(std::string_view format_name, std::string_view name, const CodecFields& fields);
  // Removes every record of the format named `name`, keeping the others in order.
  // Returns how many went. Does not save.
  std::size_t remove_custom_profiles(std::string_view format_name, std::string_view name);

 private:
  friend AppSettings load_settings(std::string file);
  friend Result<void> save_settings(AppSettings& settings);
  AppSettings(std::string file, SettingsDocument document) : file_(std::move(file)), document_(std::move(document)) {}

  using Change = std::function<bool(SettingsDocument&)>;
  // Applies a change to the document in memory and keeps it for the next save.
  bool change(const Change& apply);
  // The same for a change that cannot fail: made in place, without a copy of the
  // document (which may hold a long queue).
  void change_surely(const Change& apply);

  std::string file_;
  SettingsDocument document_;
  std::vector<Change> unsaved_changes_;
  std::string last_save_error_;
};

// Reads the settings file once. A missing file gives default_settings(). So does a
// file that cannot be read, that is not JSON or whose top level is not an object.
// Bytes that are not UTF-8 are read as Latin-1 characters. Never writes; prints
// nothing.
AppSettings load_settings(std::string file);

// Saves the document, merged with what the file holds now: under the lock file
// "<file>.lock" (shared by every window of every process), reads the file again,
// applies this window's unsaved changes to it in the order they were made and writes
// the result whole through a temporary file and a rename, creating missing folders,
// so the file is never half written and no window's change is lost to another's
// save. The merged document becomes the one in memory. A file found there that is not
// a JSON object is copied to "<file>.bak" before it is replaced (unless a .bak is
// there already: the first damaged file is the one kept), and the document in memory
// is written instead. On failure gives the system's reason (kind other, its words as
// the message, also kept as last_save_error()); the changes stay in memory and the
// next save tries again. Prints nothing.
Result<void> save_settings(AppSettings& settings);

// Top-level keys and the values to set them to, in the order they are set.
using SettingsValues = std::vector<std::pair<std::string, SettingsDocument>>;

// The bytes a settings file was last seen to hold and the document they hold, so that
// a save that finds them unchanged need not parse them again.
struct KnownSettingsFile {
  std::string bytes;
  SettingsDocument document;
};

// Sets top-level keys of the settings file to `values`, merged as save_settings
// merges: under the lock file, into what the file holds now, written whole through a
// temporary file and a rename. A missing or damaged file (backed up as save_settings
// does) gives way to `fallback` with the keys set. With `known`, a file whose bytes are
// known.bytes is taken as known.document unparsed, and `known` is set to what was
// written (cleared on a failure). Gives the reason of a failure.
std::optional<std::string> save_settings_values(const std::string& file, const SettingsValues& values,
                                                const SettingsDocument& fallback,
                                                std::optional<KnownSettingsFile>* known = nullptr);

// Keeps top-level keys of a settings file up to date from a thread of its own, so that
// the thread that changes them never waits for the disk. hand_over gives a key's newest
// value as a call that makes it (run on the writer's thread); a value not yet written
// when a newer one of the same key comes is passed over (the last wins), and values of
// other keys handed over meanwhile are written with it. Each round is written with
// save_settings_values as soon as the previous write ends, but a quarter of a second
// at least after the previous one began, unless flush() waits for it: a stream of
// changes costs a few writes a second. `on_outcome` runs on the
// writer's thread when a write fails (with the reason) and when one succeeds after a
// failure (with ""). Destroying the writer writes what is handed over first.
class SettingsValueWriter {
 public:
  SettingsValueWriter(std::string file, SettingsDocument fallback, std::function<void(const std::string&)> on_outcome);
  ~SettingsValueWriter();
  SettingsValueWriter(const SettingsValueWriter&) = delete;
  SettingsValueWriter& operator=(const SettingsValueWriter&) = delete;

  void hand_over(std::string_view key, std::function<SettingsDocument()> value);
  // Waits until every value handed over is written (or its write has failed).
  void flush();
  // How many writes have been made.
  std::size_t writes() const;

 private:
  using Pending = std::vector<std::pair<std::string, std::function<SettingsDocument()>>>;
  void write_handed_over();

  const std::string file_;
  const SettingsDocument fallback_;
  const std::function<void(const std::string&)> on_outcome_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Pending pending_;
  bool writing_ = false;
  bool stopping_ = false;
  int waiting_ = 0;  // threads in flush()
  std::size_t writes_ = 0;
  std::thread thread_;  // last: starts when the rest is there
};

// all_profiles: the format's built-in profiles in catalogue order, then its custom
// profiles in stored order under "🔧 {name}"; a repeated display name keeps its first
// place and takes the later record. Empty for a format not in FORMATS.
std::vector<DisplayedProfile> all_profiles(const AppSettings& settings, std::string_view format_name);

// The combined lookup: the profile shown under `display_name` for the format, or
// nothing when the format is not in FORMATS or the name is not among its profiles.
std::optional<ProfileRecord> find_profile(const AppSettings& settings, std::string_view format_name,
                                          std::string_view display_name);

}  // namespace ostrimo::gui
