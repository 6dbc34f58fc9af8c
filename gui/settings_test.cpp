#include "gui/settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/json_writer.hpp"
#include "platform/file_locations.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/small_disk.hpp"

namespace ostrimo::gui {
namespace {

using json = SettingsDocument;
using ostrimo::testing::read_file;
using ostrimo::testing::TempDir;

std::vector<std::string> display_names(const std::vector<DisplayedProfile>& profiles) {
  std::vector<std::string> names;
  for (const DisplayedProfile& profile : profiles) names.push_back(profile.display_name);
  return names;
}

std::vector<std::string> mp4_names_then(std::vector<std::string> custom) {
  std::vector<std::string> names;
  for (const Profile& profile : FORMATS.find("MP4")->profiles) names.emplace_back(profile.name);
  names.insert(names.end(), custom.begin(), custom.end());
  return names;
}

const CodecFields WEB_FIELDS{"libx264", "23", "fast", "aac", "128k"};

TEST(Settings, PrefixAndNames) {
  EXPECT_EQ(CUSTOM_PREFIX, "\U0001F527 ");
  EXPECT_EQ(custom_display_name("Web small"), "\U0001F527 Web small");
  EXPECT_EQ(stored_profile_name("\U0001F527 Web small"), "Web small");
  EXPECT_EQ(stored_profile_name("Balanced H.264"), "Balanced H.264");
  EXPECT_TRUE(is_custom_display_name("\U0001F527 x"));
  EXPECT_FALSE(is_custom_display_name("\U0001F527x"));
  EXPECT_FALSE(is_custom_display_name("Balanced H.264"));
  EXPECT_EQ(std::filesystem::path(settings_file()).filename(), "settings.json");
  EXPECT_EQ(std::filesystem::path(settings_file()).parent_path(), platform::executable_directory());
}

// The first start: defaults in memory, nothing on disk until the first save, then the
// written form exactly (two-space indent, empty object inline, no final line break).
TEST(Settings, DefaultDocumentReachesTheDiskOnlyWithASave) {
  TempDir dir;
  const auto file = dir.path() / "nested" / "settings.json";
  AppSettings settings = load_settings(file.string());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(settings.text(LAST_PATH), platform::home_directory());
  EXPECT_EQ(settings.text(LAST_FORMAT), "MP4");
  EXPECT_EQ(settings.text(LAST_PROFILE), "Balanced H.264");

  settings.set_text(LAST_PATH, "/media/clips");
  ASSERT_TRUE(save_settings(settings));
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"last_path\": \"/media/clips\",\n"
            "  \"last_format\": \"MP4\",\n"
            "  \"last_profile\": \"Balanced H.264\",\n"
            "  \"custom_profiles\": {}\n"
            "}");
}

// A file with only `last_format` keeps its keys and order; new keys go to the end.
TEST(Settings, ReadFileKeepsItsKeysAndOrder) {
  TempDir dir;
  const auto file = dir.write("settings.json", R"({"zz_unknown": [1, 2.5, {"a": null}], "last_format": "GIF"})");
  AppSettings settings = load_settings(file.string());
  EXPECT_EQ(settings.text(LAST_FORMAT), "GIF");
  EXPECT_EQ(settings.text(LAST_PROFILE), std::nullopt);
  settings.set_text(LAST_PATH, "/home/u");
  settings.set_text(LAST_PROFILE, "High Quality");
  settings.set_text(LAST_FORMAT, "WebM");
  ASSERT_TRUE(save_settings(settings));
  const auto written = json::parse(read_file(file));
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"zz_unknown", "last_format", "last_path", "last_profile"}));
  EXPECT_EQ(written["zz_unknown"], json::parse(R"([1, 2.5, {"a": null}])"));
  EXPECT_EQ(written["last_format"], "WebM");
}

