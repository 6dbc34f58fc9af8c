/*
 * Answers questions about a clip value by trying the variant's alternatives in turn; an absent
 * value matches none and falls through to the final return. Presence and numeric value are
 * independent: the integer 0 is not present, yet as_decimal gives 0.0 for it.
 */
#include "common/clip_value.hpp"

#include "common/number_text.hpp"

namespace ostrimo {

bool ClipValue::present() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return !text->empty();
  if (const auto* whole = std::get_if<std::int64_t>(&value_)) return *whole != 0;
  if (const auto* real = std::get_if<double>(&value_)) return *real != 0.0;
  return false;
}

bool ClipValue::is_number() const {
  return std::holds_alternative<std::int64_t>(value_) || std::holds_alternative<double>(value_);
}

std::string ClipValue::text() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  if (const auto* whole = std::get_if<std::int64_t>(&value_)) return integer_text(*whole);
  if (const auto* real = std::get_if<double>(&value_)) return number_text(*real);
  return "";
}

std::optional<double> ClipValue::as_decimal() const {
  // Integers beyond 2^53 may lose their last digits here; text() keeps them exact.
  if (const auto* whole = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*whole);
  if (const auto* real = std::get_if<double>(&value_)) return *real;
  if (const auto* text = std::get_if<std::string>(&value_)) {
    double value = 0.0;
    // A text such as "00:00:05" does not parse and ends as nullopt.
    if (parse_decimal(*text, value)) return value;
  }
  return std::nullopt;
}

}  // namespace ostrimo
