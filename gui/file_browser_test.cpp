// The browser panel and the drive picker in a real Tk on a private X server, driven
// through the same widgets, bindings and variables a person's clicks and keys reach.
#include "gui/file_browser.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/path_text.hpp"
#include "gui/tk/dialogs.hpp"
#include "gui/tk/tk_session.hpp"
#include "platform/host_system.hpp"
#include "platform/fake_drives.hpp"
#include "testing/file_permissions.hpp"
#include "testing/program_sandbox.hpp"
#include "gui/tk/scripted_dialogs.hpp"
#include "testing/xvfb_display.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The boxes shown since the last call, as "title: message".
Texts take_boxes(testing::ScriptedDialogs& dialogs) {
  Texts boxes;
  for (const testing::ShownDialog& shown : dialogs.take_shown()) boxes.push_back(shown.title + ": " + shown.message);
  return boxes;
}

void make_file(const fs::path& path, std::uintmax_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, bytes);
}

class FileBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = tk::TkSession::open("ostrimo_browser_test");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<tk::TkSession>>(opened)) << std::get<std::string>(opened);
    tk = std::move(std::get<std::unique_ptr<tk::TkSession>>(opened));
    tk->set_var("filename", "");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::current_path(start_directory, ignored);
  }

  // Builds the panel as the main window does: construct, build into a container, refresh.
  void open_browser(const std::optional<std::string>& initial_path, BrowserSystem system) {
    tk->must({"frame", ".container"});
    tk->must({"pack", ".container", "-fill", "x", "-padx", "10", "-pady", "5"});
    BrowserHost host{*tk, dialogs, ".", [this](const std::string& folder) { remembered.push_back(folder); }};
    browser = std::make_unique<FileBrowser>(
        host, [this](const std::string& path) { selected.push_back(path); }, "filename", initial_path,
        std::move(system));
    browser->create_browser_ui(".container");
    browser->refresh_view();
    tk->update();
  }
  // This machine's browser rules and drives, with a home folder of the test's own.
  BrowserSystem this_machine(const fs::path& home) {
    BrowserSystem system = this_system();
    system.home = home.string();
    return system;
  }

  Texts rows(const std::string& list) {
    Texts out;
    const int size = std::stoi(tk->must({list, "size"}));
    for (int i = 0; i < size; ++i) out.push_back(tk->must({list, "get", std::to_string(i)}));
    return out;
  }
  std::string path_field() { return tk->read_var(browser->path_var); }
  std::string count_label() { return tk->must({browser->file_count_label, "cget", "-text"}); }

  // A person's double-click on a row: two presses of button 1 on it; the list's own
  // bindings select the row, the panel's binding acts.
  void double_click(const std::string& list, int row) {
    tk->must({list, "see", std::to_string(row)});
    tk->update();
    const std::string box = tk->must({list, "bbox", std::to_string(row)});
    const int x = std::stoi(box.substr(0, box.find(' '))) + 2;
    const int y = std::stoi(box.substr(box.find(' ') + 1)) + 2;
    for (int click = 0; click < 2; ++click) {
      tk->must({"event", "generate", list, "<ButtonPress-1>", "-x", std::to_string(x), "-y", std::to_string(y)});
      tk->must({"event", "generate", list, "<ButtonRelease-1>", "-x", std::to_string(x), "-y", std::to_string(y)});
    }
    tk->update();
  }
  // Return typed in the path field.
  void type_path(const std::string& text) {
    tk->set_var(browser->path_var, text);
    tk->must({"focus", "-force", browser->path_entry});
    tk->update();
    tk->must({"event", "generate", browser->path_entry, "<Return>"});
    tk->update();
  }
  void click(const std::string& button) { tk->must({button, "invoke"}); }
  void select_rows(const std::string& list, std::initializer_list<int> indices) {
    tk->must({list, "selection", "clear", "0", "end"});
    for (int i : indices) tk->must({list, "selection", "set", std::to_string(i)});
  }

  fs::path start_directory = fs::current_path();
  testing::XvfbDisplay display;
  std::unique_ptr<tk::TkSession> tk;
  testing::ScriptedDialogs dialogs;
  std::unique_ptr<FileBrowser> browser;
  Texts remembered;
  Texts selected;
};

