// The custom-profile commands in the real window on a private X server: one walk
// through saving, refusing, editing and deleting, driven by the buttons a person
// clicks, with the dialogs answered by the test.
#include "gui/custom_profiles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/main_window.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

using json = SettingsDocument;
using V = WindowVariables;
using W = WindowWidgets;

const std::string WRENCH = "\U0001F527 ";

// The dialogs shown since the last look, as "title: text".
std::vector<std::string> shown(ostrimo::testing::ScriptedDialogs& dialogs) {
  std::vector<std::string> lines;
  for (const auto& dialog : dialogs.take_shown()) lines.push_back(dialog.title + ": " + dialog.message);
  return lines;
}

class CustomProfilesInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::set_home_folder(home.path());  // the browser panel lists a small folder
    auto opened = tk::TkSession::open("ostrimo_custom_profiles_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    session = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    settings_file = (dir.path() / "settings.json").string();
    window = std::make_unique<MainWindow>(*session, dialogs, settings_file);
  }

  // A click on a button, as Tk runs it.
  void click(const char* button) { session->must({button, "invoke"}); }
  // A click on an entry of a picker's drop-down list.
  void choose(const char* dropdown, const std::string& entry) {
    const std::string values = session->must({dropdown, "cget", "-values"});
    const std::string index = session->must({"lsearch", "-exact", values, entry});
    ASSERT_NE(index, "-1") << entry << " is not offered by " << dropdown;
    session->must({dropdown, "current", index});
  }
  std::string var(const char* variable) { return session->read_var(variable); }
  std::string state(const char* widget) { return session->must({widget, "cget", "-state"}); }
  std::vector<std::string> picker_values(const char* widget) {
    const std::string values = session->must({widget, "cget", "-values"});
    std::vector<std::string> items;
    const int count = std::stoi(session->must({"llength", values}));
    for (int i = 0; i < count; ++i) items.push_back(session->must({"lindex", values, std::to_string(i)}));
    return items;
  }
  std::vector<std::string> fields() {
    return {var(V::video_codec_var), var(V::crf_var), var(V::preset_var), var(V::audio_codec_var),
            var(V::audio_bitrate_var)};
  }
  void type_fields(const std::vector<std::string>& texts) {
    const char* vars[] = {V::video_codec_var, V::crf_var, V::preset_var, V::audio_codec_var, V::audio_bitrate_var};
    for (std::size_t i = 0; i < texts.size(); ++i) session->set_var(vars[i], texts[i]);
  }
  // The settings file once the window's saves have caught up.
  json file() {
    window->flush_saves();
    return json::parse(ostrimo::testing::read_file(settings_file));
  }
  json custom(const std::string& format) { return file()["custom_profiles"][format]; }

  ostrimo::testing::XvfbDisplay display;
  ostrimo::testing::TempDir home;
  ostrimo::testing::TempDir dir;
  std::string settings_file;
  std::unique_ptr<tk::TkSession> session;
  ostrimo::testing::ScriptedDialogs dialogs;
  std::unique_ptr<MainWindow> window;
};

