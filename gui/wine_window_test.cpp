// The Windows program started without arguments under Wine, as a person starts it on
// Windows: its window appears on the X display Wine draws on, in the program's theme,
// takes files dropped on it, and closes with status zero when asked to. Looked at from
// this (Linux) side, since only here can the test read the X display.
// OSTRIMO_WINDOWS_PROGRAM names ostrimo.exe, OSTRIMO_SCREENSHOT where the last
// screenshot goes; DISPLAY is the X server of Wine; OSTRIMO_BUILD_DIR the native build.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui/themed_window_check.hpp"
#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/x_screen.hpp"

namespace ostrimo::gui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A check that fails ends a test at once: the window is asked to close first, and the
// program's time limit ends it if it does not, so a failing test never hangs the leg.
struct CloseWhenDone {
  const std::string& display;
  ~CloseWhenDone() { ostrimo::testing::ask_window_to_close(display, "Ostrimo"); }
};

TEST(WineWindowTest, OstrimoExeStartedWithoutArgumentsShowsTheThemedWindowAndClosesWithStatusZero) {
  // The program as unpacked from the Windows package, in a folder of its own: it keeps
  // settings.json beside itself.
  const fs::path program_path = environment("OSTRIMO_WINDOWS_PROGRAM");
  const fs::path screenshot_path = environment("OSTRIMO_SCREENSHOT");
  const std::string display = environment("DISPLAY");
  ASSERT_FALSE(program_path.empty()) << "OSTRIMO_WINDOWS_PROGRAM must name ostrimo.exe";
  ASSERT_FALSE(display.empty()) << "DISPLAY must name the X server Wine draws on";

  platform::ChildProcess program;
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::discard;
  options.stderr_mode = platform::Stream::discard;
  options.null_stdin = true;
  options.time_limit_seconds = 300;
  ASSERT_TRUE(program.start({"wine", program_path.string()}, options).ok());
  const CloseWhenDone close_when_done{display};

  const auto area = wait_for([&] { return ostrimo::testing::find_mapped_window(display, "Ostrimo"); }, 90s);
  ASSERT_TRUE(area) << "no mapped window titled Ostrimo";
  EXPECT_GE(area->width, 700);
  EXPECT_GE(area->height, 700);
  std::optional<ostrimo::testing::Screenshot> last;
  auto shot = wait_until_drawn_with_theme(display, *area, 60s, last);
  if (shot) {
    // Wine goes on filling the window for some seconds (fields, lists): the picture
    // kept is the first that a second later is still the same.
    wait_for(
        [&] {
          std::this_thread::sleep_for(1s);
          auto next = ostrimo::testing::capture_screen(display);
          const bool settled = next && last && next->pixels == last->pixels;
          if (next) last = std::move(next);
          return settled;
        },
        30s);
  }
  if (last && !screenshot_path.empty()) last->write_ppm(screenshot_path);
  ASSERT_TRUE(shot) << "the window was never drawn with its theme: background, Convert button and fields";
  EXPECT_TRUE(fs::exists(program_path.parent_path() / "settings.json"));

  ASSERT_TRUE(ostrimo::testing::ask_window_to_close(display, "Ostrimo"));
  EXPECT_EQ(program.wait(), 0);
}

// The name Wine gives a file of the Linux side: its path on drive Z:.
std::string wine_name(const fs::path& path) {
  std::string name = "Z:" + path.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// The settings document the program keeps beside itself; empty while it cannot be read.
nlohmann::json settings_of(const fs::path& program) {
  auto settings = nlohmann::json::parse(ostrimo::testing::read_file(program.parent_path() / "settings.json"), nullptr, false);
  return settings.is_object() ? settings : nlohmann::json::object();
}

// Files dragged from a Linux file manager (the XDND drag source) onto the window of the
// Windows program: Wine hands the drop to the window as Windows' own drop message, the
// one Explorer's drops come as. One clip on the empty queue becomes the input (the
// browser goes to its folder); a clip and a folder dropped next join the queue, which
// the program keeps in its settings at once.
TEST(WineWindowTest, FilesDroppedOnTheWindowFromTheDesktopLand) {
  const fs::path installed = fs::path(environment("OSTRIMO_WINDOWS_PROGRAM")).parent_path().parent_path();
  const std::string display = environment("DISPLAY");
  ASSERT_FALSE(installed.empty()) << "OSTRIMO_WINDOWS_PROGRAM must name ostrimo.exe";
  // A copy of the installed program of the test's own, with settings of its own.
  ostrimo::testing::TempDir sandbox;
  fs::copy(installed, sandbox.path() / "ostrimo", fs::copy_options::recursive);
  const fs::path program = sandbox.path() / "ostrimo" / "bin" / "ostrimo.exe";
  fs::remove(program.parent_path() / "settings.json");
  const fs::path clip = ostrimo::testing::sample_clip("wine-drop.mp4", 1.0, 64, 48);
  const fs::path media = sandbox.path() / "media";
  fs::create_directories(media / "más clips" / "deeper");
  fs::copy_file(clip, media / "first clip.mp4");
  fs::copy_file(clip, media / "más clips" / "deeper" / "b [2].mp4");

  platform::ChildProcess running;
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::discard;
  options.stderr_mode = platform::Stream::discard;
  options.null_stdin = true;
  options.time_limit_seconds = 300;
  ASSERT_TRUE(running.start({"wine", program.string()}, options).ok());
  const CloseWhenDone close_when_done{display};
  const auto area = wait_for([&] { return ostrimo::testing::find_mapped_window(display, "Ostrimo"); }, 90s);
  ASSERT_TRUE(area) << "no mapped window titled Ostrimo";
  std::optional<ostrimo::testing::Screenshot> last;
  ASSERT_TRUE(wait_until_drawn_with_theme(display, *area, 60s, last));

  const auto drop = [&](const std::vector<std::string>& paths) {
    std::vector<std::string> argv{(ostrimo::testing::build_dir() / "xdnd_drop_source").string(),
                                  std::to_string(area->x + area->width / 2), std::to_string(area->y + area->height / 2)};
    argv.insert(argv.end(), paths.begin(), paths.end());
    platform::ChildOptions source;
    source.stdout_mode = platform::Stream::capture;
    source.stderr_mode = platform::Stream::capture;
    source.null_stdin = true;
    source.time_limit_seconds = 30;
    const platform::RunResult result = platform::run(argv, source);
    return result.succeeded() ? std::string() : "drop failed: " + result.err;
  };
  ASSERT_EQ(drop({(media / "first clip.mp4").string()}), "");
  EXPECT_TRUE(wait_for([&] { return settings_of(program).value("last_path", "") == wine_name(media); }, 20s));
  ASSERT_EQ(drop({(media / "first clip.mp4").string(), (media / "más clips").string()}), "");
  EXPECT_TRUE(wait_for([&] { return settings_of(program).value("queue", nlohmann::json::array()).size() == 2; }, 20s));
  const nlohmann::json queue = settings_of(program).value("queue", nlohmann::json::array());
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].value("input", ""), wine_name(media / "first clip.mp4"));
  EXPECT_EQ(queue[1].value("input", ""), wine_name(media / "más clips" / "deeper" / "b [2].mp4"));

  ASSERT_TRUE(ostrimo::testing::ask_window_to_close(display, "Ostrimo"));
  EXPECT_EQ(running.wait(), 0);
}

}  // namespace
}  // namespace ostrimo::gui