TEST_F(FileBrowserTest, ListsAFolderAndSelectsFilesByTheirOwnPaths) {
  testing::TempDir dir;
  const fs::path& d = dir.path();
  for (const char* folder : {"b", "A", "c", ".cache", "💾 Backup"}) fs::create_directories(dir.at(folder));
  make_file(d / "Trip (part 2).mp4", 1048576 * 3 / 2);
  make_file(d / "empty.mp4", 0);
  make_file(d / "MOVIE.MKV", 1048576);
  for (const char* skipped : {"notes.txt", ".mp4", "mp4"}) make_file(d / skipped, 1);
  // A dangling link is left out; a backslash and bytes that are not UTF-8 are only
  // names on POSIX systems, so Windows gets UTF-8 names in their places.
  const bool posix = !platform::HOST_IS_WINDOWS;
  if (posix) fs::create_symlink(d / "gone.mp4", d / "clip.mp4");
  const std::string tcl_like = posix ? "x [exec rm -rf y] {z} $HOME \\ ; w.webm" : "x [exec rm -rf y] {z} $HOME ; w.webm";
  const std::string bad_bytes = posix ? "bad \xe9 byte.mp3" : "bad é byte.mp3";
  const std::string awkward[] = {tcl_like, "-rf.mov", "📁 fake.mp4", "Überfahrt 🎬.mkv", bad_bytes};
  for (const std::string& name : awkward) make_file(dir.at(name), 0);

  open_browser(d.string(), this_machine(d));
  EXPECT_EQ(path_field(), d.string());
  EXPECT_EQ(remembered, Texts{d.string()});
  EXPECT_EQ(rows(browser->folder_list), (Texts{"📁 .cache", "📁 A", "📁 b", "📁 c", "📁 💾 Backup"}));
  EXPECT_EQ(rows(browser->file_list),
            (Texts{"-rf.mov (0.0 MB)", (posix ? "bad \xef\xbf\xbd byte.mp3" : bad_bytes) + " (0.0 MB)",
                   "empty.mp4 (0.0 MB)", "MOVIE.MKV (1.0 MB)", "Trip (part 2).mp4 (1.5 MB)", tcl_like + " (0.0 MB)",
                   "Überfahrt 🎬.mkv (0.0 MB)", "📁 fake.mp4 (0.0 MB)"}));
  EXPECT_EQ(count_label(), "8 media file(s)");
  EXPECT_TRUE(take_boxes(dialogs).empty());

  // Every row selects its own file, by a double-click or by Select File.
  const Texts files = {"-rf.mov", bad_bytes, "empty.mp4", "MOVIE.MKV", "Trip (part 2).mp4",
                       tcl_like, "Überfahrt 🎬.mkv", "📁 fake.mp4"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i % 2 == 0) {
      double_click(browser->file_list, static_cast<int>(i));
    } else {
      select_rows(browser->file_list, {static_cast<int>(i)});
      click(browser->select_button);
    }
    ASSERT_EQ(selected.size(), i + 1);
    EXPECT_EQ(selected.back(), join_path(d.string(), files[i]));
    EXPECT_EQ(tk->read_var("filename"), join_path(d.string(), files[i]));
  }

  // Two rows selected: the upper one counts. None: nothing happens.
  selected.clear();
  select_rows(browser->file_list, {4, 2});
  click(browser->select_button);
  EXPECT_EQ(selected, Texts{(d / "empty.mp4").string()});
  select_rows(browser->file_list, {});
  click(browser->select_button);
  EXPECT_EQ(selected.size(), 1u);

  // A file gone since the listing is not selected, and nothing is said.
  fs::remove(d / "MOVIE.MKV");
  select_rows(browser->file_list, {3});
  click(browser->select_button);
  EXPECT_EQ(selected.size(), 1u);
  EXPECT_TRUE(take_boxes(dialogs).empty());

  // A folder named like a drive row is entered as a folder.
  double_click(browser->folder_list, 4);
  EXPECT_EQ(path_field(), join_path(d.string(), "💾 Backup"));
  EXPECT_EQ(count_label(), "0 media file(s)");
  EXPECT_TRUE(rows(browser->folder_list).empty());
}