// Names beyond ASCII are written as \u escapes (a surrogate pair beyond U+FFFF), and
// read back as the same text.
TEST(Settings, NonAsciiNamesAreEscapedAndReadBack) {
  TempDir dir;
  const auto file = dir.path() / "settings.json";
  AppSettings settings = load_settings(file.string());
  const std::string name = "Caf\u00e9 \U0001F3AC \"q\" \\";
  ASSERT_TRUE(settings.add_custom_profile("MP4", name, WEB_FIELDS));
  settings.set_text(LAST_PROFILE, custom_display_name(name));
  ASSERT_TRUE(save_settings(settings));
  const std::string text = read_file(file);
  EXPECT_NE(text.find(R"("name": "Caf\u00e9 \ud83c\udfac \"q\" \\")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("last_profile": "\ud83d\udd27 Caf\u00e9)"), std::string::npos) << text;
  for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80);

  const AppSettings again = load_settings(file.string());
  EXPECT_EQ(again.text(LAST_PROFILE), custom_display_name(name));
  EXPECT_TRUE(again.has_custom_profile("MP4", name));
}

// Files that cannot serve as a settings document give the defaults; a damaged file's
// bytes are kept beside it as .bak before the first save replaces it.
TEST(Settings, UnusableFilesGiveDefaultsAndAreKeptAsBackup) {
  const struct {
    std::string name;
    std::string content;
    bool backed_up;
  } cases[] = {
      {"not JSON", "{\"last_format\": \"GIF\",", true},
      {"top level an array", R"(["MP4"])", true},
      {"top level a text", R"("MP4")", true},
      {"NUL bytes of a crash", std::string("{\"last_format\": \"GIF\"}\0\0\0", 25), true},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.write("settings.json", c.content);
    AppSettings settings = load_settings(file.string());
    EXPECT_EQ(settings.document(), default_settings());
    EXPECT_EQ(read_file(file), c.content) << "loading never writes";
    ASSERT_TRUE(save_settings(settings));
    EXPECT_EQ(read_file(file), json_text(default_settings()));
    EXPECT_EQ(std::filesystem::exists(dir.path() / "settings.json.bak"), c.backed_up);
    if (c.backed_up) {
      EXPECT_EQ(read_file(dir.path() / "settings.json.bak"), c.content);
    }
  }
}

// The first damaged file is the one kept; a later save does not copy again.
TEST(Settings, BackupIsNeverOverwritten) {
  TempDir dir;
  dir.write("settings.json.bak", "older damage");
  const auto file = dir.write("settings.json", "[]");
  AppSettings settings = load_settings(file.string());
  ASSERT_TRUE(save_settings(settings));
  EXPECT_EQ(read_file(dir.path() / "settings.json.bak"), "older damage");
}

// A folder in place of the file, or a file in place of its folder: the warning line,
// the document unchanged in memory, and later saves try again.
TEST(Settings, FailedSaveGivesItsReasonPrintsNothingAndGoesOn) {
  const struct {
    std::string name;
    std::string blocker;   // what is put in the way
    std::string relative;  // the settings file below the temporary folder
  } cases[] = {
      {"folder in place of the file", "settings.json/x", "settings.json"},
      {"file in place of the folder", "parent", "parent/settings.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write(c.blocker, "in the way");
    AppSettings settings = load_settings((dir.path() / c.relative).string());
    settings.set_text(LAST_FORMAT, "GIF");
    ::testing::internal::CaptureStdout();
    const Result<void> saved = save_settings(settings);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message, "");
    EXPECT_EQ(saved.error().message, settings.last_save_error());
    EXPECT_EQ(settings.text(LAST_FORMAT), "GIF");
  }
}

