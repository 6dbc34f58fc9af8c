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
  EXPECT_EQ(output_size(pattern), 30u);
  EXPECT_FALSE(output_size((dir.path() / "other_%04d.png").string()));
  EXPECT_EQ(numbered_file("f%d.png", 12), "f12.png");
  EXPECT_FALSE(is_numbered_pattern("100%.mp4"));
}

}  // namespace
}  // namespace ostrimo
