// The summary rebuild: any JSON document as a history. Checks: nothing escapes; one
// entry per "{format}::{profile}" of the well-formed records, in the order of first
// occurrence, counting them; means and medians lie within the values they come from;
// the summary's file text reads back to the same summary.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/json_reader.hpp"
#include "common/json_writer.hpp"
#include "fuzz/fuzz_support.hpp"
#include "stats/stats_summary.hpp"

namespace {

using ostrimo::fuzz::check;
using json = nlohmann::ordered_json;

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double value) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  bool holds(const json& value) const {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    return number >= low && number <= high;
  }
};

struct Expected {
  std::uint64_t count = 0;
  Range input_size, ratio, duration;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = ostrimo::parse_json_text(ostrimo::fuzz::as_text(data, size));
  if (!document) return 0;
  // Either the document itself or its `conversions` member, as the store holds it.
  const json& conversions =
      document->is_object() && document->contains("conversions") ? (*document)["conversions"] : *document;
  const json summary = ostrimo::build_summary(conversions);
  check(summary.is_object(), "a summary that is no object");

  std::vector<std::string> order;
  std::map<std::string, Expected> expected;
  if (conversions.is_array()) {
    for (const json& record : conversions) {
      if (!ostrimo::is_summary_record(record)) continue;
      const std::string key = record["format"].get<std::string>() + "::" + record["profile"].get<std::string>();
      auto [place, added] = expected.try_emplace(key);
      if (added) order.push_back(key);
      ++place->second.count;
      place->second.input_size.add(record["input_size"].get<double>());
      place->second.ratio.add(record["compression_ratio"].get<double>());
      place->second.duration.add(record["duration"].get<double>());
    }
  }
  check(summary.size() == order.size(), "the summary has another number of entries than keys");
  std::size_t at = 0;
  for (const auto& [key, entry] : summary.items()) {
    check(key == order[at++], "the summary's keys are out of order", key);
    const Expected& want = expected[key];
    check(entry["count"] == want.count, "an entry's count differs from its records", key);
    check(entry["avg_input_size"].is_number_float(), "avg_input_size is not a floating-point number", key);
    check(want.input_size.holds(entry["avg_input_size"]), "avg_input_size outside its values", key);
    check(want.ratio.holds(entry["avg_ratio"]), "avg_ratio outside its values", key);
    check(want.ratio.holds(entry["median_ratio"]), "median_ratio outside its values", key);
    check(want.duration.holds(entry["avg_duration"]), "avg_duration outside its values", key);
  }
  const auto read_back = ostrimo::parse_json_text(ostrimo::json_text(summary));
  check(read_back && *read_back == summary, "the summary's file text reads back differently", ostrimo::json_text(summary));
  return 0;
}
