// The statistics file shared between processes, damaged, or edited by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/json_reader.hpp"
#include "platform/child_process.hpp"
#include "platform/host_system.hpp"
#include "stats/conversion_stats.hpp"
#include "testing/named_pipe.hpp"
#include "testing/program_sandbox.hpp"

namespace fs = std::filesystem;

namespace ostrimo {
namespace {

using testing::read_file;

using json = nlohmann::ordered_json;

// `ratio` and `success` are pasted in as raw JSON, so a caller can give them the wrong type, such
// as a quoted "0.5" or the number 1. `format` and `profile` land inside quotes. Input size 100 and
// duration 2.0 are fixed, and the expected means below rely on them.
std::string record_text(const char* format, const char* profile, const char* ratio, const char* success) {
  return std::string(R"({"timestamp": "2024-01-01T00:00:00", "input_size": 100, "output_size": 50, "compression_ratio": )") +
         ratio + R"(, "format": ")" + format + R"(", "profile": ")" + profile + R"(", "duration": 2.0, "success": )" +
         success + R"(, "input_ext": ".mkv", "output_ext": ".mp4"})";
}

class StatsFileTest : public ::testing::Test {
 protected:
  // The store looks at sizes and not at contents, so the file is created empty and then stretched
  // to `size`.
  std::string file_of(const std::string& name, std::uintmax_t size) const {
    const fs::path path = dir.write(name, "");
    fs::resize_file(path, size);
    return path.string();
  }
  // Adds a successful record with ratio 30 / 100 = 0.3 and duration 1.0 under the key "MP4::Fast
  // H.264". The result is dropped; tests judge the save by what the file holds afterwards.
  void record(ConversionStats& stats) const {
    stats.record_conversion(file_of("in.mkv", 100), file_of("out.mp4", 30), "MP4", "Fast H.264", 1.0);
  }