// A full disk (a small tmpfs filled to the last byte): the warning line, the change
// kept in memory, the old file whole and no temporary file left; once there is room
// again the next save writes the change.
TEST(Settings, AFullDiskKeepsTheOldFileAndTheChangeInMemory) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "settings.json";
  std::string why;
  const auto report = ostrimo::testing::on_small_disk(dir.path(), 64 * 1024, [&] {
    AppSettings settings = load_settings(file.string());
    settings.set_text(LAST_FORMAT, "MP4");
    if (!save_settings(settings)) return json{{"failed", "the first save"}}.dump();
    const std::string old_bytes = read_file(file);
    ostrimo::testing::fill_disk(dir.path());
    settings.set_text(LAST_FORMAT, "GIF");
    ::testing::internal::CaptureStdout();
    const Result<void> save = save_settings(settings);
    const bool saved = save.ok();
    const std::string out = ::testing::internal::GetCapturedStdout() + settings.last_save_error();
    if (!saved && save.error().message != settings.last_save_error()) return json{{"failed", "the reason"}}.dump();
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    json seen = {{"saved", saved}, {"out", out}, {"in_memory", settings.text(LAST_FORMAT).value_or("")},
                 {"old_file_whole", read_file(file) == old_bytes}, {"entries", entries}};
    std::filesystem::remove(dir.path() / "filler");
    seen["saved_later"] = save_settings(settings).ok();
    seen["later_file"] = read_file(file);
    return seen.dump();
  }, why);
  if (!report) GTEST_SKIP() << "no small file system can be mounted here: " << why;
  const json seen = json::parse(*report);
  ASSERT_FALSE(seen.contains("failed")) << *report;
  EXPECT_EQ(seen["saved"], false);
  EXPECT_EQ(seen["out"], "No space left on device: " + file.string());
  EXPECT_EQ(seen["in_memory"], "GIF");
  EXPECT_EQ(seen["old_file_whole"], true);
  EXPECT_EQ(seen["entries"], json::array({"filler", "settings.json", "settings.json.lock"}))
      << "no temporary file stays";
  EXPECT_EQ(seen["saved_later"], true);
  EXPECT_NE(seen["later_file"].get<std::string>().find("\"last_format\": \"GIF\""), std::string::npos);
}

// Two windows with the same file: each save applies that window's own changes to what
// the file holds then, so neither loses the other's custom profiles or choices, and
// each window sees the other's profiles after its next save.
TEST(Settings, TwoWindowsSavingDifferentChangesKeepBoth) {
  TempDir dir;
  const std::string file = (dir.path() / "settings.json").string();
  AppSettings first = load_settings(file);
  ASSERT_TRUE(save_settings(first));
  AppSettings second = load_settings(file);

  ASSERT_TRUE(first.add_custom_profile("MP4", "Web", WEB_FIELDS));
  ASSERT_TRUE(save_settings(first));
  second.set_text(LAST_PATH, "/media/clips");
  ASSERT_TRUE(second.add_custom_profile("MP4", "Tiny", WEB_FIELDS));
  ASSERT_TRUE(save_settings(second));
  first.set_text(LAST_FORMAT, "MKV");
  ASSERT_TRUE(save_settings(first));

  const AppSettings reread = load_settings(file);
  EXPECT_EQ(display_names(reread.custom_profiles("MP4")),
            (std::vector<std::string>{"\U0001F527 Web", "\U0001F527 Tiny"}));
  EXPECT_EQ(reread.text(LAST_PATH), "/media/clips");
  EXPECT_EQ(reread.text(LAST_FORMAT), "MKV");
  EXPECT_EQ(first.document(), reread.document()) << "a save takes in what the other window wrote";

  // A delete in one window and an edit in the other both arrive.
  ASSERT_EQ(second.remove_custom_profiles("MP4", "Web"), 1u);
  ASSERT_TRUE(save_settings(second));
  ASSERT_TRUE(first.update_custom_profile("MP4", "Tiny", {"libx265", "28", "slow", "aac", "96k"}));
  ASSERT_TRUE(save_settings(first));
  const AppSettings last = load_settings(file);
  EXPECT_EQ(display_names(last.custom_profiles("MP4")), (std::vector<std::string>{"\U0001F527 Tiny"}));
  EXPECT_EQ(last.last_custom_profile("MP4", "Tiny")->video_codec, "libx265");
}

// A file damaged by something else after the window loaded it is kept as .bak before
// the save replaces it with the window's document.
TEST(Settings, AFileDamagedSinceLoadingIsBackedUpBeforeTheSave) {
  TempDir dir;
  const auto file = dir.path() / "settings.json";
  AppSettings settings = load_settings(file.string());
  ASSERT_TRUE(save_settings(settings));
  dir.write("settings.json", "[\"not an object\"]");
  settings.set_text(LAST_FORMAT, "GIF");
  ASSERT_TRUE(save_settings(settings));
  EXPECT_EQ(read_file(dir.path() / "settings.json.bak"), "[\"not an object\"]");
  EXPECT_EQ(load_settings(file.string()).text(LAST_FORMAT), "GIF");
}

