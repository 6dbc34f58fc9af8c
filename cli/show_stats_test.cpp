// The --stats report, run from the built program with a statistics file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/program_sandbox.hpp"

namespace fs = std::filesystem;

namespace ostrimo {
namespace {

// The tests compare the whole output with text built from these two, so a changed blank line in
// the report fails them too.
const char* const HEADER = "\n[*] Conversion Statistics\n\n";
const char* const NO_DATA = "\nNo conversion data available yet.\nStatistics will appear after you convert some files.\n";

// The figures are passed as JSON text, not as numbers, so that each test decides the exact literal
// the program parses: "7" stays an integer and "0.30000000000000004" keeps all its digits. The
// input size is fixed because the report does not show it.
std::string entry(const char* key, const char* count, const char* avg, const char* median, const char* duration) {
  return std::string("\"") + key + "\": {\"count\": " + count + ", \"avg_input_size\": 1000.0, \"avg_ratio\": " + avg +
         ", \"median_ratio\": " + median + ", \"avg_duration\": " + duration + "}";
}

// A record with "success": false. The tests use it to raise the total without adding anything to
// the summary.
std::string failed_record() {
  return R"({"timestamp": "2024-05-01T10:00:00", "input_size": 10, "output_size": 0, "compression_ratio": 0.0,
             "format": "MP4", "profile": "Fast H.264", "duration": 1.0, "success": false, "input_ext": ".mkv",
             "output_ext": ""})";
}

