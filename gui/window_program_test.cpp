// The built program started without arguments, as a person starts it: the window on
// a private X server, and the messages when it cannot open.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "gui/themed_window_check.hpp"
#include "gui/tk/tk_session.hpp"
#include "platform/child_process.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/signalled_program.hpp"
#include "testing/x_screen.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

using namespace std::chrono_literals;

TEST(WindowProgramTest, StartedWithoutArgumentsItShowsTheThemedWindowAndEndsWithStatusZeroWhenClosed) {
  // At 96 DPI (Tk scaling 4/3) the window opens at its designed size; it grows with
  // larger scalings (window_geometry_test, window_fit_test).
  ostrimo::testing::XvfbDisplay display(1024, 1024, 96);
  ostrimo::testing::ProgramSandbox sandbox;
  platform::ChildProcess program;
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::discard;
  options.null_stdin = true;
  ASSERT_FALSE(program.start({(sandbox.path() / "ostrimo").string()}, options));

  const auto area = wait_for([&] { return ostrimo::testing::find_mapped_window(display.name(), "Ostrimo"); }, 20s);
  ASSERT_TRUE(area) << "no mapped window titled Ostrimo";
  EXPECT_EQ(area->width, 850);
  EXPECT_EQ(area->height, 900);
  std::optional<ostrimo::testing::Screenshot> last;
  auto shot = wait_until_drawn_with_theme(display.name(), *area, 20s, last);
  if (last) last->write_ppm(sandbox.path() / "window.ppm");
  ASSERT_TRUE(shot) << "the window was never drawn with its theme: background, Convert button and fields";
  EXPECT_TRUE(std::filesystem::exists(sandbox.path() / "settings.json"));

  // Another Tk program reaches the window by its application name, as scripts can.
  auto opened = tk::TkSession::open("ostrimo_probe");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened));
  auto& probe = *std::get<std::unique_ptr<tk::TkSession>>(opened);
  EXPECT_EQ(probe.must({"send", "ostrimo", "set", "format_var"}), "MP4");
  probe.call({"send", "-async", "ostrimo", "destroy", "."});
  probe.update();
  EXPECT_EQ(program.wait(), 0);
}

// A terminate request (a kill, a service manager, the session ending) while the window
// converts: the window stops its ffmpeg, which is gone when the program ends with 143,
// and removes the partial file.
TEST(WindowProgramTest, ATerminateRequestStopsItsFfmpegAndEndsWithStatus143) {
  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::ProgramSandbox sandbox;
  const auto clip = ostrimo::testing::sample_clip("cancel_20s_320x240.mp4", 20, 320, 240);
  const auto output = sandbox.path() / "out.mp4";
  const pid_t program = ostrimo::testing::start_signallable(
      {(sandbox.path() / "ostrimo").string()}, sandbox.path() / "log.txt", ostrimo::testing::real_tools_search_path());
  ASSERT_TRUE(wait_for([&] { return ostrimo::testing::find_mapped_window(display.name(), "Ostrimo"); }, 20s));
  auto opened = tk::TkSession::open("ostrimo_probe");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened));
  auto& probe = *std::get<std::unique_ptr<tk::TkSession>>(opened);
  probe.must({"send", "ostrimo", "set", "filename", clip.string()});
  probe.must({"send", "ostrimo", "set", "output_filename_var", output.string()});
  probe.must({"send", "ostrimo", "set", "preset_var", "veryslow"});
  probe.call({"send", "-async", "ostrimo", ".main.actions.convert", "invoke"});
  probe.update();
  const auto ffmpeg = wait_for([&]() -> std::optional<pid_t> {
    const pid_t child = ostrimo::testing::child_named(program, "ffmpeg");
    return child != 0 ? std::optional<pid_t>(child) : std::nullopt;
  }, 30s);
  ASSERT_TRUE(ffmpeg) << ostrimo::testing::read_file(sandbox.path() / "log.txt");
  std::this_thread::sleep_for(500ms);
  ::kill(program, SIGTERM);
  EXPECT_EQ(ostrimo::testing::wait_for_exit(program, 60), 143);
  EXPECT_TRUE(ostrimo::testing::process_gone(*ffmpeg));
  EXPECT_FALSE(std::filesystem::exists(output));
}

struct RefusalCase {
  std::string name;
  bool display;
  bool hide_tk;
  std::string expected_line;
};

TEST(WindowProgramTest, WithoutADisplayOrWithoutTkItSaysWhatIsMissingInOneLineAndEndsWithStatusOne) {
  ostrimo::testing::ProgramSandbox sandbox;
  const std::string preload = (ostrimo::testing::build_dir() / "libhide_tk_preload.so").string();
  const std::vector<RefusalCase> cases = {
      {"no display", false, false,
       "[X] The window needs a display (DISPLAY is not set); run ostrimo --help for the command line.\n"},
      {"no display and no Tk", false, true,
       "[X] The window needs a display (DISPLAY is not set); run ostrimo --help for the command line.\n"},
      {"no Tk", true, true,
       "[X] Cannot open the window: the window needs Tcl/Tk 8.6 (cannot open libtcl8.6.so); install libtcl8.6 and "
       "libtk8.6.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ostrimo::testing::XvfbDisplay> display;
    if (c.display) display.emplace();
    else ::unsetenv("DISPLAY");
    if (c.hide_tk) ::setenv("LD_PRELOAD", preload.c_str(), 1);
    const auto result = sandbox.run("ostrimo", {});
    ::unsetenv("LD_PRELOAD");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.expected_line);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(std::filesystem::exists(sandbox.path() / "settings.json"));
  }
}

}  // namespace
}  // namespace ostrimo::gui
