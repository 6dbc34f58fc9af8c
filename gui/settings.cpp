#include "gui/settings.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_map>

#include "common/json_reader.hpp"
#include "common/json_writer.hpp"
#include "common/path_text.hpp"
#include "common/utf8_text.hpp"
#include "common/whole_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_lock.hpp"
#include "platform/file_locations.hpp"

namespace ostrimo::gui {
namespace {

using json = SettingsDocument;

// The member of an object, or nullptr when `value` is no object or lacks the key.
const json* member(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

std::string text_member(const json& record, std::string_view key) {
  const json* value = member(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::vector<std::string> text_list(const json* value) {
  std::vector<std::string> texts;
  if (!value || !value->is_array()) return texts;
  for (const json& element : *value) {
    if (!element.is_string()) return {};
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

ProfileRecord profile_record(const json& record) {
  ProfileRecord profile{text_member(record, "video_codec"), text_member(record, "crf"),
                        text_member(record, "preset"),      text_member(record, "audio_codec"),
                        text_member(record, "audio_bitrate"), text_list(member(record, "extra_params")),
                        text_member(record, "description"), std::nullopt};
  if (const json* ext = member(record, "output_ext"); ext && ext->is_string()) profile.output_ext = ext->get<std::string>();
  return profile;
}

bool has_name(const json& record, std::string_view name) {
  const json* value = member(record, "name");
  return value && value->is_string() && value->get_ref<const std::string&>() == name;
}

void write_fields(json& record, const CodecFields& fields) {
  record["video_codec"] = fields.video_codec;
  record["crf"] = fields.crf;
  record["preset"] = fields.preset;
  record["audio_codec"] = fields.audio_codec;
  record["audio_bitrate"] = fields.audio_bitrate;
}

Result<void> back_up(const std::string& file, const std::string& bytes) {
  const std::string backup = file + ".bak";
  if (path_exists(backup)) return {};
  return platform::write_file_atomically(backup, bytes);
}

// The least time from the start of one background write to the start of the next.
constexpr auto LEAST_WRITE_INTERVAL = std::chrono::milliseconds(250);

// How long a save waits for another window's save before it goes ahead unlocked.
constexpr double LOCK_TIMEOUT_SECONDS = 2.0;

// The document held by a file's bytes: JSON (bytes that are not UTF-8 read as
// Latin-1) whose top level is an object; otherwise nothing.
std::optional<json> settings_document(const std::string& bytes) {
  Result<json> document =
      first_invalid_utf8(bytes) == std::string::npos ? parse_json_text(bytes) : parse_json_text(utf8_or_latin1(bytes));
  if (document && document->is_object()) return std::move(document).value();
  return std::nullopt;
}

// The format's list of custom profile records, or nullptr when the document does not
// hold one in the expected shape.
const json* custom_list(const json& document, std::string_view format_name) {
  const json* custom = member(document, CUSTOM_PROFILES);
  const json* list = custom ? member(*custom, format_name) : nullptr;
  return list && list->is_array() ? list : nullptr;
}

json* custom_list(json& document, std::string_view format_name) {
  return const_cast<json*>(custom_list(std::as_const(document), format_name));
}

// Appends a record to the format's list, adding the map and the list when missing;
// false when either is there in another shape.
bool append_record(json& document, std::string_view format_name, const json& record) {
  json& custom = document[std::string(CUSTOM_PROFILES)];
  if (custom.is_null()) custom = json::object();
  if (!custom.is_object()) return false;
  json& list = custom[std::string(format_name)];
  if (list.is_null()) list = json::array();
  if (!list.is_array()) return false;
  list.push_back(record);
  return true;
}

bool update_record(json& document, std::string_view format_name, std::string_view name, const CodecFields& fields) {
  json* list = custom_list(document, format_name);
  if (!list) return false;
  const auto record = std::find_if(list->begin(), list->end(), [&](const json& r) { return has_name(r, name); });
  if (record == list->end()) return false;
  write_fields(*record, fields);
  return true;
}

std::size_t remove_records(json& document, std::string_view format_name, std::string_view name) {
  json* list = custom_list(document, format_name);
  if (!list) return 0;
  json kept = json::array();
  for (json& record : *list) {
    if (!has_name(record, name)) kept.push_back(std::move(record));
  }
  const std::size_t removed = list->size() - kept.size();
  *list = std::move(kept);
  return removed;
}

}  // namespace

bool is_custom_display_name(std::string_view display_name) { return display_name.starts_with(CUSTOM_PREFIX); }

std::string custom_display_name(std::string_view name) { return std::string(CUSTOM_PREFIX) + std::string(name); }

std::string stored_profile_name(std::string_view display_name) {
  if (is_custom_display_name(display_name)) display_name.remove_prefix(CUSTOM_PREFIX.size());
  return std::string(display_name);
}

std::string settings_file() { return join_path(platform::program_files_directory(), "settings.json"); }

SettingsDocument default_settings() {
  return {{LAST_PATH, platform::home_directory()},
          {LAST_FORMAT, "MP4"},
          {LAST_PROFILE, "Balanced H.264"},
          {CUSTOM_PROFILES, json::object()}};
}

AppSettings load_settings(std::string file) {
  std::string bytes;
  if (read_whole_file(file, bytes) != ReadResult::read) return AppSettings(std::move(file), default_settings());
  std::optional<json> document = settings_document(bytes);
  return AppSettings(std::move(file), document ? std::move(*document) : default_settings());
}

namespace {

// The read-merge-write cycle of every save: under the lock file, the document in the
// file with `apply` made to it, written whole through a temporary file. A file that is
// no JSON object is backed up and `fallback()` (with `apply` made to it) written
// instead. A file whose bytes are known->bytes is known->document without a parse;
// `known` then holds what was written.
Result<void> write_merged_settings(const std::string& file, const std::function<json()>& fallback,
                                   const std::function<void(json&)>& apply, json& merged,
                                   std::optional<KnownSettingsFile>* known = nullptr) {
  Result<void> saved = make_parent_directories(file);
  std::optional<Result<platform::FileLock>> lock;
  // Without the lock (it cannot be made, or a holder stalls) the save still goes ahead:
  // a lost merge is better than a lost change.
  if (saved) lock.emplace(platform::FileLock::acquire(file + ".lock", LOCK_TIMEOUT_SECONDS));
  bool from_file = false;
  if (saved) {
    std::string bytes;
    const ReadResult read = read_whole_file(file, bytes);
    std::optional<json> on_disk;
    if (read == ReadResult::read && known && *known && (*known)->bytes == bytes) {
      on_disk = std::move((*known)->document);
    } else if (read == ReadResult::read) {
      on_disk = settings_document(bytes);
    }
    if (on_disk) {
      merged = std::move(*on_disk);
      apply(merged);
      from_file = true;
    } else if (read == ReadResult::read && !bytes.empty()) {
      saved = back_up(file, bytes);
    }
  }
  if (!from_file) merged = fallback();
  std::string text;
  if (saved) {
    text = json_text(merged);
    saved = platform::write_file_atomically(file, text);
  }
  if (known) {
    if (!saved) known->reset();
    else *known = KnownSettingsFile{std::move(text), merged};
  }
  return saved;
}

}  // namespace

Result<void> save_settings(AppSettings& settings) {
  json merged;
  Result<void> saved = write_merged_settings(
      settings.file_, [&] { return settings.document_; },
      [&](json& document) {
        for (const AppSettings::Change& change : settings.unsaved_changes_) change(document);
      },
      merged);
  if (!saved) {
    settings.last_save_error_ = saved.error().message;
    return saved;
  }
  settings.document_ = std::move(merged);
  settings.unsaved_changes_.clear();
  settings.last_save_error_.clear();
  return {};
}

std::optional<std::string> save_settings_values(const std::string& file, const SettingsValues& values,
                                                const SettingsDocument& fallback,
                                                std::optional<KnownSettingsFile>* known) {
  const auto apply = [&](json& document) {
    for (const auto& [key, value] : values) document[key] = value;
  };
  json merged;
  const auto saved = write_merged_settings(
      file,
      [&] {
        json written = fallback;
        apply(written);
        return written;
      },
      apply, merged, known);
  if (!saved) return saved.error().message;
  return std::nullopt;
}

SettingsValueWriter::SettingsValueWriter(std::string file, SettingsDocument fallback,
                                         std::function<void(const std::string&)> on_outcome)
    : file_(std::move(file)),
      fallback_(std::move(fallback)),
      on_outcome_(std::move(on_outcome)),
      thread_([this] { write_handed_over(); }) {}

SettingsValueWriter::~SettingsValueWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();  // writes what is still handed over first
}

void SettingsValueWriter::hand_over(std::string_view key, std::function<SettingsDocument()> value) {
  {
    std::lock_guard lock(mutex_);
    const auto same = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == key; });
    // An older value of the key not yet written is passed over.
    if (same != pending_.end()) same->second = std::move(value);
    else pending_.emplace_back(std::string(key), std::move(value));
  }
  changed_.notify_all();
}

void SettingsValueWriter::flush() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return pending_.empty() && !writing_; });
  --waiting_;
}

