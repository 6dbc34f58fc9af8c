#include "common/path_text.hpp"

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

TEST(PathText, NormalForm) {
  const struct {
    const char* path;
    const char* normal;
  } cases[] = {
      {"./clips//a.mp4", "clips/a.mp4"}, {"a.mp4", "a.mp4"},     {"/videos/./trip.mov", "/videos/trip.mov"},
      {"dir/", "dir"},                   {"", "."},              {"./", "."},
      {"//x//y", "/x/y"},                {"../a/b", "../a/b"},   {"my clip [1].mov", "my clip [1].mov"},
  };
  for (const auto& c : cases) EXPECT_EQ(normal_path(c.path), c.normal) << c.path;
}

TEST(PathText, NamesAndDirectories) {
  EXPECT_EQ(file_name("/videos/trip.final.mov"), "trip.final.mov");
  EXPECT_EQ(file_name("trip.mov"), "trip.mov");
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
