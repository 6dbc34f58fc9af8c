#include <fmt/core.h>

#include <thread>

#include "gui/file_drop.hpp"
#include "gui/main_window.hpp"
#include "gui/ostrimo.hpp"
#include "platform/display.hpp"
#include "platform/interrupt.hpp"

namespace ostrimo::gui {
namespace {

// Serves the window until it is closed, or until Ctrl+C, a terminate request or a
// closed terminal arrives: that closes it without the close button's question, which stops the
// conversion under way (ffmpeg closes its file, which is then removed). True when
// such a request closed it.
bool run_until_closed_or_stopped(tk::TkSession& session) {
  platform::CancelToken stop;
  platform::watch_interrupts();
  platform::watch_termination_requests();
  platform::cancel_on_interrupt(&stop);
  // Signal handlers may not touch Tcl; this thread hands the request to the window's.
  std::thread watcher([&stop, poster = session.poster(), &session] {
    stop.wait();
    if (!platform::interrupted()) return;
    poster.post([&session] {
      if (session.main_window_exists()) session.call({"stop_and_close_window"});
    });
  });
  session.run_until_closed();
  platform::cancel_on_interrupt(nullptr);
  stop.cancel();
  watcher.join();
  return platform::interrupted();
}

}  // namespace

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
  MainWindow window(session, *dialogs, settings_file());
  platform::release_own_console();
  const bool stopped = run_until_closed_or_stopped(session);
  return stopped ? platform::interrupt_exit_status() : 0;
}

std::string window_version_details() { return file_drop_support_text() + "\n"; }

}  // namespace ostrimo::gui
