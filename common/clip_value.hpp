// One value of a clip range (start, end or duration): a text as typed on the command
// line, or a text or number from a JSON job file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ostrimo {

class ClipValue {
 public:
  ClipValue() = default;
  ClipValue(std::string text) : value_(std::move(text)) {}  // NOLINT: implicit by design
  ClipValue(const char* text) : value_(std::string(text)) {}  // NOLINT
  static ClipValue integer(std::int64_t number) { return ClipValue(Value(number)); }
  static ClipValue real(double number) { return ClipValue(Value(number)); }

  // Present when a non-empty text or a non-zero number; the text "0" is present.
  bool present() const;
  bool is_text() const { return std::holds_alternative<std::string>(value_); }
  bool is_number() const;
  bool is_absent() const { return std::holds_alternative<std::monostate>(value_); }

  // The text itself; an integer in decimal; a double in its shortest form with at
  // least one decimal (5.0, 2.5). Absent gives "".
  std::string text() const;

  // The value as a number when it reads as a decimal numeral (numbers always do).
  std::optional<double> as_decimal() const;

  bool operator==(const ClipValue&) const = default;

 private:
  using Value = std::variant<std::monostate, std::string, std::int64_t, double>;
  explicit ClipValue(Value value) : value_(std::move(value)) {}
  Value value_;
};

}  // namespace ostrimo
