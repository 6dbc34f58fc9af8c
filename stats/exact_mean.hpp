// Sums without rounding error, and the means and medians of the statistics summary.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrimo {

// The exact sum of finite doubles and whole numbers. Every double is a whole multiple
// of 2^-1074, so the sum is held as a whole number of those units, wide enough for
// 2^64 additions of the largest double, and nothing is rounded until mean() rounds once.
class ExactSum {
 public:
  ExactSum();
  ExactSum(const ExactSum& other);
  ExactSum(ExactSum&& other) noexcept;
  ExactSum& operator=(const ExactSum& other);
  ExactSum& operator=(ExactSum&& other) noexcept;
  ~ExactSum();

  // Adds a finite value; non-finite values are the caller's to keep out.
  void add(double value);
  void add(std::int64_t value);
  void add(std::uint64_t value);

  // The exact sum divided by `count` (> 0), rounded once to the nearest double, ties
  // to the even significand, subnormal results included. A result beyond the double
  // range gives an infinity (a mean of finite doubles never does).
  double mean(std::uint64_t count) const;

  // The mean when it is a whole number within 64 bits.
  std::optional<std::int64_t> whole_mean(std::uint64_t count) const;

 private:
  struct Parts;  // the big integers, private to the source file
  void add_magnitude(std::uint64_t magnitude, int position, bool negative);

  std::unique_ptr<Parts> parts_;  // none until a value other than zero is added
};

// The correctly rounded arithmetic mean of the values; 0.0 for none.
double exact_mean(const std::vector<double>& values);

// The middle value of the sorted values, or the floating-point sum of the two middle
// values divided by 2 when their number is even; 0.0 for none. Where that sum
// overflows, each half is taken first, so two finite values never give an infinity.
double median(std::vector<double> values);

}  // namespace ostrimo
