// Files dropped on the real main window from Explorer, on Windows: the drop message the
// system gives a window that takes files, posted to the window Tk wraps the main window
// in, as the system's own drop posts it.
#include <chrono>

#include <gtest/gtest.h>

#include "gui/main_window.hpp"
#include "gui/queue_panel.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "platform/utf8_path.hpp"
#include "testing/explorer_drop.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;

class WindowExplorerDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrimo::testing::set_home_folder(sandbox.path());
    auto opened = tk::TkSession::open("ostrimo_explorer_drop_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    window = std::make_unique<MainWindow>(*session, dialogs, (sandbox.path() / "settings.json").string());
    session->update();
  }

  // The system's window that holds the main window, which takes the drops.
  std::uintptr_t frame() { return std::stoull(session->must({"wm", "frame", "."}), nullptr, 16); }

  // Drops the paths on the window and serves its events until `landed` says so (or a
  // few seconds pass); gives what failed.
  std::string drop(const std::vector<std::string>& paths, const std::function<bool()>& landed) {
    if (!ostrimo::testing::window_accepts_dropped_files(frame())) return "the window does not take dropped files";
    const std::string posted = ostrimo::testing::post_explorer_drop(frame(), paths);
    if (!posted.empty()) return posted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!landed()) {
      if (std::chrono::steady_clock::now() > deadline) return "the drop never landed";
      session->update();
    }
    return {};
  }

  std::string path_text(const std::string& relative) { return platform::path_to_utf8(sandbox.at(relative)); }

  ostrimo::testing::TempDir sandbox;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<MainWindow> window;
};

// A clip with a name outside ASCII dropped on an empty queue becomes the input; a clip
// and a folder dropped next join the queue, the folder as its media files at any depth.
TEST_F(WindowExplorerDropTest, FilesDroppedFromExplorerFillTheInputOrJoinTheQueue) {
  sandbox.write("media/Übung 日本 clip.mp4", "x");
  sandbox.write("media/more/deeper/c [1].mov", "x");
  sandbox.write("media/more/notes.txt", "x");
  const std::string first = path_text("media/Übung 日本 clip.mp4");
  const auto& jobs = window->queue_panel().jobs();

  ASSERT_EQ(drop({first}, [&] { return !session->read_var(WindowVariables::filename).empty(); }), "");
  EXPECT_EQ(session->read_var(WindowVariables::filename), first);
  EXPECT_TRUE(jobs.empty());

  ASSERT_EQ(drop({first, path_text("media/more")}, [&] { return !jobs.empty(); }), "");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].input, first);
  EXPECT_EQ(jobs[1].input, path_text("media/more/deeper/c [1].mov"));
  EXPECT_EQ(session->must({QueueWidgets::rows, "item", jobs[0].id, "-text"}), "Übung 日本 clip.mp4");
}

// Tk makes the system's window around the main window anew when some of its settings
// change: the new one takes drops as well.
TEST_F(WindowExplorerDropTest, TheWindowMadeAnewTakesDropsToo) {
  sandbox.write("a.mp4", "x");
  const std::uintptr_t before = frame();
  session->must({"wm", "attributes", ".", "-toolwindow", "1"});
  session->update();
  EXPECT_NE(frame(), before);
  ASSERT_EQ(drop({path_text("a.mp4")}, [&] { return !session->read_var(WindowVariables::filename).empty(); }), "");
  EXPECT_EQ(session->read_var(WindowVariables::filename), path_text("a.mp4"));
}

// --version says the Windows program takes drops, with no tkdnd to ask about.
TEST(WindowExplorerDropProgramTest, VersionSaysTheWindowTakesDrops) {
  ostrimo::testing::ProgramSandbox sandbox;
  const auto result = sandbox.run("ostrimo", {"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Ostrimo 0.1\nFile drops: Windows' own (from Explorer)\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ostrimo::gui