std::size_t SettingsValueWriter::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void SettingsValueWriter::write_handed_over() {
  std::optional<std::string> last_error;
  // What this thread wrote last: the next write finds it unchanged, unless another
  // window or process wrote meanwhile, and skips the parse.
  std::optional<KnownSettingsFile> known;
  std::chrono::steady_clock::time_point last_start{};
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || stopping_; });
    if (pending_.empty()) return;
    // A change after a quiet time is written at once; a stream of them is gathered
    // into a few writes a second, unless someone waits for them.
    changed_.wait_until(lock, last_start + LEAST_WRITE_INTERVAL, [this] { return stopping_ || waiting_ > 0; });
    last_start = std::chrono::steady_clock::now();
    const Pending round = std::move(pending_);
    pending_.clear();
    writing_ = true;
    lock.unlock();
    std::optional<std::string> error;
    try {
      SettingsValues values;
      for (const auto& [key, make] : round) values.emplace_back(key, make());
      error = save_settings_values(file_, values, fallback_, &known);
    } catch (const std::exception& failure) {
      error = failure.what();
      known.reset();
    }
    // Only a change of outcome is told: a failure, and the first success after one.
    if (error != last_error && (error || last_error) && on_outcome_) on_outcome_(error.value_or(""));
    last_error = error;
    lock.lock();
    writing_ = false;
    ++writes_;
    changed_.notify_all();
  }
}

