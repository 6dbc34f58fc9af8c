// Text forms of numbers shared by messages, argument lists and JSON files.
#pragma once

#include <cstdint>
#include <string>

namespace ostrimo {

// Shortest text that reads back to the same double, always with a fraction or an
// exponent: 5.0, 0.3, 7.300000000000001, 1e+16, 1e-07, -5.0. Fixed notation while
// the decimal exponent lies in [-4, 15], else d.ddde±XX. Non-finite values give
// "nan", "inf" and "-inf".
std::string number_text(double value);

// Appends number_text's form of a finite value to `out` without a string of its own,
// for writers that lay out many numbers.
void append_number_text(std::string& out, double value);

// Decimal text of a whole number: 0, 5, -12.
std::string integer_text(std::int64_t value);

// The value in fixed notation with `decimals` digits after the point, rounded to the
// nearest from the exact binary value, ties to even (the C library's "%.*f").
std::string fixed_text(double value, int decimals);

// The value times 100 (in double precision) with one decimal and a percent sign:
// 0.4567 gives "45.7%".
std::string percent_text(double ratio);

// Rounds to `decimals` decimal places by the exact decimal expansion of the value,
// ties to even: 0.125 gives 0.12.
double round_decimals(double value, int decimals);

// Reads a decimal numeral: optional blanks, sign, digits with or without a point
// (5, 5.5, .5, 5.), optional exponent, optional blanks. No hex, inf or nan.
bool parse_decimal(const std::string& text, double& value);

// Whether the value is above zero and finite: the rule for lengths of time a user
// gives, such as the preview interval on the command line and in job files.
bool is_positive_number(double value);

// Reads a whole decimal number with optional sign and surrounding blanks.
bool parse_integer(const std::string& text, std::int64_t& value);

}  // namespace ostrimo

namespace ostrimo {

// A number that remembers whether it is whole, as values typed by a user or read
// from JSON do: 3 shows as "3", 3.0 as "3.0".
class Number {
 public:
  Number() = default;
  static Number whole(std::int64_t value) { return Number(static_cast<double>(value), value, true); }
  static Number real(double value) { return Number(value, 0, false); }
  double value() const { return value_; }
  bool is_whole() const { return is_whole_; }
  // integer_text for a whole number, number_text otherwise.
  std::string text() const;

 private:
  Number(double value, std::int64_t whole_value, bool is_whole)
      : value_(value), whole_(whole_value), is_whole_(is_whole) {}
  double value_ = 0.0;
  std::int64_t whole_ = 0;
  bool is_whole_ = true;
};

}  // namespace ostrimo
