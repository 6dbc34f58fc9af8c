// The queue panel in the real main window on a private X server, running the real
// ffmpeg on tiny generated clips.
#include "gui/queue_panel.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gui/file_browser.hpp"
#include "gui/main_window.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "platform/host_system.hpp"
#include "platform/process_environment.hpp"
#include "platform/utf8_path.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;
using Q = QueueWidgets;
using V = WindowVariables;
using ostrimo::testing::ShownDialog;

class QueueWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_home_folder(sandbox.path());
    auto opened = tk::TkSession::open("ostrimo_queue_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    media = sandbox.path() / "media";
    fs::create_directories(media / "more" / "deeper");
  }
  void start() {
    window = std::make_unique<MainWindow>(*session, dialogs, settings_file());
    session->update();
  }
  std::string settings_file() const { return (sandbox.path() / "settings.json").string(); }
  void clip(const fs::path& to, double seconds = 1.0) {
    fs::copy_file(ostrimo::testing::sample_clip("queue-clip.mp4", seconds, 64, 48), to,
                  fs::copy_options::overwrite_existing);
  }
  void choose(const char* dropdown, const std::string& entry) {
    const std::string values = session->must({dropdown, "cget", "-values"});
    const std::string index = session->must({"lsearch", "-exact", values, entry});
    ASSERT_NE(index, "-1") << entry;
    session->must({dropdown, "current", index});
  }
  QueuePanel& panel() { return window->queue_panel(); }
  // Opens the window on the media folder and adds every file listed there with Fast H.264,
  // as a user selecting them all in the browser and pressing Add to Queue.
  void add_whole_media_folder() {
    start();
    choose(WindowWidgets::profile_dropdown, "Fast H.264");
    window->file_browser().set_path(media.string());
    session->must({window->file_browser().file_list, "selection", "set", "0", "end"});
    session->must({Q::add_button, "invoke"});
  }
  // Start Queue as clicked, then serve events until the queue has ended; gives the
  // most jobs seen converting at once.
  std::size_t start_and_wait() {
    session->must({Q::start_button, "invoke"});
    std::size_t most = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (panel().running() && std::chrono::steady_clock::now() < deadline) {
      session->update();
      const auto& jobs = panel().jobs();
      most = std::max<std::size_t>(most, std::count_if(jobs.begin(), jobs.end(), [](const QueueJob& job) {
                                      return job.state == JobState::converting;
                                    }));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    session->update();
    EXPECT_FALSE(panel().running()) << "the queue never ended";
    return most;
  }
  // Serves events until `reached` holds (or 20 s have gone); gives whether it held.
  template <typename Reached>
  bool serve_until(Reached reached) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reached() && std::chrono::steady_clock::now() < deadline) {
      session->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return reached();
  }
  std::string row_state(const std::string& id) { return session->must({Q::rows, "set", id, "state"}); }
  std::string button_state(const char* button) { return session->must({button, "cget", "-state"}); }
  std::vector<std::string> state_column() {
    std::vector<std::string> states;
    for (const QueueJob& job : panel().jobs()) {
      states.push_back(session->must({Q::rows, "set", job.id, "state"}));
    }
    return states;
  }
  // The jobs in the settings file once the panel's writer has caught up.
  std::vector<QueueJob> kept_jobs() {
    panel().flush_saves();
    return read_queue(load_settings(settings_file()).document());
  }
  std::vector<JobState> kept_states() {
    std::vector<JobState> states;
    for (const QueueJob& job : kept_jobs()) states.push_back(job.state);
    return states;
  }
  // Fast H.264 jobs of media/<stem>.mp4 to each given output name, as a window's queue
  // would have saved them.
  std::vector<QueueJob> saved_jobs(const std::vector<std::pair<std::string, std::string>>& stems_and_outputs) {
    std::vector<QueueJob> jobs;
    for (const auto& [stem, output] : stems_and_outputs) {
      QueueJob job;
      job.input = (media / (stem + ".mp4")).string();
      job.output = output;
      job.format_name = "MP4";
      job.profile = "Fast H.264";
      job.codecs = {"libx264", "28", "veryfast", "aac", "96k"};
      job.id = new_job_id(jobs);
      jobs.push_back(job);
    }
    return jobs;
  }
  void keep_in_settings(const std::vector<QueueJob>& jobs) {
    AppSettings settings = load_settings(settings_file());
    keep_queue(settings, jobs);
    ASSERT_TRUE(save_settings(settings));
  }
  // Runs the queue answering Replace All and checks that the question counted `count`.
  void run_replacing_all(int count) {
    dialogs.choice_answers = {0};  // Replace All
    start_and_wait();
    EXPECT_EQ(dialogs.take_shown(),
              (std::vector<ShownDialog>{{"choose", "Existing Outputs",
                                         fmt::format("{} of the queued outputs already exist. Replace them, skip "
                                                     "their jobs, or ask for each?",
                                                     count)}}));
  }

  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::TempDir sandbox;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<MainWindow> window;
  fs::path media;
};

