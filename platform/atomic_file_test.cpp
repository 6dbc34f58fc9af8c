/*
 * Checks whole-file saves, shared reads and the two renames on real files in temporary
 * directories. The tests act through the platform functions, then look at the result with plain
 * streams and count directory entries, so that a temporary file left behind shows up as one entry
 * too many. Where Windows and POSIX differ, the expectations are chosen at compile time or the
 * test is skipped. One test lowers a limit of the whole process and must restore it before it
 * checks anything.
 */
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/win32_text.hpp"
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/utf8_path.hpp"
#include "testing/program_sandbox.hpp"

namespace fs = std::filesystem;

namespace ostrimo::platform {
namespace {

// Reads without read_file_shared, so that a check does not lean on the code it tests. Binary mode
// keeps every byte as it is. A file that cannot be opened gives an empty string, just like an
// empty file.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts files and folders directly in the directory, without going into subfolders. Throws when
// the directory cannot be opened.
std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, CreatesAndReplacesWholeFilesKeepingPermissions) {
  ostrimo::testing::TempDir dir;
  const std::string path = path_to_utf8(dir.path() / "doc.json");
  // The first text is longer than the second, so a save that wrote over the old bytes in place
  // would leave a visible tail.
  ASSERT_TRUE(write_file_atomically(path, "first, longer content").ok());
  EXPECT_EQ(read_all(dir.path() / "doc.json"), "first, longer content");

#ifndef _WIN32  // Windows files have no mode bits; ReplaceFileW keeps their security as it is
  ::chmod(path.c_str(), 0640);
#endif
  // The length is given because the content holds a zero byte: built from the literal alone, the
  // string would end after "sec".
  ASSERT_TRUE(write_file_atomically(path, std::string("sec\0nd", 6)).ok());
  EXPECT_EQ(read_all(dir.path() / "doc.json"), std::string("sec\0nd", 6));
#ifndef _WIN32
  // A new file starts from 0666 less the umask, for example 0644 with a umask of 022. Finding 0640
  // thus shows that the mode was taken over from the old file.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif
  EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file may stay behind";
}

// Readers that use read_file_shared never stop a replacement and never see a mix.
TEST(AtomicFile, ReplacementsSurviveAConcurrentReader) {
  ostrimo::testing::TempDir dir;
  const std::string path = path_to_utf8(dir.path() / "doc.json");
  // The lengths differ, and the old text is larger than the 65536-byte buffer of the POSIX reader,
  // so reading it takes several calls and a replacement can fall between them.
  const std::string old_text(100000, 'o'), new_text(50000, 'n');
  ASSERT_TRUE(write_file_atomically(path, old_text).ok());
  std::atomic<bool> done{false};
  // The reader thread only counts; the main thread judges the numbers after the join.
  std::atomic<int> mixed{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string bytes;
      if (!read_file_shared(path, bytes).ok()) continue;  // between the two names on some systems
      ++reads;
      if (bytes != old_text && bytes != new_text) ++mixed;
    }
  });
  // Failures are counted, not asserted, inside the loop: an ASSERT would return while the thread
  // is still joinable, and its destructor would end the whole program.
  int failures = 0;
  for (int i = 0; i < 100; ++i) {
    // Round 0 writes the new text over the old one, and the rounds then alternate, so each save
    // changes the content.
    if (!write_file_atomically(path, i % 2 ? old_text : new_text)) ++failures;
  }
  // Must come before the join, as the reader loops until it sees this flag.
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mixed, 0);
  // Without a single successful read, the count of zero mixed reads would prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// A history kept elsewhere and linked beside the program stays linked.
