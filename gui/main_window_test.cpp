// The main window built in a real Tk on a private X server, driven through the same
// variables and widget commands that a person's clicks reach.
#include "gui/main_window.hpp"

#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/file_lock.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

using V = WindowVariables;
using W = WindowWidgets;
using nlohmann::ordered_json;

const std::string WRENCH = "\xF0\x9F\x94\xA7 ";

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_home_folder(home.path());
    auto opened = tk::TkSession::open("ostrimo_window_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
  }

  void start(const std::optional<std::string>& settings_text = std::nullopt) {
    if (settings_text) files.write("settings.json", *settings_text);
    window = std::make_unique<MainWindow>(*session, dialogs, settings_file().string());
  }
  std::filesystem::path settings_file() const { return files.path() / "settings.json"; }
  // The settings file once the window's saves have caught up.
  ordered_json settings() const {
    if (window) window->flush_saves();
    return ordered_json::parse(ostrimo::testing::read_file(settings_file()));
  }
  std::vector<std::string> settings_keys() const {
    std::vector<std::string> keys;
    const ordered_json document = settings();
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    return keys;
  }

  // What a click on an entry of a picker's drop-down list does.
  void choose(const char* dropdown, const std::string& entry) {
    const std::string values = session->must({dropdown, "cget", "-values"});
    const std::string index = session->must({"lsearch", "-exact", values, entry});
    ASSERT_NE(index, "-1") << entry << " is not offered by " << dropdown;
    session->must({dropdown, "current", index});
  }
  std::string var(const char* name) { return session->read_var(name); }
  std::vector<std::string> fields() {
    return {var(V::video_codec_var), var(V::crf_var), var(V::preset_var), var(V::audio_codec_var),
            var(V::audio_bitrate_var)};
  }
  std::string state(const char* widget) { return session->must({widget, "cget", "-state"}); }
  std::vector<std::string> profile_list() {
    const std::string values = session->must({W::profile_dropdown, "cget", "-values"});
    std::vector<std::string> names;
    const int count = std::stoi(session->must({"llength", values}));
    for (int i = 0; i < count; ++i) names.push_back(session->must({"lindex", values, std::to_string(i)}));
    return names;
  }

  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::TempDir home;
  ostrimo::testing::TempDir files;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<tk::TkSession> session;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, AFirstStartShowsTheDefaultsAndWritesTheSettingsInTheirOrder) {
  start();
  EXPECT_EQ(var(V::format_var), "MP4");
  EXPECT_EQ(var(V::profile_var), "Balanced H.264");
  EXPECT_EQ(fields(), (std::vector<std::string>{"libx264", "23", "medium", "aac", "128k"}));
  EXPECT_EQ(var(V::output_filename_var), "output.mp4");
  EXPECT_EQ(var(V::profile_desc_var), "");
  EXPECT_EQ(var(V::filename), "");
  EXPECT_EQ(state(W::edit_profile_btn), "disabled");
  EXPECT_EQ(state(W::delete_profile_btn), "disabled");
  EXPECT_EQ(state(W::save_profile_btn), "normal");
  EXPECT_EQ(session->must({"wm", "title", "."}), "Ostrimo");
  EXPECT_EQ(settings_keys(), (std::vector<std::string>{"last_path", "last_format", "last_profile", "custom_profiles"}));
  EXPECT_EQ(settings()["last_path"], home.path().string());
  EXPECT_EQ(profile_list().size(), 7u);
  EXPECT_EQ(session->must({W::format_dropdown, "cget", "-state"}), "readonly");
  EXPECT_EQ(session->must({W::convert_button, "cget", "-style"}), "Accent.TButton");
  EXPECT_EQ(session->must({".", "cget", "-background"}), "#211712");
}