class ShowStatsTest : public ::testing::Test {
 protected:
  // Without a text the sandbox is left as it is, so a run without a statistics file is only
  // possible before the first call that passes one. The checks inside are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  std::string report(const std::optional<std::string>& stats_text) {
    if (stats_text) sandbox.write("conversion_stats.json", *stats_text);
    const auto result = sandbox.run("ostrimo", {"--stats"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    return result.out;
  }
  // Binary mode keeps the comparison exact to the byte, with no line-end translation.
  std::string file_text() const {
    std::ifstream in(sandbox.path() / "conversion_stats.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::ProgramSandbox sandbox;
};

TEST_F(ShowStatsTest, SaysSoWhenThereIsNothingToShow) {
  EXPECT_EQ(report(std::nullopt), std::string(HEADER) + "Total conversions: 0\n" + NO_DATA);
  // This must stand before the next call of report, which creates the file itself.
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json")) << "the report writes nothing";

  // Two records but an empty summary: the total says 2, yet the list has nothing to show and the
  // closing hint appears.
  const std::string failed_only =
      "{\"conversions\": [" + failed_record() + ", " + failed_record() + "], \"summary\": {}}";
  EXPECT_EQ(report(failed_only), std::string(HEADER) + "Total conversions: 2\n" + NO_DATA);

  // Text that does not parse counts as no data: the program still ends with status 0 and an empty
  // standard error, which report checks.
  EXPECT_EQ(report("not json {"), std::string(HEADER) + "Total conversions: 0\n" + NO_DATA);
  EXPECT_EQ(file_text(), "not json {") << "a damaged file is left alone by the report";
  EXPECT_FALSE(fs::exists(sandbox.path() / "conversion_stats.json.bak"));
}

// The entries are given out of order and must come back sorted by the bytes of their keys, so
// "MKV" precedes "MOV" and "MOV" precedes "MP4". The figures sit on rounding edges. Exact ties go
// to the even digit: 0.25 gives 0.2, 2.25 gives 2.2 and 0.0125 gives 1.2%. Other values follow the
// double actually stored: 12.35 and 0.35 lie just below their decimal form and give 12.3 and 0.3,
// while 0.05 lies just above and gives 0.1.
TEST_F(ShowStatsTest, ListsEntriesByCharacterCodesWithRoundedFigures) {
  const std::string stats = "{\"conversions\": [" + failed_record() + "], \"summary\": {" +
                            entry("WebM::Fast VP9", "3", "0.4567", "0.4567", "12.345") + ", " +
                            entry("MP4::Fast H.264", "12", "1.5", "1.5", "0.05") + ", " +
                            entry("MOV::ProRes 422", "1", "0.0125", "0.0125", "12.35") + ", " +
                            entry("Image Sequence::PNG Frames", "2", "0.00049", "0.00049", "7") + ", " +
                            entry("MP4::Balanced H.264", "5", "0.30000000000000004", "0.3", "2.25") + ", " +
                            entry("MKV::Copy Streams", "1", "1", "1", "0.25") + ", " +
                            entry("GIF::Small/Fast", "4", "0.21", "0.2", "0.35") + ", " +
                            entry("Audio Only::MP3 320k", "6", "0.05", "0.05", "3.0") + "}}";
  // The total is 1, the number of records, although the counts in the summary add up to 34:
  // neither figure is derived from the other.
  EXPECT_EQ(report(stats), std::string(HEADER) +
                               "Total conversions: 1\n"
                               "\n[*] Format Statistics:\n\n"
                               "  Audio Only - MP3 320k\n    Conversions: 6\n    Avg compression ratio: 5.0%\n"
                               "    Median compression ratio: 5.0%\n    Avg duration: 3.0 seconds\n\n"
                               "  GIF - Small/Fast\n    Conversions: 4\n    Avg compression ratio: 21.0%\n"
                               "    Median compression ratio: 20.0%\n    Avg duration: 0.3 seconds\n\n"
                               "  Image Sequence - PNG Frames\n    Conversions: 2\n    Avg compression ratio: 0.0%\n"
                               "    Median compression ratio: 0.0%\n    Avg duration: 7.0 seconds\n\n"
                               "  MKV - Copy Streams\n    Conversions: 1\n    Avg compression ratio: 100.0%\n"
                               "    Median compression ratio: 100.0%\n    Avg duration: 0.2 seconds\n\n"
                               "  MOV - ProRes 422\n    Conversions: 1\n    Avg compression ratio: 1.2%\n"
                               "    Median compression ratio: 1.2%\n    Avg duration: 12.3 seconds\n\n"
                               "  MP4 - Balanced H.264\n    Conversions: 5\n    Avg compression ratio: 30.0%\n"
                               "    Median compression ratio: 30.0%\n    Avg duration: 2.2 seconds\n\n"
                               "  MP4 - Fast H.264\n    Conversions: 12\n    Avg compression ratio: 150.0%\n"
                               "    Median compression ratio: 150.0%\n    Avg duration: 0.1 seconds\n\n"
                               "  WebM - Fast VP9\n    Conversions: 3\n    Avg compression ratio: 45.7%\n"
                               "    Median compression ratio: 45.7%\n    Avg duration: 12.3 seconds\n\n");
}

// Hand-edited summaries: keys that do not split in two are shown whole, and members
// that are missing or not numbers show as 0.
TEST_F(ShowStatsTest, ShowsHandEditedEntriesAsTheyStand) {
  const std::string stats = R"({"summary": {
      "plain key": {"count": 2, "avg_ratio": 0.5, "median_ratio": 0.5, "avg_duration": 1.0},
      "A::B::C": {"count": 1},
      "A:::B": {},
      "::": {"count": 2.0, "avg_ratio": "high", "median_ratio": null, "avg_duration": true},
      "caf\u00e9::\ud83d\udd27 Mine": 7,
      "Zed::big": {"count": 18446744073709551615, "avg_ratio": 12.5, "avg_duration": -0.05}
  }})";
  const std::string zeros = "    Avg compression ratio: 0.0%\n    Median compression ratio: 0.0%\n    Avg duration: 0.0 seconds\n\n";
  // Byte order puts ":" before the letters and capitals before small letters, so "::" comes first
  // and "A:::B" precedes "A::B::C". Both halves of "::" are empty, which leaves only the indent
  // and the dash. With no "conversions" member the total is 0.
  EXPECT_EQ(report(stats), std::string(HEADER) +
                               "Total conversions: 0\n"
                               "\n[*] Format Statistics:\n\n"
                               "   - \n    Conversions: 2.0\n" + zeros +
                               "  A - :B\n    Conversions: 0\n" + zeros +
                               "  A::B::C\n    Conversions: 1\n" + zeros +
                               "  Zed - big\n    Conversions: 18446744073709551615\n    Avg compression ratio: 1250.0%\n"
                               "    Median compression ratio: 0.0%\n    Avg duration: -0.1 seconds\n\n"
                               "  caf\xc3\xa9 - \xf0\x9f\x94\xa7 Mine\n    Conversions: 0\n" + zeros +
                               "  plain key\n    Conversions: 2\n    Avg compression ratio: 50.0%\n"
                               "    Median compression ratio: 50.0%\n    Avg duration: 1.0 seconds\n\n");
}

}  // namespace
}  // namespace ostrimo
