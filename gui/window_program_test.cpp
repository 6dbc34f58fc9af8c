// The built program started without arguments, as a person starts it: the window on
// a private X server, and the messages when it cannot open.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "gui/queue_document.hpp"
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
  ASSERT_TRUE(program.start({(sandbox.path() / "ostrimo").string()}, options).ok());

  const auto area = wait_for([&] { return ostrimo::testing::find_mapped_window(display.name(), "Ostrimo"); }, 20s);
  ASSERT_TRUE(area) << "no mapped window titled Ostrimo";
  // Of the 1024 pixels of height 80 are reserved, so 944 remain and neither designed side is cut.
  EXPECT_EQ(area->width, 850);
  EXPECT_EQ(area->height, 900);
  std::optional<ostrimo::testing::Screenshot> last;
  auto shot = wait_until_drawn_with_theme(display.name(), *area, 20s, last);
  // Written before the assertion, which leaves the test at once when it fails.
  if (last) last->write_ppm(sandbox.path() / "window.ppm");
  ASSERT_TRUE(shot) << "the window was never drawn with its theme: background, Convert button and fields";
  EXPECT_TRUE(std::filesystem::exists(sandbox.path() / "settings.json"));

  // Another Tk program reaches the window by its application name, as scripts can.
  auto opened = tk::TkSession::open("ostrimo_probe");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened));
  // The session stays owned by the variant in opened; probe only refers to it, so opened has to
  // live as long as probe is used.
  auto& probe = *std::get<std::unique_ptr<tk::TkSession>>(opened);
  EXPECT_EQ(probe.must({"send", "ostrimo", "set", "format_var"}), "MP4");
  // Destroying "." ends the program, so the request is sent with -async: a plain send would wait
  // for an answer from an application that is going away.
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
  // Twenty seconds of video with the veryslow preset set below keep ffmpeg busy long enough for
  // the signal to arrive in the middle of the conversion.
  const auto clip = ostrimo::testing::sample_clip("cancel_20s_320x240.mp4", 20, 320, 240);
  const auto output = sandbox.path() / "out.mp4";
  const pid_t program = ostrimo::testing::start_signallable(
      {(sandbox.path() / "ostrimo").string()}, sandbox.path() / "log.txt", ostrimo::testing::real_tools_search_path());
  ASSERT_TRUE(wait_for([&] { return ostrimo::testing::find_mapped_window(display.name(), "Ostrimo"); }, 20s));
  auto opened = tk::TkSession::open("ostrimo_probe");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened));
  auto& probe = *std::get<std::unique_ptr<tk::TkSession>>(opened);
  // Sets the window's Tcl variables directly, in place of typing into its fields.
  probe.must({"send", "ostrimo", "set", "filename", clip.string()});
  probe.must({"send", "ostrimo", "set", "output_filename_var", output.string()});
  probe.must({"send", "ostrimo", "set", "preset_var", "veryslow"});
  // Without waiting for an answer, the test can go on to look for ffmpeg while the button's
  // command runs.
  probe.call({"send", "-async", "ostrimo", ".main.actions.convert", "invoke"});
  probe.update();
  // child_named gives 0 when there is no such child; that becomes an empty optional so that
  // wait_for keeps trying.
  const auto ffmpeg = wait_for([&]() -> std::optional<pid_t> {
    const pid_t child = ostrimo::testing::child_named(program, "ffmpeg");
    return child != 0 ? std::optional<pid_t>(child) : std::nullopt;
  }, 30s);
  ASSERT_TRUE(ffmpeg) << ostrimo::testing::read_file(sandbox.path() / "log.txt");
  // Gives ffmpeg time to start its output. Without the pause the check for a missing file could
  // pass simply because nothing had been written yet.
  std::this_thread::sleep_for(500ms);
  ::kill(program, SIGTERM);
  // 143 is 128 plus 15, the number of SIGTERM.
  EXPECT_EQ(ostrimo::testing::wait_for_exit(program, 60), 143);
  // Checked only after the program's exit, so an ffmpeg that outlived its parent fails here.
  EXPECT_TRUE(ostrimo::testing::process_gone(*ffmpeg));
  EXPECT_FALSE(std::filesystem::exists(output));
}

