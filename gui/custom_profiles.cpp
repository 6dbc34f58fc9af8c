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

// Shows the success box of a saved change, or, when the save failed, a warning box
// naming what is kept only in memory.
void report_save(CustomProfileHost& window, const Result<void>& saved, const std::string& success,
                 const std::string& kept) {
  if (saved) {
    window.dialogs().show_info("Success", success);
    return;
  }
  window.dialogs().show_warning(std::string(SETTINGS_NOT_SAVED_TITLE),
                                fmt::format("Could not save settings: {}\n\n{} The next successful save writes it.",
                                            saved.error().message, kept));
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
  const Result<void> saved = save_settings(settings);
  window.on_format_change();
  window.set_profile(custom_display_name(*name));
  report_save(window, saved, fmt::format("Custom profile '{}' saved!", *name),
              fmt::format("The custom profile '{}' is kept only while this window is open.", *name));
}

void edit_custom_profile(CustomProfileHost& window) {
  const std::optional<std::string> name = selected_custom_name(window, "Only custom profiles can be edited");
  if (!name) return;
  AppSettings& settings = window.app_settings();
  if (!settings.update_custom_profile(window.format(), *name, window.codec_fields())) {
    window.dialogs().show_error("Error", "Profile not found");
    return;
  }
  report_save(window, save_settings(settings), fmt::format("Profile '{}' updated!", *name),
              fmt::format("The change to '{}' is kept only while this window is open.", *name));
}

void delete_custom_profile(CustomProfileHost& window) {
  const std::optional<std::string> name = selected_custom_name(window, "Only custom profiles can be deleted");
  if (!name) return;
  const std::string format = window.format();
  if (!window.dialogs().ask_yes_no("Confirm Delete", fmt::format("Delete custom profile '{}'?", *name))) return;
  AppSettings& settings = window.app_settings();
  settings.remove_custom_profiles(format, *name);
  const Result<void> saved = save_settings(settings);
  window.on_format_change();
  report_save(window, saved, fmt::format("Profile '{}' deleted!", *name),
              fmt::format("'{}' is deleted only while this window is open.", *name));
}

}  // namespace ostrimo::gui