// One walk through the handlers' edge cases, in the order a person might meet them.
TEST_F(MainWindowTest, FormatProfileAndFileChoicesKeepTheFieldsTheOutputNameAndTheSettingsInStep) {
  start();
  const auto media = files.path() / "media";
  files.write("media/clip.mov", "");

  // Without a file: a profile choice keeps the proposed name; the remembered profile
  // is offered again only where it exists.
  choose(W::profile_dropdown, "Fast H.264");
  EXPECT_EQ(var(V::output_filename_var), "output.mp4");
  EXPECT_EQ(var(V::profile_desc_var), "Quick encode, smaller files");
  choose(W::format_dropdown, "WebM");
  EXPECT_EQ(var(V::profile_var), "High Quality VP9");
  EXPECT_EQ(var(V::output_filename_var), "output.webm");
  choose(W::format_dropdown, "MP4");
  EXPECT_EQ(var(V::profile_var), "High Quality H.264");
  EXPECT_EQ(settings()["last_format"], "MP4");
  EXPECT_EQ(settings()["last_profile"], "High Quality H.264");

  // A name both formats have stays chosen; a typed name without extension gets one.
  choose(W::profile_dropdown, "Balanced H.264");
  choose(W::format_dropdown, "MKV");
  EXPECT_EQ(var(V::profile_var), "Balanced H.264");
  EXPECT_EQ(var(V::output_filename_var), "output.mkv");
  session->set_var(V::output_filename_var, "holiday");
  choose(W::profile_dropdown, "Balanced H.264");
  EXPECT_EQ(var(V::output_filename_var), "holiday.mkv");

  // Choosing the entry already shown rewrites the edited fields and saves again.
  session->set_var(V::crf_var, "40");
  std::filesystem::remove(settings_file());
  choose(W::profile_dropdown, "Balanced H.264");
  EXPECT_EQ(var(V::crf_var), "23");
  window->flush_saves();
  ASSERT_TRUE(std::filesystem::exists(settings_file()));

  // Browse: the dialog opens in the browser's folder with the three filters.
  dialogs.file_answers.push_back((media / "clip.mov").string());
  session->must({W::browse_button, "invoke"});
  ASSERT_EQ(dialogs.take_shown(), (std::vector<ostrimo::testing::ShownDialog>{{"open_file", "", home.path().string()}}));
  ASSERT_EQ(dialogs.last_file_types.size(), 3u);
  EXPECT_EQ(dialogs.last_file_types[1].name, "Audio files");
  EXPECT_EQ(var(V::filename), (media / "clip.mov").string());
  EXPECT_EQ(var(V::output_filename_var), "clip_converted.mkv");
  EXPECT_EQ(settings()["last_path"], media.string());

  // "_converted" names keep their extension through profile changes, not format changes.
  choose(W::format_dropdown, "Audio Only");
  EXPECT_EQ(var(V::profile_var), "MP3 High Quality");
  EXPECT_EQ(fields(), (std::vector<std::string>{"", "", "", "libmp3lame", "320k"}));
  EXPECT_EQ(var(V::output_filename_var), "clip_converted");
  EXPECT_EQ(var(V::profile_desc_var), "Extract audio as MP3 320kbps");
  EXPECT_EQ(settings()["last_profile"], "MP3 High Quality");
  EXPECT_EQ(settings()["last_format"], "Audio Only");
  choose(W::profile_dropdown, "FLAC Lossless");
  EXPECT_EQ(fields(), (std::vector<std::string>{"", "", "", "flac", ""}));
  EXPECT_EQ(var(V::output_filename_var), "clip_converted");
  window->on_file_selected((media / "clip.mov").string());
  choose(W::profile_dropdown, "MP3 High Quality");
  window->on_file_selected((media / "clip.mov").string());
  EXPECT_EQ(var(V::output_filename_var), "clip_converted.mp3");
  choose(W::profile_dropdown, "FLAC Lossless");
  EXPECT_EQ(var(V::output_filename_var), "clip_converted.mp3");

  // Image sequences: the pattern is part of the stem on the next profile change.
  choose(W::format_dropdown, "Image Sequence");
  choose(W::profile_dropdown, "TIFF Uncompressed");
  window->on_file_selected((media / "clip.mov").string());
  EXPECT_EQ(var(V::output_filename_var), "clip_converted_%04d.tiff");
  choose(W::profile_dropdown, "PNG Sequence");
  EXPECT_EQ(var(V::output_filename_var), "clip_converted_%04d_%04d.png");

  // A cancelled Browse changes nothing.
  session->must({W::browse_button, "invoke"});
  EXPECT_EQ(dialogs.take_shown().size(), 1u);
  EXPECT_EQ(var(V::filename), (media / "clip.mov").string());
  EXPECT_EQ(var(V::output_filename_var), "clip_converted_%04d_%04d.png");
}