TEST(AtomicFile, ReplacesTheFileALinkLeadsToAndKeepsTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows and std::filesystem cannot make them there";
#endif
  ostrimo::testing::TempDir dir;
  const fs::path target = dir.write("kept/doc.json", "old");
  // Two links in a row, doc.json to first to kept/doc.json. Both targets are relative, so each has
  // to be resolved from the folder of its link and not from the working directory.
  fs::create_symlink("kept/doc.json", dir.path() / "first");
  fs::create_symlink("first", dir.path() / "doc.json");
  ASSERT_TRUE(write_file_atomically((dir.path() / "doc.json").string(), "new").ok());
  // is_symlink looks at the entry itself without following it, so it would be false had the save
  // put a plain file in the link's place.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "doc.json"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "first"));
  EXPECT_EQ(read_all(target), "new");
  // The temporary file is made beside the final target, so this is the folder where a leftover
  // would lie.
  EXPECT_EQ(entries_in(target.parent_path()), 1u);
}

TEST(AtomicFile, ReportsFailuresWithTheSystemsWordsAndLeavesTheOldFile) {
  ostrimo::testing::TempDir dir;
  dir.write("plain", "x");
  fs::create_directories(dir.path() / "a_directory");
  using Kind = Error::Kind;
  // A path that cannot be saved to, the system's words for the reason, and the kind the error must
  // have.
  struct Case {
    std::string path;
    std::string words;
    Kind kind;
  } cases[] = {
#ifdef _WIN32
      {path_to_utf8(dir.path() / "missing" / "doc.json"), win32::error_text(ERROR_PATH_NOT_FOUND), Kind::not_found},
      {path_to_utf8(dir.path() / "plain" / "doc.json"), win32::error_text(ERROR_PATH_NOT_FOUND), Kind::not_found},
      {path_to_utf8(dir.path() / "a_directory"), win32::error_text(ERROR_ACCESS_DENIED), Kind::permission},
#else
      {(dir.path() / "missing" / "doc.json").string(), "No such file or directory", Kind::not_found},
      {(dir.path() / "plain" / "doc.json").string(), "Not a directory", Kind::not_found},
      {(dir.path() / "a_directory").string(), "Is a directory", Kind::other},
#endif
  };
  // On POSIX the first two paths already fail when the temporary file is created. The directory
  // fails only at the rename, after the temporary file was written, so it also tests the clean-up.
  for (const auto& c : cases) {
    const auto saved = write_file_atomically(c.path, "content");
    ASSERT_FALSE(saved.ok()) << c.path;
    EXPECT_EQ(saved.error().message, c.words + ": " + c.path);
    EXPECT_EQ(saved.error().kind, c.kind) << c.path;
  }
  // Just plain and a_directory: the temporary file made beside a_directory is gone again.
  EXPECT_EQ(entries_in(dir.path()), 2u);
  EXPECT_EQ(entries_in(dir.path() / "a_directory"), 0u);
}

// A rename never replaces what is at its target: the file that was there stays and
// the file to move stays where it was.
TEST(AtomicFile, RenameWithoutReplacingLeavesAnExistingTarget) {
  ostrimo::testing::TempDir dir;
  const std::string from = path_to_utf8(dir.write("part.tmp", "new"));
  const std::string to = path_to_utf8(dir.path() / "out.mp4");
  ASSERT_TRUE(rename_without_replacing(from, to).ok());
  EXPECT_EQ(read_all(path_from_utf8(to)), "new");
  EXPECT_FALSE(fs::exists(path_from_utf8(from)));

  const std::string again = path_to_utf8(dir.write("again.tmp", "newer"));
  const auto refused = rename_without_replacing(again, to);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find(to), std::string::npos) << refused.error().message;
  EXPECT_EQ(read_all(path_from_utf8(to)), "new");
  EXPECT_EQ(read_all(path_from_utf8(again)), "newer");

  // The target x is free here, so the failure can only come from the missing source.
  const auto missing = rename_without_replacing(path_to_utf8(dir.path() / "gone.tmp"), path_to_utf8(dir.path() / "x"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, Error::Kind::not_found);
}

