/*
 * Checks the error kind and the exact message that load_job_file and read_job give for bad input,
 * plus one job file that loads. Both tests are tables of cases run through a loop: the first
 * writes real files into a temporary folder, the second builds job values in memory and needs
 * files only for the `input` field.
 */
#include "cli/job_file.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "cli/batch_job.hpp"
#include "testing/program_sandbox.hpp"

namespace ostrimo::cli {
namespace {

namespace fs = std::filesystem;
using Kind = Error::Kind;

// The words of these failures are checked through the program (batch_convert_test);
// here, the kind a face would act on.
TEST(JobFile, FailuresCarryTheirKind) {
  testing::TempDir dir;
  // A folder with a .json name shows that the refusal depends on what the path is, not on its
  // extension.
  fs::create_directories(dir.at("folder.json"));
  // Writes the file while the table is being built and gives its path, so each row can hold its
  // own content.
  const auto path = [&](const char* name, const std::string& text) { return dir.write(name, text).string(); };
  const struct {
    std::string path;
    Kind kind;
    std::string message;
  } cases[] = {
      {dir.at("missing.json").string(), Kind::not_found, "JSON file not found: " + dir.at("missing.json").string()},
      {dir.at("folder.json").string(), Kind::bad_input,
       "Cannot read JSON file " + dir.at("folder.json").string() + ": it is a directory"},
      {path("text.json", "jobs"), Kind::bad_input,
       "Invalid JSON format: parse error at line 1, column 1: syntax error while parsing value - invalid literal; "
       "last read: 'j'"},
      {path("latin1.json", "{\"jobs\": [\"caf\xe9\"]}"), Kind::bad_input,
       "JSON file is not valid UTF-8 text: " + dir.at("latin1.json").string() + " (line 1, column 15)"},
      {path("empty.json", R"({"jobs": []})"), Kind::bad_input, "No jobs defined in JSON file"},
  };
  // The path or the dumped job is streamed into the checks because a failure inside a loop would
  // not otherwise say which row it came from.
  for (const auto& c : cases) {
    const auto jobs = load_job_file(c.path);
    // ASSERT leaves the test at once; going on would ask for the error of a result that has none.
    ASSERT_FALSE(jobs.ok()) << c.path;
    EXPECT_EQ(jobs.error().kind, c.kind) << c.path;
    EXPECT_EQ(jobs.error().message, c.message);
  }
  const auto jobs = load_job_file(path("one.json", R"({"jobs": [{"input": "a.mov"}]})"));
  ASSERT_TRUE(jobs.ok()) << jobs.error().message;
  EXPECT_EQ(jobs->size(), 1u);
}

// Each row has a single fault, so the message expected cannot come from another check. The braces
// of name and value pairs become a JSON object; the last row asks for an array explicitly to get a
// job that is not one.
TEST(JobFile, AJobsFaultsCarryTheirKind) {
  testing::TempDir dir;
  const std::string input = dir.write("a.mov", "film").string();
  const std::string missing = dir.at("b.mov").string();
  const struct {
    nlohmann::ordered_json job;
    Kind kind;
    std::string message;
  } cases[] = {
      {{{"input", missing}, {"format", "MP4"}, {"profile", "Fast"}}, Kind::not_found,
       "Job 2: Input file not found: " + missing},
      {{{"input", input}, {"format", "MP5"}, {"profile", "Fast"}}, Kind::bad_input,
       "Job 2: Invalid format 'MP5'. Use --list-formats to see available formats."},
      {{{"input", input}, {"format", "MP4"}}, Kind::bad_input, "Job 2: Missing 'profile' field"},
      {nlohmann::ordered_json::array(), Kind::bad_input, "Job 2: must be an object"},
  };
  for (const auto& c : cases) {
    // The 2 is the job number that the messages repeat as "Job 2: ".
    const auto job = read_job(c.job, 2);
    ASSERT_FALSE(job.ok()) << c.job.dump();
    EXPECT_EQ(job.error().kind, c.kind) << c.job.dump();
    EXPECT_EQ(job.error().message, c.message);
  }
}

}  // namespace
}  // namespace ostrimo::cli
