// The commands of the Save Custom, Edit and Delete buttons: the user's own encoding
// profiles, kept in the settings document beside the catalogue's.
#pragma once

#include <string>

#include "gui/settings.hpp"

namespace ostrimo::gui {

namespace tk {
class Dialogs;
}

// What the commands use of the main window. Every call runs on the window's thread.
class CustomProfileHost {
 public:
  virtual ~CustomProfileHost() = default;
  // The format picker's value (`format_var`).
  virtual std::string format() = 0;
  // The profile picker's value (`profile_var`): a display name.
  virtual std::string profile() = 0;
  // Writes the profile picker's value, running its write traces as any write does.
  virtual void set_profile(const std::string& display_name) = 0;
  // The five editable codec fields exactly as they stand.
  virtual CodecFields codec_fields() = 0;
  // Refills the profile picker for the current format (the window's on_format_change).
  virtual void on_format_change() = 0;
  virtual AppSettings& app_settings() = 0;
  virtual tk::Dialogs& dialogs() = 0;
};

// Asks for a name and stores the codec fields under it as a custom profile of the
// current format; then refills the picker, selects the new profile and says so.
// Refuses, with an error box, an empty format and a name the format already has.
// A cancelled or empty answer does nothing. Saves the settings file; when that fails a
// warning box takes the place of the success box (the same for Edit and Delete).
void save_custom_profile(CustomProfileHost& window);

// Overwrites the codec values of the selected custom profile with the fields (the
// first record of that name) and saves; refuses a built-in profile or a missing one.
void edit_custom_profile(CustomProfileHost& window);

// After a yes to "Confirm Delete", removes every record of the selected custom
// profile's name from the current format, saves, refills the picker (selecting the
// format's first profile) and says so; refuses a built-in profile.
void delete_custom_profile(CustomProfileHost& window);

}  // namespace ostrimo::gui
