// The main window on ordinary screens: a 1366 x 768 laptop and a display at 192 DPI.
// Each walk opens the window as the program does, checks that it fits the screen,
// scrolls to Convert with the mouse wheel, presses it with the pointer, then reaches
// it again from the keyboard.
#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "gui/main_window.hpp"
#include "gui/file_browser.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

using W = WindowWidgets;

struct Screen {
  std::string name;
  int width, height, dpi;
};

class WindowFit : public ::testing::TestWithParam<Screen> {
 protected:
  int number(const tk::Words& words) { return std::stoi(session->must(words)); }
  // Whether the widget is wholly inside the window's visible area.
  bool visible(const std::string& widget) {
    const int top = number({"winfo", "rooty", widget});
    const int bottom = top + number({"winfo", "height", widget});
    const int view_top = number({"winfo", "rooty", W::scroll_area});
    const int view_bottom = view_top + number({"winfo", "height", W::scroll_area});
    return top >= view_top && bottom <= view_bottom;
  }
  void settle() {
    session->update();
    session->must({"update"});
  }
  void click(const std::string& widget) {
    const std::string x = std::to_string(number({"winfo", "width", widget}) / 2);
    const std::string y = std::to_string(number({"winfo", "height", widget}) / 2);
    session->must({"event", "generate", widget, "<Enter>", "-x", x, "-y", y});
    session->must({"event", "generate", widget, "<ButtonPress-1>", "-x", x, "-y", y});
    session->must({"event", "generate", widget, "<ButtonRelease-1>", "-x", x, "-y", y});
    settle();
  }

  std::optional<ostrimo::testing::XvfbDisplay> display;  // outlives the session
  ostrimo::testing::TempDir home;
  ostrimo::testing::TempDir files;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<MainWindow> window;
};

TEST_P(WindowFit, TheWindowFitsTheScreenAndConvertIsReachedByWheelPointerAndKeyboard) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "the screens are private X servers of a chosen size and DPI";
  const Screen screen = GetParam();
  display.emplace(screen.width, screen.height, screen.dpi);
  testing::set_home_folder(home.path());
  for (int i = 0; i < 30; ++i) files.write("clips/a rather long name of a holiday clip number " + std::to_string(i) + ".mp4", "x");
  files.write("settings.json", "{\"last_path\": \"" + (files.path() / "clips").string() + "\"}");
  auto opened = tk::TkSession::open("ostrimo_fit_test");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
  session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
  window = std::make_unique<MainWindow>(*session, dialogs, (files.path() / "settings.json").string());
  settle();

  // The window and its minimum size fit the screen, and it is as large as it may be.
  EXPECT_LE(number({"winfo", "width", "."}), screen.width);
  EXPECT_LE(number({"winfo", "height", "."}), screen.height - 80 * screen.dpi / 96);
  std::string minsize = session->must({"wm", "minsize", "."});
  const int min_width = std::stoi(minsize), min_height = std::stoi(minsize.substr(minsize.find(' ') + 1));
  EXPECT_LE(min_width, number({"winfo", "width", "."}));
  EXPECT_LE(min_height, number({"winfo", "height", "."}));
  // The file list grows with the window: far wider than its 20 characters.
  EXPECT_GT(number({"winfo", "width", window->file_browser().file_list}), number({"winfo", "width", "."}) / 3);
  // The input field has the keyboard focus.
  EXPECT_EQ(session->must({"focus", "-lastfor", "."}), W::filename_entry);

  // The wheel scrolls the sections until Convert shows, then the pointer presses it.
  const bool scrolls = number({"winfo", "reqheight", W::content}) > number({"winfo", "height", W::scroll_area});
  EXPECT_EQ(session->must({"winfo", "ismapped", W::scroll_bar}), scrolls ? "1" : "0");
  for (int turn = 0; turn < 100 && !visible(W::convert_button); ++turn) {
    session->must({"event", "generate", W::description_label, "<Button-5>"});
    settle();
  }
  ASSERT_TRUE(visible(W::convert_button))
      << session->must({W::scroll_area, "yview"}) << " req " << session->must({"winfo", "reqheight", W::content})
      << " area " << session->must({"winfo", "height", W::scroll_area}) << " convert at "
      << session->must({"winfo", "rooty", W::convert_button}) << " area at "
      << session->must({"winfo", "rooty", W::scroll_area}) << " content h " << session->must({"winfo", "height", W::content});
  click(W::convert_button);
  EXPECT_EQ(dialogs.take_shown(),
            (std::vector<ostrimo::testing::ShownDialog>{{"error", "Error", "Please select a file first."}}));

  // Back to the top, then from the keyboard: Return in the input field converts, and
  // Convert scrolled into view by taking the focus is pressed by Return.
  for (int turn = 0; turn < 100; ++turn) session->must({"event", "generate", W::description_label, "<Button-4>"});
  settle();
  EXPECT_TRUE(visible(W::filename_entry));
  session->must({"focus", "-force", W::filename_entry});
  session->must({"event", "generate", W::filename_entry, "<Return>"});
  settle();
  EXPECT_EQ(dialogs.take_shown().size(), 1u);
  session->must({"focus", "-force", W::convert_button});
  settle();
  EXPECT_TRUE(visible(W::convert_button))
      << session->must({W::scroll_area, "yview"}) << " req " << session->must({"winfo", "reqheight", W::content})
      << " area " << session->must({"winfo", "height", W::scroll_area}) << " convert at "
      << session->must({"winfo", "rooty", W::convert_button}) << "+" << session->must({"winfo", "height", W::convert_button}) << " area at "
      << session->must({"winfo", "rooty", W::scroll_area}) << " content h " << session->must({"winfo", "height", W::content})
      << " focus " << session->must({"focus"});
  session->must({"event", "generate", W::convert_button, "<Return>"});
  settle();
  EXPECT_EQ(dialogs.take_shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFit,
                         ::testing::Values(Screen{"laptop_1366x768", 1366, 768, 96},
                                           Screen{"full_hd_at_192_dpi", 1920, 1080, 192},
                                           Screen{"large_1920x1080", 1920, 1200, 96}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrimo::gui
