// Every built-in profile converts real clips with the real ffmpeg, and ffprobe reads
// what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "catalogue/catalogue.hpp"
#include "catalogue/output_files.hpp"
#include "conversion/missing_encoder.hpp"
#include "platform/child_process.hpp"
#include "platform/host_system.hpp"
#include "platform/process_environment.hpp"
#include "testing/program_sandbox.hpp"
#include "testing/real_encoders.hpp"
#include "conversion/system_media_tools.hpp"

namespace ostrimo {
namespace {

namespace fs = std::filesystem;

// Both names must exist in FORMATS, because the test dereferences what it finds there without a
// check.
struct ProfileCase {
  std::string format;
  std::string profile;
  std::string clip;  // "small", "tiny" or "odd"
};

// GoogleTest finds this function by its name and argument type and uses it to show the case in
// messages instead of raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.format << " / " << c.profile << " / " << c.clip; }

// Test names may hold only letters, digits and underscores, so "MP4", "Fast H.264" and "odd"
// become MP4_Fast_H_264_odd. They must also be unique: two profiles that differ only in
// punctuation would collide.
std::string case_name(const ::testing::TestParamInfo<ProfileCase>& info) {
  std::string name = info.param.format + "_" + info.param.profile + "_" + info.param.clip;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The first names match anywhere in the profile name, but "High Quality VP9" must match whole, so
// "High Quality H.265" still gets the larger clip.
bool is_slow(const std::string& profile) {
  return profile.find("ProRes") != std::string::npos || profile.find("Ultra") != std::string::npos ||
         profile.find("Archival") != std::string::npos || profile == "High Quality VP9";
}

// The list is built from the catalogue, so a profile added there is tested without a change here.
std::vector<ProfileCase> all_cases() {
  std::vector<ProfileCase> cases;
  for (const auto& format : FORMATS) {
    for (const auto& profile : format.profiles) {
      cases.push_back({std::string(format.name), std::string(profile.name), is_slow(std::string(profile.name)) ? "tiny" : "small"});
    }
  }
  // Footage with an odd picture height, for each encoder that wants even sizes.
  cases.push_back({"MP4", "Fast H.264", "odd"});
  cases.push_back({"MKV", "High Quality H.265", "odd"});
  cases.push_back({"AVI", "XVID Compatible", "odd"});
  return cases;
}

// A tiny frame has 3072 pixels against 14400 in a small one, and the clip is half as long. An
// unknown kind falls through to the small clip.
fs::path clip_for(const std::string& kind) {
  if (kind == "tiny") return testing::sample_clip("profiles_tiny.mp4", 0.5, 64, 48);
  if (kind == "odd") return testing::sample_clip("profiles_odd.mkv", 1, 160, 91);
  return testing::sample_clip("profiles_small.mp4", 1, 160, 90);
}

class EveryProfile : public ::testing::TestWithParam<ProfileCase> {};

using testing::real_encoders;

// Profiles whose encoder this ffmpeg lacks are skipped. The others run in a sandbox of their own,
// and the file is then opened by ffprobe as an independent reader.
TEST_P(EveryProfile, ConvertsAndFfprobeReadsTheResult) {
  const ProfileCase& c = GetParam();
  const FormatEntry& format = *FORMATS.find(c.format);
  const auto runnable = runnable_profiles(format, real_encoders());
  if (std::find(runnable.begin(), runnable.end(), c.profile) == runnable.end()) {
    GTEST_SKIP() << "this ffmpeg lacks an encoder of " << c.profile;
  }
  testing::ProgramSandbox sandbox;
  sandbox.search_path = testing::real_tools_search_path();  // the real ffmpeg
  const std::string output =
      (sandbox.path() / ("out" + output_extension(format, *format.find_profile(c.profile)))).string();
  const auto result =
      sandbox.run("ostrimo", {clip_for(c.clip).string(), "-f", c.format, "-p", c.profile, "-o", output});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("[OK] Success! File saved to: " + output + "\n"), std::string::npos) << result.out;
  if (c.clip == "odd") {
    // The height of 91 is rounded up to the next even number, 92. The message belongs to a second
    // attempt, so this also proves that the retry took place.
    EXPECT_NE(result.out.find("again padded to 160x92"), std::string::npos) << result.out;
  }

  // An image sequence is named by a pattern, and no file bears that name itself, so its first
  // numbered file is checked instead.
  const std::string written = is_numbered_pattern(output) ? numbered_file(output, 1) : output;
  ASSERT_TRUE(fs::exists(written)) << written;
  platform::ChildOptions options;
  options.stdout_mode = platform::Stream::capture;
  options.stderr_mode = platform::Stream::capture;
  const auto probe = platform::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                                    written},
                                   options);
  EXPECT_EQ(probe.status, 0) << probe.err;
  // This format prints just the type of each stream, so empty output would mean a file that opens
  // but holds no stream.
  EXPECT_FALSE(probe.out.empty());
}

// Both failures happen in one sandbox, because the statistics at the end must hold the two of them
// in order.
TEST(RealFfmpegFailures, ADirectoryInputOrAMissingOutputFolderIsAFailedConversion) {
  testing::ProgramSandbox sandbox;
  sandbox.search_path = testing::real_tools_search_path();
  fs::create_directories(sandbox.path() / "a folder.mov");
  auto result = sandbox.run("ostrimo", {(sandbox.path() / "a folder.mov").string(), "-f", "MKV", "-p", "Copy Streams"});
  EXPECT_EQ(result.status, 1);
  // ffmpeg's own reason stands between the failure and the hint.
  EXPECT_NE(result.out.find("\n[X] Conversion failed!\n[!] ffmpeg: " + (sandbox.path() / "a folder.mov").string() +
                            (platform::HOST_IS_WINDOWS ? ": Permission denied" : ": Is a directory") +  // the C runtime's words
                            "\n[!] Use --verbose for detailed error output\n"),
            std::string::npos)
      << result.out;

  const auto clip = clip_for("tiny");
  result = sandbox.run("ostrimo", {clip.string(), "-f", "MKV", "-p", "Copy Streams", "-o",
                                   (sandbox.path() / "no such folder" / "out.mkv").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("[X] Conversion failed!\n[!] ffmpeg: "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("No such file or directory\n"), std::string::npos) << result.out;

  std::ifstream in(sandbox.path() / "conversion_stats.json");
  const auto stats = nlohmann::json::parse(in);
  ASSERT_EQ(stats["conversions"].size(), 2u);
  EXPECT_EQ(stats["conversions"][0]["success"], false);
  EXPECT_EQ(stats["conversions"][1]["success"], false);
  // Failed runs are listed but do not enter the summary, which stays an empty object until
  // something succeeds.
  EXPECT_EQ(stats["summary"], nlohmann::json::object());
}

// Each case becomes a test of its own under the name from case_name, so a single profile can be
// run with a filter.
INSTANTIATE_TEST_SUITE_P(RealFfmpeg, EveryProfile, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace ostrimo
