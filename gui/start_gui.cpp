#include <fmt/core.h>

#include "gui/main_window.hpp"
#include "gui/ostrimo.hpp"
#include "platform/display.hpp"

namespace ostrimo::gui {

int start_gui() {
  if (!platform::display_configured()) {
    fmt::print("[X] The window needs a display (DISPLAY is not set); run ostrimo --help for the command line.\n");
    return 1;
  }
  auto opened = tk::TkSession::open("ostrimo");
  if (auto* error = std::get_if<std::string>(&opened)) {
    fmt::print("[X] Cannot open the window: {}.\n", *error);
    return 1;
  }
  auto& session = *std::get<std::unique_ptr<tk::TkSession>>(opened);
  auto dialogs = tk::make_tk_dialogs(session);
  MainWindow window(session, *dialogs, SETTINGS_FILE());
  platform::release_own_console();
  session.run_until_closed();
  return 0;
}

}  // namespace ostrimo::gui