// A replacing rename puts the new file in the old one's place (also on Windows, where a
// plain rename refuses an existing target) and names the target when it fails.
TEST(AtomicFile, RenameReplacingPutsTheNewFileInTheOldOnesPlace) {
  ostrimo::testing::TempDir dir;
  const std::string to = path_to_utf8(dir.write("out.mp4", "old"));
  const std::string from = path_to_utf8(dir.write("part.tmp", "new"));
  ASSERT_TRUE(rename_replacing(from, to).ok());
  EXPECT_EQ(read_all(path_from_utf8(to)), "new");
  EXPECT_FALSE(fs::exists(path_from_utf8(from)));

  // The target exists this time, and a rename that fails for want of a source must leave it
  // untouched.
  const auto missing = rename_replacing(path_to_utf8(dir.path() / "gone.tmp"), to);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, Error::Kind::not_found);
  EXPECT_NE(missing.error().message.find(to), std::string::npos) << missing.error().message;
  EXPECT_EQ(read_all(path_from_utf8(to)), "new");
}

// A full disk, simulated by a file size limit: the write fails, and the old content
// stays whole instead of a truncated file.
TEST(AtomicFile, AFailedWriteNeverTruncatesTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit to simulate a full disk with";
#else
  ostrimo::testing::TempDir dir;
  const std::string path = dir.write("doc.json", "old content").string();
  rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets write
  // fail with EFBIG instead.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered; with the hard limit unchanged, the old value can be set again
  // without privileges.
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // Of the 5000 bytes the first 1000 still fit, so the failure comes with a partly written
  // temporary file.
  const auto error = write_file_atomically(path, std::string(5000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  // Checked only after the limit and the handler are restored: a failing ASSERT returns at once,
  // and later tests would run under the small limit.
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error().message, "File too large: " + path);
  EXPECT_EQ(read_all(path), "old content");
  EXPECT_EQ(entries_in(dir.path()), 1u);
#endif
}

// What saves killed before their rename left behind goes with a later save, once their
// process is gone and the file is a minute old; anything else stays.
TEST(AtomicFile, ALaterSaveRemovesWhatKilledSavesLeftBehind) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX only: the dead process comes from fork()";
#else
  ostrimo::testing::TempDir dir;
  const pid_t gone = ::fork();
  // _exit leaves the child without running exit handlers or flushing output buffers copied from
  // the test program.
  if (gone == 0) ::_exit(0);
  // A failed fork gives -1, which waitpid would take to mean any child.
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // The child had to be reaped first: until then it is a zombie, kill with signal 0 still finds
  // it, and its files would count as those of a running process.
  const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
  // Dates the file two minutes back, past the one-minute age at which a leftover may be removed.
  const auto old_file = [&](const std::string& name) {
    const fs::path path = dir.write(name, "{\"half");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    return path;
  };
  // Named as a save names its temporary file: process, counter, random number. Each file after
  // this one misses one condition for removal: fresh is too young, running belongs to a live
  // process, other_file to another document, and not_ours has no process number after the prefix.
  const fs::path stale = old_file("doc.json.tmp-" + dead + "-0-17");
  const fs::path fresh = dir.write("doc.json.tmp-" + dead + "-1-18", "{\"half");
  const fs::path running = old_file("doc.json.tmp-" + alive + "-2-19");
  const fs::path other_file = old_file("other.json.tmp-" + dead + "-3-20");
  const fs::path not_ours = old_file("doc.json.tmp-notes");

  // The clean-up comes at the end of a successful save, even one that creates doc.json for the
  // first time.
  ASSERT_TRUE(write_file_atomically((dir.path() / "doc.json").string(), "whole").ok());
  EXPECT_FALSE(fs::exists(stale));
  for (const auto& kept : {fresh, running, other_file, not_ours}) EXPECT_TRUE(fs::exists(kept)) << kept;
#endif
}

}  // namespace
}  // namespace ostrimo::platform