TEST_F(CustomProfilesInWindow, SaveEditAndDeleteWalk) {
  ASSERT_EQ(var(V::format_var), "MP4");
  ASSERT_EQ(var(V::profile_var), "Balanced H.264");
  EXPECT_EQ(state(W::edit_profile_btn), "disabled");

  // Save "Web" from typed fields, blanks kept: stored, listed last, selected.
  type_fields({"libx264", "23 ", "fast", "aac", " 128k"});
  dialogs.text_answers = {"Web"};
  click(W::save_profile_btn);
  EXPECT_EQ(shown(dialogs), (std::vector<std::string>{"Save Custom Profile: Enter profile name:",
                                                      "Success: Custom profile 'Web' saved!"}));
  EXPECT_EQ(custom("MP4"), json::parse(R"([{"name": "Web", "video_codec": "libx264", "crf": "23 ",
      "preset": "fast", "audio_codec": "aac", "audio_bitrate": " 128k", "extra_params": [],
      "description": "Custom profile: Web"}])"));
  EXPECT_EQ(var(V::profile_var), WRENCH + "Web");
  EXPECT_EQ(picker_values(W::profile_dropdown).back(), WRENCH + "Web");
  EXPECT_EQ(picker_values(W::profile_dropdown).size(), 8u);
  EXPECT_EQ(fields(), (std::vector<std::string>{"libx264", "23 ", "fast", "aac", " 128k"}));
  EXPECT_EQ(var(V::profile_desc_var), "Custom profile: Web");
  EXPECT_EQ(state(W::edit_profile_btn), "normal");
  EXPECT_EQ(state(W::delete_profile_btn), "normal");
  EXPECT_EQ(file()["last_profile"], WRENCH + "Web");

  // The same name again is refused; a cancelled or empty prompt does nothing.
  const json before = file();
  dialogs.text_answers = {"Web", std::nullopt, ""};
  click(W::save_profile_btn);
  click(W::save_profile_btn);
  click(W::save_profile_btn);
  EXPECT_EQ(shown(dialogs), (std::vector<std::string>{
                                "Save Custom Profile: Enter profile name:",
                                "Error: A custom profile named 'Web' already exists",
                                "Save Custom Profile: Enter profile name:",
                                "Save Custom Profile: Enter profile name:",
                            }));
  EXPECT_EQ(file(), before);
  EXPECT_EQ(var(V::profile_var), WRENCH + "Web");

  // Names are compared case-sensitively, and per format.
  dialogs.text_answers = {"web"};
  click(W::save_profile_btn);
  EXPECT_EQ(var(V::profile_var), WRENCH + "web");
  choose(W::format_dropdown, "MKV");
  EXPECT_EQ(var(V::profile_var), "High Quality H.264");  // "🔧 web" is no MKV profile
  EXPECT_EQ(state(W::edit_profile_btn), "disabled");
  dialogs.text_answers = {"Web"};
  click(W::save_profile_btn);
  EXPECT_EQ(shown(dialogs).back(), "Success: Custom profile 'Web' saved!");
  EXPECT_EQ(custom("MKV").size(), 1u);
  EXPECT_EQ(custom("MP4").size(), 2u);

  // Edit the selected custom profile: five fields stored, nothing else changes.
  choose(W::format_dropdown, "MP4");
  choose(W::profile_dropdown, WRENCH + "Web");
  session->set_var(V::crf_var, "28");
  click(W::edit_profile_btn);
  EXPECT_EQ(shown(dialogs), (std::vector<std::string>{"Success: Profile 'Web' updated!"}));
  EXPECT_EQ(custom("MP4")[0]["crf"], "28");
  EXPECT_EQ(custom("MP4")[0]["description"], "Custom profile: Web");
  EXPECT_EQ(var(V::profile_var), WRENCH + "Web");
  EXPECT_EQ(var(V::profile_desc_var), "Custom profile: Web");

  // Delete asks first; No keeps everything, Yes removes it and selects the first
  // built-in profile, which disables Edit and Delete.
  const json kept = file();
  dialogs.yes_no_answers = {false};
  click(W::delete_profile_btn);
  EXPECT_EQ(shown(dialogs), (std::vector<std::string>{"Confirm Delete: Delete custom profile 'Web'?"}));
  EXPECT_EQ(file(), kept);
  dialogs.yes_no_answers = {true};
  click(W::delete_profile_btn);
  EXPECT_EQ(shown(dialogs), (std::vector<std::string>{"Confirm Delete: Delete custom profile 'Web'?",
                                                      "Success: Profile 'Web' deleted!"}));
  EXPECT_EQ(custom("MP4").size(), 1u);
  EXPECT_EQ(custom("MP4")[0]["name"], "web");
  EXPECT_EQ(var(V::profile_var), "High Quality H.264");
  EXPECT_EQ(picker_values(W::profile_dropdown).back(), WRENCH + "web");
  EXPECT_EQ(state(W::edit_profile_btn), "disabled");
  EXPECT_EQ(state(W::delete_profile_btn), "disabled");
  EXPECT_EQ(file()["last_profile"], "High Quality H.264");

  // With a built-in profile selected the commands refuse, should they be run at all.
  edit_custom_profile(*window);
  delete_custom_profile(*window);
  EXPECT_EQ(shown(dialogs), (std::vector<std::string>{"Error: Only custom profiles can be edited",
                                                      "Error: Only custom profiles can be deleted"}));
}

}  // namespace
}  // namespace ostrimo::gui
