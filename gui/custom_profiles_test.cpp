/*
 * Runs the save, edit and delete commands against a fake window and checks the order of their
 * effects as well as the results. The fake is both the host and its dialog provider, so prompts,
 * message boxes and picker updates land in one log, each beside a fresh reading of the settings
 * file. A test queues the user's answers, runs a command, then compares the log. The in-memory
 * document is examined separately, because it differs from the file after a failed save or a
 * record added directly.
 */
#include "gui/custom_profiles.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "gui/tk/dialogs.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo::gui {
namespace {

using json = SettingsDocument;
using ostrimo::testing::read_file;

// A window stand-in that logs every call the commands make, with the custom profiles
// the settings file holds at that moment, so the order of saves, handler runs and
// dialogs shows in one list.
class LoggingWindow final : public CustomProfileHost, public tk::Dialogs {
 public:
  // A path with no file behind it starts from the default settings, and loading does not create
  // the file.
  explicit LoggingWindow(const std::string& file) : settings_(load_settings(file)) {}

  std::string format_value = "MP4";
  std::string profile_value = "Balanced H.264";
  // In order: video codec, crf, preset, audio codec and audio bitrate.
  CodecFields fields{"libx264", "23", "fast", "aac", "128k"};
  // Each prompt takes one answer from the front, and nullopt stands for a cancelled prompt. A test
  // must queue at least as many answers as the command will ask for, since front() on an empty
  // deque is undefined.
  std::deque<std::optional<std::string>> text_answers;
  std::deque<bool> yes_no_answers;
  std::vector<std::string> log;

  std::string format() override { return format_value; }
  std::string profile() override { return profile_value; }
  void set_profile(const std::string& display_name) override {
    profile_value = display_name;
    note("set_profile " + display_name);
  }
  CodecFields codec_fields() override { return fields; }
  // Only logged: `profile_value` keeps its value here, so a changed selection in a test comes from
  // set_profile or from the test itself.
  void on_format_change() override { note("on_format_change"); }
  AppSettings& app_settings() override { return settings_; }
  tk::Dialogs& dialogs() override { return *this; }

  // The title opens the entry, so "Error", "Success" and "Settings Not Saved" tell the kinds of
  // box apart in the log.
  void show_error(const std::string& title, const std::string& message) override { note(title + ": " + message); }
  void show_info(const std::string& title, const std::string& message) override { note(title + ": " + message); }
  void show_warning(const std::string& title, const std::string& message) override { note(title + ": " + message); }
  bool ask_yes_no(const std::string& title, const std::string& question) override {
    // Logged before the answer is taken, so the entry shows the file as it was when the user was
    // asked.
    note("ask " + title + ": " + question);
    const bool yes = yes_no_answers.front();
    yes_no_answers.pop_front();
    return yes;
  }
  std::optional<std::string> ask_text(const std::string& title, const std::string& label) override {
    note("prompt " + title + ": " + label);
    auto answer = text_answers.front();
    text_answers.pop_front();
    return answer;
  }
  std::string choose_file_to_open(const std::string&, const std::vector<tk::FileType>&) override { return ""; }

  // The custom profile names per format in the file, as "MP4=Web,Tiny MKV=Web".
  std::string file_profiles() const {
    const std::string text = read_file(settings_.file());
    // Must come before the parse, which throws on empty text.
    if (text.empty()) return "(no file)";
    std::string out;
    const json document = json::parse(text);
    if (!document.contains("custom_profiles")) return "";
    // Formats appear in document order, which is the order they were added: MP4 comes before MKV
    // in the expected logs, though MKV sorts first.
    for (const auto& [format, list] : document["custom_profiles"].items()) {
      if (!out.empty()) out += ' ';
      out += format + "=";
      // Indexing a JSON object by position would throw, so a value of the wrong shape is marked
      // and skipped.
      if (!list.is_array()) {
        out += "(not a list)";
        continue;
      }
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        out += list[i].value("name", "?");
      }
    }
    return out;
  }

 private:
  // Reads the disk on every call, not the settings in memory, so an entry made before the save
  // still shows the old list.
  void note(const std::string& what) { log.push_back(what + " | file: " + file_profiles()); }
  AppSettings settings_;
};

