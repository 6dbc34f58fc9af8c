// The command line of a build without the statistics store and the live preview.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/program_sandbox.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

// Runs the program from the minimal build directory in a fresh sandbox for each test.
class MinimalBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, so the empty sandbox below is
    // never dereferenced.
    if (!fs::exists(testing::minimal_build_dir() / "ostrimo")) {
      GTEST_SKIP() << "no minimal build at " << testing::minimal_build_dir() << " (scripts/test.sh makes it)";
    }
    sandbox.emplace(std::vector<std::string>{"ostrimo"}, testing::minimal_build_dir());
  }
  // Optional because it can be built only once SetUp has found the program.
  std::optional<testing::ProgramSandbox> sandbox;
};

// The missing store is reported in the output alone: the exit status stays 0.
TEST_F(MinimalBuild, StatsReportSaysTheStoreIsMissing) {
  const auto result = sandbox->run("ostrimo", {"--stats"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "[X] Error: Statistics module not available\n");
}

// Asking for --preview must not stop the conversion: the program prints a notice, goes on with
// standard progress and leaves no statistics file behind.
TEST_F(MinimalBuild, ConversionRunsWithoutEstimatePreviewOrRecord) {
  const auto input = sandbox->write("in.mov", std::string(1000, 'v'));
  const auto result = sandbox->run("ostrimo", {input.string(), "-f", "MKV", "-p", "Copy Streams", "--preview"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out.find("Estimated output size"), std::string::npos);
  EXPECT_NE(result.out.find("\n[!] Preview module not available, falling back to standard progress\n\n"),
            std::string::npos) << result.out;
  EXPECT_NE(result.out.find("[OK] Success!"), std::string::npos);
  EXPECT_FALSE(fs::exists(sandbox->path() / "conversion_stats.json"));
}

}  // namespace
}  // namespace ostrimo