// The window killed while its queue runs: on the next start the finished job shows done
// and is not converted again, the cut-off one and the one after it run to the end.
TEST(WindowProgramTest, AQueueCutOffByAKillFinishesOnTheNextStartWithoutRedoingFinishedJobs) {
  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::ProgramSandbox sandbox;
  namespace fs = std::filesystem;
  // Job a is tiny and ends quickly, b is the long one to be interrupted, and c is a copy of a that
  // has to wait its turn.
  fs::copy_file(ostrimo::testing::sample_clip("queue-kill-short.mp4", 1, 64, 48), sandbox.path() / "a.mp4");
  fs::copy_file(ostrimo::testing::sample_clip("queue-kill-long.mp4", 4, 320, 240), sandbox.path() / "b.mp4");
  fs::copy_file(sandbox.path() / "a.mp4", sandbox.path() / "c.mp4");
  const std::string settings_file = (sandbox.path() / "settings.json").string();
  {
    // The queue is put into the settings file before any window starts, so the program finds it
    // there as if an earlier run had left it.
    AppSettings settings = load_settings(settings_file);
    settings.set_text(LAST_PATH, sandbox.path().string());
    std::vector<QueueJob> jobs;
    for (const char* name : {"a", "b", "c"}) {
      QueueJob job;
      // The id is chosen against the jobs already in the list, so each job must be appended before
      // the next one asks. The rows job1 and job2 looked up later are a and b.
      job.id = new_job_id(jobs);
      job.input = (sandbox.path() / (std::string(name) + ".mp4")).string();
      job.output = std::string(name) + "_converted.mp4";
      job.format_name = "MP4";
      job.profile = "Fast H.264";
      // The middle job is slow enough to be killed while it converts.
      job.codecs = {"libx264", "23", std::string(name) == "b" ? "veryslow" : "ultrafast", "aac", "96k"};
      jobs.push_back(job);
    }
    keep_queue(settings, jobs);
    // One conversion at a time: b starts only after a, and c is still waiting when the kill comes.
    keep_parallel(settings, 1);
    ASSERT_TRUE(save_settings(settings));
  }
  // Loads the file anew on each call, so it shows what the program has stored, even when the
  // program is no longer running.
  const auto states = [&] {
    std::vector<JobState> kept;
    for (const QueueJob& job : read_queue(load_settings(settings_file).document())) kept.push_back(job.state);
    return kept;
  };
  // Uses EXPECT because the lambda returns a pid; a fatal ASSERT is only allowed in functions that
  // return void.
  const auto start_window = [&] {
    const pid_t program = ostrimo::testing::start_signallable(
        {(sandbox.path() / "ostrimo").string()}, sandbox.path() / "log.txt", ostrimo::testing::real_tools_search_path());
    EXPECT_TRUE(wait_for([&] { return ostrimo::testing::find_mapped_window(display.name(), "Ostrimo"); }, 20s));
    return program;
  };
  // Opened once and kept for both runs, since it reaches whichever window currently answers to the
  // name ostrimo.
  auto opened = tk::TkSession::open("ostrimo_probe");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened));
  auto& probe = *std::get<std::unique_ptr<tk::TkSession>>(opened);

  const pid_t first = start_window();
  probe.call({"send", "-async", "ostrimo", "queue_start"});
  probe.update();
  // Job a runs an ffmpeg too, so a child is accepted only once the file shows a as done.
  const auto converting_b = wait_for([&]() -> std::optional<pid_t> {
    const pid_t child = ostrimo::testing::child_named(first, "ffmpeg");
    if (child == 0 || states()[0] != JobState::done) return std::nullopt;
    return child;
  }, 30s);
  ASSERT_TRUE(converting_b) << ostrimo::testing::read_file(sandbox.path() / "log.txt");
  // Taken before the kill and compared at the end: an unchanged time shows that a was not
  // converted again.
  const auto a_written = fs::last_write_time(sandbox.path() / "a_converted.mp4");
  ::kill(first, SIGKILL);
  ::kill(*converting_b, SIGKILL);
  // SIGKILL cannot be caught, so the window has no chance to stop its ffmpeg. That is why the
  // child is killed separately; left alive, it could go on writing b's output during the second
  // run.
  ostrimo::testing::wait_for_exit(first, 10);
  // The interrupted job reads as waiting in the file, which is what lets the next start pick it
  // up.
  EXPECT_EQ(states(), (std::vector<JobState>{JobState::done, JobState::waiting, JobState::waiting}));

  const pid_t second = start_window();
  // rfind with position 0 is a prefix test, so the row may say more after "Done"; the waiting row
  // must match exactly.
  EXPECT_EQ(probe.must({"send", "ostrimo", ".main.queue.list.rows", "set", "job1", "state"}).rfind("Done", 0), 0u);
  EXPECT_EQ(probe.must({"send", "ostrimo", ".main.queue.list.rows", "set", "job2", "state"}), "Waiting");
  probe.call({"send", "-async", "ostrimo", "queue_start"});
  probe.update();
  // What the killed ffmpeg left of b's output is asked about: Replace All.
  if (fs::exists(sandbox.path() / "b_converted.mp4")) {
    // The question appears only if the killed ffmpeg had already created the file, hence the check
    // around it. The dialog comes up some time after the asynchronous queue_start, so it is polled
    // for.
    ASSERT_TRUE(wait_for([&] { return probe.call({"send", "ostrimo", "winfo", "exists", ".ostrimo_choice"}).text == "1"; }, 10s));
    probe.call({"send", "-async", "ostrimo", ".ostrimo_choice.button0", "invoke"});
    probe.update();
  }
  // The long limit covers the whole veryslow encode of b followed by c.
  ASSERT_TRUE(wait_for([&] { return states() == std::vector<JobState>(3, JobState::done); }, 120s))
      << ostrimo::testing::read_file(sandbox.path() / "log.txt");
  EXPECT_EQ(fs::last_write_time(sandbox.path() / "a_converted.mp4"), a_written);
  // The size rules out an empty file or a bare stub left by the kill.
  EXPECT_GT(fs::file_size(sandbox.path() / "b_converted.mp4"), 1000u);
  EXPECT_GT(fs::file_size(sandbox.path() / "c_converted.mp4"), 1000u);
  probe.call({"send", "-async", "ostrimo", "destroy", "."});
  probe.update();
  EXPECT_EQ(ostrimo::testing::wait_for_exit(second, 20), 0);
}