TEST_F(FileBrowserTest, Navigates) {
  testing::TempDir dir;
  const fs::path& d = dir.path();
  fs::create_directories(d / "A" / "deeper");
  fs::create_directories(d / "odd [name] {x} $y");
  make_file(d / "A" / "clip.mp4", 1);
  open_browser(std::nullopt, this_machine(d / "A"));  // no remembered folder: home
  EXPECT_EQ(path_field(), (d / "A").string());

  click(browser->up_button);
  EXPECT_EQ(browser->current_path(), d.string());
  EXPECT_EQ(rows(browser->folder_list), (Texts{"📁 A", "📁 odd [name] {x} $y"}));
  double_click(browser->folder_list, 1);
  EXPECT_EQ(path_field(), (d / "odd [name] {x} $y").string());
  click(browser->home_button);
  EXPECT_EQ(path_field(), (d / "A").string());
  EXPECT_EQ(rows(browser->file_list), Texts{"clip.mp4 (0.0 MB)"});

  // Typed paths: a folder, a file, nothing there, the working folder. A POSIX folder
  // text drops a trailing separator; one with drive letters stays as typed.
  type_path((d / "A" / "deeper").string() + (platform::HOST_IS_WINDOWS ? "" : "/"));
  EXPECT_EQ(path_field(), (d / "A" / "deeper").string());
  for (const std::string& typed : {(d / "A" / "clip.mp4").string(), std::string("/no/such/place")}) {
    type_path(typed);
    EXPECT_EQ(take_boxes(dialogs), Texts{"Error: Invalid directory path"});
    EXPECT_EQ(path_field(), typed);  // the field keeps what was typed
    EXPECT_EQ(browser->current_path(), (d / "A" / "deeper").string());
  }
  fs::current_path(d / "A");
  type_path("");
  EXPECT_EQ(path_field(), ".");
  EXPECT_EQ(rows(browser->folder_list), Texts{"📁 deeper"});
  double_click(browser->file_list, 0);
  EXPECT_EQ(selected, Texts{"clip.mp4"});

  // The classic file dialog's choice: a file shows its folder; nothing there changes nothing.
  browser->set_path((d / "A" / "clip.mp4").string());
  EXPECT_EQ(browser->current_path(), (d / "A").string());
  browser->set_path((d / "missing" / "x.mp4").string());
  EXPECT_EQ(browser->current_path(), (d / "A").string());
  EXPECT_TRUE(take_boxes(dialogs).empty());
}

// What only POSIX systems have: the root "/" that Drives shows, a name longer than the
// system allows, and folder names that are not UTF-8.
TEST_F(FileBrowserTest, NavigatesThePosixRootAndNamesThatAreNotUtf8) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "no root \"/\", no names that are not UTF-8 on Windows";
  testing::TempDir dir;
  const fs::path& d = dir.path();
  make_file(d / "A" / "clip.mp4", 1);
  open_browser(std::nullopt, this_machine(d / "A"));

  type_path("/" + std::string(300, 'n'));
  EXPECT_EQ(take_boxes(dialogs), Texts{"Error: Cannot navigate to path: File name too long"});
  fs::current_path(d / "A");
  type_path("");
  click(browser->up_button);  // "." has no parent
  EXPECT_EQ(path_field(), ".");

  // A folder whose name is not UTF-8: shown readably, entered, and Return in the
  // unchanged field still means that folder.
  const std::string latin1 = (d / "caf\xe9").string();
  make_file(fs::path(latin1) / "clip.mp4", 0);
  browser->set_path(latin1);
  EXPECT_EQ(path_field(), (d / "caf\xef\xbf\xbd").string());
  type_path(path_field());
  EXPECT_TRUE(take_boxes(dialogs).empty());
  EXPECT_EQ(browser->current_path(), latin1);
  EXPECT_EQ(remembered.back(), latin1);
  double_click(browser->file_list, 0);
  EXPECT_EQ(selected.back(), latin1 + "/clip.mp4");

  // Drives shows the root; Up there does nothing.
  click(browser->drives_button);
  EXPECT_EQ(path_field(), "/");
  EXPECT_EQ(remembered.back(), "/");
  const std::size_t refreshes = remembered.size();
  click(browser->up_button);
  EXPECT_EQ(path_field(), "/");
  EXPECT_EQ(remembered.size(), refreshes);
  EXPECT_TRUE(take_boxes(dialogs).empty());
}

