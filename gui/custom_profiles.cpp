#include "gui/custom_profiles.hpp"

#include <fmt/core.h>

#include "gui/tk/dialogs.hpp"

namespace ostrimo::gui {

void save_custom_profile(CustomProfileHost& window) {
  tk::Dialogs& dialogs = window.dialogs();
  AppSettings& settings = window.app_settings();
  const std::string format = window.format();
  if (format.empty()) {
    dialogs.show_error("Error", "Please select a format first");
    return;
  }
  const std::optional<std::string> name = dialogs.ask_text("Save Custom Profile", "Enter profile name:");
  if (!name || name->empty()) return;
  if (settings.has_custom_profile(format, *name)) {
    dialogs.show_error("Error", fmt::format("A custom profile named '{}' already exists", *name));
    return;
  }
  // A hand-edited file may hold something else where the list belongs; it stays as
  // the user left it rather than being replaced by one new record.
  if (!settings.add_custom_profile(format, *name, window.codec_fields())) {
    dialogs.show_error("Error", fmt::format("Cannot save custom profiles: '{}' in {} is not in the expected form",
                                            CUSTOM_PROFILES, settings.file()));
    return;
  }
  save_settings(settings);
  window.on_format_change();
  window.set_profile(custom_display_name(*name));
  dialogs.show_info("Success", fmt::format("Custom profile '{}' saved!", *name));
}

void edit_custom_profile(CustomProfileHost& window) {
  tk::Dialogs& dialogs = window.dialogs();
  const std::string profile = window.profile();
  if (!is_custom_display_name(profile)) {
    dialogs.show_error("Error", "Only custom profiles can be edited");
    return;
  }
  const std::string name = stored_profile_name(profile);
  AppSettings& settings = window.app_settings();
  if (!settings.update_custom_profile(window.format(), name, window.codec_fields())) {
    dialogs.show_error("Error", "Profile not found");
    return;
  }
  save_settings(settings);
  dialogs.show_info("Success", fmt::format("Profile '{}' updated!", name));
}

void delete_custom_profile(CustomProfileHost& window) {
  tk::Dialogs& dialogs = window.dialogs();
  const std::string profile = window.profile();
  if (!is_custom_display_name(profile)) {
    dialogs.show_error("Error", "Only custom profiles can be deleted");
    return;
  }
  const std::string name = stored_profile_name(profile);
  const std::string format = window.format();
  if (!dialogs.ask_yes_no("Confirm Delete", fmt::format("Delete custom profile '{}'?", name))) return;
  AppSettings& settings = window.app_settings();
  settings.remove_custom_profiles(format, name);
  save_settings(settings);
  window.on_format_change();
  dialogs.show_info("Success", fmt::format("Profile '{}' deleted!", name));
}

}  // namespace ostrimo::gui
