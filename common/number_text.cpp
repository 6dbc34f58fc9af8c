#include "common/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace ostrimo {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  append_number_text(out, value);
  return out;
}

void append_number_text(std::string& out, double value) {
  // The shortest round-trip digits in scientific form, laid out below.
  char text[32];
  const char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* at = text;
  if (*at == '-') out += *at++;
  const char* e = std::find(at, end, 'e');
  char digits[24];
  int count = 0;
  for (const char* c = at; c < e; ++c) {
    if (*c != '.') digits[count++] = *c;
  }
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  if (exponent < -4 || exponent >= 16) {
    out.append(at, end);  // to_chars writes this form already: 1e+16, 2.5e-05
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<std::size_t>(count));
  } else if (exponent + 1 >= count) {
    out.append(digits, static_cast<std::size_t>(count));
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    out += ".0";
  } else {
    out.append(digits, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
  }
}

std::string integer_text(std::int64_t value) { return std::to_string(value); }

std::string fixed_text(double value, int decimals) {
  // to_chars in fixed mode with a precision rounds the exact binary value, ties to even.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return number_text(value);
  return std::string(buf, res.ptr);
}

std::string percent_text(double ratio) { return fixed_text(ratio * 100.0, 1) + "%"; }

namespace {

// Reads an unsigned decimal number whose form has been checked ("12", "1.5e-3", ".5",
// "5."). Gives false when the text does not end with the number. Out of range goes to
// infinity or zero, as strtod does.
bool read_checked_decimal(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
  }
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
#else
  // C++ libraries without from_chars for floating point (libc++ before 20): strtod,
  // with the point spelled as the current locale spells it.
  std::string spelled(text);
  const std::string_view point = std::localeconv()->decimal_point;
  if (const auto dot = spelled.find('.'); dot != std::string::npos && point != ".") spelled.replace(dot, 1, point);
  char* end = nullptr;
  value = std::strtod(spelled.c_str(), &end);
  return end == spelled.c_str() + spelled.size();
#endif
}

}  // namespace

double round_decimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const std::string text = fixed_text(value, decimals);
  double rounded = 0.0;
  const bool negative = !text.empty() && text[0] == '-';
  read_checked_decimal(std::string_view(text).substr(negative ? 1 : 0), rounded);
  return negative ? -rounded : rounded;
}

bool parse_decimal(const std::string& text, double& value) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  std::size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantissa_digits;
  if (i < end && text[i] == '.') {
    ++i;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < end && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != end) return false;
  // from_chars rejects a leading '+'; the grammar above has already been checked.
  std::size_t from = begin;
  bool negative = false;
  if (text[from] == '+' || text[from] == '-') {
    negative = text[from] == '-';
    ++from;
  }
  double parsed = 0.0;
  if (!read_checked_decimal(std::string_view(text).substr(from, end - from), parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

bool is_positive_number(double value) { return value > 0.0 && std::isfinite(value); }

bool parse_integer(const std::string& text, std::int64_t& value) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  // from_chars takes a '-' but no '+': skip one '+', and then no second sign may follow.
  if (begin < end && text[begin] == '+') {
    ++begin;
    if (begin < end && text[begin] == '-') return false;
  }
  if (begin == end) return false;
  auto res = std::from_chars(text.data() + begin, text.data() + end, value);
  return res.ec == std::errc() && res.ptr == text.data() + end;
}

}  // namespace ostrimo

namespace ostrimo {

std::string Number::text() const { return is_whole_ ? integer_text(whole_) : number_text(value_); }

}  // namespace ostrimo
