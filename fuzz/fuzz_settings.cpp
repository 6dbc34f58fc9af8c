// The settings file: its bytes through the loader, then the profile lookups of every
// format, a custom profile added and removed, and a save and second load. Checks:
// nothing escapes; the list of all_profiles starts with the catalogue's profiles
// and the combined lookup finds each entry's own record; a saved document reads back
// the same; a damaged file is kept in the ".bak" copy.
#include <cstdint>
#include <set>
#include <string>

#include "catalogue/catalogue.hpp"
#include "common/json_reader.hpp"
#include "common/utf8_text.hpp"
#include "common/whole_file.hpp"
#include "fuzz/fuzz_support.hpp"
#include "gui/settings.hpp"

namespace {

using ostrimo::fuzz::check;
using namespace ostrimo::gui;

bool same_record(const ostrimo::ProfileRecord& a, const ostrimo::ProfileRecord& b) {
  return a.video_codec == b.video_codec && a.crf == b.crf && a.preset == b.preset && a.audio_codec == b.audio_codec &&
         a.audio_bitrate == b.audio_bitrate && a.extra_params == b.extra_params && a.description == b.description &&
         a.output_ext == b.output_ext;
}

void check_profiles(const AppSettings& settings, const ostrimo::FormatEntry& format) {
  const auto profiles = all_profiles(settings, format.name);
  check(profiles.size() >= format.profiles.size(), "all_profiles lost catalogue profiles", format.name);
  std::set<std::string> names;
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const DisplayedProfile& shown = profiles[i];
    check(names.insert(shown.display_name).second, "a display name shown twice", shown.display_name);
    if (i < format.profiles.size()) {
      check(shown.display_name == format.profiles[i].name, "catalogue profiles out of order", shown.display_name);
    } else {
      check(is_custom_display_name(shown.display_name), "a custom profile without its mark", shown.display_name);
    }
    const auto found = find_profile(settings, format.name, shown.display_name);
    check(found && same_record(*found, shown.record), "find_profile disagrees with all_profiles",
          shown.display_name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = ostrimo::fuzz::scratch_path("settings.json");
  const std::string bytes = ostrimo::fuzz::as_text(data, size);
  ostrimo::fuzz::write_file(file, bytes);
  ostrimo::fuzz::remove_file(file + ".bak");

  AppSettings settings = load_settings(file);
  check(settings.document().is_object(), "settings that are no object");
  for (const auto& format : ostrimo::FORMATS) check_profiles(settings, format);
  check(all_profiles(settings, "No Such Format").empty(), "profiles for a format outside the catalogue");
  for (const auto key : {LAST_PATH, LAST_FORMAT, LAST_PROFILE}) (void)settings.text(key);

  // A profile added to the first format is found, then gone with its name.
  const std::string format(ostrimo::FORMATS.begin()->name);
  const std::string name = "fuzz profile";
  const CodecFields fields{"libx264", "23", "fast", "aac", "128k"};
  if (settings.add_custom_profile(format, name, fields)) {
    check(settings.has_custom_profile(format, name), "an added profile is not there");
    const auto found = find_profile(settings, format, custom_display_name(name));
    check(found && found->crf == "23", "an added profile is not found under its display name");
    check_profiles(settings, *ostrimo::FORMATS.begin());
    check(settings.remove_custom_profiles(format, name) >= 1, "an added profile cannot be removed");
    check(!settings.has_custom_profile(format, name), "a removed profile is still there");
  }

  const auto before = settings.document();
  check(save_settings(settings).ok(), "saving into a writable folder failed");
  const AppSettings again = load_settings(file);
  check(again.document() == before, "the saved settings read back differently");

  // Bytes that are not UTF-8 read as Latin-1; what then is no JSON object is damaged.
  const bool utf8 = ostrimo::first_invalid_utf8(bytes) == std::string::npos;
  const auto document = ostrimo::parse_json_text(utf8 ? bytes : ostrimo::utf8_or_latin1(bytes));
  const bool damaged = !bytes.empty() && !(document && document->is_object());
  std::string backup;
  const auto backup_read = ostrimo::read_whole_file(file + ".bak", backup);
  if (damaged) {
    check(backup_read == ostrimo::ReadResult::read && backup == bytes, "a damaged file was not kept in the copy");
  } else {
    check(backup_read == ostrimo::ReadResult::missing, "a sound settings file was copied aside");
  }
  return 0;
}