// Bytes that are not UTF-8 are read as Latin-1, so nothing the user typed is lost.
TEST(Settings, Latin1BytesAreReadAsLatin1) {
  TempDir dir;
  const auto file = dir.write("settings.json",
                              "{\"custom_profiles\": {\"MP4\": [{\"name\": \"Caf\xe9\"}]}, \"last_profile\": \"\xff\"}");
  AppSettings settings = load_settings(file.string());
  EXPECT_TRUE(settings.has_custom_profile("MP4", "Caf\u00e9"));
  EXPECT_EQ(settings.text(LAST_PROFILE), "\u00ff");
  ASSERT_TRUE(save_settings(settings));
  EXPECT_EQ(read_file(file),
            "{\n  \"custom_profiles\": {\n    \"MP4\": [\n      {\n        \"name\": \"Caf\\u00e9\"\n      }\n"
            "    ]\n  },\n  \"last_profile\": \"\\u00ff\"\n}");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "settings.json.bak"));
}

// Documents of the wrong shape: what does not fit is passed over by the lookup and
// written back exactly as it was read.
TEST(Settings, WrongShapesArePassedOverAndWrittenBackUnchanged) {
  const struct {
    std::string name;
    std::string custom_profiles;
    std::vector<std::string> mp4_custom_names;
    bool can_add;
  } cases[] = {
      {"custom_profiles a text", R"("none")", {}, false},
      {"custom_profiles a list", R"([{"name": "Web"}])", {}, false},
      {"custom_profiles null", "null", {}, true},
      {"format entry an object", R"({"MP4": {"name": "Web"}})", {}, false},
      {"format entry a number", R"({"MP4": 3})", {}, false},
      {"records of every kind",
       R"({"MP4": [1, "Web", null, {"crf": "20"}, {"name": 5}, {"name": ["Web"]}, {"name": "Ok", "crf": 23, "preset": null, "extra_params": ["-an", 1], "description": {"x": 1}}, {"name": "Args", "extra_params": ["-an"]}]})",
       {"\U0001F527 Ok", "\U0001F527 Args"},
       true},
      {"profiles of a format not in the catalogue", R"({"MP5": [{"name": "Web"}], "mp4": [{"name": "Lower"}]})", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const json original = json::parse(R"({"last_format": 7, "last_profile": ["x"], "custom_profiles": )" +
                                      c.custom_profiles + R"(, "extra": {"deep": [[]]}})");
    const auto file = dir.write("settings.json", json_text(original));
    AppSettings settings = load_settings(file.string());

    EXPECT_EQ(settings.text(LAST_FORMAT), std::nullopt);
    EXPECT_EQ(settings.text(LAST_PROFILE), std::nullopt);
    EXPECT_EQ(display_names(all_profiles(settings, "MP4")), mp4_names_then(c.mp4_custom_names));
    EXPECT_TRUE(all_profiles(settings, "MP5").empty());
    EXPECT_FALSE(settings.update_custom_profile("MP4", "Web", WEB_FIELDS));
    EXPECT_EQ(settings.remove_custom_profiles("MP4", "Web"), 0u);
    ASSERT_TRUE(save_settings(settings));
    EXPECT_EQ(read_file(file), json_text(original));

    EXPECT_EQ(settings.add_custom_profile("MP4", "Web", WEB_FIELDS), c.can_add);
    if (!c.can_add) {
      EXPECT_EQ(settings.document(), original);
    }
  }
}

TEST(Settings, FieldsOfACustomRecordThatAreNotTextAreEmpty) {
  TempDir dir;
  const auto file = dir.write("settings.json", R"({"custom_profiles": {"MP4": [
      {"name": "Ok", "video_codec": "libx264", "crf": 23, "preset": null, "extra_params": ["-an", 1], "description": {"x": 1}},
      {"name": "Args", "extra_params": ["-an", "-sn"], "output_ext": ".m4v"}]}})");
  const AppSettings settings = load_settings(file.string());
  const auto ok = find_profile(settings, "MP4", "\U0001F527 Ok");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->video_codec, "libx264");
  EXPECT_EQ(ok->crf, "");
  EXPECT_EQ(ok->preset, "");
  EXPECT_EQ(ok->description, "");
  EXPECT_TRUE(ok->extra_params.empty());
  EXPECT_EQ(ok->output_ext, std::nullopt);
  const auto args = find_profile(settings, "MP4", "\U0001F527 Args");
  ASSERT_TRUE(args);
  EXPECT_EQ(args->extra_params, (std::vector<std::string>{"-an", "-sn"}));
  EXPECT_EQ(args->output_ext, ".m4v");
}

