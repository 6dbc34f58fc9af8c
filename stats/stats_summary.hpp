// The per-format-and-profile summary drawn from the conversion history.
#pragma once

#include <nlohmann/json.hpp>

namespace ostrimo {

// Whether a history element takes part in the summary: an object whose `success` is
// the boolean true, with texts `format` and `profile` and numbers
// `compression_ratio`, `duration` and `input_size`. Anything else is skipped.
bool is_summary_record(const nlohmann::ordered_json& record);

// One entry {count, avg_input_size, avg_ratio, median_ratio, avg_duration} per key
// "{format}::{profile}", in the order in which the keys first occur among the
// records taken, oldest first. Means are correctly rounded; `avg_input_size` is
// always a floating-point number, while a mean or median of whole numbers that is
// itself whole stays a whole number, as does the middle one of an odd number.
// `conversions` that is not an array gives an empty object.
nlohmann::ordered_json build_summary(const nlohmann::ordered_json& conversions);

}  // namespace ostrimo