// Two clips picked together in the browser and a folder's clip below two folders, run
// two at a time: every row ends done with its output on disk, and the file says so.
TEST_F(QueueWindowTest, ClipsFromAMultiSelectionAndAFolderRunTwoAtATime) {
  clip(media / "a.mp4");
  clip(media / "b.mp4");
  clip(media / "more" / "deeper" / "c.mp4");
  start();
  choose(WindowWidgets::profile_dropdown, "Fast H.264");
  window->file_browser().set_path(media.string());
  session->must({window->file_browser().file_list, "selection", "set", "0", "1"});
  session->must({Q::add_button, "invoke"});
  window->file_browser().set_path((media / "more").string());
  session->must({Q::add_folder_button, "invoke"});
  ASSERT_EQ(panel().jobs().size(), 3u);
  EXPECT_EQ(session->must({Q::rows, "item", panel().jobs()[2].id, "-text"}), "c.mp4");
  EXPECT_EQ(session->must({Q::rows, "set", panel().jobs()[0].id, "job"}), "MP4 / Fast H.264");
  EXPECT_EQ(state_column(), (std::vector<std::string>{"Waiting", "Waiting", "Waiting"}));
  EXPECT_EQ(kept_states(), (std::vector<JobState>{JobState::waiting, JobState::waiting, JobState::waiting}));
  choose(Q::parallel_dropdown, "2");
  window->flush_saves();
  EXPECT_EQ(read_parallel(load_settings(settings_file()).document()), 2);

  EXPECT_EQ(start_and_wait(), 2u);
  for (const fs::path& output : {media / "a_converted.mp4", media / "b_converted.mp4",
                                 media / "more" / "deeper" / "c_converted.mp4"}) {
    EXPECT_GT(fs::file_size(output), 1000u) << output;
  }
  for (const std::string& state : state_column()) EXPECT_EQ(state.rfind("Done \u00b7 ", 0), 0u) << state;
  EXPECT_EQ(kept_states(), (std::vector<JobState>{JobState::done, JobState::done, JobState::done}));
  EXPECT_EQ(session->must({Q::total_label, "cget", "-text"}), "Done 3 \u00b7 Failed 0 \u00b7 Left 0");
  EXPECT_EQ(session->must({WindowWidgets::convert_button, "cget", "-state"}), "normal");
  EXPECT_EQ(session->must({"wm", "title", "."}), "Ostrimo");
  EXPECT_TRUE(dialogs.take_shown().empty());
}

