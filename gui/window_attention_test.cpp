// Word when work ends while the user looks at another window: the real main window on a
// private X server, its window manager hints read back from outside, the real ffmpeg on
// a tiny clip and a stand-in for notify-send that writes down what it was asked to show.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "gui/main_window.hpp"
#include "gui/queue_panel.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "platform/process_environment.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/x_screen.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;
using W = WindowWidgets;

class WindowAttentionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_home_folder(sandbox.path());
    sandbox.write("bin/notify-send", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/notified\"\n");
    fs::permissions(sandbox.path() / "bin" / "notify-send", fs::perms::owner_all);
    platform::set_environment_variable("PATH", (sandbox.path() / "bin").string() + ":" + real_path);
    auto opened = tk::TkSession::open("ostrimo_attention_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    window = std::make_unique<MainWindow>(*session, dialogs, (sandbox.path() / "settings.json").string());
    session->update();
    const std::string values = session->must({W::profile_dropdown, "cget", "-values"});
    session->must({W::profile_dropdown, "current", session->must({"lsearch", "-exact", values, "Fast H.264"})});
    fs::create_directories(sandbox.path() / "media");
    fs::copy_file(ostrimo::testing::sample_clip("attention-clip.mp4", 1.0, 64, 48), clip);
    window->on_file_selected(clip.string());
  }
  void TearDown() override { platform::set_environment_variable("PATH", real_path); }

  // Another application's window takes the keyboard focus.
  void look_elsewhere() {
    auto opened = tk::TkSession::open("ostrimo_other_app");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened));
    other = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    other->update();
    other->must({"focus", "-force", "."});
    other->update();
    session->update();
    ASSERT_EQ(session->must({"focus"}), "");
  }
  // Serves the window's events until `done` holds, for 60 s at most.
  template <typename Done>
  void serve_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      session->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(done()) << "the work never ended";
  }
  void convert_and_wait() {
    session->must({W::convert_button, "invoke"});
    serve_until([&] { return session->must({W::convert_button, "cget", "-state"}) == "normal"; });
  }
  std::optional<bool> urgent() { return ostrimo::testing::window_wants_attention(display.name(), "Ostrimo"); }
  std::string notified() {
    const fs::path file = sandbox.path() / "bin" / "notified";
    return fs::exists(file) ? ostrimo::testing::read_file(file) : "";
  }

  const std::string real_path = testing::process_search_path();
  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::TempDir sandbox;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<tk::TkSession> other;
  std::unique_ptr<MainWindow> window;
  const fs::path clip = sandbox.path() / "media" / "clip.mp4";
};

// A conversion longer than the limit (here shortened to nothing) ends in the background:
// a notification, and the urgency hint until the window has the focus again.
TEST_F(WindowAttentionTest, ALongConversionEndingInTheBackgroundAsksForTheUser) {
  window->set_long_conversion_seconds(0);
  look_elsewhere();
  EXPECT_EQ(urgent(), false);
  convert_and_wait();
  EXPECT_EQ(dialogs.take_shown().at(0).title, "Success");
  EXPECT_EQ(notified(), "Ostrimo|The conversion is done|");
  EXPECT_EQ(urgent(), true);

  session->must({"focus", "-force", W::convert_button});
  session->update();
  EXPECT_EQ(urgent(), false);
}

// Short conversions, and any conversion watched with the window in front, end quietly.
TEST_F(WindowAttentionTest, AShortOrWatchedConversionEndsQuietly) {
  session->must({"focus", "-force", W::convert_button});
  window->set_long_conversion_seconds(0);
  convert_and_wait();  // watched
  look_elsewhere();
  window->set_long_conversion_seconds(LONG_CONVERSION_SECONDS);
  fs::remove(sandbox.path() / "media" / "clip_converted.mp4");
  convert_and_wait();  // short
  EXPECT_EQ(dialogs.take_shown().size(), 2u);
  EXPECT_EQ(notified(), "");
  EXPECT_EQ(urgent(), false);
}

// A queue that ends in the background asks for the user whatever its length.
TEST_F(WindowAttentionTest, AQueueEndingInTheBackgroundAsksForTheUser) {
  session->must({QueueWidgets::add_button, "invoke"});
  look_elsewhere();
  session->must({QueueWidgets::start_button, "invoke"});
  serve_until([&] { return !window->queue_panel().running(); });
  EXPECT_EQ(window->queue_panel().jobs().at(0).state, JobState::done);
  EXPECT_EQ(notified(), "Ostrimo|The queue is done: Done 1 \u00b7 Failed 0 \u00b7 Left 0|");
  EXPECT_EQ(urgent(), true);
}

}  // namespace
}  // namespace ostrimo::gui
