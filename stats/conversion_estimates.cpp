// The size and duration estimates of ConversionStats.
#include <fmt/core.h>

#include <cmath>
#include <limits>

#include "common/number_text.hpp"
#include "stats/conversion_stats.hpp"
#include "stats/existing_size.hpp"

namespace ostrimo {
namespace {

using json = nlohmann::ordered_json;

struct FormatRatio {
  const char* format;
  double ratio;
};

// Typical output size over input size, by format name.
constexpr FormatRatio BASE_RATIOS[] = {
    {"GIF", 0.3},         {"MP4", 0.5},
    {"WebM", 0.4},        {"Audio Only", 0.05},
    {"Professional Audio", 0.1}, {"Image Sequence", 5.0},
};
// Used for formats that are not in the table, such as MKV.
constexpr double OTHER_FORMAT_RATIO = 0.5;
constexpr double BYTES_PER_MB = 1048576.0;
// Ten times BYTES_PER_MB, so the rough duration is one second for every 10 MB of input.
constexpr double BYTES_PER_ROUGH_SECOND = 10485760.0;

// Toward zero, held within the 64-bit range.
std::int64_t truncated(double value) {
  // NaN fails both comparisons below and would reach the cast, where converting it is undefined.
  if (std::isnan(value)) return 0;
  // The largest 64-bit integer has no exact double, so the test uses 2^63, the first value too
  // large. The lower test is strict because -2^63 itself fits.
  if (value >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (value < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// The member as a number, when the entry is an object holding one there.
std::optional<double> number_member(const json& entry, const char* name) {
  if (!entry.is_object()) return std::nullopt;
  const auto member = entry.find(name);
  // A number stored as text counts as missing, so callers use their fallback.
  if (member == entry.end() || !member->is_number()) return std::nullopt;
  return member->get<double>();
}

const json* summary_entry(const json& stats, const std::string& key) {
  const auto summary = stats.find("summary");
  if (summary == stats.end() || !summary->is_object()) return nullptr;
  const auto entry = summary->find(key);
  // The pointer leads into `stats` itself, so it is good only while that entry stays in place.
  return entry == summary->end() ? nullptr : &*entry;
}

// A missing count reads as 0, which gives low confidence.
std::int64_t count_of(const json& entry) { return truncated(number_member(entry, "count").value_or(0.0)); }

std::string confidence_for(std::int64_t count) {
  if (count >= 10) return "high";
  if (count >= 5) return "medium";
  return "low";
}

std::string based_on(std::int64_t count) {
  return fmt::format("Based on {} previous conversion{}", count, count == 1 ? "" : "s");
}

}  // namespace

double ConversionStats::default_ratio(const std::string& format_name, const std::string& profile_name) {
  double base = OTHER_FORMAT_RATIO;
  for (const auto& entry : BASE_RATIOS) {
    if (format_name == entry.format) base = entry.ratio;
  }
  const auto contains = [&](const char* part) { return profile_name.find(part) != std::string::npos; };
  double multiplier = 1.0;
  // The quality words are tested first, so a name holding both "Ultra" and "Fast" gets 1.5. The
  // match is case-sensitive and finds the words anywhere in the name.
  if (contains("High Quality") || contains("Ultra")) {
    multiplier = 1.5;
  } else if (contains("Fast") || contains("Small")) {
    multiplier = 0.7;
  }
  // For "MP4" and "Fast H.264" this is 0.5 * 0.7 = 0.35, so a 100 MB input is estimated at about
  // 35 MB.
  return base * multiplier;
}

SizeEstimate ConversionStats::estimate_output_size(const std::string& input_file, const std::string& format_name,
                                                   const std::string& profile_name) const {
  const auto input_size = existing_size(input_file);
  // The sample count is empty here, while an existing input without history reports 0.
  if (!input_size) return {0, 0.0, "none", std::nullopt, "Input file not found"};
  const double size = static_cast<double>(*input_size);
  const json* entry = summary_entry(stats, format_name + "::" + profile_name);
  if (!entry) {
    const std::int64_t bytes = truncated(size * default_ratio(format_name, profile_name));
    return {bytes, round_decimals(static_cast<double>(bytes) / BYTES_PER_MB, 2), "low", 0,
            "Estimate based on typical compression ratios"};
  }
  // The median comes first because a few extreme conversions sway it less than the mean. An entry
  // with neither uses 0.5 whatever the format.
  const double ratio = number_member(*entry, "median_ratio").value_or(number_member(*entry, "avg_ratio").value_or(0.5));
  const std::int64_t count = count_of(*entry);
  const std::int64_t bytes = truncated(size * ratio);
  return {bytes, round_decimals(static_cast<double>(bytes) / BYTES_PER_MB, 2), confidence_for(count), count,
          based_on(count)};
}

DurationEstimate ConversionStats::estimate_duration(const std::string& input_file, const std::string& format_name,
                                                    const std::string& profile_name) const {
  const auto input_size = existing_size(input_file);
  if (!input_size) return {0, "none", std::nullopt, "Input file not found"};
  const double size = static_cast<double>(*input_size);
  const json* entry = summary_entry(stats, format_name + "::" + profile_name);
  if (!entry) {
    // Short inputs are held at 5 seconds: 20 MB would give 2 and becomes 5, while 200 MB gives 20.
    return {std::max<std::int64_t>(5, truncated(size / BYTES_PER_ROUGH_SECOND)), "low", 0, "Rough estimate"};
  }
  const double mean_duration = number_member(*entry, "avg_duration").value_or(10.0);
  // Without a recorded mean size the input's own size stands in, so the ratio is 1 and the mean
  // duration is used unscaled.
  const double mean_size = number_member(*entry, "avg_input_size").value_or(size);
  // Time is taken to grow in proportion to size: a mean of 12 seconds at 50 MB gives 24 for 100
  // MB. A mean size of zero or less would make the division meaningless, so the ratio is then 1.
  const double size_ratio = mean_size > 0 ? size / mean_size : 1.0;
  const std::int64_t count = count_of(*entry);
  return {truncated(mean_duration * size_ratio), confidence_for(count), count, based_on(count)};
}

}  // namespace ostrimo