// A failed row shows ffmpeg's reason; once the cause is gone, Retry runs it again. Each
// end of the queue, with the window in the background, is announced on the desktop.
TEST_F(QueueWindowTest, AFailedRowShowsFfmpegsReasonAndRetries) {
  // The notification stand-in is a shell script: not on Windows, which has no notify-send.
  const bool notifying = !platform::HOST_IS_WINDOWS;
  const fs::path bin = sandbox.path() / "bin";
  sandbox.write("bin/notify-send", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$(dirname \"$0\")/notified\"\necho >> \"$(dirname \"$0\")/notified\"\n");
  fs::permissions(bin / "notify-send", fs::perms::owner_all);
  if (notifying) platform::set_environment_variable("PATH", bin.string() + ":" + testing::process_search_path());
  start();
  choose(WindowWidgets::profile_dropdown, "Fast H.264");
  window->on_file_selected((media / "late.mp4").string());
  session->must({Q::add_button, "invoke"});
  // Another application's window takes the focus: the queue then runs in the background.
  auto other = tk::TkSession::open("ostrimo_other_app");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(other));
  auto& elsewhere = *std::get<std::unique_ptr<tk::TkSession>>(other);
  elsewhere.update();
  elsewhere.must({"focus", "-force", "."});
  elsewhere.update();
  session->update();
  start_and_wait();
  ASSERT_EQ(panel().jobs().size(), 1u);
  EXPECT_EQ(panel().jobs()[0].state, JobState::failed);
  const std::string failed = state_column()[0];
  EXPECT_EQ(failed.rfind("Failed: ", 0), 0u) << failed;
  EXPECT_NE(failed.find("No such file or directory"), std::string::npos) << failed;
  EXPECT_EQ(session->must({Q::total_label, "cget", "-text"}), "Done 0 \u00b7 Failed 1 \u00b7 Left 0");

  clip(media / "late.mp4");
  session->must({Q::rows, "selection", "set", panel().jobs()[0].id});
  session->must({Q::retry_button, "invoke"});
  EXPECT_EQ(state_column()[0], "Waiting");
  start_and_wait();
  EXPECT_EQ(panel().jobs()[0].state, JobState::done);
  EXPECT_GT(fs::file_size(media / "late_converted.mp4"), 1000u);
  if (!notifying) return;
  EXPECT_EQ(ostrimo::testing::read_file(bin / "notified"),
            "Ostrimo|The queue is done: Done 0 \u00b7 Failed 1 \u00b7 Left 0|\n"
            "Ostrimo|The queue is done: Done 1 \u00b7 Failed 0 \u00b7 Left 0|\n");
}

// The queue a window left behind (it was killed while a job converted): the finished
// job shows done and is not converted again, the interrupted one and the waiting one
// run, and the interrupted one's partial output is asked about first.
TEST_F(QueueWindowTest, AQueueLeftMidRunIsRestoredAndFinishes) {
  clip(media / "a.mp4");
  clip(media / "b.mp4");
  clip(media / "c.mp4");
  sandbox.write("media/a_converted.mp4", "finished earlier");
  sandbox.write("media/b_converted.mp4", "cut off");
  std::vector<QueueJob> jobs =
      saved_jobs({{"a", "a_converted.mp4"}, {"b", "b_converted.mp4"}, {"c", "c_converted.mp4"}});
  jobs[0].state = JobState::done;
  jobs[0].output_size = 16;
  jobs[1].state = JobState::converting;
  keep_in_settings(jobs);
  start();
  EXPECT_EQ(state_column(), (std::vector<std::string>{"Done \u00b7 0.00 MB", "Waiting", "Waiting"}));
  run_replacing_all(1);
  EXPECT_EQ(dialogs.last_buttons, (std::vector<std::string>{"Replace All", "Skip All", "Ask Each", "Cancel"}));
  EXPECT_EQ(ostrimo::testing::read_file(media / "a_converted.mp4"), "finished earlier");
  EXPECT_GT(fs::file_size(media / "b_converted.mp4"), 1000u);
  EXPECT_GT(fs::file_size(media / "c_converted.mp4"), 1000u);
  EXPECT_EQ(kept_states(), (std::vector<JobState>{JobState::done, JobState::done, JobState::done}));
}

// A job whose output would be its own input fails before the question about existing
// outputs, which counts only the outputs that could be replaced.
TEST_F(QueueWindowTest, AnOutputThatIsTheInputFailsBeforeTheQuestion) {
  clip(media / "a.mp4");
  clip(media / "b.mp4");
  const std::string input_bytes = ostrimo::testing::read_file(media / "a.mp4");
  sandbox.write("media/b_converted.mp4", "mine");
  keep_in_settings(saved_jobs({{"a", "a.mp4"}, {"b", "b_converted.mp4"}}));
  start();
  run_replacing_all(1);
  EXPECT_EQ(state_column()[0], "Failed: The output would replace the input file.");
  EXPECT_EQ(ostrimo::testing::read_file(media / "a.mp4"), input_bytes);
  EXPECT_GT(fs::file_size(media / "b_converted.mp4"), 1000u);
  EXPECT_EQ(kept_states(), (std::vector<JobState>{JobState::failed, JobState::done}));
}

