// The browser panel inside the real main window: what it writes into the settings
// file and hands to the window, with the window's own settings store.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui/file_browser.hpp"
#include "gui/main_window.hpp"
#include "platform/host_system.hpp"
#include "testing/file_permissions.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;
using V = WindowVariables;

// The real main window over a home folder of the test's own, holding one clip and a
// folder "locked".
class BrowserInWindowTest : public ::testing::Test {
 protected:
  // The home folder is redirected and filled before the window is built, because the window
  // already shows and saves that folder during start-up.
  void SetUp() override {
    testing::set_home_folder(home.path());
    fs::create_directories(home.path() / "locked");
    std::ofstream(home.path() / "Trip (part 2).mp4").close();
    // Multiplying before dividing gives 1572864 bytes, one and a half MiB; 3 / 2 on its own would
    // truncate to 1. Resizing extends the empty file without writing any content.
    fs::resize_file(home.path() / "Trip (part 2).mp4", 1048576 * 3 / 2);
    auto opened = tk::TkSession::open("ostrimo_browser_window_test");
    // The error text is read from the variant only when the assertion fails; on success that
    // std::get would throw.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    window = std::make_unique<MainWindow>(*session, dialogs, settings_file.string());
  }
  // The folder in the settings file once the window's saves have caught up.
  std::string last_path() {
    window->flush_saves();
    return nlohmann::ordered_json::parse(testing::read_file(settings_file)).at("last_path").get<std::string>();
  }

  // Members are destroyed in reverse order, so the window goes before the dialogs and session it
  // was given, and the display outlives them all.
  testing::XvfbDisplay display;
  testing::TempDir home, files;
  std::unique_ptr<tk::TkSession> session;
  testing::ScriptedDialogs dialogs;
  // Needs `files` to be declared earlier. That folder is separate from `home`, so the settings
  // file never lies in the folder being browsed.
  const fs::path settings_file = files.path() / "settings.json";
  std::unique_ptr<MainWindow> window;
};

TEST_F(BrowserInWindowTest, TheFolderShownIsRememberedAndAChosenFileProposesTheOutputName) {
  tk::TkSession& tk = *session;
  FileBrowser& browser = window->file_browser();
  EXPECT_EQ(last_path(), home.path().string());  // written during start-up

  tk.must({browser.file_list, "selection", "set", "0"});
  tk.must({browser.select_button, "invoke"});
  EXPECT_EQ(tk.read_var(V::filename), (home.path() / "Trip (part 2).mp4").string());
  EXPECT_EQ(tk.read_var(V::output_filename_var), "Trip (part 2)_converted.mp4");

  tk.must({browser.folder_list, "selection", "set", "0"});
  // The inner call returns the script bound to the double-click and the outer one evaluates it, so
  // the handler runs without a synthetic mouse event.
  tk.must({"eval", tk.must({"bind", browser.folder_list, "<Double-Button-1>"})});
  EXPECT_EQ(last_path(), (home.path() / "locked").string());
  EXPECT_TRUE(dialogs.take_shown().empty());
}

TEST_F(BrowserInWindowTest, AFolderThatCannotBeReadAndTheRootAreRememberedAllTheSame) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "permission bits do not refuse anything on Windows, and it has no root \"/\"";
  tk::TkSession& tk = *session;
  FileBrowser& browser = window->file_browser();
  fs::permissions(home.path() / "locked", fs::perms::none);
  {
    // A process with root's capabilities could read the folder despite its cleared bits, so the
    // double-click has to happen while this object is alive.
    testing::FilePermissionsEnforced enforced;
    ASSERT_TRUE(enforced.active()) << "cannot give up the capabilities that bypass file permissions";
    tk.must({browser.folder_list, "selection", "set", "0"});
    tk.must({"eval", tk.must({"bind", browser.folder_list, "<Double-Button-1>"})});
  }
  EXPECT_EQ(dialogs.take_shown(),
            (std::vector<testing::ShownDialog>{{"error", "Error", "Permission denied to access this folder"}}));
  // The refused folder is still the one remembered, although its contents could not be listed.
  EXPECT_EQ(last_path(), (home.path() / "locked").string());

  tk.must({browser.drives_button, "invoke"});
  EXPECT_EQ(last_path(), "/");
  EXPECT_EQ(tk.read_var(browser.path_var), "/");
}

}  // namespace
}  // namespace ostrimo::gui
