/*
 * Builds small histories in memory, passes them to build_summary and compares the dumped JSON
 * text, so that member order and the difference between 0 and 0.0 count as much as the values. The
 * record() helper makes the elements and takes each member as JSON, which lets a test put in a
 * wrong type. The tests cover grouping and order, the kind of number written, and the elements
 * left out.
 */
#include "stats/stats_summary.hpp"

#include <gtest/gtest.h>

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

json record(json format, json profile, json ratio, json duration, json input_size,
            json success = true) {
  return {{"format", std::move(format)}, {"profile", std::move(profile)},    {"compression_ratio", std::move(ratio)},
          {"duration", std::move(duration)}, {"input_size", std::move(input_size)}, {"success", std::move(success)}};
}

TEST(StatsSummary, GroupsSuccessfulRecordsInOrderOfFirstOccurrence) {
  // The failed B record comes first and must not open a group, so A::p leads. Its values are (100
  // + 300) / 2 = 200.0 for the size and (0.5 + 0.25) / 2 = 0.375 for the ratio.
  const json conversions = json::array({
      record("B", "p", 0.9, 1.0, 10, false),
      record("A", "p", 0.5, 3.0, 100),
      record("B", "p", 0.25, 2.0, 1000),
      record("A", "p", 0.25, 5.0, 300),
      record("A", "q", 0.125, 1.5, 7),
  });
  EXPECT_EQ(build_summary(conversions).dump(),
            R"({"A::p":{"count":2,"avg_input_size":200.0,"avg_ratio":0.375,"median_ratio":0.375,"avg_duration":4.0},)"
            R"("B::p":{"count":1,"avg_input_size":1000.0,"avg_ratio":0.25,"median_ratio":0.25,"avg_duration":2.0},)"
            R"("A::q":{"count":1,"avg_input_size":7.0,"avg_ratio":0.125,"median_ratio":0.125,"avg_duration":1.5}})");
}

// Means and medians keep whole numbers whole where the values were whole, as the
// summary's readers have always seen them; avg_input_size is always a float.
TEST(StatsSummary, WritesNumberKindsAsTheValuesHadThem) {
  // ratios[i] and durations[i] make up record i, so both lists need the same length; the loop
  // below counts by ratios alone.
  struct Case {
    std::vector<json> ratios;
    std::vector<json> durations;
    const char* entry;
  } cases[] = {
      {{0}, {2}, R"({"count":1,"avg_input_size":10.0,"avg_ratio":0,"median_ratio":0,"avg_duration":2})"},
      {{0, 0}, {2, 4}, R"({"count":2,"avg_input_size":10.0,"avg_ratio":0,"median_ratio":0.0,"avg_duration":3})"},
      {{0, 2, 1}, {1, 2, 2}, R"({"count":3,"avg_input_size":10.0,"avg_ratio":1,"median_ratio":1,"avg_duration":1.6666666666666667})"},
      {{0, 0.5}, {1.0, 2}, R"({"count":2,"avg_input_size":10.0,"avg_ratio":0.25,"median_ratio":0.25,"avg_duration":1.5})"},
      {{0.0, 1, 0}, {1, 1, 1}, R"({"count":3,"avg_input_size":10.0,"avg_ratio":0.3333333333333333,"median_ratio":0,"avg_duration":1})"},
      {{0.2, 0.4}, {0.1, 0.2}, R"({"count":2,"avg_input_size":10.0,"avg_ratio":0.30000000000000004,"median_ratio":0.30000000000000004,"avg_duration":0.15000000000000002})"},
      {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, R"({"count":3,"avg_input_size":10.0,"avg_ratio":0.2,"median_ratio":0.2,"avg_duration":0.2})"},
  };
  // The ratios 0.1, 0.2, 0.3 tell an exact sum from a plain one: adding doubles step by step and
  // dividing by 3 gives 0.20000000000000004, whereas rounding once at the end gives 0.2.
  for (const auto& c : cases) {
    json conversions = json::array();
    for (std::size_t i = 0; i < c.ratios.size(); ++i) conversions.push_back(record("F", "p", c.ratios[i], c.durations[i], 10));
    EXPECT_EQ(build_summary(conversions)["F::p"].dump(), c.entry);
  }
}

TEST(StatsSummary, SkipsMalformedRecords) {
  json missing_format = record("A", "p", 0.5, 1.0, 10);
  missing_format.erase("format");
  json missing_success = record("A", "p", 0.5, 1.0, 10);
  missing_success.erase("success");
  // Each element but the last breaks one rule or more. The number 1 and the text "true" do not
  // count as a successful `success`, and `true` is no number for a duration.
  const json conversions = json::array({
      1, "text", nullptr, json::array(), json::object(), missing_format, missing_success,
      record("A", "p", 0.5, 1.0, 10, 1),
      record("A", "p", 0.5, 1.0, 10, "true"),
      record("A", "p", "0.5", 1.0, 10),
      record("A", "p", 0.5, nullptr, 10),
      record("A", "p", 0.5, 1.0, "10"),
      record("A", "p", 0.5, true, 10),
      record("A", "p", std::numeric_limits<double>::quiet_NaN(), 1.0, 10),
      record("A", 7, 0.5, 1.0, 10),
      record("A::B", "C", 0.5, 1.0, 10),
  });
  // The one record taken has the separator inside its format, which goes into the key as it
  // stands.
  EXPECT_EQ(build_summary(conversions).dump(),
            R"({"A::B::C":{"count":1,"avg_input_size":10.0,"avg_ratio":0.5,"median_ratio":0.5,"avg_duration":1.0}})");
  EXPECT_EQ(build_summary(json::object({{"a", 1}})), json::object());
  EXPECT_EQ(build_summary(json::array()), json::object());
}

}  // namespace
}  // namespace ostrimo