class CustomProfileCommands : public ::testing::Test {
 protected:
  ostrimo::testing::TempDir dir;
  // Built from `dir`, which therefore has to be declared first.
  LoggingWindow window{(dir.path() / "settings.json").string()};

  // Empties the log as it returns it, so the next check sees only later calls.
  std::vector<std::string> take_log() { return std::exchange(window.log, {}); }
  // Looks at memory rather than the file, and is used only once an MP4 profile has been added.
  const json& mp4_list() { return window.app_settings().document()["custom_profiles"]["MP4"]; }
};

TEST_F(CustomProfileCommands, SaveStoresTheFieldsThenRefillsAndSelects) {
  // The stray spaces show that the fields are stored exactly as typed, with no trimming.
  window.fields = {" libx264", "23 ", "fast", "aac", "128k"};
  window.text_answers = {"Web"};
  save_custom_profile(window);
  // The save comes before the refill, so the refilled picker can offer the new name, and the
  // selection comes after it because a refill picks the format's first profile.
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "prompt Save Custom Profile: Enter profile name: | file: (no file)",
                            "on_format_change | file: MP4=Web",
                            "set_profile \U0001F527 Web | file: MP4=Web",
                            "Success: Custom profile 'Web' saved! | file: MP4=Web",
                        }));
  EXPECT_EQ(mp4_list()[0], json::parse(R"({"name": "Web", "video_codec": " libx264", "crf": "23 ",
      "preset": "fast", "audio_codec": "aac", "audio_bitrate": "128k", "extra_params": [],
      "description": "Custom profile: Web"})"));

  // The same name again is refused; another case or another format is a new name.
  window.text_answers = {"Web", "web"};
  save_custom_profile(window);
  save_custom_profile(window);
  window.format_value = "MKV";
  window.text_answers = {"Web"};
  save_custom_profile(window);
  // Ten entries: a prompt and a refusal for the repeated "Web", then four each for "web" and for
  // the MKV profile. Index 1 is therefore the refusal.
  const auto log = take_log();
  EXPECT_EQ(log[1], "Error: A custom profile named 'Web' already exists | file: MP4=Web");
  EXPECT_EQ(log.back(), "Success: Custom profile 'Web' saved! | file: MP4=Web,web MKV=Web");
}

TEST_F(CustomProfileCommands, RefusalsAndCancelsChangeNothing) {
  const struct {
    std::string name;
    std::string format;
    std::string profile;
    std::optional<std::string> answer;
    void (*command)(CustomProfileHost&);
    std::vector<std::string> log;
  } cases[] = {
      {"save without a format", "", "", std::nullopt, save_custom_profile,
       {"Error: Please select a format first | file: (no file)"}},
      {"cancelled prompt", "MP4", "", std::nullopt, save_custom_profile,
       {"prompt Save Custom Profile: Enter profile name: | file: (no file)"}},
      {"empty answer", "MP4", "", "", save_custom_profile,
       {"prompt Save Custom Profile: Enter profile name: | file: (no file)"}},
      {"edit a built-in", "MP4", "Balanced H.264", std::nullopt, edit_custom_profile,
       {"Error: Only custom profiles can be edited | file: (no file)"}},
      {"edit with nothing selected", "MP4", "", std::nullopt, edit_custom_profile,
       {"Error: Only custom profiles can be edited | file: (no file)"}},
      {"edit a name no record has", "MP4", "\U0001F527 Gone", std::nullopt, edit_custom_profile,
       {"Error: Profile not found | file: (no file)"}},
      {"delete a built-in", "MP4", "Balanced H.264", std::nullopt, delete_custom_profile,
       {"Error: Only custom profiles can be deleted | file: (no file)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.format_value = c.format;
    window.profile_value = c.profile;
    // Replaces the whole queue, so an answer left over from a case that never prompts cannot reach
    // the next one.
    window.text_answers = {c.answer};
    c.command(window);
    EXPECT_EQ(take_log(), c.log);
    // The log covers the file; this covers the document in memory.
    EXPECT_EQ(window.app_settings().document(), default_settings());
  }
}

TEST_F(CustomProfileCommands, EditChangesOnlyTheCodecFieldsOfTheFirstRecord) {
  window.text_answers = {"Web", "Tiny"};
  save_custom_profile(window);
  save_custom_profile(window);
  take_log();
  // A second record of the same name, as only an edited file can hold.
  ASSERT_TRUE(window.app_settings().add_custom_profile("MP4", "Web", window.fields));
  // The second save left "Tiny" selected, so "Web" has to be selected again.
  window.profile_value = "\U0001F527 Web";
  window.fields.crf = "28";
  edit_custom_profile(window);
  // The third name reaches the file only now, because the edit writes the whole document,
  // including the record added in memory. An edit neither refills the picker nor sets the profile.
  EXPECT_EQ(take_log(), (std::vector<std::string>{"Success: Profile 'Web' updated! | file: MP4=Web,Tiny,Web"}));
  EXPECT_EQ(mp4_list()[0]["crf"], "28");
  EXPECT_EQ(mp4_list()[0]["description"], "Custom profile: Web");
  // The duplicate keeps the crf it was added with, since only the first match is updated.
  EXPECT_EQ(mp4_list()[2]["crf"], "23");
  EXPECT_EQ(window.profile_value, "\U0001F527 Web");
}

TEST_F(CustomProfileCommands, DeleteAsksThenRemovesEveryRecordOfTheName) {
  window.text_answers = {"Web", "Tiny"};
  save_custom_profile(window);
  save_custom_profile(window);
  ASSERT_TRUE(window.app_settings().add_custom_profile("MP4", "Web", window.fields));
  take_log();
  window.profile_value = "\U0001F527 Web";
  // The first delete is declined and the second confirmed.
  window.yes_no_answers = {false, true};
  delete_custom_profile(window);
  EXPECT_EQ(take_log(),
            (std::vector<std::string>{"ask Confirm Delete: Delete custom profile 'Web'? | file: MP4=Web,Tiny"}));
  // Declining leaves all three records in memory; the log entry shows two because the duplicate
  // was never saved.
  EXPECT_EQ(mp4_list().size(), 3u);
  delete_custom_profile(window);
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "ask Confirm Delete: Delete custom profile 'Web'? | file: MP4=Web,Tiny",
                            "on_format_change | file: MP4=Tiny",
                            "Success: Profile 'Web' deleted! | file: MP4=Tiny",
                        }));
}