TEST_F(FileBrowserTest, AFolderThatCannotBeReadStaysShownAndRemembered) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "permission bits do not refuse anything on Windows";
  testing::TempDir dir;
  const fs::path& d = dir.path();
  make_file(d / "locked" / "a.mp4", 1);
  make_file(d / "b.mp4", 1);
  make_file(d / "file.mkv", 1);
  fs::permissions(d / "locked", fs::perms::none);
  testing::FilePermissionsEnforced enforced;
  ASSERT_TRUE(enforced.active()) << "cannot give up the capabilities that bypass file permissions";

  // A remembered path that is a file is shown, and fails to read.
  open_browser((d / "file.mkv").string(), this_machine(d));
  EXPECT_EQ(take_boxes(dialogs), Texts{"Error: Error reading directory: Not a directory"});
  EXPECT_EQ(remembered, Texts{(d / "file.mkv").string()});
  EXPECT_EQ(count_label(), "");
  click(browser->up_button);
  EXPECT_EQ(count_label(), "2 media file(s)");

  double_click(browser->folder_list, 0);
  EXPECT_EQ(take_boxes(dialogs), Texts{"Error: Permission denied to access this folder"});
  EXPECT_EQ(path_field(), (d / "locked").string());
  EXPECT_EQ(remembered.back(), (d / "locked").string());
  EXPECT_TRUE(rows(browser->folder_list).empty());
  EXPECT_TRUE(rows(browser->file_list).empty());
  EXPECT_EQ(count_label(), "2 media file(s)");  // kept from before
  click(browser->refresh_button);
  EXPECT_EQ(take_boxes(dialogs), Texts{"Error: Permission denied to access this folder"});
  click(browser->up_button);
  EXPECT_EQ(browser->current_path(), d.string());

  fs::remove(d / "b.mp4");
  fs::remove(d / "file.mkv");
  fs::permissions(d / "locked", fs::perms::owner_all);
  fs::remove_all(d / "locked");
  EXPECT_EQ(rows(browser->file_list), (Texts{"b.mp4 (0.0 MB)", "file.mkv (0.0 MB)"}));
  click(browser->refresh_button);
  EXPECT_EQ(count_label(), "0 media file(s)");
}

// Drive letters on this machine's file system: folders named "C:\" and "D:\" in the
// working directory stand for the drive roots.
class DrivePickerTest : public FileBrowserTest {
 protected:
  void SetUp() override {
    if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "folders named \"C:\\\" stand for drives: only POSIX names hold them";
    FileBrowserTest::SetUp();
    fs::current_path(dir.path());
    // "C:\\Videos" is one name here, beside the folder "C:\\" that holds "Videos".
    for (const char* root : {"C:\\", "D:\\", "c:\\"}) fs::create_directories(dir.path() / root / "Videos");
    for (const char* folder : {"C:\\Videos", "D:\\Videos"}) fs::create_directories(dir.path() / folder);
    drives.mask = 0b1100;
    drives.existing_roots = {"C:\\", "D:\\"};
    drives.types = {{"C:\\", 3}, {"D:\\", 5}};
    drives.volumes = {{"C:\\", "System [x] {y}"}};
  }
  BrowserSystem windows() { return {true, &drives, "C:\\"}; }

  // Runs `open`, and `step` inside the picker's own event loop once the picker is up.
  // A picker still open after 20 s is closed, so a failing test cannot hang.
  void with_picker(const std::function<void()>& open, std::function<void()> step) {
    tk->define_command("picker_test_step", [this, step = std::move(step)] {
      ASSERT_FALSE(browser->drive_picker.empty());
      // The picker takes the grab once it is visible; the step waits for that.
      if (tk->must({"grab", "current"}).empty()) {
        tk->must({"after", "10", "picker_test_step"});
        return;
      }
      step();
    });
    tk->define_command("picker_test_timeout", [this] {
      ADD_FAILURE() << "the picker stayed open, or never took the input grab";
      browser->cancel();
    });
    tk->must({"after", "idle", "picker_test_step"});
    const std::string timeout = tk->must({"after", "20000", "picker_test_timeout"});
    open();
    tk->must({"after", "cancel", timeout});
    tk->must({"after", "cancel", "picker_test_step"});
  }
  std::string option(const std::string& widget, const std::string& name) {
    return tk->must({widget, "cget", name});
  }

  testing::TempDir dir;
  testing::FakeDrives drives;
};