TEST_F(MainWindowTest, ACustomProfileEnablesEditAndDeleteAndTakesItsFormatsExtension) {
  const std::string custom = R"({"name": "Web", "video_codec": "libx264", "crf": "30", "preset": "fast",
      "audio_codec": "aac", "audio_bitrate": "96k", "extra_params": [], "description": "Custom profile: Web"})";
  start(R"({"last_format": "MP4", "last_profile": "\ud83d\udd27 Web", "custom_profiles": {"MP4": [)" + custom +
        R"(], "Audio Only": [{"name": "Voice", "audio_codec": "libopus"}], "Nope": [)" + custom + "]}}");
  EXPECT_EQ(var(V::profile_var), WRENCH + "Web");
  EXPECT_EQ(profile_list().back(), WRENCH + "Web");
  EXPECT_EQ(fields(), (std::vector<std::string>{"libx264", "30", "fast", "aac", "96k"}));
  EXPECT_EQ(state(W::edit_profile_btn), "normal");
  EXPECT_EQ(state(W::delete_profile_btn), "normal");
  EXPECT_EQ(var(V::profile_desc_var), "");

  window->on_file_selected("/media/clip.mov");
  EXPECT_EQ(var(V::output_filename_var), "clip_converted.mp4");
  choose(W::profile_dropdown, "Fast H.264");
  EXPECT_EQ(state(W::edit_profile_btn), "disabled");
  EXPECT_EQ(state(W::delete_profile_btn), "disabled");
  choose(W::profile_dropdown, WRENCH + "Web");
  EXPECT_EQ(state(W::edit_profile_btn), "normal");
  EXPECT_EQ(var(V::profile_desc_var), "Custom profile: Web");

  choose(W::format_dropdown, "Audio Only");
  choose(W::profile_dropdown, WRENCH + "Voice");
  window->on_file_selected("/media/clip.mov");
  EXPECT_EQ(var(V::output_filename_var), "clip_converted");
  // The custom profiles of a format the catalogue lacks stay in the file untouched.
  EXPECT_EQ(settings()["custom_profiles"]["Nope"][0]["name"], "Web");

  // Save Custom, through its button and the prompt, selects the new profile.
  choose(W::format_dropdown, "MKV");
  session->set_var(V::crf_var, " 21 ");
  dialogs.text_answers.push_back("Small [x] {y}");
  session->must({W::save_profile_btn, "invoke"});
  EXPECT_EQ(var(V::profile_var), WRENCH + "Small [x] {y}");
  EXPECT_EQ(var(V::crf_var), " 21 ");
  EXPECT_EQ(var(V::profile_desc_var), "Custom profile: Small [x] {y}");
  EXPECT_EQ(state(W::delete_profile_btn), "normal");
  EXPECT_EQ(settings()["last_profile"], WRENCH + "Small [x] {y}");
  dialogs.yes_no_answers.push_back(true);
  session->must({W::delete_profile_btn, "invoke"});
  EXPECT_EQ(var(V::profile_var), "High Quality H.264");
  EXPECT_EQ(state(W::delete_profile_btn), "disabled");
}

struct StartCase {
  std::string name;
  std::string settings;
  std::string format, profile, output;
  std::vector<std::string> keys_after;
  std::string edit_state;
};

