// The Convert button and its background worker, in a real Tk on a private X server,
// with the fake ffmpeg of the tests (its argument vectors logged) or the real one.
#include "gui/window_runner.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include "gui/main_window.hpp"
#include "platform/process_environment.hpp"
#include "platform/utf8_path.hpp"
#include "platform/host_system.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;
using V = WindowVariables;
using W = WindowWidgets;
using Args = std::vector<std::string>;
using ostrimo::testing::ShownDialog;

// Stands before a custom profile's name in the profile dropdown: the settings call the profile
// "Voice", while the entry to choose is this prefix plus "Voice".
const std::string WRENCH = "\xF0\x9F\x94\xA7 ";

// Drives a real MainWindow through its Tk widgets and variables while ffmpeg and ffprobe are
// scripted programs in a sandbox folder and modal boxes are answered and recorded by `dialogs`. A
// test scripts the programs, calls start, selects a file and clicks Convert; it then compares the
// logged argument vectors, the boxes shown and the files left in `media`. The worker's posted
// calls reach the window when the test serves Tk events, so a test that waits has to keep serving
// them.
class WindowRunnerTest : public ::testing::Test {
 protected:
  // Sets the home folder and PATH before the session opens and before a window exists, so both
  // come up inside the sandbox. The window itself is left to start, which lets a test write
  // settings or script the programs first.
  void SetUp() override {
    testing::set_home_folder(sandbox.path());
    platform::set_environment_variable("PATH", sandbox.search_path);
    auto opened = tk::TkSession::open("ostrimo_runner_test");
    // open gives either a session or an error text. The text is fetched only when the assertion
    // fails, so std::get never asks for the alternative that is not held.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    media = sandbox.path() / "media";
    fs::create_directories(media);
    sandbox.write("media/clip.mov", "not really a video");
    // Gives the input a duration of 8 seconds unless a test scripts another answer, so
    // "time=00:00:02.00" from ffmpeg stands for 2 / 8 = 25%.
    sandbox.script("ffprobe", {{"stdout", "8.0\n"}});
  }
  // Serves the window's events until `path` exists (ffmpeg has begun writing), for 20 s at most.
  void serve_until_exists(const fs::path& path) {
    // Running out of time is not reported here: the callers assert that the file exists
    // afterwards. Events are served between the checks so that the window stays responsive while
    // ffmpeg starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
      session->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Builds the window. The settings text, when there is any, has to be on disk first because the
  // window is given that file's path; with an empty text no file is written.
  void start(const std::string& settings = "") {
    if (!settings.empty()) sandbox.write("settings.json", settings);
    window = std::make_unique<MainWindow>(*session, dialogs, (sandbox.path() / "settings.json").string());
    // Lets Tk finish the pending layout and mapping, on which the later "winfo ismapped" checks
    // depend.
    session->update();
  }
  // Selects by position, as a dropdown's "current" expects: the exact text is looked up in the
  // list of values and "-1" means it is not offered. The assertion leaves only this helper, so the
  // test itself goes on after a missing entry.
  void choose(const char* dropdown, const std::string& entry) {
    const std::string values = session->must({dropdown, "cget", "-values"});
    const std::string index = session->must({"lsearch", "-exact", values, entry});
    ASSERT_NE(index, "-1") << entry;
    session->must({dropdown, "current", index});
  }
  // Convert as clicked, then serve events until the controls are back.
  void convert_and_wait() {
    // "invoke" runs the button's command before it returns. The wait relies on that command having
    // disabled the button when a conversion starts; after a refusal the button is still "normal"
    // and the loop ends at once.
    session->must({W::convert_button, "invoke"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session->must({W::convert_button, "cget", "-state"}) != "normal" &&
           std::chrono::steady_clock::now() < deadline) {
      session->serve_one_event();
    }
    // Tells a finished run from an expired deadline. A failure returns from this helper only, not
    // from the test that called it.
    ASSERT_EQ(session->must({W::convert_button, "cget", "-state"}), "normal") << "the controls were never reset";
  }
  std::string state(const char* widget) { return session->must({widget, "cget", "-state"}); }
  // The controls back; the bar empty, or after a success full, until the next run.
  void expect_idle_controls(bool after_success = false) {
    EXPECT_EQ(state(W::convert_button), "normal");
    EXPECT_EQ(state(W::browse_button), "normal");
    // "readonly" is a dropdown's usable state: entries can be picked but no text can be typed.
    EXPECT_EQ(state(W::format_dropdown), "readonly");
    EXPECT_EQ(state(W::profile_dropdown), "readonly");
    EXPECT_EQ(session->must({"winfo", "ismapped", W::cancel_button}), "0");
    EXPECT_EQ(session->must({"wm", "title", "."}), "Ostrimo");
    EXPECT_EQ(session->must({W::progress_label, "cget", "-text"}), after_success ? "Completed: 100%" : "");
    EXPECT_EQ(session->must({W::progress_bar, "cget", "-value"}), after_success ? "100" : "0");
  }
  // Records every text the progress label is given, in order, by standing in for the
  // label's widget command.
  void record_progress_texts() { record_texts(W::progress_label, progress_texts); }
  // Renames the label's Tcl command and puts a recording command under the old name, so the
  // window's own calls pass through it unchanged. Use it once per label, since a second rename
  // would meet the name already taken. `texts` is held by reference and must live as long as the
  // label may be written to.
  void record_texts(const std::string& label, std::vector<std::string>& texts) {
    const std::string widget = label + "_widget";
    session->must({"rename", label, widget});
    session->define_command(label, [this, widget, &texts](const tk::Words& args) {
      // Matches exactly "configure -text <text>"; a call that sets several options at once is
      // passed on without being recorded.
      if (args.size() == 3 && args[0] == "configure" && args[1] == "-text") texts.push_back(args[2]);
      tk::Words forwarded{widget};
      forwarded.insert(forwarded.end(), args.begin(), args.end());
      const auto result = session->call(forwarded);
      if (!result.ok) throw std::runtime_error(result.text);
    });
  }
  std::string clip() const { return (media / "clip.mov").string(); }

  // Members are built in this order and destroyed in reverse: the window goes before the session
  // and the dialogs it uses, and the X display goes last. Moving `window` or `session` further up
  // would break that.
  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::ProgramSandbox sandbox{std::vector<std::string>{}};
  // Read while the fixture is constructed, before SetUp replaces PATH with the sandbox's; tests
  // that need the real ffmpeg put this value back.
  const std::string real_path = testing::process_search_path();
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<MainWindow> window;
  fs::path media;
  std::vector<std::string> progress_texts;
};

// One row of the table below: what is set in the window and what ffmpeg must receive for it. The
// typed name and the expected file differ where the window completes the name: "clip.mp4" under
// MKV becomes "clip.mp4.mkv", and the spaces around "  CLIP.MP4 " go.
struct ArgumentCase {
  std::string name;
  std::string format, profile;
  std::string output_name;  // typed into the output field
  std::vector<std::pair<const char*, std::string>> typed_fields;
  Args between;        // the arguments between the input and "-progress"
  std::string output;  // file name in the input's folder
};

// Calls the text function directly with a progress value (percent, seconds written, total, speed)
// and the elapsed seconds, so no window or clock is involved.
TEST(WindowProgressTest, TheLineUnderTheBarGivesElapsedTimeTimeLeftAndSpeed) {
  const std::string dot = " \u00b7 ";
  // 5 of 10 seconds are left, and at speed 2 they take 2.5 seconds, which is shown as 0:03.
  EXPECT_EQ(progress_details_text({50, 5, 10, 2.0}, 3), "Elapsed 0:03" + dot + "Time left 0:03" + dot + "Speed 2x");
  // Without a speed the pace comes from the run itself: 5 media seconds took 6 seconds, so the
  // remaining 5 take another 6.
  EXPECT_EQ(progress_details_text({50, 5, 10, std::nullopt}, 6), "Elapsed 0:06" + dot + "Time left 0:06")
      << "at the pace so far without ffmpeg's speed";
  // With nothing written there is no pace to divide by, so the time left stays unknown instead of
  // becoming infinite.
  EXPECT_EQ(progress_details_text({0, 0, 10, std::nullopt}, 1), "Elapsed 0:01" + dot + "Time left --:--");
  // From an hour on, both times gain an hours part: 3725 seconds are 1:02:05, and the 3600 media
  // seconds left at speed 0.5 take 7200, which is 2:00:00.
  EXPECT_EQ(progress_details_text({10, 360, 3960, 0.5}, 3725), "Elapsed 1:02:05" + dot + "Time left 2:00:00" + dot +
                                                                   "Speed 0.5x");
}

// All rows run one after another in the same window, which also shows that nothing typed for one
// row leaks into the next: "libvpx" is typed over one MP4 profile, and the following row gets
// libx264 again from its own profile.
TEST_F(WindowRunnerTest, TheArgumentListIsComposedFromTheFieldsAsFfmpegReceivesIt) {
  // The custom profile has no video codec and spaces around its bitrate: the expected list holds
  // "-b:a 48k" with the spaces removed and no option for the empty fields.
  start(R"({"custom_profiles": {"Audio Only": [{"name": "Voice", "video_codec": "", "crf": "", "preset": "",
      "audio_codec": "libopus", "audio_bitrate": " 48k ", "extra_params": [], "description": "Custom profile: Voice"}]}})");
  // The first 6 characters, "fps=10", are cut off in the GIF row by substr(6) and written anew
  // with ":eof_action=pass" attached; the rest of the graph must arrive unchanged.
  const std::string gif_graph = "fps=10,scale=480:-1:flags=lanczos,split[s0][s1];[s0]palettegen[p];[s1][p]paletteuse";
  const std::vector<ArgumentCase> cases = {
      {"audio only", "Audio Only", "MP3 High Quality", "clip_converted", {},
       {"-c:a", "libmp3lame", "-b:a", "320k", "-vn"}, "clip_converted.mp3"},
      {"balanced VP9", "WebM", "Balanced VP9", "clip_converted", {},
       {"-c:v", "libvpx-vp9", "-crf", "32", "-speed", "2", "-c:a", "libopus", "-b:a", "96k", "-b:v", "0", "-row-mt", "1"},
       "clip_converted.webm"},
      {"copy streams ignore a typed CRF", "MKV", "Copy Streams", "copied", {{V::crf_var, "30"}},
       {"-c:v", "copy", "-c:a", "copy"}, "copied.mkv"},
      // The run keeps a still's one frame: the frame-rate filter passes the last frame on.
      {"GIF", "GIF", "Balanced", "anim", {}, {"-c:v", "gif", "-vf", "fps=10:eof_action=pass" + gif_graph.substr(6)},
       "anim.gif"},
      {"libvpx under MP4", "MP4", "Balanced H.264", "web", {{V::video_codec_var, " libvpx "}},
       {"-c:v", "libvpx", "-crf", "23", "-speed", "medium", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart"},
       "web.mp4"},
      {"upper-case extension kept", "MP4", "Fast H.264", "  CLIP.MP4 ", {},
       {"-c:v", "libx264", "-crf", "28", "-preset", "fast", "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart"},
       "CLIP.MP4"},
      {"another format's extension", "MKV", "Copy Streams", "clip.mp4", {}, {"-c:v", "copy", "-c:a", "copy"},
       "clip.mp4.mkv"},
      {"image sequence", "Image Sequence", "PNG Sequence", "clip_converted", {}, {"-c:v", "png"},
       "clip_converted_%04d.png"},
      {"custom audio only", "Audio Only", WRENCH + "Voice", "voice.opus", {},
       {"-c:a", "libopus", "-b:a", "48k"}, "voice.opus"},
  };
  // Order matters within a row. Choosing a profile fills the option fields and selecting a file
  // proposes an output name, so the name and the typed fields are set after both or they would be
  // overwritten.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox.clear_calls("ffmpeg");
    choose(W::format_dropdown, c.format);
    choose(W::profile_dropdown, c.profile);
    window->on_file_selected(clip());
    session->set_var(V::output_filename_var, c.output_name);
    for (const auto& [variable, text] : c.typed_fields) session->set_var(variable, text);
    convert_and_wait();
    const auto calls = sandbox.calls("ffmpeg");
    // Exactly one call, counted from the clear at the top of the row: a successful conversion does
    // not start ffmpeg for anything else, such as listing its encoders.
    ASSERT_EQ(calls.size(), 1u);
    Args expected = {"ffmpeg", "-y", "-i", clip()};
    expected.insert(expected.end(), c.between.begin(), c.between.end());
    expected.insert(expected.end(), {"-progress", "pipe:1", (media / c.output).string()});
    EXPECT_EQ(calls[0], expected);
    EXPECT_EQ(dialogs.take_shown(),
              (std::vector<ShownDialog>{{"info", "Success", "Conversion completed!\nSaved to: " + (media / c.output).string()}}));
    expect_idle_controls(true);
  }
}

