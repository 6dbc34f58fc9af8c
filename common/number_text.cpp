#include "common/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace ostrimo {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Scientific form of the shortest round-trip digits, laid out below.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  const auto e_pos = sci.find('e');
  std::string digits = sci.substr(0, e_pos);
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point
  const int exponent = std::atoi(sci.c_str() + e_pos + 1);
  const int n = static_cast<int>(digits.size());

  std::string out = sign;
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (n > 1) {
    out += '.';
    out += digits.substr(1);
  }
  char exp_buf[16];
  std::snprintf(exp_buf, sizeof exp_buf, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  out += exp_buf;
  return out;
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

double round_decimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const std::string text = fixed_text(value, decimals);
  double rounded = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded;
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
  auto res = std::from_chars(text.data() + from, text.data() + end, parsed);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow to infinity, underflow to zero, as strtod does.
    parsed = std::strtod(std::string(text.data() + from, text.data() + end).c_str(), nullptr);
  } else if (res.ec != std::errc() || res.ptr != text.data() + end) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

bool parse_integer(const std::string& text, std::int64_t& value) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  if (begin < end && text[begin] == '+') ++begin;
  if (begin == end) return false;
  auto res = std::from_chars(text.data() + begin, text.data() + end, value);
  return res.ec == std::errc() && res.ptr == text.data() + end;
}

}  // namespace ostrimo

namespace ostrimo {

std::string Number::text() const { return is_whole_ ? integer_text(whole_) : number_text(value_); }

}  // namespace ostrimo