// One way of being unable to open: display says whether an X server is started, hide_tk whether
// the preload library is put in front of the program.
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
  // With both missing, the expected line names the display, so that check has to come before the
  // loading of Tk.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so each case's server is gone before the next case begins.
    std::optional<ostrimo::testing::XvfbDisplay> display;
    if (c.display) display.emplace();
    else ::unsetenv("DISPLAY");
    // The dynamic loader reads LD_PRELOAD when a program starts, so this affects the child and not
    // the running test. It is removed right after the run to keep it out of the next case.
    if (c.hide_tk) ::setenv("LD_PRELOAD", preload.c_str(), 1);
    const auto result = sandbox.run("ostrimo", {});
    ::unsetenv("LD_PRELOAD");
    EXPECT_EQ(result.status, 1);
    // The message is expected on standard output, with standard error left empty.
    EXPECT_EQ(result.out, c.expected_line);
    EXPECT_EQ(result.err, "");
    // A refused start must leave no settings file behind, unlike the successful start in the first
    // test.
    EXPECT_FALSE(std::filesystem::exists(sandbox.path() / "settings.json"));
  }
}

// --version says whether the window takes dropped files: with the tkdnd extension the
// test machine has, and with no Tcl at all. Neither needs a display.
TEST(WindowProgramTest, VersionSaysWhetherTheWindowTakesDrops) {
  ostrimo::testing::ProgramSandbox sandbox;
  ::unsetenv("DISPLAY");
  const auto with_tkdnd = sandbox.run("ostrimo", {"--version"});
  EXPECT_EQ(with_tkdnd.status, 0);
  // Only the beginning is compared, so any 2.x release of tkdnd passes.
  EXPECT_EQ(with_tkdnd.out.rfind("Ostrimo 0.1\nFile drops: tkdnd 2.", 0), 0u) << with_tkdnd.out;
  EXPECT_EQ(with_tkdnd.out.back(), '\n');
  EXPECT_EQ(with_tkdnd.err, "");

  ::setenv("LD_PRELOAD", (ostrimo::testing::build_dir() / "libhide_tk_preload.so").c_str(), 1);
  // The shortened option must be accepted as --version.
  const auto without_tcl = sandbox.run("ostrimo", {"--vers"});
  ::unsetenv("LD_PRELOAD");
  EXPECT_EQ(without_tcl.status, 0);
  EXPECT_EQ(without_tcl.out, "Ostrimo 0.1\nFile drops: not available (Tk's tkdnd extension is not installed)\n");
  EXPECT_EQ(without_tcl.err, "");
}

}  // namespace
}  // namespace ostrimo::gui
