/*
 * Checks the browser's listing and path functions against real temporary folders, and the
 * drive-letter rules against a fake set of drives. Most tests build a folder, call list_folder
 * with posix_system and compare the row texts, while the row paths are checked separately because
 * they keep the bytes on disk. The path functions take the kind of system as an argument, so
 * tables of Windows paths run on other hosts too. Where the order of equal names matters, the
 * expected order is read from the directory itself.
 */
#include "gui/browser_listing.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "common/path_text.hpp"
#include "common/utf8_text.hpp"
#include "platform/host_system.hpp"
#include "platform/utf8_path.hpp"
#include "platform/fake_drives.hpp"
#include "testing/file_permissions.hpp"
#include "testing/named_pipe.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/test_seed.hpp"

namespace ostrimo::gui {
namespace {

namespace fs = std::filesystem;
using testing::FakeDrives;
using testing::TempDir;

constexpr std::uintmax_t MIB = 1048576;

// The null drives pointer and the false flag mean that list_folder makes no drive rows and joins
// paths by the host's rules.
BrowserSystem posix_system(const std::string& home = "/home/user") { return {false, nullptr, home}; }

// Missing parent folders are made as well. The size is set by resizing an empty file, so a large
// file needs no content written.
void make_file(const fs::path& path, std::uintmax_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, bytes);
}

std::vector<std::string> texts(const std::vector<FolderRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.text);
  return out;
}

std::vector<std::string> texts(const std::vector<FileRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.text);
  return out;
}

// One folder with the cases that decide what is listed and in which order.
TEST(BrowserListing, FoldersFirstThenMediaFilesByLowerCasedName) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "symbolic links and FIFOs are POSIX file system entries";
  TempDir dir;
  const fs::path& d = dir.path();
  // The folder named like a drive row must still come out as an ordinary folder. Its name begins
  // with a non-ASCII byte, which sorts after the ASCII names.
  for (const char* folder : {"b", "A", "c", ".cache", "💾 Backup"}) fs::create_directories(d / folder);
  make_file(d / "Trip (part 2).mp4", MIB * 3 / 2);
  make_file(d / "empty.mp4", 0);
  // 12,900,000 / 1,048,576 is about 12.302, shown as 12.3.
  make_file(d / "MOVIE.MKV", 12'900'000);
  make_file(d / "song.FLAC", 1);
  // None of these has a media extension: the dot of ".mp4" is its first character, "mp4" has no
  // dot, "trailing." ends in its dot, and "clip.mp4.part" counts by its last part only.
  for (const char* skipped : {"notes.txt", ".mp4", "mp4", "trailing.", "clip.mp4.part"}) make_file(d / skipped, 10);
  // A link to a folder is listed as a folder, under the link's own name.
  fs::create_directory_symlink(d / "A", d / "link to A");
  fs::create_symlink(d / "missing.mp4", d / "clip.mp4");  // dangling: its size cannot be read
  // A pipe with a media name is listed too, with a size of zero.
  ASSERT_TRUE(testing::make_named_pipe(d / "pipe.mp3"));

  const FolderListing listing = list_folder(d.string(), posix_system());

  EXPECT_EQ(listing.failure, FolderListing::Failure::none);
  EXPECT_EQ(texts(listing.folder_rows), (std::vector<std::string>{"📁 .cache", "📁 A", "📁 b", "📁 c", "📁 link to A",
                                                                  "📁 💾 Backup"}));
  for (const auto& row : listing.folder_rows) {
    EXPECT_EQ(row.kind, FolderRow::Kind::folder) << row.text;  // also the one named like a drive
    EXPECT_TRUE(fs::is_directory(row.target)) << row.target;
  }
  // Comparison is by lower-cased name, so "MOVIE.MKV" falls between "empty.mp4" and "pipe.mp3".
  // The dangling "clip.mp4" has no row and does not make the listing fail.
  EXPECT_EQ(texts(listing.file_rows), (std::vector<std::string>{"empty.mp4 (0.0 MB)", "MOVIE.MKV (12.3 MB)",
                                                                "pipe.mp3 (0.0 MB)", "song.FLAC (0.0 MB)",
                                                                "Trip (part 2).mp4 (1.5 MB)"}));
  EXPECT_EQ(listing.file_rows.back().path, (d / "Trip (part 2).mp4").string());
  EXPECT_EQ(media_count_text(listing.file_rows.size()), "5 media file(s)");
}