// Outputs that exist are never replaced unasked: Cancel runs nothing, Skip All skips
// them, Ask Each asks per file.
TEST_F(QueueWindowTest, ExistingOutputsAreAskedAboutOncePerRun) {
  clip(media / "a.mp4");
  clip(media / "b.mp4");
  add_whole_media_folder();
  ASSERT_EQ(panel().jobs().size(), 2u);
  sandbox.write("media/a_converted.mp4", "mine");
  sandbox.write("media/b_converted.mp4", "mine too");
  session->must({Q::start_button, "invoke"});  // no answer: the box was closed
  EXPECT_FALSE(panel().running());
  EXPECT_EQ(state_column(), (std::vector<std::string>{"Waiting", "Waiting"}));

  dialogs.choice_answers = {2};      // Ask Each
  dialogs.yes_no_answers = {false, true};
  start_and_wait();
  EXPECT_EQ(state_column()[0], "Skipped: output exists");
  EXPECT_EQ(ostrimo::testing::read_file(media / "a_converted.mp4"), "mine");
  EXPECT_GT(fs::file_size(media / "b_converted.mp4"), 1000u);

  session->must({Q::rows, "selection", "set", panel().jobs()[0].id});
  session->must({Q::retry_button, "invoke"});
  dialogs.choice_answers = {1};  // Skip All
  start_and_wait();
  EXPECT_EQ(state_column()[0], "Skipped: output exists");
  EXPECT_EQ(ostrimo::testing::read_file(media / "a_converted.mp4"), "mine");
}

// Waiting rows are moved and removed; the order and the removal are kept in the file.
TEST_F(QueueWindowTest, RowsMoveAndGoAndTheFileFollows) {
  start();
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
    window->on_file_selected((media / name).string());
    session->must({Q::add_button, "invoke"});
  }
  const auto names = [&] {
    std::vector<std::string> shown;
    const std::string children = session->must({Q::rows, "children", ""});
    const int count = std::stoi(session->must({"llength", children}));
    for (int i = 0; i < count; ++i) {
      const std::string id = session->must({"lindex", children, std::to_string(i)});
      shown.push_back(session->must({Q::rows, "item", id, "-text"}));
    }
    return shown;
  };
  session->must({Q::rows, "selection", "set", panel().jobs()[2].id});
  session->must({Q::up_button, "invoke"});
  EXPECT_EQ(names(), (std::vector<std::string>{"a.mp4", "c.mp4", "b.mp4"}));
  session->must({Q::rows, "selection", "set", panel().jobs()[0].id});
  session->must({Q::remove_button, "invoke"});
  EXPECT_EQ(names(), (std::vector<std::string>{"c.mp4", "b.mp4"}));
  std::vector<std::string> kept;
  for (const QueueJob& job : kept_jobs()) kept.push_back(job.input);
  EXPECT_EQ(kept, (std::vector<std::string>{(media / "c.mp4").string(), (media / "b.mp4").string()}));
}

// clip.mov and clip.mp4 of one folder both derive clip_converted.mp4: the second is
// named apart as --batch names it, says so in its row and keeps the name; neither fails.
TEST_F(QueueWindowTest, OutputsThatWouldClashAreNamedApart) {
  clip(media / "clip.mov");
  clip(media / "clip.mp4");
  add_whole_media_folder();
  ASSERT_EQ(panel().jobs().size(), 2u);
  ASSERT_EQ(panel().jobs()[0].output, panel().jobs()[1].output);
  start_and_wait();
  EXPECT_GT(fs::file_size(media / "clip_converted.mp4"), 1000u);
  EXPECT_GT(fs::file_size(media / "clip_mp4_converted.mp4"), 1000u);
  const std::vector<std::string> states = state_column();
  EXPECT_EQ(states[0].rfind("Done \u00b7 ", 0), 0u) << states[0];
  EXPECT_NE(states[1].find(" \u00b7 writes clip_mp4_converted.mp4: clip_converted.mp4 is also the output of clip.mov"),
            std::string::npos)
      << states[1];
  const std::vector<QueueJob> kept = kept_jobs();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].output, "clip_mp4_converted.mp4");
  EXPECT_EQ(kept[1].state, JobState::done);
  EXPECT_TRUE(dialogs.take_shown().empty());
}