// The combined lookup: built-ins in catalogue order, then custom profiles in stored
// order; a repeated name keeps its first place and takes the later record.
TEST(Settings, AllProfilesJoinCatalogueAndCustomProfiles) {
  TempDir dir;
  const auto file = dir.write("settings.json", R"({"custom_profiles": {
      "MP4": [{"name": "Tiny", "crf": "40"}, {"name": "Web", "crf": "23"}, {"name": "Tiny", "crf": "41"}],
      "Audio Only": [{"name": "Voice", "audio_codec": "libopus"}]}})");
  const AppSettings settings = load_settings(file.string());
  const auto mp4 = all_profiles(settings, "MP4");
  EXPECT_EQ(display_names(mp4), mp4_names_then({"\U0001F527 Tiny", "\U0001F527 Web"}));
  EXPECT_EQ(mp4[7].record.crf, "41");
  EXPECT_EQ(display_names(all_profiles(settings, "MKV")).size(), 4u);
  EXPECT_EQ(display_names(all_profiles(settings, "mp4")).size(), 0u);

  const struct {
    std::string format, display_name;
    std::optional<std::string> crf;
  } lookups[] = {
      {"MP4", "Balanced H.264", "23"},
      {"MP4", "\U0001F527 Web", "23"},
      {"MP4", "\U0001F527 Tiny", "41"},  // the later of two records with one name
      {"MP4", "\U0001F527 Balanced H.264", std::nullopt},
      {"MP4", "Web", std::nullopt},
      {"MKV", "\U0001F527 Web", std::nullopt},
      {"MP5", "Balanced H.264", std::nullopt},
      {"MP4", "", std::nullopt},
  };
  for (const auto& l : lookups) {
    const auto found = find_profile(settings, l.format, l.display_name);
    EXPECT_EQ(found ? std::optional(found->crf) : std::nullopt, l.crf) << l.format << " / " << l.display_name;
  }
  // The lookup agrees with the list for every entry of it.
  for (const DisplayedProfile& entry : mp4) {
    const auto found = find_profile(settings, "MP4", entry.display_name);
    ASSERT_TRUE(found) << entry.display_name;
    EXPECT_EQ(found->crf, entry.record.crf) << entry.display_name;
    EXPECT_EQ(found->description, entry.record.description) << entry.display_name;
  }
  const auto voice = find_profile(settings, "Audio Only", "\U0001F527 Voice");
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->output_ext, std::nullopt);
}

// Adding, updating and removing custom records, as the profile commands do.
TEST(Settings, CustomProfileRecordsChangeInPlace) {
  TempDir dir;
  const auto file = dir.write("settings.json", R"({"last_format": "MP4"})");
  AppSettings settings = load_settings(file.string());
  ASSERT_TRUE(settings.add_custom_profile("MP4", "Web", {" libx264", "23 ", "fast", "aac", "128k"}));
  EXPECT_EQ(settings.document()["custom_profiles"]["MP4"][0],
            json::parse(R"({"name": "Web", "video_codec": " libx264", "crf": "23 ", "preset": "fast",
                            "audio_codec": "aac", "audio_bitrate": "128k", "extra_params": [],
                            "description": "Custom profile: Web"})"));
  EXPECT_TRUE(settings.has_custom_profile("MP4", "Web"));
  EXPECT_FALSE(settings.has_custom_profile("MP4", "web"));
  EXPECT_FALSE(settings.has_custom_profile("MKV", "Web"));

  // Two records of one name, as only an edited file can hold: update changes the
  // first, remove takes both and keeps the rest in order.
  ASSERT_TRUE(settings.add_custom_profile("MP4", "Small", WEB_FIELDS));
  ASSERT_TRUE(settings.add_custom_profile("MP4", "Web", WEB_FIELDS));
  ASSERT_TRUE(settings.update_custom_profile("MP4", "Web", {"libx265", "28", "slow", "", ""}));
  const json& list = settings.document()["custom_profiles"]["MP4"];
  EXPECT_EQ(list[0]["crf"], "28");
  EXPECT_EQ(list[0]["description"], "Custom profile: Web");
  EXPECT_EQ(list[2]["crf"], "23");
  EXPECT_FALSE(settings.update_custom_profile("MP4", "Nope", WEB_FIELDS));
  EXPECT_EQ(settings.remove_custom_profiles("MP4", "Web"), 2u);
  EXPECT_EQ(display_names(settings.custom_profiles("MP4")), (std::vector<std::string>{"\U0001F527 Small"}));
}

}  // namespace
}  // namespace ostrimo::gui