TEST(BrowserListing, EmptyFolder) {
  TempDir dir;
  const FolderListing listing = list_folder(dir.path().string(), posix_system());
  EXPECT_EQ(listing.failure, FolderListing::Failure::none);
  EXPECT_TRUE(listing.folder_rows.empty());
  EXPECT_TRUE(listing.file_rows.empty());
  EXPECT_EQ(media_count_text(0), "0 media file(s)");
  EXPECT_EQ(media_count_text(1), "1 media file(s)");
}

// Names that differ only in case keep the order in which the directory gave them.
TEST(BrowserListing, EqualKeysKeepListingOrder) {
  TempDir dir;
  // On a file system that ignores case the first four names are one file. The test still holds,
  // since the expected rows come from what the directory really contains.
  for (const char* name : {"clip.mp4", "CLIP.mp4", "Clip.mp4", "cLiP.mp4", "x.mp4"}) make_file(dir.path() / name, 0);
  std::vector<std::string> listed;
  // This relies on two readings of an unchanged folder giving the same order. "x.mp4" is held back
  // because its key sorts after the others, wherever the directory puts it.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename() != "x.mp4") listed.push_back(entry.path().filename().string() + " (0.0 MB)");
  }
  listed.push_back("x.mp4 (0.0 MB)");
  EXPECT_EQ(texts(list_folder(dir.path().string(), posix_system()).file_rows), listed);
}

// Random folders full of names that differ only in letter case (ASCII, Latin, Greek,
// Cyrillic): folders come first, each group is ordered by lower-cased name, and names
// that lower-case alike keep the order in which the directory lists them.
TEST(BrowserListing, RandomFoldersSortStablyByLowerCasedName) {
  const std::uint64_t seed = testing::test_seed(20261215);
  // The trace adds the seed to a failure's message, so that the same random folders can be made
  // again.
  SCOPED_TRACE(testing::seed_text(seed));
  std::mt19937_64 random(seed);
  // Each pair is one letter in lower and upper case, as UTF-8 bytes. The space has no case, so
  // both halves are the same.
  const std::pair<const char*, const char*> letters[] = {{"a", "A"}, {"b", "B"}, {"\xc3\xa4", "\xc3\x84"},
                                                         {"\xcf\x89", "\xce\xa9"}, {"\xd0\xb6", "\xd0\x96"}, {" ", " "}};
  const char* endings[] = {".mp4", ".MP4", ".Mkv", ".txt", ""};
  for (int round = 0; round < 15; ++round) {
    TempDir dir;
    const int entries = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < entries; ++i) {
      std::string name;
      // Names of one to three letters from so small a set often differ in case alone, which is
      // what the stability check needs.
      for (std::size_t length = 1 + random() % 3; length > 0; --length) {
        const auto& letter = letters[random() % std::size(letters)];
        name += (random() & 1) ? letter.first : letter.second;
      }
      name += endings[random() % std::size(endings)];
      if (platform::HOST_IS_WINDOWS && name.back() == ' ') continue;  // Windows drops trailing spaces
      const fs::path path = dir.at(name);
      // A name drawn twice is left as it was first made, so a file is not replaced by a folder or
      // the other way round.
      if (fs::exists(path)) continue;
      if (random() % 3 == 0) {
        fs::create_directory(path);
      } else {
        make_file(path, 0);
      }
    }
    // What the listing must show, in the directory's own order.
    std::vector<std::string> folders, files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = platform::path_to_utf8(entry.path().filename());
      if (entry.is_directory()) folders.push_back(name);
      else if (is_media_name(name)) files.push_back(name);
    }
    const FolderListing listing = list_folder(dir.path().string(), posix_system());
    // The assertions return from this lambda only, so a failure among the folders does not keep
    // the files from being checked.
    const auto check = [&](std::vector<std::string> shown, const std::vector<std::string>& listed) {
      // This comes first because the searches below need every shown name to be among the listed
      // ones.
      ASSERT_TRUE(std::is_permutation(shown.begin(), shown.end(), listed.begin(), listed.end()))
          << "round " << round << ": shown " << ::testing::PrintToString(shown) << ", listed "
          << ::testing::PrintToString(listed);
      // Comparing neighbours is enough: once the keys are in order, equal keys stand side by side,
      // so a swap within such a group shows up in some neighbouring pair.
      for (std::size_t i = 1; i < shown.size(); ++i) {
        const std::string before = to_lower_text(shown[i - 1]), after = to_lower_text(shown[i]);
        ASSERT_LE(before, after) << "round " << round;
        if (before == after) {
          const auto first = std::find(listed.begin(), listed.end(), shown[i - 1]);
          ASSERT_LT(first, std::find(listed.begin(), listed.end(), shown[i]))
              << "round " << round << ": " << shown[i - 1] << " and " << shown[i] << " swapped";
        }
      }
    };
    std::vector<std::string> shown_folders, shown_files;
    // The names made here are valid UTF-8, so the readable text of a row can be compared with the
    // name on disk.
    for (const auto& row : listing.folder_rows) shown_folders.push_back(folder_name_of_row(row.text));
    for (const auto& row : listing.file_rows) shown_files.push_back(file_name(row.path));
    check(shown_folders, folders);
    check(shown_files, files);
  }
}