  // Has to stay the first member, because the two paths below are initialised from it.
  ostrimo::testing::TempDir dir;
  fs::path stats_path = dir.path() / "conversion_stats.json";
  fs::path backup_path = dir.path() / "conversion_stats.json.bak";
};

TEST_F(StatsFileTest, AHistoryThatIsNotJsonIsKeptOnceAsBak) {
  const std::string damaged = "{\"conversions\": [ {\"timest";
  dir.write("conversion_stats.json", damaged);
  ConversionStats stats(stats_path.string());
  EXPECT_EQ(stats.total_conversions(), 0);
  EXPECT_FALSE(fs::exists(backup_path)) << "reading alone writes nothing";

  // The record reads the file again, finds it still damaged, copies it to .bak and then replaces
  // it with a document of one record.
  record(stats);
  EXPECT_EQ(read_file(backup_path), damaged);
  const json document = parse_json_text(read_file(stats_path)).value();
  EXPECT_EQ(document["conversions"].size(), 1u);
  EXPECT_EQ(document["summary"]["MP4::Fast H.264"]["count"], 1);

  // A later damage leaves the first backup alone.
  dir.write("conversion_stats.json", "second damage");
  // A new store meets the second damage and starts empty again, hence a total of 1, but back_up
  // finds the existing .bak and leaves it.
  ConversionStats again(stats_path.string());
  record(again);
  EXPECT_EQ(read_file(backup_path), damaged);
  EXPECT_EQ(again.total_conversions(), 1);
}

// Files edited by hand or damaged: what the store reads, and what one record then
// leaves in the file.
TEST_F(StatsFileTest, ReadsHandEditedFilesAsDocumented) {
  // One row is a file's text, what a store reads from it, and what a single call of record() then
  // leaves. An empty `summary_after` skips that comparison.
  struct Case {
    const char* name;
    // A std::string with an explicit length, since one row ends in zero bytes at which a plain C
    // string would stop: 19 characters of JSON and 4 zeros make the 23.
    std::string text;
    std::int64_t total_read;
    std::string summary_read;  // dump of summary_stats
    // False where the document can be used, and also for the empty file, which is unusable but has
    // no bytes to keep.
    bool backed_up;
    std::int64_t total_after;
    // In the row of malformed records one of the eight elements is usable, with ratio 0.5 and
    // duration 2.0. The new record makes the means (0.5 + 0.3) / 2 = 0.4 and (2.0 + 1.0) / 2 =
    // 1.5, while the total rises to 9.
    std::string summary_after;  // dump of the file's summary after one record
  } cases[] = {
      {"top level array", "[1, 2]", 0, "{}", true, 1, R"({"MP4::Fast H.264":{"count":1,"avg_input_size":100.0,"avg_ratio":0.3,"median_ratio":0.3,"avg_duration":1.0}})"},
      {"top level text", "\"text\"", 0, "{}", true, 1, ""},
      {"conversions not an array", R"({"conversions": {"a": 1}, "summary": {}})", 0, "{}", true, 1, ""},
      {"summary not an object", R"({"conversions": [], "summary": [1]})", 0, "{}", false, 1, ""},
      {"malformed records", "{\"conversions\": [1, \"x\", null, {}, " + record_text("MP4", "Fast H.264", "0.5", "true") + ", " +
           record_text("MP4", "Fast H.264", "\"0.5\"", "true") + ", " + record_text("MP4", "Fast H.264", "0.9", "1") + ", " +
           R"({"success": true, "format": "MP4", "profile": "Fast H.264"}]})",
       8, "{}", false, 9, R"({"MP4::Fast H.264":{"count":2,"avg_input_size":100.0,"avg_ratio":0.4,"median_ratio":0.4,"avg_duration":1.5}})"},
      {"no conversions member", R"({"summary": {"MP4::Fast H.264": {"count": 3}}})", 0, R"({"MP4::Fast H.264":{"count":3}})", false, 1, ""},
      {"deep nesting", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}", 0, "{}", true, 1, ""},
      {"unclosed deep nesting", std::string(100000, '{'), 0, "{}", true, 1, ""},
      {"invalid UTF-8", "{\"conversions\": [], \"note\": \"caf\xe9\"}", 0, "{}", true, 1, ""},
      {"NaN", R"({"conversions": [], "summary": {"MP4::Fast H.264": {"count": 2, "avg_ratio": NaN}}})", 0, "{}", true, 1, ""},
      {"Infinity", R"({"conversions": [], "x": -Infinity})", 0, "{}", true, 1, ""},
      {"number beyond a double", R"({"conversions": [], "x": 1e999})", 0, "{}", true, 1, ""},
      {"empty file", "", 0, "{}", false, 1, ""},
      {"zero-filled tail", std::string("{\"conversions\": []}\0\0\0\0", 23), 0, "{}", true, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one directory, and a .bak left by an earlier row would both suppress the next
    // backup and satisfy the check for it.
    fs::remove(backup_path);
    dir.write("conversion_stats.json", c.text);
    ConversionStats stats(stats_path.string());
    EXPECT_EQ(stats.total_conversions(), c.total_read);
    // Comparing the dumped text checks the order of the members as well as their values.
    EXPECT_EQ(stats.summary_stats().dump(), c.summary_read);
    record(stats);
    EXPECT_EQ(fs::exists(backup_path), c.backed_up);
    if (c.backed_up) {
      EXPECT_EQ(read_file(backup_path), c.text);
    }
    const auto document = parse_json_text(read_file(stats_path));
    ASSERT_TRUE(document.ok());
    EXPECT_EQ(stats.total_conversions(), c.total_after);
    EXPECT_EQ((*document)["conversions"].size(), static_cast<std::size_t>(c.total_after));
    if (!c.summary_after.empty()) {
      EXPECT_EQ((*document)["summary"].dump(), c.summary_after);
    }
  }
}

// Opening a pipe for reading normally waits for a writer, so a store that opened it like a plain
// file would hang in the constructor.
TEST_F(StatsFileTest, ANamedPipeInPlaceOfTheFileNeverBlocks) {
  if (platform::HOST_IS_WINDOWS) GTEST_SKIP() << "Windows has no named pipes in its file system";
  ASSERT_TRUE(testing::make_named_pipe(stats_path));
  ConversionStats stats(stats_path.string());
  EXPECT_EQ(stats.total_conversions(), 0);
  record(stats);
  // Saving replaces the directory entry rather than writing into the pipe, so a regular file
  // stands there afterwards.
  EXPECT_TRUE(fs::is_regular_file(stats_path));
  EXPECT_EQ(stats.total_conversions(), 1);
}

TEST_F(StatsFileTest, EstimatesReadHandEditedSummaryEntries) {
  const std::string input = file_of("in.mkv", 1000);
  // Sizes follow the median ratio, then avg_ratio when the median is no number, then the typical
  // 0.5. For the input of 1000 bytes, a median of "x" with avg_ratio 0.25 gives 250, and a null
  // median with no avg_ratio gives 500.
  struct Case {
    const char* entry;
    std::int64_t bytes;
    const char* confidence;
    // 7.9 is cut to 7 and so counts as "medium"; 1e300 and 18446744073709551615 are held at
    // INT64_MAX.
    std::int64_t count;
    // The mean duration is scaled by input size: 4 seconds at 500 bytes make 8 at 1000, and 3.5 at
    // 2000 make 1.75, cut to 1. A mean input size of 0 leaves the 6 seconds unscaled.
    std::int64_t seconds;  // estimated duration
  } cases[] = {
      {R"({})", 500, "low", 0, 10},
      {R"(5)", 500, "low", 0, 10},
      {R"({"count": "ten", "median_ratio": 0.3})", 300, "low", 0, 10},
      {R"({"count": 12, "median_ratio": "x", "avg_ratio": 0.25})", 250, "high", 12, 10},
      {R"({"count": 7.9, "avg_ratio": 2})", 2000, "medium", 7, 10},
      {R"({"count": 1e300, "median_ratio": 1e300, "avg_duration": 4, "avg_input_size": 500})",
       INT64_MAX, "high", INT64_MAX, 8},
      {R"({"count": -3, "median_ratio": -0.5, "avg_duration": 6, "avg_input_size": 0})", -500, "low", -3, 6},
      {R"({"count": 18446744073709551615, "median_ratio": null, "avg_duration": 3.5, "avg_input_size": 2000})",
       500, "high", INT64_MAX, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // Without `conversions` the estimates have just the summary to go by, and loading leaves the
    // edited entry as it stands.
    dir.write("conversion_stats.json", std::string(R"({"summary": {"MKV::Copy": )") + c.entry + "}}");
    const ConversionStats stats(stats_path.string());
    const SizeEstimate size = stats.estimate_output_size(input, "MKV", "Copy");
    EXPECT_EQ(size.estimated_bytes, c.bytes);
    EXPECT_EQ(size.confidence, c.confidence);
    EXPECT_EQ(size.sample_count, c.count);
    const DurationEstimate duration = stats.estimate_duration(input, "MKV", "Copy");
    EXPECT_EQ(duration.estimated_seconds, c.seconds);
    EXPECT_EQ(duration.confidence, c.confidence);
  }
}

TEST_F(StatsFileTest, KeepsUnknownMembersAndTheirOrder) {
  // `conversions` is absent here, so the record adds it after "notes", whereas `summary` is
  // replaced in its old position.
  dir.write("conversion_stats.json", R"({"version": 3, "summary": {"old::key": {"count": 9}}, "notes": {"b": 1, "a": [1.50, "\u00e9"]}})");
  ConversionStats stats(stats_path.string());
  record(stats);
  const std::string text = read_file(stats_path);
  const json document = parse_json_text(text).value();
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "summary", "notes", "conversions"}));
  // Values survive but their spelling does not: 1.50 comes back as 1.5.
  EXPECT_NE(text.find("\"a\": [\n      1.5,\n      \"\\u00e9\"\n    ]"), std::string::npos) << text;
  EXPECT_FALSE(document["summary"].contains("old::key")) << "a record rebuilds the summary";
}

TEST_F(StatsFileTest, ReadsHugeHistoriesAndTrimsThemAtTheNextRecord) {
  std::string text = "{\"conversions\": [";
  for (int i = 0; i < 50000; ++i) text += (i ? ", " : "") + record_text("MP4", "Fast H.264", "0.5", "true");
  text += "]}";
  dir.write("conversion_stats.json", text);
  ConversionStats stats(stats_path.string());
  // Loading does not trim. The record makes 50001 and then drops the oldest 49001, and the summary
  // counts the 1000 that remain.
  EXPECT_EQ(stats.total_conversions(), 50000);
  record(stats);
  EXPECT_EQ(stats.total_conversions(), 1000);
  EXPECT_EQ(stats.summary_stats()["MP4::Fast H.264"]["count"], 1000);
}

TEST_F(StatsFileTest, StoresSharingAFileSeeEachOthersRecords) {
  ConversionStats first(stats_path.string());
  ConversionStats second(stats_path.string());
  record(first);
  record(second);
  // The file has changed since `first` last saved it, so its remembered bytes no longer match and
  // it parses the two stored records before adding the third.
  record(first);
  EXPECT_EQ(first.total_conversions(), 3);
  EXPECT_EQ(first.summary_stats()["MP4::Fast H.264"]["count"], 3);
  EXPECT_EQ(parse_json_text(read_file(stats_path)).value()["conversions"].size(), 3u);
  EXPECT_EQ(second.total_conversions(), 2) << "a store reads the file again only when it records";
}

TEST_F(StatsFileTest, EightProcessesRecordingAtOnceLoseNothing) {
  const std::string input = file_of("in.mkv", 1000);
  const std::string output = file_of("out.mp4", 400);
  // 8 times 60 is 480, well below the limit of 1000, so a shortfall can't be mistaken for
  // trimming.
  constexpr int WRITERS = 8, RECORDS = 60;
  std::vector<platform::ChildProcess> children(WRITERS);
  // All children are started before the first wait, so that their records overlap. A format name
  // of its own gives each writer a separate summary entry.
  for (int i = 0; i < WRITERS; ++i) {
    platform::ChildOptions options;
    options.null_stdin = true;
    const auto started = children[i].start({STATS_RECORD_TOOL, stats_path.string(), input, output,
                                          std::to_string(RECORDS), "Writer " + std::to_string(i), "Balanced H.264"},
                                         options);
    ASSERT_TRUE(started.ok()) << started.error().message;
  }
  for (auto& child : children) EXPECT_EQ(child.wait(), 0);

  const json document = parse_json_text(read_file(stats_path)).value();
  EXPECT_EQ(document["conversions"].size(), std::size_t{WRITERS * RECORDS});
  for (int i = 0; i < WRITERS; ++i) {
    const json& entry = document["summary"]["Writer " + std::to_string(i) + "::Balanced H.264"];
    EXPECT_EQ(entry["count"], RECORDS);
    // (60 + 1) / 2 is 30.5, the mean of the whole numbers 1 to 60.
    EXPECT_EQ(entry["avg_duration"].get<double>(), (RECORDS + 1) / 2.0);
  }
  // A backup would mean that some process had read a half-written file and taken it for damaged.
  EXPECT_FALSE(fs::exists(backup_path));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace ostrimo