// The run fits the list to the input's streams, as the command line does: 8-bit 4:2:0
// H.264 from a 10-bit source, and for Copy Streams every stream MKV holds, each one it
// cannot hold and a rotation it cannot store named in the result.
TEST_F(WindowRunnerTest, TheRunFitsTheListToTheInputsStreams) {
  start();
  // This answer is given to whatever ffprobe is asked, so the streams are known here but no plain
  // duration is.
  sandbox.script("ffprobe", {{"stdout", R"({"streams": [
      {"index": 0, "codec_type": "video", "codec_name": "hevc", "pix_fmt": "yuv420p10le",
       "side_data_list": [{"rotation": -90}]},
      {"index": 1, "codec_type": "audio", "codec_name": "aac"}, {"index": 2, "codec_type": "data"}]})"}});
  window->on_file_selected(clip());
  choose(W::format_dropdown, "MP4");
  choose(W::profile_dropdown, "Fast H.264");
  session->set_var(V::output_filename_var, "phone");
  convert_and_wait();
  const std::string phone = (media / "phone.mp4").string();
  // The log is not cleared between the two runs of this test, so the latest call is taken. The
  // pixel format follows "-progress pipe:1" because it is added to the already composed list, just
  // before the output.
  EXPECT_EQ(sandbox.calls("ffmpeg").back(),
            (Args{"ffmpeg", "-y", "-i", clip(), "-c:v", "libx264", "-crf", "28", "-preset", "fast", "-c:a", "aac",
                  "-b:a", "96k", "-movflags", "+faststart", "-progress", "pipe:1", "-pix_fmt", "yuv420p", phone}));
  // Empties the record, so that the exact comparison further down sees only the second run's box.
  dialogs.take_shown();

  choose(W::format_dropdown, "MKV");
  choose(W::profile_dropdown, "Copy Streams");
  session->set_var(V::output_filename_var, "copied");
  convert_and_wait();
  const std::string copied = (media / "copied.mkv").string();
  // "-map 0" takes every stream of the input and "-map -0:2" takes the data stream out again, so
  // the two must keep this order. The general "-c copy" covers stream types that the profile's own
  // "-c:v" and "-c:a" do not name.
  EXPECT_EQ(sandbox.calls("ffmpeg").back(),
            (Args{"ffmpeg", "-y", "-i", clip(), "-map", "0", "-map", "-0:2", "-c", "copy", "-c:v", "copy", "-c:a",
                  "copy", "-progress", "pipe:1", copied}));
  EXPECT_EQ(dialogs.take_shown(),
            (std::vector<ShownDialog>{{"info", "Success",
                                       "Conversion completed!\nSaved to: " + copied +
                                           "\nStream 2 (data) could not be copied into MKV and was left out."
                                           "\nMKV cannot store the video's rotation by 90 degrees, so the copy "
                                           "plays turned; a re-encoding profile turns it upright."}}));
}

