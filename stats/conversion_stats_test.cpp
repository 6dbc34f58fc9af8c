/*
 * Tests the store within one process: estimates before any history exists, the exact form of the
 * written file, summary arithmetic, trimming, and saves that fail. Tests feed it files whose sizes
 * are chosen so that ratios come out as simple numbers. Results are checked in memory through the
 * store and on disk by parsing the file again, since the two must agree after a successful save.
 * Expected values computed with a cast follow the store in cutting fractions toward zero.
 */
#include "stats/conversion_stats.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "common/json_reader.hpp"
#include "testing/program_sandbox.hpp"

namespace fs = std::filesystem;

namespace ostrimo {
namespace {

using testing::read_file;

using json = nlohmann::ordered_json;

// The statistics path lies two directories deep and neither exists at first, so a successful save
// also shows that the parents are created.
class StatsTest : public ::testing::Test {
 protected:
  // A file of `size` bytes in the temporary directory.
  std::string file_of(const std::string& name, std::uintmax_t size) const {
    const fs::path path = dir.write(name, "");
    // Sets the size without writing contents, which keeps even the 200 MiB input cheap on most
    // file systems.
    fs::resize_file(path, size);
    return path.string();
  }
  // Reads what is on disk rather than what the store remembers. value() expects a file that exists
  // and parses, so call it after a successful save.
  json file_document() const { return parse_json_text(read_file(stats_path)).value(); }