// Every name lists as itself and its row keeps the file's own path; names that are not
// UTF-8 list readably.
TEST(BrowserListing, AwkwardNamesListAsThemselves) {
  // The name is what is created on disk, and shown is what the row text must make of it. They
  // differ only for bytes that are not UTF-8.
  struct Case {
    std::string name;
    std::string shown;
  };
  std::vector<Case> cases = {
      {"-rf.mkv", "-rf.mkv"},
      {"Überfahrt é 🎬.webm", "Überfahrt é 🎬.webm"},
      {"📁 not a folder.mp4", "📁 not a folder.mp4"},
      {"a (b) (c.mp4", "a (b) (c.mp4"},
  };
  // Only POSIX names hold a backslash, a colon and bytes that are not UTF-8.
  if (platform::HOST_IS_WINDOWS) {
    cases.push_back({"my clip [1] {x} $HOME ; rm.mp4", "my clip [1] {x} $HOME ; rm.mp4"});
  } else {
    // The name holds a backslash followed by the letter n, not a line break.
    cases.push_back({"my clip [1] {x} $HOME \\n; rm.mp4", "my clip [1] {x} $HOME \\n; rm.mp4"});
    cases.push_back({"💾 D:.mp3", "💾 D:.mp3"});
    // The byte E9 announces a longer UTF-8 sequence that the following dot does not continue, so
    // the row shows the replacement character in its place.
    cases.push_back({"caf\xe9.mp4", "caf\xef\xbf\xbd.mp4"});
  }
  for (const auto& c : cases) {
    TempDir dir;
    make_file(dir.at(c.name), MIB);
    // This folder's name ends in a media extension too, yet it must appear among the folders and
    // not add a second file row.
    fs::create_directory(dir.at("dir " + c.name));
    const FolderListing listing = list_folder(dir.path().string(), posix_system());
    ASSERT_EQ(listing.file_rows.size(), 1u) << c.shown;
    EXPECT_EQ(listing.file_rows[0].text, c.shown + " (1.0 MB)");
    // The path must hold the original bytes, not the readable text, or the file could not be
    // opened by it.
    EXPECT_EQ(listing.file_rows[0].path, join_path(dir.path().string(), c.name));
    ASSERT_EQ(listing.folder_rows.size(), 1u) << c.shown;
    EXPECT_EQ(listing.folder_rows[0].text, "📁 dir " + c.shown);
    EXPECT_EQ(listing.folder_rows[0].target, join_path(dir.path().string(), "dir " + c.name));
  }
}

