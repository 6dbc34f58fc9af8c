#include "gui/custom_profiles.hpp"

#include <fmt/core.h>

#include "gui/tk/dialogs.hpp"

namespace ostrimo::gui {
namespace {

// The stored name of the selected profile when it is a custom one; otherwise shows
// `refusal` in an error box and gives nothing.
std::optional<std::string> selected_custom_name(CustomProfileHost& window, const char* refusal) {
  const std::string profile = window.profile();
  if (is_custom_display_name(profile)) return stored_profile_name(profile);
  window.dialogs().show_error("Error", refusal);
  return std::nullopt;
}

}  // namespace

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
  const std::optional<std::string> name = selected_custom_name(window, "Only custom profiles can be edited");
  if (!name) return;
  AppSettings& settings = window.app_settings();
  if (!settings.update_custom_profile(window.format(), *name, window.codec_fields())) {
    window.dialogs().show_error("Error", "Profile not found");
    return;
  }
  save_settings(settings);
  window.dialogs().show_info("Success", fmt::format("Profile '{}' updated!", *name));
}

void delete_custom_profile(CustomProfileHost& window) {
  const std::optional<std::string> name = selected_custom_name(window, "Only custom profiles can be deleted");
  if (!name) return;
  const std::string format = window.format();
  if (!window.dialogs().ask_yes_no("Confirm Delete", fmt::format("Delete custom profile '{}'?", *name))) return;
  AppSettings& settings = window.app_settings();
  settings.remove_custom_profiles(format, *name);
  save_settings(settings);
  window.on_format_change();
  window.dialogs().show_info("Success", fmt::format("Profile '{}' deleted!", *name));
}

}  // namespace ostrimo::gui
