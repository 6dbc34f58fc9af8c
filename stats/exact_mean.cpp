#include "stats/exact_mean.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

namespace ostrimo {
namespace {

// Bit 0 of a magnitude stands for 2^-1074, the spacing of the smallest doubles, so
// every finite double and every 64-bit whole number is a whole number of these units.
constexpr int UNIT_EXPONENT = -1074;
constexpr int WHOLE_POSITION = -UNIT_EXPONENT;  // the bit that stands for 1
// Room for 2^64 additions of the largest double (below 2^1024).
constexpr std::size_t LIMBS = (1074 + 1024 + 64 + 63) / 64;

// A non-negative whole number of units, 64 bits per limb, lowest limb first.
using Magnitude = std::array<std::uint64_t, LIMBS>;

// Adds value * 2^position.
void add_at(Magnitude& sum, std::uint64_t value, int position) {
  const auto index = static_cast<std::size_t>(position / 64);
  const int shift = position % 64;
  const std::uint64_t parts[2] = {value << shift, shift == 0 ? 0 : value >> (64 - shift)};
  std::uint64_t carry = 0;
  for (std::size_t i = index; i < LIMBS && (i < index + 2 || carry != 0); ++i) {
    const std::uint64_t addend = i < index + 2 ? parts[i - index] : 0;
    const std::uint64_t partial = sum[i] + addend;
    const std::uint64_t total = partial + carry;
    carry = (partial < addend || total < partial) ? 1 : 0;
    sum[i] = total;
  }
}

// a - b, for a >= b.
Magnitude difference(const Magnitude& a, const Magnitude& b) {
  Magnitude result{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < LIMBS; ++i) {
    const std::uint64_t partial = a[i] - b[i];
    result[i] = partial - borrow;
    borrow = (a[i] < b[i] || partial < borrow) ? 1 : 0;
  }
  return result;
}

int compare(const Magnitude& a, const Magnitude& b) {
  for (std::size_t i = LIMBS; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Position of the highest set bit; -1 for zero.
int top_bit(const Magnitude& value) {
  for (std::size_t i = LIMBS; i-- > 0;) {
    if (value[i] != 0) return static_cast<int>(i * 64 + std::bit_width(value[i])) - 1;
  }
  return -1;
}

// The bit at `position`; positions below 0 hold zeros.
unsigned bit_at(const Magnitude& value, int position) {
  if (position < 0) return 0;
  return static_cast<unsigned>(value[static_cast<std::size_t>(position / 64)] >> (position % 64)) & 1U;
}

bool any_bit_below(const Magnitude& value, int position) {
  if (position <= 0) return false;
  const auto index = static_cast<std::size_t>(position / 64);
  for (std::size_t i = 0; i < index; ++i) {
    if (value[i] != 0) return true;
  }
  const int shift = position % 64;
  return shift != 0 && (value[index] & ((std::uint64_t{1} << shift) - 1)) != 0;
}

// The leading bits of dividend / divisor.
struct Quotient {
  std::uint64_t bits = 0;  // its lowest bit stands for 2^(position + UNIT_EXPONENT)
  int position = 0;
  bool inexact = false;  // whether anything of the exact quotient lies below
};

// Long division, one dividend bit at a time from the top, down to `lowest` (below 0
// the dividend's bits are zeros) or until the quotient holds `most_bits` bits.
// Rounding needs only the leading bits and whether anything is left, so a mean costs
// some hundred steps however wide the sum.
Quotient divide(const Magnitude& dividend, std::uint64_t divisor, int lowest, unsigned most_bits) {
  Quotient quotient;
  std::uint64_t remainder = 0;
  for (int position = std::max(top_bit(dividend), lowest);; --position) {
    // The remainder stays below the divisor, so one subtraction brings it back below.
    const bool overflow = (remainder >> 63) != 0;
    remainder = (remainder << 1) | bit_at(dividend, position);
    quotient.bits <<= 1;
    if (overflow || remainder >= divisor) {
      remainder -= divisor;
      quotient.bits |= 1;
    }
    if (position == lowest || std::bit_width(quotient.bits) == most_bits) {
      quotient.position = position;
      quotient.inexact = remainder != 0 || any_bit_below(dividend, position);
      return quotient;
    }
  }
}

}  // namespace

// The exact sum as two magnitudes, what was added and what was subtracted.
struct ExactSum::Parts {
  Magnitude positive{};
  Magnitude negative{};

  // The magnitude of the sum, and whether the sum is negative.
  std::pair<Magnitude, bool> total() const {
    if (compare(positive, negative) >= 0) return {difference(positive, negative), false};
    return {difference(negative, positive), true};
  }
};

ExactSum::ExactSum() = default;
ExactSum::ExactSum(const ExactSum& other) : parts_(other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr) {}
ExactSum::ExactSum(ExactSum&&) noexcept = default;
ExactSum& ExactSum::operator=(const ExactSum& other) {
  if (this != &other) parts_ = other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr;
  return *this;
}
ExactSum& ExactSum::operator=(ExactSum&&) noexcept = default;
ExactSum::~ExactSum() = default;

void ExactSum::add(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) significand |= std::uint64_t{1} << 52;
  // The value is significand * 2^(biased - 1075), or * 2^-1074 for subnormals.
  add_magnitude(significand, (biased == 0 ? 1 : biased) - 1075 - UNIT_EXPONENT, (bits >> 63) != 0);
}

void ExactSum::add(std::int64_t value) {
  const auto magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  add_magnitude(magnitude, WHOLE_POSITION, value < 0);
}

void ExactSum::add(std::uint64_t value) { add_magnitude(value, WHOLE_POSITION, false); }

void ExactSum::add_magnitude(std::uint64_t magnitude, int position, bool negative) {
  if (magnitude == 0) return;
  if (!parts_) parts_ = std::make_unique<Parts>();
  add_at(negative ? parts_->negative : parts_->positive, magnitude, position);
}

double ExactSum::mean(std::uint64_t count) const {
  if (!parts_ || count == 0) return 0.0;
  const auto [magnitude, negative] = parts_->total();
  if (top_bit(magnitude) < 0) return 0.0;
  // 53 bits kept and one more that decides the rounding, whose unit can be no finer
  // than the smallest subnormal's: position -1 is half a unit.
  const Quotient quotient = divide(magnitude, count, -1, 54);
  std::uint64_t kept = quotient.bits >> 1;
  const bool half = (quotient.bits & 1) != 0;
  if (half && (quotient.inexact || (kept & 1) != 0)) ++kept;
  // Exact up to the double range; beyond it ldexp gives an infinity.
  const double result = std::ldexp(static_cast<double>(kept), quotient.position + 1 + UNIT_EXPONENT);
  return negative ? -result : result;
}

std::optional<std::int64_t> ExactSum::whole_mean(std::uint64_t count) const {
  if (count == 0) return std::nullopt;
  if (!parts_) return 0;
  const auto [magnitude, negative] = parts_->total();
  if (top_bit(magnitude) < 0) return 0;
  const Quotient quotient = divide(magnitude, count, WHOLE_POSITION, 64);
  if (quotient.position != WHOLE_POSITION || quotient.inexact || std::bit_width(quotient.bits) > 63) {
    return std::nullopt;
  }
  const auto whole = static_cast<std::int64_t>(quotient.bits);
  return negative ? -whole : whole;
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
