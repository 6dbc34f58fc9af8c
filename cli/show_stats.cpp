#include "cli/show_stats.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/number_text.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

using json = nlohmann::ordered_json;

// "{format} - {profile}" for a key that splits at "::" into exactly two parts; any
// other key (hand-edited files) is shown as it stands.
std::string heading_of(const std::string& key) {
  const auto split = key.find("::");
  if (split == std::string::npos || key.find("::", split + 2) != std::string::npos) return key;
  return key.substr(0, split) + " - " + key.substr(split + 2);
}

// A member that is missing or not a number counts as 0.
const json& number_or_zero(const json& entry, const char* name) {
  static const json zero = 0;
  if (!entry.is_object()) return zero;
  const auto member = entry.find(name);
  return member != entry.end() && member->is_number() ? *member : zero;
}

std::string count_text(const json& count) {
  if (count.is_number_unsigned()) return std::to_string(count.get<std::uint64_t>());
  if (count.is_number_integer()) return integer_text(count.get<std::int64_t>());
  return number_text(count.get<double>());
}

void print_entry(const std::string& key, const json& entry) {
  fmt::print("  {}\n", heading_of(key));
  fmt::print("    Conversions: {}\n", count_text(number_or_zero(entry, "count")));
  fmt::print("    Avg compression ratio: {}\n", percent_text(number_or_zero(entry, "avg_ratio").get<double>()));
  fmt::print("    Median compression ratio: {}\n", percent_text(number_or_zero(entry, "median_ratio").get<double>()));
  fmt::print("    Avg duration: {} seconds\n", fixed_text(number_or_zero(entry, "avg_duration").get<double>(), 1));
  fmt::print("\n");
}

}  // namespace

void show_stats(const ConversionStats* stats) {
  if (!stats) {
    fmt::print("[X] Error: Statistics module not available\n");
    return;
  }
  fmt::print("\n[*] Conversion Statistics\n\n");
  fmt::print("Total conversions: {}\n", stats->get_total_conversions());
  const json summary = stats->get_summary_stats();
  if (summary.empty()) {
    fmt::print("\nNo conversion data available yet.\n");
    fmt::print("Statistics will appear after you convert some files.\n");
    return;
  }
  fmt::print("\n[*] Format Statistics:\n\n");
  std::vector<const json::object_t::value_type*> entries;
  for (const auto& member : summary.get_ref<const json::object_t&>()) entries.push_back(&member);
  // Byte order of UTF-8 keys is the order of their character codes.
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* member : entries) print_entry(member->first, member->second);
}

}  // namespace ostrimo::cli
