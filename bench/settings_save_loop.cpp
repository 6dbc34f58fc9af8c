// Saves the window's settings file over and over until it is killed, for the runs that
// kill the process in the middle of a save (file_faults.py):
//   settings_save_loop SETTINGS_FILE
// Each save sets last_path to "/videos/save-{n}/" plus a run of letters whose length
// changes with n, so a file cut short or mixed from two saves shows, and adds a custom
// profile now and then. n goes on from the number the file holds.
#include <cstdio>
#include <string>

#include "gui/settings.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace ostrimo::gui;
  AppSettings settings = load_settings(argv[1]);
  long n = 0;
  if (const auto path = settings.text(LAST_PATH)) std::sscanf(path->c_str(), "/videos/save-%ld/", &n);
  for (;;) {
    ++n;
    settings.set_text(LAST_PATH, "/videos/save-" + std::to_string(n) + "/" + std::string(static_cast<std::size_t>(n % 4000), 'x'));
    if (n % 50 == 0) settings.add_custom_profile("MP4", "Profile " + std::to_string(n), CodecFields{});
    if (!save_settings(settings)) return 1;
  }
}
