/*
 * Prints one snapshot of the stored statistics: show_stats asks the store for its report once,
 * prints the total, then passes each summary line to print_line, which takes its heading from
 * heading_of and its count from count_text. The total and the lines are separate parts of the
 * report, so a total above zero can come with no lines at all.
 */
#include "cli/show_stats.hpp"

#include <fmt/core.h>

#include <string>
#include <variant>

#include "common/number_text.hpp"
#include "stats/conversion_stats.hpp"

namespace ostrimo::cli {
namespace {

// "{format} - {profile}" for a key that splits at "::" into exactly two parts; any
// other key (hand-edited files) is shown as it stands.
std::string heading_of(const std::string& key) {
  // The second search starts just past the first separator: "A:::B" splits at 1, finds nothing
  // from 3 and gives "A - :B", while "A::B::C" is returned whole.
  const auto split = key.find("::");
  if (split == std::string::npos || key.find("::", split + 2) != std::string::npos) return key;
  return key.substr(0, split) + " - " + key.substr(split + 2);
}

std::string count_text(const SummaryLine& line) {
  if (const auto* count = std::get_if<std::uint64_t>(&line.count)) return std::to_string(*count);
  if (const auto* count = std::get_if<std::int64_t>(&line.count)) return integer_text(*count);
  // std::get throws for an alternative other than double, so a new type in the variant needs its
  // own branch above.
  return number_text(std::get<double>(line.count));
}

void print_line(const SummaryLine& line) {
  fmt::print("  {}\n", heading_of(line.key));
  fmt::print("    Conversions: {}\n", count_text(line));
  fmt::print("    Avg compression ratio: {}\n", percent_text(line.avg_ratio));
  fmt::print("    Median compression ratio: {}\n", percent_text(line.median_ratio));
  fmt::print("    Avg duration: {} seconds\n", fixed_text(line.avg_duration, 1));
  fmt::print("\n");
}

}  // namespace

void show_stats(const ConversionStats* stats) {
  if (!stats) {
    fmt::print("[X] Error: Statistics module not available\n");
    return;
  }
  const StatsReport report = stats->report();
  fmt::print("\n[*] Conversion Statistics\n\n");
  fmt::print("Total conversions: {}\n", report.total_conversions);
  if (report.lines.empty()) {
    fmt::print("\nNo conversion data available yet.\n");
    fmt::print("Statistics will appear after you convert some files.\n");
    return;
  }
  fmt::print("\n[*] Format Statistics:\n\n");
  for (const SummaryLine& line : report.lines) print_line(line);
}

}  // namespace ostrimo::cli