// A waiting row removed just as the run takes it: it is either withdrawn (never
// converted: no output, no row) or, begun already, stays and ends done; a later row
// removed while the first converts never runs.
TEST_F(QueueWindowTest, ARowRemovedAsItsTurnComesIsNeverConvertedUnseen) {
  clip(media / "a.mp4");
  clip(media / "b.mp4");
  start();
  choose(WindowWidgets::profile_dropdown, "Fast H.264");
  choose(Q::parallel_dropdown, "1");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove(media / "a_converted.mp4");
    fs::remove(media / "b_converted.mp4");
    for (const char* name : {"a.mp4", "b.mp4"}) {
      window->on_file_selected((media / name).string());
      session->must({Q::add_button, "invoke"});
    }
    const std::string first = panel().jobs()[panel().jobs().size() - 2].id;
    const std::string second = panel().jobs().back().id;
    session->must({Q::start_button, "invoke"});
    // No event served yet: both rows still show waiting.
    for (const std::string& id : {second, first}) {
      session->must({Q::rows, "selection", "set", id});
      session->must({Q::remove_button, "invoke"});
    }
    start_and_wait();
    const auto found = std::find_if(panel().jobs().begin(), panel().jobs().end(),
                                    [&](const QueueJob& job) { return job.id == first; });
    if (found == panel().jobs().end()) {
      EXPECT_FALSE(fs::exists(media / "a_converted.mp4"));
    } else {
      EXPECT_EQ(found->state, JobState::done);
      EXPECT_GT(fs::file_size(media / "a_converted.mp4"), 1000u);
    }
    EXPECT_TRUE(std::none_of(panel().jobs().begin(), panel().jobs().end(),
                             [&](const QueueJob& job) { return job.id == second; }));
    EXPECT_FALSE(fs::exists(media / "b_converted.mp4"));
    // The row that stayed is cleared for the next round.
    if (found != panel().jobs().end()) {
      session->must({Q::rows, "selection", "set", first});
      session->must({Q::remove_button, "invoke"});
    }
    EXPECT_TRUE(panel().jobs().empty());
  }
  EXPECT_TRUE(dialogs.take_shown().empty());
}

}  // namespace
}  // namespace ostrimo::gui