namespace ostrimo::gui {
namespace {

// The background writer of one key: values handed over faster than the disk takes them
// are passed over but the last one is written; other keys (another window's save, made
// before or after) are merged, never written over; a failure and the first success
// after it are told once each.
TEST(SettingsValueWriter, WritesTheLastValueMergedWithTheRest) {
  TempDir dir;
  const std::string file = (dir.path() / "settings.json").string();
  AppSettings window = load_settings(file);
  window.set_text(LAST_FORMAT, "GIF");
  ASSERT_TRUE(save_settings(window));
  {
    SettingsValueWriter writer(file, window.document(), nullptr);
    for (int i = 1; i <= 200; ++i) writer.hand_over("list", [i] { return json(i); });
    writer.flush();
    EXPECT_EQ(load_settings(file).document().at("list"), 200);
    EXPECT_LT(writer.writes(), 200u);  // the values handed over meanwhile were passed over
    // A save of the window's own change keeps what the writer wrote.
    window.set_text(LAST_PROFILE, "Fast H.264");
    ASSERT_TRUE(save_settings(window));
    writer.hand_over("list", [] { return json("last"); });
  }  // the writer's end writes what is left
  const AppSettings read = load_settings(file);
  EXPECT_EQ(read.document().at("list"), "last");
  EXPECT_EQ(read.text(LAST_FORMAT), "GIF");
  EXPECT_EQ(read.text(LAST_PROFILE), "Fast H.264");
}

TEST(SettingsValueWriter, TellsAFailureOnceAndTheRecovery) {
  TempDir dir;
  dir.write("parent", "in the way");
  const std::string file = (dir.path() / "parent" / "settings.json").string();
  std::mutex mutex;
  std::vector<std::string> told;
  SettingsValueWriter writer(file, default_settings(), [&](const std::string& error) {
    std::lock_guard lock(mutex);
    told.push_back(error);
  });
  for (int i = 0; i < 3; ++i) {
    writer.hand_over("list", [] { return json::array(); });
    writer.flush();
  }
  std::filesystem::remove(dir.path() / "parent");
  writer.hand_over("list", [] { return json::array({1}); });
  writer.flush();
  std::lock_guard lock(mutex);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0], "");
  EXPECT_EQ(told[1], "");
  EXPECT_EQ(load_settings(file).document().at("list"), json::array({1}));
  EXPECT_EQ(load_settings(file).text(LAST_FORMAT), "MP4");
}

// Several keys handed over to one writer: each key's last value is written, none is
// passed over for another's, and a file that has gone is made anew from the fallback.
TEST(SettingsValueWriter, EachKeyKeepsItsLastValue) {
  TempDir dir;
  const std::string file = (dir.path() / "settings.json").string();
  {
    SettingsValueWriter writer(file, default_settings(), nullptr);
    for (int i = 1; i <= 50; ++i) {
      writer.hand_over(LAST_FORMAT, [i] { return json(i % 2 ? "GIF" : "MKV"); });
      writer.hand_over("list", [i] { return json(i); });
    }
    writer.hand_over(LAST_PATH, [] { return json("/media"); });
    writer.flush();
    const AppSettings read = load_settings(file);
    EXPECT_EQ(read.text(LAST_FORMAT), "MKV");
    EXPECT_EQ(read.document().at("list"), 50);
    EXPECT_EQ(read.text(LAST_PATH), "/media");
    EXPECT_EQ(read.text(LAST_PROFILE), "Balanced H.264");  // from the fallback
    std::filesystem::remove(file);
    writer.hand_over(LAST_PROFILE, [] { return json("Fast H.264"); });
  }  // the writer's end writes what is left
  const AppSettings read = load_settings(file);
  EXPECT_EQ(read.text(LAST_PROFILE), "Fast H.264");
  EXPECT_EQ(read.text(LAST_FORMAT), "MP4");  // the fallback's: the file was gone
}

}  // namespace
}  // namespace ostrimo::gui
