#include "stats/exact_mean.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrimo {
namespace {

using boost::multiprecision::cpp_int;

long bit_length(const cpp_int& value) { return value == 0 ? 0 : static_cast<long>(msb(value)) + 1; }

// Rounds numerator * 2^exponent / denominator (numerator > 0) to the nearest double.
double round_quotient(const cpp_int& numerator, int exponent, const cpp_int& denominator) {
  // Enough quotient bits that at least two fall below the last kept one.
  const long shift = std::max(1L, 55 + bit_length(denominator) - bit_length(numerator));
  cpp_int remainder;
  cpp_int quotient;
  divide_qr(cpp_int(numerator << shift), denominator, quotient, remainder);
  // The quotient counts units of 2^(exponent - shift); the result keeps 53 bits, or
  // fewer where the spacing of doubles is 2^-1074.
  const long unit = exponent - shift;
  const long top_bit = bit_length(quotient) - 1 + unit;
  const long kept_unit = std::max(top_bit - 52, -1074L);
  const long dropped = kept_unit - unit;
  cpp_int kept = quotient >> dropped;
  const cpp_int rest = quotient - (kept << dropped);
  const cpp_int half = cpp_int(1) << (dropped - 1);
  if (rest > half || (rest == half && (remainder != 0 || bit_test(kept, 0)))) ++kept;
  if (kept_unit > 1023) return HUGE_VAL;
  return std::ldexp(static_cast<double>(kept.convert_to<std::uint64_t>()), static_cast<int>(kept_unit));
}

}  // namespace

void ExactSum::add(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) significand |= std::uint64_t{1} << 52;
  if (significand == 0) return;
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  cpp_int scaled(significand);
  if (bits >> 63) scaled = -scaled;
  add_scaled(scaled, exponent);
}

void ExactSum::add(std::int64_t value) {
  if (value != 0) add_scaled(cpp_int(value), 0);
}

void ExactSum::add(std::uint64_t value) {
  if (value != 0) add_scaled(cpp_int(value), 0);
}

void ExactSum::add_scaled(const cpp_int& significand, int exponent) {
  if (empty_) {
    sum_ = significand;
    exponent_ = exponent;
    empty_ = false;
    return;
  }
  if (exponent < exponent_) {
    sum_ <<= (exponent_ - exponent);
    exponent_ = exponent;
  }
  sum_ += significand << (exponent - exponent_);
}

double ExactSum::mean(std::uint64_t count) const {
  if (empty_ || sum_ == 0 || count == 0) return 0.0;
  const double magnitude = round_quotient(abs(sum_), exponent_, cpp_int(count));
  return sum_ < 0 ? -magnitude : magnitude;
}

std::optional<std::int64_t> ExactSum::whole_mean(std::uint64_t count) const {
  if (count == 0) return std::nullopt;
  if (empty_ || sum_ == 0) return 0;
  if (exponent_ < 0) return std::nullopt;
  cpp_int quotient, remainder;
  divide_qr(cpp_int(sum_ << exponent_), cpp_int(count), quotient, remainder);
  if (remainder != 0 || bit_length(abs(quotient)) > 63) return std::nullopt;
  return quotient.convert_to<std::int64_t>();
}

double exact_mean(const std::vector<double>& values) {
  ExactSum sum;
  for (const double value : values) sum.add(value);
  return sum.mean(values.size());
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  const double low = values[middle - 1];
  const double high = values[middle];
  const double mean = (low + high) / 2;
  return std::isfinite(mean) ? mean : low / 2 + high / 2;
}

}  // namespace ostrimo
