/*
 * Measures files of known length in a temporary folder, and checks by a table which names are
 * frame patterns and which file each gives for frame 12.
 */
#include "catalogue/output_files.hpp"

#include <gtest/gtest.h>

#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

TEST(OutputFiles, SingleFilesAndNumberedPatterns) {
  testing::TempDir dir;
  const std::string single = dir.write("a.mp4", std::string(100, 'x')).string();
  EXPECT_EQ(output_size(single), 100u);
  EXPECT_FALSE(output_size((dir.path() / "none.mp4").string()));

  dir.write("seq_0001.png", std::string(10, 'x'));
  dir.write("seq_0002.png", std::string(20, 'x'));
  dir.write("seq_0004.png", std::string(40, 'x'));  // after a gap: not part of the run
  const std::string pattern = (dir.path() / "seq_%04d.png").string();
  EXPECT_TRUE(is_numbered_pattern(pattern));
  EXPECT_EQ(numbered_file(pattern, 7), (dir.path() / "seq_0007.png").string());
  // 10 + 20 = 30: the size lookup of frame 3 fails and ends the sum, so the 40 bytes of frame 4
  // stay out.
  EXPECT_EQ(output_size(pattern), 30u);
  EXPECT_FALSE(output_size((dir.path() / "other_%04d.png").string()));
}

// Only the image-sequence muxer expands a pattern; other outputs are literal names.
TEST(OutputFiles, WhichNamesArePatterns) {
  // Where `pattern` is false, `frame_12` repeats the name unchanged. The long widths stop being
  // read at 99, the first value above 64, so twenty digits cannot overflow the int.
  const struct {
    const char* name;
    bool pattern;
    const char* frame_12;
  } cases[] = {
      {"f%d.png", true, "f12.png"},
      {"clip_converted_%04d.TIFF", true, "clip_converted_0012.TIFF"},
      {"100%%_%03d.jpg", true, "100%_012.jpg"},
      {"a%%d_%d.png", true, "a%d_12.png"},
      {"100%.png", false, "100%.png"},
      {"100%done.mp4", false, "100%done.mp4"},
      {"clip_%04d.mp4", false, "clip_%04d.mp4"},
      {"frames%d/clip.gif", false, "frames%d/clip.gif"},
      {"b%999999999d.png", false, "b%999999999d.png"},
      {"b%99999999999999999999d.png", false, "b%99999999999999999999d.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_numbered_pattern(c.name), c.pattern) << c.name;
    EXPECT_EQ(numbered_file(c.name, 12), c.frame_12) << c.name;
  }
}

TEST(OutputFiles, APercentInAVideoNameIsMeasuredLiterally) {
  testing::TempDir dir;
  const std::string name = dir.write("100%done.mp4", std::string(50, 'x')).string();
  // This is the name frame 1 would get if "%d" were expanded: "100" + "1" + "one.mp4". A result of
  // 7 instead of 50 would show that mistake.
  dir.write("1001one.mp4", std::string(7, 'x'));
  EXPECT_EQ(output_size(name), 50u);
}

}  // namespace
}  // namespace ostrimo