// Walks through the refusals in one window, then through both answers to the overwrite question.
TEST_F(WindowRunnerTest, ChecksRefuseBeforeAnythingRunsAndAnExistingOutputIsReplacedOnlyAfterYes) {
  start();
  convert_and_wait();
  window->on_file_selected(clip());
  // A name of nothing but spaces counts as no name.
  session->set_var(V::output_filename_var, "  ");
  convert_and_wait();
  // Set through the variable, since the dropdown offers no such entry to choose.
  session->set_var(V::format_var, "Betamax");
  convert_and_wait();
  EXPECT_EQ(dialogs.take_shown(), (std::vector<ShownDialog>{{"error", "Error", "Please select a file first."},
                                                            {"error", "Error", "Please provide an output filename."},
                                                            {"error", "Error", "Invalid format or profile selected."}}));
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());

  choose(W::format_dropdown, "MP4");
  // Selecting the file again brings back the proposed name "clip_converted", which the blank name
  // above had replaced.
  window->on_file_selected(clip());
  const fs::path output = media / "clip_converted.mp4";
  fs::copy_file(media / "clip.mov", output);
  dialogs.yes_no_answers = {false};
  // Invoked without waiting, because after the answer No no conversion starts. The untouched
  // content checked below shows that the file was not even opened for writing.
  session->must({W::convert_button, "invoke"});
  EXPECT_EQ(dialogs.take_shown(), (std::vector<ShownDialog>{
                                      {"yes_no", "Confirm Overwrite", output.string() + " already exists. Replace it?"}}));
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
  EXPECT_EQ(ostrimo::testing::read_file(output), "not really a video");
  expect_idle_controls();

  dialogs.yes_no_answers = {true};
  convert_and_wait();
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  // The fake ffmpeg's output has 2048 bytes and the copied text only 18, so the size proves that
  // the old file was replaced.
  EXPECT_EQ(fs::file_size(output), 2048u);
  // The overwrite question and the success box.
  EXPECT_EQ(dialogs.take_shown().size(), 2u);
}

