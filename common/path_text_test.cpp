/*
 * Checks the path functions against tables and single examples, comparing exact strings. Normal
 * form has one table for each kind of system and the host constant picks the one that runs, so a
 * single machine never exercises both. The two directory tests skip themselves on the other
 * system, while the extension tests run everywhere, as their inputs use only forward slashes.
 * Table checks print the input, because a failure inside a loop would not otherwise show which row
 * broke.
 */
#include "common/path_text.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host_system.hpp"

namespace ostrimo {
namespace {

struct PathCase {
  const char* path;
  const char* expected;
};

TEST(PathText, NormalForm) {
  // A backslash is an ordinary character of a POSIX name, so "a\\b" comes back untouched.
  const std::vector<PathCase> posix = {
      {"./clips//a.mp4", "clips/a.mp4"}, {"a.mp4", "a.mp4"},     {"/videos/./trip.mov", "/videos/trip.mov"},
      {"dir/", "dir"},                   {"", "."},              {"./", "."},
      {"//x//y", "/x/y"},                {"../a/b", "../a/b"},   {"my clip [1].mov", "my clip [1].mov"},
      {"a\\b", "a\\b"},
  };
  // Both separators read, backslashes written, drive letters and \\server\share kept.
  const std::vector<PathCase> windows = {
      {"./clips//a.mp4", "clips\\a.mp4"},
      {"C:/videos/./trip.mov", "C:\\videos\\trip.mov"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"c:x.mov", "c:x.mov"},
      {"\\\\server\\share\\clips\\\\a.mp4", "\\\\server\\share\\clips\\a.mp4"},
      {"//server/share/", "\\\\server\\share\\"},
      {"\\x/y\\", "\\x\\y"},
      {"dir\\", "dir"},
      {"", "."},
      {".\\", "."},
      {"..\\a/b", "..\\a\\b"},
  };
  // Both tables have the same type, so the conditional picks one of the vectors itself and copies
  // nothing.
  for (const auto& c : platform::HOST_IS_WINDOWS ? windows : posix) EXPECT_EQ(normal_path(c.path), c.expected) << c.path;
}

TEST(PathText, NamesAndDirectoriesWithDriveLetters) {
  if (!platform::HOST_IS_WINDOWS) GTEST_SKIP() << "drive letters and UNC paths exist on Windows only";
  EXPECT_EQ(file_name("C:\\videos\\trip.mov"), "trip.mov");
  EXPECT_EQ(file_name("C:/videos/trip.mov"), "trip.mov");
  EXPECT_EQ(directory_of("C:\\videos\\trip.mov"), "C:\\videos");
  // The root keeps its closing separator, unlike the folder in the check above: a bare "C:" would
  // mean the current folder of that drive.
  EXPECT_EQ(directory_of("C:\\trip.mov"), "C:\\");
  EXPECT_EQ(directory_of("\\\\server\\share\\trip.mov"), "\\\\server\\share\\");
  // No second separator is added after a root that already ends in one.
  EXPECT_EQ(join_path("C:\\", "a.mp4"), "C:\\a.mp4");
  EXPECT_EQ(join_path("C:\\v", "a.mp4"), "C:\\v\\a.mp4");
}

TEST(PathText, NamesAndDirectories) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "POSIX paths; Windows has its own case above";
  EXPECT_EQ(file_name("/videos/trip.final.mov"), "trip.final.mov");
  EXPECT_EQ(file_name("trip.mov"), "trip.mov");
  // A path with no components left normalises to ".", and both its name and its stem must then be
  // empty instead of a stray dot.
  EXPECT_EQ(file_name(normal_path("./")), "");
  EXPECT_EQ(inner_stem(normal_path(".")), "");
  EXPECT_EQ(directory_of("/videos/trip.mov"), "/videos");
  EXPECT_EQ(directory_of("trip.mov"), "");
  EXPECT_EQ(directory_of("/trip.mov"), "/");
  EXPECT_EQ(join_path("", "a.mp4"), "a.mp4");
  EXPECT_EQ(join_path("/", "a.mp4"), "/a.mp4");
  EXPECT_EQ(join_path("/v", "a.mp4"), "/v/a.mp4");
}

// The extension whose dot is neither the first nor the last character of the name:
// used for output stems and the statistics records' extensions.
TEST(PathText, InnerExtensionAndStem) {
  // "..a" is where the two extension rules part: its last dot is at index 1, neither first nor
  // last, so ".a" counts here, while split_extension finds only a dot before it and gives none.
  const struct {
    const char* path;
    const char* extension;
    const char* stem;
  } cases[] = {
      {"clip.MOV", ".MOV", "clip"},          {"archive.tar.GZ", ".GZ", "archive.tar"},
      {"trip.final.mov", ".mov", "trip.final"}, {".profile", "", ".profile"},
      {"name.", "", "name."},                {"noext", "", "noext"},
      {"/v.d/clip", "", "clip"},             {"..a", ".a", "."},
      {"a_%04d.png", ".png", "a_%04d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inner_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(inner_stem(c.path), c.stem) << c.path;
  }
}

// The window's rule: a dot counts when something other than a dot stands before it,
// so a trailing dot is an extension and a run of leading dots is not.
TEST(PathText, SplitExtensionAfterANonDot) {
  // In "dir.d/file" the last dot belongs to the folder, so nothing is split off. The stem keeps
  // the folder part, which inner_stem would drop.
  const struct {
    const char* name;
    const char* stem;
    const char* extension;
  } cases[] = {
      {"clip.mov", "clip", ".mov"}, {"a.b.mp4", "a.b", ".mp4"}, {".profile", ".profile", ""},
      {"clip", "clip", ""},         {"a.", "a", "."},          {"..x", "..x", ""},
      {"dir.d/file", "dir.d/file", ""},
  };
  for (const auto& c : cases) {
    const auto split = split_extension(c.name);
    EXPECT_EQ(split.stem, c.stem) << c.name;
    EXPECT_EQ(split.extension, c.extension) << c.name;
  }
}

}  // namespace
}  // namespace ostrimo