TEST(BrowserListing, SizesAreMebibytesWithOneDecimal) {
  // The step from 0.0 to 0.1 lies at 0.05 * 1,048,576 = 52,428.8 bytes, so 52,428 still shows 0.0
  // and 52,429 shows 0.1. One million bytes is about 0.954 and rounds up to 1.0.
  const struct {
    std::uintmax_t bytes;
    const char* text;
  } cases[] = {
      {0, "f (0.0 MB)"},         {MIB * 3 / 2, "f (1.5 MB)"},     {1'000'000, "f (1.0 MB)"},
      {52'428, "f (0.0 MB)"},    {52'429, "f (0.1 MB)"},          {MIB * 1024 * 5, "f (5120.0 MB)"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_row_text("f", c.bytes), c.text) << c.bytes;
}

TEST(BrowserListing, RowTextsGiveBackNames) {
  const struct {
    const char* row;
    const char* name;
  } file_cases[] = {
      {"Trip (part 2).mp4 (1.5 MB)", "Trip (part 2).mp4"},
      {"plain.mp4 (0.0 MB)", "plain.mp4"},
      {"no suffix", "no suffix"},
  };
  for (const auto& c : file_cases) EXPECT_EQ(file_name_of_row(c.row), c.name) << c.row;
  EXPECT_EQ(folder_name_of_row("📁 Holiday"), "Holiday");
  // Only the first sign belongs to the row; the second is part of the folder's name.
  EXPECT_EQ(folder_name_of_row("📁 📁 twice"), "📁 twice");
}

TEST(BrowserListing, MediaNameRule) {
  // In "..mp4" the last dot is the second character, so an extension counts, unlike in ".mp4". The
  // trailing space of "clip.mp4 " becomes part of its extension and makes it unknown.
  const struct {
    const char* name;
    bool media;
  } cases[] = {
      {"Movie.MP4", true}, {"song.FLAC", true}, {"a.b.mkv", true},   {"..mp4", true},
      {"notes.txt", false}, {".mp4", false},     {"mp4", false},      {"clip.", false},
      {"clip.mp4 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_media_name(c.name), c.media) << c.name;
}

TEST(BrowserListing, FailuresEmptyTheListsAndSayWhy) {
  TempDir dir;
  make_file(dir.path() / "file.mp4", 1);
  // Both failures are of the other kind, so the message carries the system's own description after
  // the fixed prefix.
  const struct {
    std::string folder;
    FolderListing::Failure failure;
    const char* message;
  } cases[] = {
      {(dir.path() / "missing").string(), FolderListing::Failure::other,
       "Error reading directory: No such file or directory"},
      {(dir.path() / "file.mp4").string(), FolderListing::Failure::other, "Error reading directory: Not a directory"},
  };
  for (const auto& c : cases) {
    const FolderListing listing = list_folder(c.folder, posix_system());
    EXPECT_EQ(listing.failure, c.failure) << c.folder;
    EXPECT_EQ(listing_failure_message(listing), c.message);
    EXPECT_TRUE(listing.folder_rows.empty() && listing.file_rows.empty());
  }
}

TEST(BrowserListing, RefusedPermissions) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "permission bits do not refuse anything on Windows";
  TempDir dir;
  const fs::path locked = dir.path() / "locked";
  const fs::path unsearchable = dir.path() / "unsearchable";
  make_file(locked / "a.mp4", 1);
  make_file(unsearchable / "a.mp4", 1);
  // The files are made before the permissions are taken away, since afterwards nothing could be
  // created inside. This folder cannot even be read, so the listing fails at once.
  fs::permissions(locked, fs::perms::none);
  // With read but no search permission the names can be listed, but the size of "a.mp4" cannot be
  // looked up. This reaches the failure inside the loop of list_folder.
  fs::permissions(unsearchable, fs::perms::owner_read);
  testing::FilePermissionsEnforced enforced;
  ASSERT_TRUE(enforced.active()) << "cannot give up the capabilities that bypass file permissions";
  for (const fs::path& folder : {locked, unsearchable}) {
    const FolderListing listing = list_folder(folder.string(), posix_system());
    EXPECT_EQ(listing.failure, FolderListing::Failure::permission_denied) << folder;
    EXPECT_EQ(listing_failure_message(listing), "Permission denied to access this folder");
    EXPECT_TRUE(listing.folder_rows.empty() && listing.file_rows.empty());
  }
}

TEST(BrowserListing, InitialFolder) {
  TempDir dir;
  const std::string home = (dir.path() / "home").string();
  make_file(dir.path() / "file.mkv", 0);
  fs::create_directories(home);
  const std::string existing = dir.path().string();
  // A null expectation stands for the given folder itself. An absent, empty or missing initial
  // path leads to the home directory.
  const struct {
    std::optional<std::string> initial;
    const char* expected;  // "H" for the home directory
  } posix_cases[] = {
      {existing, nullptr}, {std::nullopt, "H"}, {"", "H"}, {join_path(existing, "nowhere"), "H"},
  };
  for (const auto& c : posix_cases) {
    EXPECT_EQ(initial_folder(c.initial, posix_system(home)), c.expected ? home : existing);
  }
  // Existence is all that is asked of the initial path, so a file's path comes back unchanged.
  EXPECT_EQ(initial_folder(join_path(existing, "file.mkv"), posix_system(home)), join_path(existing, "file.mkv"));

  FakeDrives drives;
  const BrowserSystem windows{true, &drives, home};
  // Neither candidate folder exists yet, so the home directory itself is chosen.
  EXPECT_EQ(initial_folder(std::nullopt, windows), home);
  // With drive letters the candidates are joined with a backslash, which on this
  // system is part of a name.
  fs::create_directories(home + "\\Downloads");
  EXPECT_EQ(initial_folder(std::nullopt, windows), home + "\\Downloads");
  // Videos is made second to show that it wins over Downloads, which exists already.
  fs::create_directories(home + "\\Videos");
  EXPECT_EQ(initial_folder("", windows), home + "\\Videos");
  // Nothing exists under the missing home, nor the home itself, so the fixed fallback is returned
  // without a look at the disk.
  EXPECT_EQ(initial_folder(std::nullopt, BrowserSystem{true, &drives, existing + "/gone"}), "C:\\");
}

TEST(BrowserListing, FolderTextsAndParentsWithoutDriveLetters) {
  if (platform::HOST_IS_WINDOWS)
    GTEST_SKIP() << "without drive letters folder texts follow this system's path rules, on Windows drive-letter ones";
  // The parent is taken from the normalised text, not from what was typed: "/a/b/" first becomes
  // "/a/b" and then gives "/a". Parents are purely textual, so ".." gives "." and not the folder
  // above it.
  const struct {
    const char* typed;
    const char* text;
    const char* parent;
  } posix_cases[] = {
      {"/", "/", "/"},          {"", ".", "."},         {".", ".", "."},         {"a", "a", "."},
      {"/a/b/", "/a/b", "/a"},  {"/a", "/a", "/"},      {"a//b/./c", "a/b/c", "a/b"}, {"..", "..", "."},
      {"../x", "../x", ".."},
  };
  for (const auto& c : posix_cases) {
    EXPECT_EQ(folder_text(c.typed, false), c.text) << c.typed;
    EXPECT_EQ(parent_folder(c.text, false), c.parent) << c.typed;
  }
  // The root already ends in its separator, so no second one may be added.
  EXPECT_EQ(join_folder("/", "x", false), "/x");
  EXPECT_EQ(join_folder(".", "x", false), "x");
}

TEST(BrowserListing, FolderParentsAndJoinsWithDriveLetters) {
  const struct {
    const char* folder;
    const char* parent;
  } windows_cases[] = {
      {"C:\\", "C:\\"}, {"C:\\Users", "C:\\"}, {"C:\\Users\\me", "C:\\Users"}, {".", "."}, {"docs", "."},
  };
  // "C:\Users" must give "C:\" with its backslash, while "docs" has no separator and gives ".".
  for (const auto& c : windows_cases) EXPECT_EQ(parent_folder(c.folder, true), c.parent) << c.folder;
  EXPECT_EQ(join_folder("C:\\", "x", true), "C:\\x");
  EXPECT_EQ(join_folder("C:\\a", "x", true), "C:\\a\\x");
  EXPECT_EQ(join_folder(".", "x", true), "x");
}

TEST(BrowserListing, CheckingATypedFolder) {
  TempDir dir;
  make_file(dir.path() / "file.mp4", 0);
  const std::string d = dir.path().string();
  // A path that leads through a file counts as no folder, just like a missing one. The name of 300
  // characters is longer than common file systems allow, so there the lookup itself fails and its
  // text is reported.
  const struct {
    std::string path;
    FolderCheck::Outcome outcome;
    const char* failure;
  } cases[] = {
      {d, FolderCheck::Outcome::folder, ""},
      {"", FolderCheck::Outcome::folder, ""},  // the working directory
      {d + "/file.mp4", FolderCheck::Outcome::not_a_folder, ""},
      {d + "/file.mp4/x", FolderCheck::Outcome::not_a_folder, ""},
      {d + "/missing", FolderCheck::Outcome::not_a_folder, ""},
      {d + "/" + std::string(300, 'x'), FolderCheck::Outcome::failed, "File name too long"},
  };
  for (const auto& c : cases) {
    const FolderCheck check = check_folder(c.path);
    // Wine reads a name longer than Windows allows as missing, Windows itself refuses it.
    if (platform::HOST_IS_WINDOWS && c.outcome == FolderCheck::Outcome::failed) {
      // Both outcomes are accepted here, as long as the name is not taken for a folder.
      EXPECT_NE(check.outcome, FolderCheck::Outcome::folder);
      continue;
    }
    EXPECT_EQ(check.outcome, c.outcome) << c.path;
    EXPECT_EQ(check.failure_text, c.failure) << c.path;
  }
}

// At a drive root the other drives come first, Z to A; elsewhere there are none.
TEST(BrowserListing, DriveRows) {
  FakeDrives drives;
  drives.existing_roots = {"A:\\", "C:\\", "D:\\", "E:\\"};
  // A root's own drive is left out of its rows. "C:/" yields none because a root must end in a
  // backslash, and "c:\" counts as a root but does not equal "C:\", so C: is offered as well.
  const struct {
    const char* folder;
    std::vector<std::string> rows;
  } cases[] = {
      {"C:\\", {"💾 E:", "💾 D:", "💾 A:"}},
      {"D:\\", {"💾 E:", "💾 C:", "💾 A:"}},
      {"C:\\Users", {}},
      {"c:\\", {"💾 E:", "💾 D:", "💾 C:", "💾 A:"}},  // compared as text
      {"C:/", {}},
  };
  for (const auto& c : cases) {
    const std::vector<FolderRow> rows = drive_rows(c.folder, drives);
    EXPECT_EQ(texts(rows), c.rows) << c.folder;
    for (const auto& row : rows) {
      EXPECT_EQ(row.kind, FolderRow::Kind::drive);
      // Without its sign the row text "💾 E:" is "E:", and with a backslash added it is the target
      // "E:\".
      EXPECT_EQ(row.target, row.text.substr(std::string("💾 ").size()) + "\\");
    }
  }
}

}  // namespace
}  // namespace ostrimo::gui