bool AppSettings::change(const Change& apply) {
  json candidate = document_;
  // A change that cannot be made here (a list of the wrong shape) is not kept either.
  if (!apply(candidate)) return false;
  document_ = std::move(candidate);
  unsaved_changes_.push_back(apply);
  return true;
}

std::optional<std::string> AppSettings::text(std::string_view key) const {
  const json* value = member(document_, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

void AppSettings::change_surely(const Change& apply) {
  apply(document_);
  unsaved_changes_.push_back(apply);
}

void AppSettings::set_text(std::string_view key, const std::string& value) {
  change_surely([key = std::string(key), value](json& document) {
    document[key] = value;
    return true;
  });
}

void AppSettings::set_value(std::string_view key, const SettingsDocument& value) {
  change_surely([key = std::string(key), value](json& document) {
    document[key] = value;
    return true;
  });
}

std::vector<DisplayedProfile> AppSettings::custom_profiles(std::string_view format_name) const {
  std::vector<DisplayedProfile> profiles;
  if (const json* list = custom_list(document_, format_name)) {
    for (const json& record : *list) {
      const json* name = member(record, "name");
      if (name && name->is_string()) profiles.push_back({custom_display_name(name->get<std::string>()), profile_record(record)});
    }
  }
  return profiles;
}

std::optional<ProfileRecord> AppSettings::last_custom_profile(std::string_view format_name,
                                                             std::string_view name) const {
  const json* list = custom_list(document_, format_name);
  if (!list) return std::nullopt;
  const auto record = std::find_if(list->rbegin(), list->rend(), [&](const json& r) { return has_name(r, name); });
  if (record == list->rend()) return std::nullopt;
  return profile_record(*record);
}

bool AppSettings::has_custom_profile(std::string_view format_name, std::string_view name) const {
  const json* list = custom_list(document_, format_name);
  return list && std::any_of(list->begin(), list->end(), [&](const json& record) { return has_name(record, name); });
}

bool AppSettings::add_custom_profile(std::string_view format_name, const std::string& name, const CodecFields& fields) {
  json record = {{"name", name}};
  write_fields(record, fields);
  record["extra_params"] = json::array();
  record["description"] = "Custom profile: " + name;
  return change([format = std::string(format_name), record = std::move(record)](json& document) {
    return append_record(document, format, record);
  });
}

bool AppSettings::update_custom_profile(std::string_view format_name, std::string_view name, const CodecFields& fields) {
  return change([format = std::string(format_name), name = std::string(name), fields](json& document) {
    return update_record(document, format, name, fields);
  });
}

std::size_t AppSettings::remove_custom_profiles(std::string_view format_name, std::string_view name) {
  const json* list = custom_list(document_, format_name);
  const auto removed = list ? std::count_if(list->begin(), list->end(), [&](const json& r) { return has_name(r, name); }) : 0;
  if (removed == 0) return 0;
  change([format = std::string(format_name), name = std::string(name)](json& document) {
    remove_records(document, format, name);
    return true;
  });
  return static_cast<std::size_t>(removed);
}

std::vector<DisplayedProfile> all_profiles(const AppSettings& settings, std::string_view format_name) {
  std::vector<DisplayedProfile> profiles;
  const FormatEntry* format = FORMATS.find(format_name);
  if (!format) return profiles;
  for (const Profile& profile : format->profiles) profiles.push_back({std::string(profile.name), profile.record});
  // Custom display names never equal a catalogue name (those lack the prefix), so only
  // custom entries can repeat.
  std::unordered_map<std::string, std::size_t> custom_places;
  for (DisplayedProfile& custom : settings.custom_profiles(format_name)) {
    const auto [place, added] = custom_places.try_emplace(custom.display_name, profiles.size());
    if (added) {
      profiles.push_back(std::move(custom));
    } else {
      profiles[place->second].record = std::move(custom.record);
    }
  }
  return profiles;
}

std::optional<ProfileRecord> find_profile(const AppSettings& settings, std::string_view format_name,
                                          std::string_view display_name) {
  const FormatEntry* format = FORMATS.find(format_name);
  if (!format) return std::nullopt;
  if (!is_custom_display_name(display_name)) {
    const CatalogueRecord* record = format->find_profile(display_name);
    return record ? std::optional<ProfileRecord>(*record) : std::nullopt;
  }
  return settings.last_custom_profile(format_name, stored_profile_name(display_name));
}

}  // namespace ostrimo::gui