TEST_F(WindowRunnerTest, ProgressIsShownInWholePercentsThenTheResultThenTheReset) {
  // All at once: the worker reads faster than the window shows, so updates merge.
  sandbox.script("ffmpeg", {{"stdout", "frame=1 time=00:00:02.00 speed=1x\rframe=2 time=00:00:04.00\r\n"
                                       "out_time=00:00:06.000000\nprogress=continue\r\ntime=00:00:07.99\n"
                                       "time=00:00:09.00\ntime=N/A\n"}});
  start();
  // Recording begins after the window is built, so the first recorded text is the one Convert
  // sets.
  record_progress_texts();
  window->on_file_selected(clip());
  convert_and_wait();
  // The start, at least one progress text and the completion: merging may drop the values in
  // between but not these.
  ASSERT_GE(progress_texts.size(), 3u);
  EXPECT_EQ(progress_texts.front(), "Starting conversion...");
  // The last time read is 9 seconds of an 8-second input, 112.5%, which is capped at 100.
  EXPECT_EQ(progress_texts[progress_texts.size() - 2], "Converting: 100%");
  EXPECT_EQ(progress_texts.back(), "Completed: 100%");
  // The percentages that may appear for 8 seconds: 2 is 25, 4 is 50, 6 is 75, and 7.99 gives
  // 99.875, which is cut to 99.
  const std::vector<std::string> in_order = {"Converting: 25%", "Converting: 50%", "Converting: 75%",
                                             "Converting: 99%", "Converting: 100%"};
  // `next` moves only forward and each search starts from it. Skipped or repeated percentages
  // therefore pass, while one that falls back is no longer found and fails.
  auto next = in_order.begin();
  for (std::size_t i = 1; i + 1 < progress_texts.size(); ++i) {
    next = std::find(next, in_order.end(), progress_texts[i]);
    ASSERT_NE(next, in_order.end()) << progress_texts[i] << " out of order";
  }
  EXPECT_EQ(dialogs.take_shown().at(0).title, "Success");
  expect_idle_controls(true);

  // The label shows the whole-number part, cut off; the title the same percentage.
  for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
           {99.9, "Converting: 99%"}, {0.4, "Converting: 0%"}, {50.0, "Converting: 50%"}}) {
    // Called directly, without a worker, so each value is shown as given and nothing can be
    // merged.
    window->update_progress({value, value / 10, 10.0, std::nullopt});
    EXPECT_EQ(progress_texts.back(), text);
  }
  EXPECT_EQ(session->must({"wm", "title", "."}), "50% - Ostrimo");
  // Only the beginning is compared, since the times after it depend on how long the test has been
  // running.
  EXPECT_EQ(session->must({W::progress_details, "cget", "-text"}).rfind("Elapsed ", 0), 0u);
}