TEST_F(DrivePickerTest, DriveRowsAndThePickerReachTheOtherDrives) {
  open_browser("C:\\", windows());
  EXPECT_EQ(browser->drives_button, "");  // no Drives button with drive letters
  EXPECT_EQ(rows(browser->folder_list), (Texts{"💾 D:", "📁 Videos"}));
  double_click(browser->folder_list, 0);
  EXPECT_EQ(path_field(), "D:\\");
  EXPECT_EQ(rows(browser->folder_list), (Texts{"💾 C:", "📁 Videos"}));
  double_click(browser->folder_list, 1);
  EXPECT_EQ(path_field(), "D:\\Videos");
  click(browser->up_button);
  EXPECT_EQ(path_field(), "D:\\");

  // Up at a drive root opens the picker on the current drive.
  bool stepped = false;
  with_picker([&] { click(browser->up_button); }, [&] {
    stepped = true;
    const std::string& p = browser->drive_picker;
    EXPECT_EQ(tk->must({"wm", "title", p}), "Select Drive");
    EXPECT_EQ(tk->must({"wm", "transient", p}), ".");
    EXPECT_EQ(tk->must({"grab", "current"}), p);
    EXPECT_EQ(option(p + ".count", "-text"), "Found 2 drive(s)");
    EXPECT_EQ(rows(browser->drive_picker_list), (Texts{"💾 C:\\ - System [x] {y} (Fixed)", "💾 D:\\ (CD-ROM)"}));
    EXPECT_EQ(tk->must({browser->drive_picker_list, "curselection"}), "1");
    EXPECT_EQ(option(browser->drive_picker_list, "-background"), "#211712");
    EXPECT_EQ(option(browser->drive_picker_list, "-selectbackground"), "#874d33");
    EXPECT_EQ(option(p + ".count", "-foreground"), "#b1927e");
    EXPECT_EQ(option(p + ".buttons.select", "-background"), "#166a03");
    EXPECT_EQ(option(p + ".buttons.select", "-activebackground"), "#2bbf08");
    EXPECT_EQ(option(p + ".buttons.cancel", "-activebackground"), "#95664e");
    // Select without a row does nothing; a double-click on a row selects at once.
    select_rows(browser->drive_picker_list, {});
    click(p + ".buttons.select");
    EXPECT_EQ(tk->must({"winfo", "exists", p}), "1");
    double_click(browser->drive_picker_list, 0);
  });
  EXPECT_TRUE(stepped);
  EXPECT_EQ(path_field(), "C:\\");
  EXPECT_EQ(tk->must({"winfo", "exists", ".drive_picker"}), "0");
  EXPECT_EQ(tk->must({"grab", "current"}), "");
  EXPECT_EQ(rows(browser->folder_list), (Texts{"💾 D:", "📁 Videos"}));
  EXPECT_TRUE(take_boxes(dialogs).empty());
}

TEST_F(DrivePickerTest, CancelChangesNothingAndDrivesThatCannotBeReadAreReported) {
  open_browser("C:\\", windows());
  with_picker([&] { click(browser->up_button); }, [&] { click(browser->drive_picker + ".buttons.cancel"); });
  EXPECT_EQ(path_field(), "C:\\");
  EXPECT_EQ(remembered.size(), 1u);

  // A drive without a folder behind it: the error is shown while the picker is open,
  // and the browser stays on that drive.
  drives.mask = 0b11100;
  with_picker([&] { click(browser->up_button); }, [&] {
    select_rows(browser->drive_picker_list, {2});
    click(browser->drive_picker + ".buttons.select");
  });
  EXPECT_EQ(take_boxes(dialogs), Texts{"Error: Error reading directory: No such file or directory"});
  EXPECT_EQ(path_field(), "E:\\");
}

TEST_F(DrivePickerTest, FallbacksAndNoDrives) {
  open_browser("c:\\", windows());  // a lower-case letter gets no pre-selection
  drives.mask = 0;                  // a mask of 0: C to G are tried
  drives.existing_roots = {"C:\\", "H:\\"};
  with_picker([&] { browser->show_drives(); }, [&] {
    EXPECT_EQ(rows(browser->drive_picker_list), Texts{"💾 C:\\ - System [x] {y} (Fixed)"});
    EXPECT_EQ(tk->must({browser->drive_picker_list, "curselection"}), "");
    tk->must({"destroy", browser->drive_picker});  // the window manager's close button
  });
  EXPECT_EQ(path_field(), "c:\\");

  drives.existing_roots.clear();
  browser->show_drives();
  EXPECT_EQ(take_boxes(dialogs), Texts{"No Drives Found: Could not detect any drives. This might be a permissions "
                                  "issue.\n\nTry typing the drive path directly in the path bar (e.g., E:\\)"});
}

}  // namespace
}  // namespace ostrimo::gui
