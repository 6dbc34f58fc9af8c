// The number text forms: the input's first eight bytes as a double through the
// writers, and the whole input as text through the readers. Checks: nothing escapes;
// number_text reads back to the same double; fixed_text and round_decimals agree and
// stay within half a unit of the last decimal; what the readers accept follows the
// numeral grammar and reads back through the writers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/number_text.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using ostrimo::fuzz::check;

void check_double(double value) {
  const std::string text = ostrimo::number_text(value);
  if (!std::isfinite(value)) {
    check(text == "nan" || text == "inf" || text == "-inf", "a non-finite value's text", text);
    return;
  }
  check(text.find_first_of(".e") != std::string::npos, "a number text without a fraction or exponent", text);
  double back = 0.0;
  check(ostrimo::parse_decimal(text, back), "number_text gives a text parse_decimal refuses", text);
  check(std::memcmp(&back, &value, sizeof back) == 0, "number_text does not read back to the same double", text);
  std::string appended = "x";
  ostrimo::append_number_text(appended, value);
  check(appended == "x" + text, "append_number_text differs from number_text", appended);
  for (const int decimals : {0, 1, 2, 6}) {
    const std::string fixed = ostrimo::fixed_text(value, decimals);
    double fixed_value = 0.0;
    check(ostrimo::parse_decimal(fixed, fixed_value), "fixed_text gives a text parse_decimal refuses", fixed);
    const double rounded = ostrimo::round_decimals(value, decimals);
    check(rounded == fixed_value, "round_decimals differs from fixed_text", fixed);
    if (std::fabs(value) < 1e15) {
      check(std::fabs(fixed_value - value) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-15,
            "fixed_text strays beyond half a unit", fixed);
    }
  }
  check(ostrimo::percent_text(value).ends_with("%"), "percent_text without its sign");
}

void check_text(const std::string& text) {
  double value = 0.0;
  const bool decimal = ostrimo::parse_decimal(text, value);
  if (decimal) {
    check(text.find_first_of("xXnNiI") == std::string::npos, "parse_decimal took hex, inf or nan", text);
    if (std::isfinite(value)) {
      double again = 0.0;
      check(ostrimo::parse_decimal(ostrimo::number_text(value), again) && again == value,
            "an accepted number does not survive its text form", text);
    }
  }
  std::int64_t whole = 0;
  if (ostrimo::parse_integer(text, whole)) {
    std::int64_t again = 0;
    check(ostrimo::parse_integer(ostrimo::integer_text(whole), again) && again == whole,
          "an accepted whole number does not survive its text form", text);
    check(decimal && value == static_cast<double>(whole), "a whole numeral that is no decimal numeral", text);
  }
  const ostrimo::Number real = ostrimo::Number::real(value);
  if (std::isfinite(value)) {
    double again = 0.0;
    check(ostrimo::parse_decimal(real.text(), again) && again == value, "a real Number's text reads back differently");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof(double)) {
    double value = 0.0;
    std::memcpy(&value, data, sizeof value);
    check_double(value);
  }
  check_text(ostrimo::fuzz::as_text(data, size));
  return 0;
}
