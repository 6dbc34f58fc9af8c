// The Windows program started without arguments under Wine, as a person starts it on
// Windows: its window appears on the X display Wine draws on, in the program's theme,
// and closes with status zero when asked to. Looked at from this (Linux) side, since
// only here can the test read the X display. OSTRIMO_WINDOWS_PROGRAM names ostrimo.exe,
// OSTRIMO_SCREENSHOT where the last screenshot goes; DISPLAY is the X server of Wine.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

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
  ASSERT_FALSE(program.start({"wine", program_path.string()}, options));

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

}  // namespace
}  // namespace ostrimo::gui