TEST_F(MainWindowTest, RememberedChoicesMissingOrUnknownStartTheWindowAsDescribed) {
  const std::vector<StartCase> cases = {
      {"only a format", R"({"last_format": "GIF"})", "GIF", "High Quality", "output.gif",
       {"last_format", "last_path", "last_profile"}, "disabled"},
      {"a format not in the catalogue", R"({"last_format": "Betamax"})", "Betamax", "", "output.mp4",
       {"last_format", "last_path"}, "normal"},
      {"not JSON", "{oops", "MP4", "Balanced H.264", "output.mp4",
       {"last_path", "last_format", "last_profile", "custom_profiles"}, "disabled"},
      {"a list, not an object", "[1, 2]", "MP4", "Balanced H.264", "output.mp4",
       {"last_path", "last_format", "last_profile", "custom_profiles"}, "disabled"},
      {"custom profiles of the wrong shape", R"({"custom_profiles": {"MP4": {"name": 1}}, "last_profile": 7})",
       "MP4", "High Quality H.264", "output.mp4", {"custom_profiles", "last_profile", "last_path"},
       "disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    session.reset();
    auto opened = tk::TkSession::open("ostrimo_window_test");
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    std::filesystem::remove(settings_file().string() + ".bak");
    start(c.settings);
    EXPECT_EQ(var(V::format_var), c.format);
    EXPECT_EQ(var(V::profile_var), c.profile);
    EXPECT_EQ(var(V::output_filename_var), c.output);
    EXPECT_EQ(state(W::edit_profile_btn), c.edit_state);
    EXPECT_EQ(settings_keys(), c.keys_after);
  }
}

// A format and a profile chosen while another program holds the settings file's lock:
// the window goes on at once and its writer saves them when the lock is free; the
// geometry of a window that closes is in the file when the close returns.
TEST_F(MainWindowTest, ChoicesAreSavedOffTheWindowsThreadAndTheLastOneWins) {
  start();
  EXPECT_EQ(settings()["last_format"], "MP4");
  std::optional<Result<platform::FileLock>> lock;
  lock.emplace(platform::FileLock::acquire(settings_file().string() + ".lock", 1.0));
  ASSERT_TRUE(lock->ok()) << lock->error().message;
  choose(W::format_dropdown, "WebM");
  choose(W::format_dropdown, "MKV");
  choose(W::profile_dropdown, "Balanced H.264");
  EXPECT_EQ(var(V::format_var), "MKV");
  // The writer waits for the lock: nothing of it is in the file yet.
  EXPECT_EQ(ordered_json::parse(ostrimo::testing::read_file(settings_file()))["last_format"], "MP4");
  lock.reset();
  EXPECT_EQ(settings()["last_format"], "MKV");
  EXPECT_EQ(settings()["last_profile"], "Balanced H.264");

  session->must({"wm", "geometry", ".", "640x700+12+34"});
  session->update();
  session->must({"close_window"});  // what the window manager's close button runs
  EXPECT_EQ(ordered_json::parse(ostrimo::testing::read_file(settings_file()))["window_geometry"], "640x700+12+34");
}

// Choices that cannot be saved (a file stands where the settings folder should be): the
// window says so once, when the writer finds it, not at every change; it keeps working.
TEST_F(MainWindowTest, AChoiceThatCannotBeSavedIsReportedOnce) {
  files.write("blocked", "a file, not a folder");
  window = std::make_unique<MainWindow>(*session, dialogs, (files.path() / "blocked" / "settings.json").string());
  choose(W::format_dropdown, "WebM");
  choose(W::format_dropdown, "MKV");
  window->flush_saves();
  session->update();
  choose(W::format_dropdown, "GIF");
  window->flush_saves();
  session->update();
  const auto shown = dialogs.take_shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "warning");
  EXPECT_EQ(shown[0].title, "Settings Not Saved");
  EXPECT_TRUE(shown[0].message.starts_with("Could not save settings: ")) << shown[0].message;
  EXPECT_EQ(var(V::format_var), "GIF");
}

}  // namespace
}  // namespace ostrimo::gui