namespace ostrimo::gui {
namespace {

// A drop as tkdnd hands it over: the window's <<Drop:DND_Files>> binding run with the
// dropped paths put in for %D, as tkdnd's drop handler does, its result the action.
std::string drop(tk::TkSession& session, const std::vector<std::string>& paths) {
  tk::Words list{"list"};
  list.insert(list.end(), paths.begin(), paths.end());
  const std::string script = session.must({"bind", ".", "<<Drop:DND_Files>>"});
  const std::string data = session.must({"list", session.must(list)});
  return session.must({"uplevel", "#0", session.must({"string", "map", session.must({"list", "%D", data}), script})});
}

// One file dropped on an empty queue becomes the input; files and folders dropped
// after that go into the queue, a folder's media files at any depth.
TEST_F(QueueWindowTest, DroppedFilesFillTheInputOrJoinTheQueue) {
  start();
  if (session->must({"bind", ".", "<<Drop:DND_Files>>"}).empty()) GTEST_SKIP() << "tkdnd is not installed";
  sandbox.write("media/first clip.mov", "x");
  sandbox.write("media/more/deeper/c [1].mp4", "x");
  sandbox.write("media/more/notes.txt", "x");
  const std::string first = (media / "first clip.mov").string();
  EXPECT_EQ(drop(*session, {first}), "copy");
  EXPECT_EQ(session->read_var(V::filename), first);
  EXPECT_TRUE(panel().jobs().empty());

  EXPECT_EQ(drop(*session, {first, (media / "more").string()}), "copy");
  ASSERT_EQ(panel().jobs().size(), 2u);
  EXPECT_EQ(panel().jobs()[0].input, first);
  EXPECT_EQ(panel().jobs()[1].input, (media / "more" / "deeper" / "c [1].mp4").string());
  EXPECT_EQ(panel().jobs()[1].output, "c [1]_converted.mp4");
  EXPECT_EQ(drop(*session, {first}), "copy");  // the queue is not empty now: it joins it
  EXPECT_EQ(panel().jobs().size(), 3u);
}

// While a row converts, Remove and Retry are disabled for it (and Move for the whole
// run); they come back when it ends. The total line tells the whole queue's time left
// from the start: the converting job's own and the waiting job's estimate.
TEST_F(QueueWindowTest, ARunningRowCannotBeRemovedRetriedOrMovedAndTheTotalCountsTheWholeQueue) {
  ostrimo::testing::ProgramSandbox tools(std::vector<std::string>{});
  tools.script("ffmpeg", {{"stdout", "frame=25 fps=25 time=00:00:01.00 bitrate=800kbits/s speed=1x\r"},
                          {"sleep_ms", 1500}});
  platform::set_environment_variable("PATH", tools.search_path);
  sandbox.write("media/a.mp4", "x");
  sandbox.write("media/b.mp4", "x");
  add_whole_media_folder();
  ASSERT_EQ(panel().jobs().size(), 2u);
  const std::string first = panel().jobs()[0].id;
  const std::string second = panel().jobs()[1].id;
  choose(Q::parallel_dropdown, "1");
  session->must({Q::start_button, "invoke"});

  ASSERT_TRUE(serve_until([&] { return row_state(first).starts_with("Converting"); })) << row_state(first);
  session->must({Q::rows, "selection", "set", first});
  session->update();
  for (const char* button : {Q::remove_button, Q::retry_button, Q::up_button, Q::down_button}) {
    EXPECT_EQ(button_state(button), "disabled") << button;
  }
  session->must({Q::remove_button, "invoke"});
  EXPECT_EQ(panel().jobs().size(), 2u);
  const std::string total = session->must({Q::total_label, "cget", "-text"});
  EXPECT_TRUE(total.starts_with("Done 0 \u00b7 Failed 0 \u00b7 Left 2 \u00b7 Time left ")) << total;
  EXPECT_EQ(total.find("--:--"), std::string::npos) << total;

  // The waiting row can go; the converting one's buttons stay off.
  session->must({Q::rows, "selection", "set", second});
  session->update();
  EXPECT_EQ(button_state(Q::remove_button), "normal");
  EXPECT_EQ(button_state(Q::retry_button), "normal");

  // The first ends while the second converts: its row's buttons are back, Move waits
  // for the run's end.
  ASSERT_TRUE(serve_until([&] { return row_state(second).starts_with("Converting"); })) << row_state(second);
  session->must({Q::rows, "selection", "set", first});
  session->update();
  EXPECT_TRUE(row_state(first).starts_with("Done")) << row_state(first);
  EXPECT_EQ(button_state(Q::remove_button), "normal");
  EXPECT_EQ(button_state(Q::retry_button), "normal");
  EXPECT_EQ(button_state(Q::up_button), "disabled");
  session->must({Q::rows, "selection", "set", second});
  session->update();
  EXPECT_EQ(button_state(Q::remove_button), "disabled");

  ASSERT_TRUE(serve_until([&] { return !panel().running(); }));
  session->update();
  EXPECT_TRUE(row_state(second).starts_with("Done")) << row_state(second);
  for (const char* button : {Q::remove_button, Q::retry_button, Q::up_button, Q::down_button}) {
    EXPECT_EQ(button_state(button), "normal") << button;
  }
  EXPECT_EQ(session->must({Q::total_label, "cget", "-text"}), "Done 2 \u00b7 Failed 0 \u00b7 Left 0");
}

}  // namespace
}  // namespace ostrimo::gui
