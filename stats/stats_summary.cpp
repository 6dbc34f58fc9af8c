/*
 * Folds the conversion history into one summary entry per format and profile in a single pass,
 * then writes the entries out. A record that passes is_summary_record is added to its group's
 * running sums, and its ratio joins the group's list; entry_of later turns the sums into means and
 * the list into a median. Groups sit in a vector in order of first occurrence, with a hash map
 * from key to position beside it. The listed ratios point into the caller's history, which
 * therefore has to stay unchanged until the entries are written.
 */
#include "stats/stats_summary.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "stats/exact_mean.hpp"

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

// A ratio as a double for sorting, and as the file wrote it.
struct Value {
  double number;
  const json* written;
};

// The mean of a list of values, kept exact until it is written.
class MeanOf {
 public:
  void add(const json& value) {
    // is_number_integer() holds for signed and unsigned storage alike, so the unsigned case is
    // told apart first: a value above the int64 range would not survive being read as signed.
    if (value.is_number_integer() && value.is_number_unsigned()) {
      sum_.add(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
      sum_.add(value.get<std::int64_t>());
    } else {
      sum_.add(value.get<double>());
      // One float makes the mean a float for good: 1 and 3 give 2, but 1.0 and 3 give 2.0.
      all_whole_ = false;
    }
  }
  json mean(std::uint64_t count) const {
    if (all_whole_) {
      // No whole mean means falling through to the float: 2 and 4 give 3, while 1, 2 and 2 give
      // 1.6666666666666667.
      if (const auto whole = sum_.whole_mean(count)) return *whole;
    }
    return sum_.mean(count);
  }
  double float_mean(std::uint64_t count) const { return sum_.mean(count); }

 private:
  ExactSum sum_;
  bool all_whole_ = true;
};

struct Group {
  std::string key;
  std::uint64_t count = 0;
  MeanOf input_size, ratio, duration;
  std::vector<Value> ratios;
};

// Keeps NaN out of the sort in median_of, where it would break the ordering the comparison has to
// provide.
bool is_finite_number(const json& value) {
  return value.is_number() && (!value.is_number_float() || std::isfinite(value.get<double>()));
}

bool has(const json& record, const char* name, bool (*kind)(const json&)) {
  const auto member = record.find(name);
  return member != record.end() && kind(*member);
}

bool is_text(const json& value) { return value.is_string(); }

// Python-like median: the middle one as it stands, or the float mean of the two.
json median_of(std::vector<Value> values) {
  // Equal numbers keep their history order, which decides how the middle one is written: 0.0, 1, 0
  // sorts to 0.0, 0, 1 and gives the whole 0.
  std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.number < b.number; });
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return *values[middle].written;
  // The size is at least 2 here, since a group is opened only together with its first record.
  return median({values[middle - 1].number, values[middle].number});
}

json entry_of(const Group& group) {
  json entry;
  entry["count"] = group.count;
  entry["avg_input_size"] = group.input_size.float_mean(group.count);
  entry["avg_ratio"] = group.ratio.mean(group.count);
  entry["median_ratio"] = median_of(group.ratios);
  entry["avg_duration"] = group.duration.mean(group.count);
  return entry;
}

}  // namespace

bool is_summary_record(const json& record) {
  if (!record.is_object()) return false;
  const auto success = record.find("success");
  if (success == record.end() || !success->is_boolean() || !success->get<bool>()) return false;
  return has(record, "format", is_text) && has(record, "profile", is_text) &&
         has(record, "compression_ratio", is_finite_number) && has(record, "duration", is_finite_number) &&
         has(record, "input_size", is_finite_number);
}

json build_summary(const json& conversions) {
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> index;
  if (conversions.is_array()) {
    for (const json& record : conversions) {
      // Has to come first: the const operator[] used below requires that the member exists.
      if (!is_summary_record(record)) continue;
      std::string key = record["format"].get<std::string>() + "::" + record["profile"].get<std::string>();
      // groups.size() is the position the new group is about to take; for a known key it is
      // ignored and the stored position stands.
      const auto [slot, opened] = index.try_emplace(key, groups.size());
      if (opened) {
        groups.emplace_back();
        groups.back().key = std::move(key);
      }
      // Taken only after emplace_back, which may move the groups to new memory.
      Group& group = groups[slot->second];
      const json& ratio = record["compression_ratio"];
      ++group.count;
      group.input_size.add(record["input_size"]);
      group.ratio.add(ratio);
      group.duration.add(record["duration"]);
      group.ratios.push_back({ratio.get<double>(), &ratio});
    }
  }
  json summary = json::object();
  for (const Group& group : groups) summary[group.key] = entry_of(group);
  return summary;
}

}  // namespace ostrimo
