// Sums without rounding error, and the means and medians of the statistics summary.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "stats/big_integer.hpp"

namespace ostrimo {

// The exact sum of finite doubles and whole numbers. Every double is a whole multiple
// of 2^-1074, so the sum is held as a big integer times a power of two, and nothing
// is rounded until mean() rounds once.
class ExactSum {
 public:
  // Adds a finite value; non-finite values are the caller's to keep out.
  void add(double value);
  void add(std::int64_t value);
  void add(std::uint64_t value);

  // The exact sum divided by `count` (> 0), rounded once to the nearest double, ties
  // to the even significand, subnormal results included. A result beyond the double
  // range gives an infinity (a mean of finite doubles never does).
  double mean(std::uint64_t count) const;

  // The mean when it is a whole number within 64 bits (whole numbers only added).
  std::optional<std::int64_t> whole_mean(std::uint64_t count) const;

 private:
  void add_scaled(const boost::multiprecision::cpp_int& significand, int exponent);

  boost::multiprecision::cpp_int sum_;  // the sum is sum_ * 2^exponent_
  int exponent_ = 0;
  bool empty_ = true;
};

// The correctly rounded arithmetic mean of the values; 0.0 for none.
double exact_mean(const std::vector<double>& values);

// The middle value of the sorted values, or the floating-point sum of the two middle
// values divided by 2 when their number is even; 0.0 for none. Where that sum
// overflows, each half is taken first, so two finite values never give an infinity.
double median(std::vector<double> values);

}  // namespace ostrimo