  // Declared before stats_path, whose initialiser uses it.
  ostrimo::testing::TempDir dir;
  std::string stats_path = (dir.path() / "data" / "nested" / "conversion_stats.json").string();
};

TEST_F(StatsTest, WithoutAFileEstimatesFallBackToTypicalRatios) {
  // The odd byte shows the rounding: 1000001 * 0.5 is 500000.5, cut to 500000, and 500000 /
  // 1048576 is 0.477, shown as 0.48.
  const std::string input = file_of("in.mkv", 1000001);
  const ConversionStats stats(stats_path);
  EXPECT_EQ(stats.total_conversions(), 0);
  EXPECT_EQ(stats.summary_stats(), json::object());
  EXPECT_EQ(stats.export_stats().dump(), R"({"total_conversions":0,"summary":{},"version":"0.1"})");

  const SizeEstimate size = stats.estimate_output_size(input, "MP4", "Balanced H.264");
  EXPECT_EQ(size.estimated_bytes, 500000);
  EXPECT_EQ(size.estimated_mb, 0.48);
  EXPECT_EQ(size.confidence, "low");
  // Zero samples, unlike the absent count for a missing input: the file is there but no history
  // covers it.
  EXPECT_EQ(size.sample_count, 0);
  EXPECT_EQ(size.message, "Estimate based on typical compression ratios");

  const DurationEstimate duration = stats.estimate_duration(input, "MP4", "Balanced H.264");
  EXPECT_EQ(duration.estimated_seconds, 5);
  EXPECT_EQ(duration.confidence, "low");
  EXPECT_EQ(duration.sample_count, 0);
  EXPECT_EQ(duration.message, "Rough estimate");
  // One byte still gives the minimum of 5 seconds; 200 MiB at one second per 10 MiB gives 20.
  EXPECT_EQ(stats.estimate_duration(file_of("one.mkv", 1), "MP4", "x").estimated_seconds, 5);
  EXPECT_EQ(stats.estimate_duration(file_of("big.mkv", 200 * 1048576), "MP4", "x").estimated_seconds, 20);

  EXPECT_FALSE(fs::exists(dir.path() / "data")) << "nothing is written before the first record";
}

TEST_F(StatsTest, AMissingInputGivesNoEstimateAndRecordsNothing) {
  ConversionStats stats(stats_path);
  const std::string missing = (dir.path() / "missing.mkv").string();
  const SizeEstimate size = stats.estimate_output_size(missing, "MP4", "Balanced H.264");
  EXPECT_EQ(size.estimated_bytes, 0);
  EXPECT_EQ(size.estimated_mb, 0.0);
  EXPECT_EQ(size.confidence, "none");
  // No count at all, because the input was not found and the history was never asked.
  EXPECT_EQ(size.sample_count, std::nullopt);
  EXPECT_EQ(size.message, "Input file not found");
  const DurationEstimate duration = stats.estimate_duration(missing, "MP4", "Balanced H.264");
  EXPECT_EQ(duration.estimated_seconds, 0);
  EXPECT_EQ(duration.confidence, "none");
  EXPECT_EQ(duration.sample_count, std::nullopt);
  EXPECT_EQ(duration.message, "Input file not found");

  // The existing output makes no difference: without an input the call returns before anything is
  // queued or any directory is created.
  stats.record_conversion(missing, file_of("out.mp4", 5), "MP4", "Balanced H.264", 1.0);
  EXPECT_EQ(stats.total_conversions(), 0);
  EXPECT_FALSE(fs::exists(stats_path));
}

TEST_F(StatsTest, TheFirstRecordCreatesTheFileInItsWrittenForm) {
  ConversionStats stats(stats_path);
  // Mixed-case names show that the extensions are stored in lower case, while format and profile
  // keep their spelling.
  stats.record_conversion(file_of("clip.MOV", 1048576), file_of("clip_converted.Mp4", 262144), "MP4",
                          "Balanced H.264", 12.5);
  const std::string text = read_file(stats_path);
  std::smatch stamp;
  // The time is the one part that can't be known beforehand, so it is taken from the file and put
  // into the expected text. The fraction of a second may be absent.
  ASSERT_TRUE(std::regex_search(text, stamp, std::regex(R"re("timestamp": "(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")re")));
  // Comparing the whole text fixes member order, indentation, the missing final newline, and means
  // written as decimals, as in 1048576.0 beside the integer input_size.
  EXPECT_EQ(text,
            "{\n"
            "  \"conversions\": [\n"
            "    {\n"
            "      \"timestamp\": \"" + stamp[1].str() + "\",\n"
            "      \"input_size\": 1048576,\n"
            "      \"output_size\": 262144,\n"
            "      \"compression_ratio\": 0.25,\n"
            "      \"format\": \"MP4\",\n"
            "      \"profile\": \"Balanced H.264\",\n"
            "      \"duration\": 12.5,\n"
            "      \"success\": true,\n"
            "      \"input_ext\": \".mov\",\n"
            "      \"output_ext\": \".mp4\"\n"
            "    }\n"
            "  ],\n"
            "  \"summary\": {\n"
            "    \"MP4::Balanced H.264\": {\n"
            "      \"count\": 1,\n"
            "      \"avg_input_size\": 1048576.0,\n"
            "      \"avg_ratio\": 0.25,\n"
            "      \"median_ratio\": 0.25,\n"
            "      \"avg_duration\": 12.5\n"
            "    }\n"
            "  }\n"
            "}");
  // The single record's ratio of 0.25 turns 4000 bytes into 1000.
  const SizeEstimate estimate = stats.estimate_output_size(file_of("next.mov", 4000), "MP4", "Balanced H.264");
  EXPECT_EQ(estimate.estimated_bytes, 1000);
  EXPECT_EQ(estimate.sample_count, 1);
  EXPECT_EQ(estimate.message, "Based on 1 previous conversion");
  // The input is twice the recorded size, so 12.5 seconds become 25.
  const DurationEstimate duration = stats.estimate_duration(file_of("double.mov", 2097152), "MP4", "Balanced H.264");
  EXPECT_EQ(duration.estimated_seconds, 25);
  EXPECT_EQ(duration.message, "Based on 1 previous conversion");
}

TEST_F(StatsTest, ConfidenceGrowsWithTheNumberOfSuccessfulRecords) {
  ConversionStats stats(stats_path);
  const std::string input = file_of("in.mkv", 100);
  const std::string output = file_of("out.webm", 40);
  // The steps stand on both sides of the limits: 4 and 5 records part "low" from "medium", 9 and
  // 10 part "medium" from "high".
  struct Step {
    int records;
    const char* confidence;
    const char* message;
  } steps[] = {{4, "low", "Based on 4 previous conversions"},
               {5, "medium", "Based on 5 previous conversions"},
               {9, "medium", "Based on 9 previous conversions"},
               {10, "high", "Based on 10 previous conversions"}};
  // Carried over between steps, so each step adds just the successful records still lacking and
  // `records` is a running total.
  int recorded = 0;
  for (const auto& step : steps) {
    while (recorded < step.records) stats.record_conversion(input, output, "WebM", "Fast VP9", 2.0), ++recorded;
    stats.record_conversion(input, output, "WebM", "Fast VP9", 2.0, false);  // failures never count
    const SizeEstimate size = stats.estimate_output_size(input, "WebM", "Fast VP9");
    EXPECT_EQ(size.confidence, step.confidence) << step.records;
    EXPECT_EQ(size.sample_count, step.records);
    EXPECT_EQ(size.message, step.message);
    EXPECT_EQ(size.estimated_bytes, 40);
    EXPECT_EQ(stats.estimate_duration(input, "WebM", "Fast VP9").confidence, step.confidence);
  }
  // Ten successes and one failure per step: failures stay in the history although the sample
  // counts above leave them out.
  EXPECT_EQ(stats.total_conversions(), 14);
}

TEST_F(StatsTest, SummaryMeansAreExactAndMediansFollowTheFloatRule) {
  ConversionStats stats(stats_path);
  const std::string input = file_of("in.avi", 10);
  // Output bytes over a 10-byte input give ratios 0.1, 0.2 and 0.3, and the durations repeat them.
  // Adding these as doubles and dividing by 3 gives 0.20000000000000004, so the expected 0.2 needs
  // an exact sum.
  const std::pair<int, double> tenths[] = {{1, 0.1}, {2, 0.2}, {3, 0.3}};
  for (const auto& [output, seconds] : tenths) {
    stats.record_conversion(input, file_of(fmt::format("a{}", output), output), "A", "p", seconds);
  }
  for (int output : {2, 4}) stats.record_conversion(input, file_of(fmt::format("b{}", output), output), "B", "p", 1.0);
  // Written out of order so that the median depends on sorting: the middle of 0.1, 0.5 and 0.9 is
  // 0.5, whereas the middle one recorded is 0.1.
  for (int output : {9, 1, 5}) stats.record_conversion(input, file_of(fmt::format("c{}", output), output), "C", "p", 1.0);
  const json summary = file_document()["summary"];
  EXPECT_EQ(summary["A::p"]["avg_ratio"].get<double>(), 0.2);
  EXPECT_EQ(summary["A::p"]["avg_duration"].get<double>(), 0.2);
  // An even count averages the two middle ratios in plain doubles, and (0.2 + 0.4) / 2 carries
  // this rounding error.
  EXPECT_EQ(summary["B::p"]["median_ratio"].get<double>(), 0.30000000000000004);
  EXPECT_EQ(summary["C::p"]["median_ratio"].get<double>(), 0.5);
  // A whole mean keeps its decimal point in the file.
  EXPECT_EQ(summary["C::p"]["avg_input_size"].dump(), "10.0");
  EXPECT_EQ(stats.summary_stats(), summary);
}

TEST_F(StatsTest, FailedOnlyHistoriesHaveNoSummaryEntry) {
  ConversionStats stats(stats_path);
  const std::string input = file_of("in.mkv", 1000);
  // The measured ratio is 0.9, so an estimate of about 900 bytes would reveal that failed records
  // had been used.
  stats.record_conversion(input, file_of("out.gif", 900), "GIF", "Small/Fast", 3.0, false);
  stats.record_conversion(input, file_of("out.gif", 900), "GIF", "Small/Fast", 3.0, false);
  EXPECT_EQ(stats.total_conversions(), 2);
  EXPECT_EQ(stats.summary_stats(), json::object());
  EXPECT_EQ(file_document()["summary"], json::object());
  const SizeEstimate size = stats.estimate_output_size(input, "GIF", "Small/Fast");
  // The product is formed in the same grouping as the typical ratio, since a different rounding
  // could fall just below a whole number and lose a byte in the cast.
  EXPECT_EQ(size.estimated_bytes, static_cast<std::int64_t>(1000 * (0.3 * 0.7)));
  EXPECT_EQ(size.message, "Estimate based on typical compression ratios");
}

TEST_F(StatsTest, DefaultRatiosComeFromTheFormatAndTheProfileName) {
  const ConversionStats stats(stats_path);
  const std::string input = file_of("in.mkv", 1000000);
  // The ratio is a base for the format times a factor for the profile: 1.5 for the "High" and
  // "Ultra" names, 0.7 for the "Small" ones, else 1. Upper and lower case matter, as GIF with
  // "ultra fast" stays at 0.3 while MP4 with "Ultra Fast" rises to 0.75. Image sequences may
  // exceed their input.
  struct Case {
    const char* format;
    const char* profile;
    double ratio;
  } cases[] = {
      {"WebM", "High Quality VP9", 0.4 * 1.5},
      {"GIF", "Small/Fast", 0.3 * 0.7},
      {"MP4", "Ultra Quality H.265", 0.5 * 1.5},
      {"MKV", "Copy Streams", 0.5},
      {"Audio Only", "MP3 320k", 0.05},
      {"Professional Audio", "WAV", 0.1},
      {"Image Sequence", "PNG Frames", 5.0},
      {"MP4", "Ultra Fast", 0.5 * 1.5},
      {"MP4", "Small Archive", 0.5 * 0.7},
      {"mp4", "Balanced", 0.5},
      {"GIF", "ultra fast", 0.3},
  };
  for (const auto& c : cases) {
    const SizeEstimate size = stats.estimate_output_size(input, c.format, c.profile);
    EXPECT_EQ(size.estimated_bytes, static_cast<std::int64_t>(1000000.0 * c.ratio)) << c.format << " " << c.profile;
    EXPECT_EQ(size.confidence, "low");
  }
}

TEST_F(StatsTest, EmptyInputsAndMissingOutputsAreRecordedAsZero) {
  ConversionStats stats(stats_path);
  // Successful with an input of 0 bytes, so it enters the summary with a ratio of 0 and no
  // division takes place.
  stats.record_conversion(file_of("empty.wav", 0), file_of("empty.mp3", 0), "Audio Only", "MP3", 0.5);
  // Failed and without an output, so it stays out of the summary and the means below rest on the
  // first record alone.
  stats.record_conversion(file_of("noext", 100), (dir.path() / "gone.mp4").string(), "MP4", "Balanced H.264", 1.5, false);
  const std::string text = read_file(stats_path);
  EXPECT_NE(text.find("\"compression_ratio\": 0,\n"), std::string::npos);
  EXPECT_NE(text.find("\"avg_ratio\": 0,\n      \"median_ratio\": 0,"), std::string::npos);
  const json second = file_document()["conversions"][1];
  EXPECT_EQ(second["output_size"], 0);
  // 0 / 100 is computed as a double and written 0.0, unlike the plain 0 of the empty input.
  EXPECT_EQ(second["compression_ratio"].dump(), "0.0");
  EXPECT_EQ(second["input_ext"], "");
  // Empty because no output was found, even though the path ends in .mp4.
  EXPECT_EQ(second["output_ext"], "");
  EXPECT_EQ(second["success"], false);
}

TEST_F(StatsTest, ImageSequencesAreMeasuredByTheirNumberedFiles) {
  ConversionStats stats(stats_path);
  file_of("frames_0001.png", 100);
  file_of("frames_0002.png", 150);
  // No file bears the pattern's own name. The numbered files add up to 100 + 150 = 250 bytes,
  // which is 5 times the input, and the extension comes from the pattern.
  stats.record_conversion(file_of("in.mp4", 50), (dir.path() / "frames_%04d.png").string(), "Image Sequence",
                          "PNG Frames", 4.0);
  const json record = file_document()["conversions"][0];
  EXPECT_EQ(record["output_size"], 250);
  EXPECT_EQ(record["compression_ratio"].get<double>(), 5.0);
  EXPECT_EQ(record["output_ext"], ".png");
}

TEST_F(StatsTest, TheOldestRecordMakesWayAfterAThousand) {
  json conversions = json::array();
  for (int i = 1; i <= 1000; ++i) {
    // The duration doubles as a serial number, so the checks below can tell which records are
    // left. The first one alone has the format "Old", whose summary entry must vanish with it.
    conversions.push_back({{"timestamp", "2024-01-01T00:00:00"}, {"input_size", 10}, {"output_size", 5},
                           {"compression_ratio", 0.5}, {"format", i == 1 ? "Old" : "MP4"}, {"profile", "p"},
                           {"duration", static_cast<double>(i)}, {"success", true}, {"input_ext", ".mkv"},
                           {"output_ext", ".mp4"}});
  }
  dir.write("data/nested/conversion_stats.json", json({{"conversions", conversions}}).dump());
  ConversionStats stats(stats_path);
  EXPECT_EQ(stats.total_conversions(), 1000);
  EXPECT_EQ(stats.summary_stats(), json::object()) << "loading never rebuilds the summary";
  stats.record_conversion(file_of("in.mkv", 10), file_of("out.mp4", 5), "MP4", "p", 1001.0);
  EXPECT_EQ(stats.total_conversions(), 1000);
  const json document = file_document();
  // The 1001st record pushed out the one with duration 1, so 2 now comes first and 1001 last.
  EXPECT_EQ(document["conversions"][0]["duration"].get<double>(), 2.0);
  EXPECT_EQ(document["conversions"][999]["duration"].get<double>(), 1001.0);
  EXPECT_FALSE(document["summary"].contains("Old::p"));
  EXPECT_EQ(document["summary"]["MP4::p"]["count"], 1000);
  // The mean of 2 to 1001 is (2 + 1001) / 2 = 501.5.
  EXPECT_EQ(document["summary"]["MP4::p"]["avg_duration"].get<double>(), 501.5);
}

TEST_F(StatsTest, AnUnwritableLocationWarnsAtEveryRecordAndKeepsTheRecords) {
  // A regular file takes the directory's place, so creating the parent directories fails before
  // any lock or save is tried.
  dir.write("blocked", "a file where a directory should be");
  const std::string blocked = (dir.path() / "blocked" / "conversion_stats.json").string();
  ConversionStats stats(blocked);
  const std::string input = file_of("in.mkv", 100);
  ::testing::internal::CaptureStdout();
  // The reason is the C++ library's: libstdc++ says the path is not a directory, libc++
  // that a file is in the way.
  const std::string place = ": " + (dir.path() / "blocked").string();
  // The second round fails the same way while the first record is still waiting in the store.
  for (int record = 0; record < 2; ++record) {
    const auto saved = stats.record_conversion(input, file_of("out.mp4", 30), "MP4", "Balanced H.264", 1.0);
    ASSERT_FALSE(saved.ok());
    const std::string& warning = saved.error().message;
    EXPECT_TRUE(warning == "Not a directory" + place || warning == "File exists" + place) << warning;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Two and not three: the failed attempt starts again from an empty document and then adds both
  // waiting records, so none is counted twice.
  EXPECT_EQ(stats.total_conversions(), 2);
  EXPECT_EQ(stats.estimate_output_size(input, "MP4", "Balanced H.264").message, "Based on 2 previous conversions");

  // Once the place can be written, the records that were kept join the next save.
  fs::remove(dir.path() / "blocked");
  EXPECT_TRUE(stats.record_conversion(input, file_of("out.mp4", 30), "MP4", "Balanced H.264", 1.0).ok());
  EXPECT_EQ(parse_json_text(read_file(blocked)).value()["conversions"].size(), 3u);
}

}  // namespace
}  // namespace ostrimo