// A hand-edited file with something else where the list belongs keeps it: Save
// refuses with a message instead of replacing the user's data.
TEST_F(CustomProfileCommands, SaveRefusesToReplaceAListOfTheWrongShape) {
  const auto file = dir.write("odd/settings.json", R"({"custom_profiles": {"MP4": {"name": "Web"}}})");
  LoggingWindow odd(file.string());
  odd.text_answers = {"New"};
  save_custom_profile(odd);
  // The prompt comes first, as the wrong shape is discovered only when the named record is about
  // to be added.
  ASSERT_EQ(odd.log.size(), 2u);
  EXPECT_EQ(odd.log[1], "Error: Cannot save custom profiles: 'custom_profiles' in " + file.string() +
                            " is not in the expected form | file: MP4=(not a list)");
  // Compared as raw text, so even a rewrite with the same content but other formatting would fail.
  EXPECT_EQ(read_file(file), R"({"custom_profiles": {"MP4": {"name": "Web"}}})");
}

// A failed write is said in a warning box, in place of the success box, and nothing
// is printed; the change stays in memory for the next save.
TEST_F(CustomProfileCommands, FailedSaveShowsAWarningAndNoSuccess) {
  // A regular file stands where the parent folder would be, so the settings file cannot be created
  // beneath it, whatever the user's permissions.
  dir.write("blocked", "a file where the folder should be");
  LoggingWindow blocked((dir.path() / "blocked" / "settings.json").string());
  blocked.text_answers = {"Web"};
  ::testing::internal::CaptureStdout();
  save_custom_profile(blocked);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(blocked.log.empty());
  // Only the start is compared, because the error's own message follows it.
  EXPECT_TRUE(blocked.log.back().starts_with("Settings Not Saved: Could not save settings: ")) << blocked.log.back();
  EXPECT_NE(blocked.log.back().find("The custom profile 'Web' is kept only while this window is open."),
            std::string::npos);
  for (const std::string& entry : blocked.log) EXPECT_FALSE(entry.starts_with("Success")) << entry;
  EXPECT_TRUE(blocked.app_settings().has_custom_profile("MP4", "Web"));
}

}  // namespace
}  // namespace ostrimo::gui