// Without a duration from ffprobe, ffmpeg's own "Duration:" line gives the total.
TEST_F(WindowRunnerTest, WithoutFfprobeTheDurationComesFromFfmpegsOwnLine) {
  // One minute and 2.5 seconds make 62.5.
  EXPECT_EQ(duration_line_seconds("  Duration: 00:01:02.50, start: 0.000000, bitrate: 1 kb/s"), 62.5);
  EXPECT_EQ(duration_line_seconds("  Duration: N/A, bitrate: N/A"), std::nullopt);
  EXPECT_EQ(duration_line_seconds("frame=1 time=00:00:01.00"), std::nullopt);
  // A failing ffprobe leaves the total unknown until ffmpeg's "Duration:" line arrives; 4 of its 8
  // seconds then give 50%.
  sandbox.script("ffprobe", {{"status", 1}});
  sandbox.script("ffmpeg", {{"stdout", "  Duration: 00:00:08.00, start: 0.000000\ntime=00:00:04.00 speed=2x\n"}});
  start();
  record_progress_texts();
  window->on_file_selected(clip());
  convert_and_wait();
  EXPECT_NE(std::find(progress_texts.begin(), progress_texts.end(), "Converting: 50%"), progress_texts.end())
      << ::testing::PrintToString(progress_texts);
  EXPECT_EQ(dialogs.take_shown().at(0).title, "Success");
}

