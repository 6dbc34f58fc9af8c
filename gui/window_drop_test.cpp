// Files dropped on the real main window through the XDND protocol, by a drag source
// program of our own on a private X server, the way a file manager drops them.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "gui/main_window.hpp"
#include "gui/queue_panel.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;

class WindowDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_home_folder(sandbox.path());
    auto opened = tk::TkSession::open("ostrimo_drop_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    window = std::make_unique<MainWindow>(*session, dialogs, (sandbox.path() / "settings.json").string());
    session->update();
  }

  // Drops the paths on the middle of a widget from the drag source program, serving the
  // window's events while it runs; gives what the program said when it failed.
  std::string drop(const std::string& widget, const std::vector<std::string>& paths) {
    const auto middle = [&](const char* origin, const char* size) {
      return std::stoi(session->must({"winfo", origin, widget})) + std::stoi(session->must({"winfo", size, widget})) / 2;
    };
    const int x = middle("rootx", "width");
    const int y = middle("rooty", "height");
    std::vector<std::string> argv{(testing::build_dir() / "xdnd_drop_source").string(), std::to_string(x),
                                  std::to_string(y)};
    argv.insert(argv.end(), paths.begin(), paths.end());
    platform::ChildOptions options;
    options.stdout_mode = platform::Stream::capture;
    options.stderr_mode = platform::Stream::capture;
    options.null_stdin = true;
    options.time_limit_seconds = 30;
    auto source = std::async(std::launch::async, [&] { return platform::run(argv, options); });
    while (source.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) session->update();
    session->update();
    const platform::RunResult result = source.get();
    return result.succeeded() ? std::string() : "drop failed: " + result.err;
  }

  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::TempDir sandbox;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<MainWindow> window;
};

// A clip dropped on an empty queue becomes the input; a clip and a folder dropped next
// join the queue, the folder as its media files at any depth. Each lands on a widget
// deep inside the window, not on the top-level window itself. Names with spaces and
// brackets travel through the URI list's escapes.
TEST_F(WindowDropTest, AClipAndAFolderDroppedFromAnotherProgramLand) {
  if (session->must({"bind", ".", "<<Drop:DND_Files>>"}).empty()) GTEST_SKIP() << "tkdnd is not installed";
  const fs::path media = sandbox.path() / "my media";
  fs::create_directories(media / "more" / "deeper");
  const fs::path clip = ostrimo::testing::sample_clip("drop-clip.mp4", 1.0, 64, 48);
  fs::copy_file(clip, media / "first clip.mp4");
  fs::copy_file(clip, media / "more" / "deeper" / "c [1].mp4");
  sandbox.write("my media/more/notes.txt", "not media");
  const std::string first = (media / "first clip.mp4").string();

  ASSERT_EQ(drop(WindowWidgets::filename_entry, {first}), "");
  EXPECT_EQ(session->read_var(WindowVariables::filename), first);
  EXPECT_TRUE(window->queue_panel().jobs().empty());

  ASSERT_EQ(drop(QueueWidgets::rows, {first, (media / "more").string()}), "");
  const auto& jobs = window->queue_panel().jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].input, first);
  EXPECT_EQ(jobs[1].input, (media / "more" / "deeper" / "c [1].mp4").string());
  EXPECT_EQ(session->must({QueueWidgets::rows, "item", jobs[1].id, "-text"}), "c [1].mp4");
}

// Widgets made after the window opened take drops as well: a panel placed on the window
// itself later, a label inside it, and the panel destroyed and made again under the same
// name (a new window on the display).
TEST_F(WindowDropTest, WidgetsMadeAfterTheWindowOpenedTakeDrops) {
  if (session->must({"bind", ".", "<<Drop:DND_Files>>"}).empty()) GTEST_SKIP() << "tkdnd is not installed";
  const std::string panel = ".made_later";
  const std::string note = panel + ".note";
  const auto make_panel = [&] {
    session->must({"ttk::frame", panel, "-padding", "30"});
    session->must({"ttk::label", note, "-text", "made later"});
    session->must({"pack", note});
    session->must({"place", panel, "-x", "10", "-y", "10"});
    session->update();
  };
  make_panel();
  const fs::path clip = ostrimo::testing::sample_clip("late-clip.mp4", 1.0, 64, 48);
  const std::vector<std::string> files{(sandbox.path() / "a.mp4").string(), (sandbox.path() / "b.mp4").string()};
  for (const auto& file : files) fs::copy_file(clip, file);

  ASSERT_EQ(drop(note, {files[0]}), "");
  EXPECT_EQ(session->read_var(WindowVariables::filename), files[0]);
  ASSERT_EQ(drop(panel, files), "");
  EXPECT_EQ(window->queue_panel().jobs().size(), 2u);

  session->must({"destroy", panel});
  make_panel();
  ASSERT_EQ(drop(note, {files[1]}), "");
  ASSERT_EQ(window->queue_panel().jobs().size(), 3u);
  EXPECT_EQ(window->queue_panel().jobs()[2].input, files[1]);
}

}  // namespace
}  // namespace ostrimo::gui