// Puts several failures and one success through the same window, so each step also shows that the
// one before left the controls usable.
TEST_F(WindowRunnerTest, FailuresAreReportedTheirOutputRemovedAndTheControlsAlwaysReset) {
  start();
  window->on_file_selected(clip());
  // ffmpeg fails after writing part of the file.
  sandbox.script("ffmpeg", {{"status", 1}, {"output_on_failure", true}, {"stderr", "Invalid data found\n"}});
  convert_and_wait();
  EXPECT_EQ(dialogs.take_shown(), (std::vector<ShownDialog>{{"error", "Error",
                                                             "FFmpeg could not read the input file.\n\n"
                                                             "ffmpeg: Invalid data found"}}));
  // The fake ffmpeg did write a file before it failed, so its absence shows that the run removed
  // it.
  EXPECT_FALSE(fs::exists(media / "clip_converted.mp4"));
  expect_idle_controls();

  // An ffmpeg without the profile's encoder: the dialog names it and the profiles that
  // can run; its encoders are listed only after that failure.
  sandbox.script("ffmpeg", {{"missing_encoders", {"libx265"}}});
  choose(W::profile_dropdown, "Balanced H.265");
  sandbox.clear_calls("ffmpeg");
  convert_and_wait();
  EXPECT_EQ(dialogs.take_shown(),
            (std::vector<ShownDialog>{{"error", "Error",
                                       "This FFmpeg cannot encode with the chosen codec.\n\n"
                                       "ffmpeg: Unknown encoder 'libx265'\n\n"
                                       "This ffmpeg lacks the encoder libx265\n"
                                       "Profiles of MP4 it can run: High Quality H.264, Balanced H.264, Fast H.264"}}));
  // The listing is the last call, after the failed conversion: it is made to explain the failure,
  // not as a check beforehand.
  EXPECT_EQ(sandbox.calls("ffmpeg").back(), (Args{"ffmpeg", "-hide_banner", "-encoders"}));
  choose(W::profile_dropdown, "Fast H.264");
  session->set_var(V::output_filename_var, "clip_converted");
  sandbox.clear_calls("ffmpeg");
  convert_and_wait();
  EXPECT_EQ(dialogs.take_shown().at(0).title, "Success");
  // A successful run reads no encoder list, even right after a run that needed it.
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  std::error_code ignored;
  // Frees the output name, so that the next run starts without an overwrite question. The overload
  // with an error code does not throw if removing fails.
  fs::remove(media / "clip_converted.mp4", ignored);
  // ffmpeg killed by a signal halfway: an error like any failure, never a success.
  sandbox.script("ffmpeg", {{"stderr", "frame=   10 fps=0.0 time=00:00:00.40 speed=0.8x\n"}, {"signal", testing::killing_signal()}});
  convert_and_wait();
  const auto killed = dialogs.take_shown();
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0].title, "Error") << killed[0].message;
  EXPECT_FALSE(fs::exists(media / "clip_converted.mp4"));
  expect_idle_controls();

  // Neither ffmpeg nor ffprobe on the search path: refused before anything starts or
  // is asked, with what is missing and how to install it.
  platform::set_environment_variable("PATH", platform::path_to_utf8(sandbox.path() / "nothing"));
  fs::copy_file(media / "clip.mov", media / "clip_converted.mp4");  // would be asked about
  record_progress_texts();
  convert_and_wait();
  const auto shown = dialogs.take_shown();
  // One box only: with the output already there, a second one would be the overwrite question,
  // asked before ffmpeg was looked for.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (ShownDialog{"error", "Error", std::string(FFMPEG_NOT_FOUND_TEXT)}));
  EXPECT_EQ(shown[0].message.rfind("FFmpeg not found.", 0), 0u);
  // Not even "Starting conversion..." was shown, so the refusal came before the window entered its
  // running state.
  EXPECT_TRUE(progress_texts.empty());
  expect_idle_controls();
}

// A file whose name is not UTF-8 (as the browser hands it over) is converted under its
// own bytes, and its output is written beside it under the proposed name.
TEST_F(WindowRunnerTest, AFileNameThatIsNotUtf8IsConvertedUnderItsOwnBytes) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Windows names files in UTF-16: no names outside UTF-8";
  // Neither byte is valid here: 0xFF never occurs in UTF-8, and 0xE9 would need two continuation
  // bytes but is followed by a space. The space and the dot also end the hex escapes, which would
  // otherwise take in any hex digits after them.
  const fs::path latin1 = media / "caf\xe9 \xff.mov";
  sandbox.write("media/caf\xe9 \xff.mov", "not really a video");
  start();
  // On POSIX systems string() gives the path's bytes unchanged, so no conversion can alter the
  // name on its way in.
  window->on_file_selected(latin1.string());
  convert_and_wait();
  const auto shown = dialogs.take_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Success") << shown[0].message;
  EXPECT_TRUE(fs::exists(media / "caf\xe9 \xff_converted.mp4"));
  expect_idle_controls(true);
}

// Closes the window twice during one run, answering No and then Yes. Closing must itself wait for
// the worker, because the output has to be gone when the call returns.
TEST_F(WindowRunnerTest, ClosingTheWindowDuringAConversionStopsFfmpegRemovesItsOutputAndShowsNothing) {
  // Writes one progress line and then sleeps for 30 seconds, longer than the 20 allowed for
  // closing below: waiting for ffmpeg to end by itself would fail the test.
  sandbox.script("ffmpeg", {{"stdout", "time=00:00:01.00\n"}, {"sleep_ms", 30000}});
  start();
  window->on_file_selected(clip());
  // Invoked directly, since convert_and_wait would serve events until the conversion was over.
  session->must({W::convert_button, "invoke"});
  const fs::path output = media / "clip_converted.mp4";
  serve_until_exists(output);
  ASSERT_TRUE(fs::exists(output));
  // Asked first; No keeps it running.
  dialogs.yes_no_answers = {false, true};
  session->must({"close_window"});  // what the window manager's close button runs
  EXPECT_TRUE(session->main_window_exists());
  EXPECT_TRUE(window->converting());
  const auto closing = std::chrono::steady_clock::now();
  session->must({"close_window"});
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(20)) << "ffmpeg was waited out";
  EXPECT_FALSE(window->converting());
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(session->main_window_exists());
  // Serves events once more, so that a result box still queued by the worker would appear and
  // spoil the comparison below.
  session->update();
  const ShownDialog question{"yes_no", "Conversion Running", "A conversion is running. Stop it and quit?"};
  EXPECT_EQ(dialogs.take_shown(), (std::vector<ShownDialog>{question, question}));
}

// Cancel, beside Convert while a conversion runs: ffmpeg ends, its partial output
// goes, the window says so without an error box and is ready for the next run.
TEST_F(WindowRunnerTest, CancelEndsFfmpegRemovesThePartialOutputAndSaysSoQuietly) {
  sandbox.script("ffmpeg", {{"stdout", "time=00:00:01.00\n"}, {"sleep_ms", 30000}});
  start();
  window->on_file_selected(clip());
  EXPECT_EQ(session->must({"winfo", "ismapped", W::cancel_button}), "0");
  session->must({W::convert_button, "invoke"});
  const fs::path output = media / "clip_converted.mp4";
  serve_until_exists(output);
  ASSERT_TRUE(fs::exists(output));
  EXPECT_EQ(session->must({"winfo", "ismapped", W::cancel_button}), "1");
  const auto cancelling = std::chrono::steady_clock::now();
  // The cancel command returns only after the worker has been waited for, so the state and the
  // file can be checked at once, without serving events.
  session->must({W::cancel_button, "invoke"});
  EXPECT_LT(std::chrono::steady_clock::now() - cancelling, std::chrono::seconds(20)) << "ffmpeg was waited out";
  EXPECT_FALSE(window->converting());
  EXPECT_FALSE(fs::exists(output));
  // Gives a leftover posted call its chance to run before the checks that no box was shown and
  // that the label still says "Conversion cancelled".
  session->update();
  EXPECT_TRUE(dialogs.take_shown().empty());
  EXPECT_EQ(session->must({W::progress_label, "cget", "-text"}), "Conversion cancelled");
  EXPECT_EQ(state(W::convert_button), "normal");
  EXPECT_EQ(session->must({"winfo", "ismapped", W::cancel_button}), "0");
}

// An ffprobe that never answers: Convert still converts (without a moving bar), and
// closing the window while the probe hangs closes it at once.
TEST_F(WindowRunnerTest, AHangingProbeNeitherStopsTheConversionNorHoldsUpClosing) {
  // The probe sleeps for 120 seconds, twice as long as convert_and_wait allows, so the first run
  // passes only if the probe is given up and the conversion goes on without a duration.
  sandbox.script("ffprobe", {{"stdout", "8.0\n"}, {"sleep_ms", 120000}});
  start();
  window->on_file_selected(clip());
  convert_and_wait();
  EXPECT_EQ(sandbox.calls("ffmpeg").size(), 1u);
  const auto shown = dialogs.take_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Success") << shown[0].message;
  // With the file left in place, the second run would ask about replacing it before starting the
  // worker.
  fs::remove(media / "clip_converted.mp4");

  sandbox.clear_calls("ffmpeg");
  // The first run's probe is in the log too; without clearing it the loop below would end before
  // the second probe had started.
  sandbox.clear_calls("ffprobe");
  session->must({W::convert_button, "invoke"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sandbox.calls("ffprobe").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(sandbox.calls("ffprobe").empty());
  // The call is logged as the probe starts; the pause makes sure that closing happens while the
  // worker is waiting for its answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  dialogs.yes_no_answers = {true};  // "Stop it and quit?"
  const auto closing = std::chrono::steady_clock::now();
  session->must({"close_window"});
  // The limit is far below the probe's 120 seconds, so closing has to interrupt the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3)) << "the probe was waited out";
  EXPECT_FALSE(session->main_window_exists());
  // Stopping during the probe must end the run there and not go on to the conversion.
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());
  session->update();
  EXPECT_EQ(dialogs.take_shown(), (std::vector<ShownDialog>{{"yes_no", "Conversion Running",
                                                              "A conversion is running. Stop it and quit?"}}));
}

TEST_F(WindowRunnerTest, ARealConversionOfAnOddSizedClipMovesTheBarAndSaysTheCopyWasPadded) {
  platform::set_environment_variable("PATH", real_path);
  // 161 by 121 is odd in both directions, while H.264 with 4:2:0 colour needs even sizes; one
  // pixel more each way gives 162 by 122.
  const fs::path source = ostrimo::testing::sample_clip("window-odd.mkv", 3.0, 161, 121);
  fs::copy_file(source, media / "odd.mkv");
  start();
  record_progress_texts();
  std::vector<std::string> details;
  record_texts(W::progress_details, details);
  choose(W::profile_dropdown, "Fast H.264");
  window->on_file_selected((media / "odd.mkv").string());
  convert_and_wait();
  const auto shown = dialogs.take_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (ShownDialog{"info", "Success",
                                   "Conversion completed!\nSaved to: " + (media / "odd_converted.mp4").string() +
                                       "\nThe picture was padded by one pixel to an even size, which the encoder "
                                       "requires."}));
  // Adds 1 for each text that begins with "Converting: ". At least two are needed to say that the
  // bar moved during the run.
  std::size_t updates = 0;
  for (const auto& text : progress_texts) updates += text.rfind("Converting: ", 0) == 0;
  EXPECT_GE(updates, 2u);
  EXPECT_GT(fs::file_size(media / "odd_converted.mp4"), 1000u);
  expect_idle_controls(true);
  // Elapsed time, time left and ffmpeg's speed were shown under the bar on the way.
  const auto shows = [&](const char* part) {
    // Looks for one text that holds the wanted part with the time left already known; texts from
    // before the first usable pace show "--:--" and do not count.
    return std::any_of(details.begin(), details.end(), [&](const std::string& text) {
      return text.rfind("Elapsed ", 0) == 0 && text.find(part) != std::string::npos &&
             text.find("--:--") == std::string::npos;
    });
  };
  EXPECT_TRUE(shows("Time left ")) << ::testing::PrintToString(details);
  EXPECT_TRUE(shows("Speed ")) << ::testing::PrintToString(details);
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.back().rfind("Finished in ", 0), 0u) << details.back();
}

// The "Target size (MB)" field: empty by default, its refusals as dialogs before
// anything runs, and a sized conversion with the real ffmpeg whose two passes share
// the one bar.
TEST_F(WindowRunnerTest, ATargetSizeIsRefusedInDialogsOrReachedInTwoPassesOnOneBar) {
  start();
  EXPECT_EQ(session->read_var(V::target_size_var), "");
  EXPECT_EQ(session->must({".main.advanced.target_size_var_label", "cget", "-text"}), "Target size (MB):");
  window->on_file_selected(clip());
  session->set_var(V::target_size_var, "lots");
  convert_and_wait();
  choose(W::format_dropdown, "GIF");
  session->set_var(V::target_size_var, "5");
  convert_and_wait();
  // Ten minutes of media in 0.5 MB leave 0.5 * 1048576 * 8 / 600, about 6990 bits per second for
  // picture and sound together, which is refused with the smallest size that would do.
  sandbox.script("ffprobe", {{"stdout", "600.0\n"}});
  choose(W::format_dropdown, "MP4");
  session->set_var(V::target_size_var, "0.5");
  convert_and_wait();
  EXPECT_EQ(dialogs.take_shown(),
            (std::vector<ShownDialog>{
                {"error", "Error", "Target size must be a positive number of MB, such as 25 (or with KB or GB)."},
                {"error", "Error", "Profile 'High Quality' cannot be sized: its images take no bitrate\n"
                                   "No profile of format 'GIF' can be sized"},
                {"error", "Error", "Target size 0.50 MB is too small for 600.0 seconds with profile "
                                   "'High Quality H.264'\nThe smallest size that works: 3.98 MB"}}));
  EXPECT_TRUE(sandbox.calls("ffmpeg").empty());

  // From here on the real programs run, because the size can be judged only on a file that was
  // really encoded.
  platform::set_environment_variable("PATH", real_path);
  fs::copy_file(ostrimo::testing::sample_clip("window-sized.mp4", 2.0, 64, 48), media / "small.mp4");
  record_progress_texts();
  choose(W::profile_dropdown, "Fast H.264");
  window->on_file_selected((media / "small.mp4").string());
  session->set_var(V::target_size_var, "0.08");
  convert_and_wait();
  const auto shown = dialogs.take_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Success") << shown[0].message;
  // The target is an upper limit: 0.08 * 1048576 is 83886.08, so the file may have 83886 bytes at
  // most.
  EXPECT_LE(fs::file_size(media / "small_converted.mp4"), 83886u);
  // Each pass fills half of the bar.
  std::vector<int> percents;
  for (const auto& text : progress_texts) {
    // The prefix "Converting: " has 12 characters, and stoi stops at the percent sign.
    if (text.rfind("Converting: ", 0) == 0) percents.push_back(std::stoi(text.substr(12)));
  }
  ASSERT_FALSE(percents.empty());
  // The first value comes from the first pass, which covers 0 to 50.
  EXPECT_LE(percents.front(), 50);
  EXPECT_EQ(percents.back(), 100);
  // Sorted values show that the bar does not fall back to the start when the second pass begins.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  expect_idle_controls(true);
}

}  // namespace
}  // namespace ostrimo::gui
