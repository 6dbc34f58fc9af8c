/*
 * Checks the exact sum, its rounded and whole means, and the median, with fixed cases of known
 * result and with random sums compared against arbitrary-precision arithmetic. The random tests
 * build each sum twice, once in ExactSum and once as a rational, and is_nearest_double judges the
 * returned double against the rational, so the expected double is never the product of a second
 * rounding routine. Each of them deals with an infinite mean before that comparison, because a
 * rational cannot hold one.
 */
#include "stats/exact_mean.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "testing/test_seed.hpp"

namespace ostrimo {
namespace {

constexpr double TINY = 0x1p-1074;  // the smallest subnormal
constexpr double MAX = DBL_MAX;

using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;

// Whether `mean` is the double nearest to `exact`: no neighbour lies closer, and of
// two equally close ones the even significand was taken.
::testing::AssertionResult is_nearest_double(double mean, const cpp_rational& exact) {
  const cpp_rational error = abs(cpp_rational(mean) - exact);
  for (const double neighbour : {std::nextafter(mean, -INFINITY), std::nextafter(mean, INFINITY)}) {
    // Above DBL_MAX the neighbour is an infinity, which has no rational value, so only the finite
    // side is compared there.
    if (!std::isfinite(neighbour)) continue;
    const cpp_rational other = abs(cpp_rational(neighbour) - exact);
    // The lowest bit of the encoding is the lowest bit of the significand, and adjacent doubles
    // alternate in it. On a tie an odd `mean` is therefore the wrong choice.
    if (other < error || (other == error && (std::bit_cast<std::uint64_t>(mean) & 1) != 0)) {
      return ::testing::AssertionFailure() << std::hexfloat << mean << " where " << neighbour << " is nearer";
    }
  }
  return ::testing::AssertionSuccess();
}

// The table aims at single rounding. In "tie to the even below" the exact mean is 1 + 2^-53,
// halfway between 1 and 1 + 2^-52, and the even 1.0 must win. In "units lost by a float sum" a
// running double would drop both ones, since 2^53 + 1 rounds back to 2^53, and end two units in
// the last place too low.
TEST(ExactMean, RoundsOnceToTheNearestEvenDouble) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double mean;
  } cases[] = {
      {"tenths", {0.1, 0.2, 0.3}, 0x1.999999999999ap-3},
      {"negative tenths", {-0.1, -0.2, -0.3}, -0x1.999999999999ap-3},
      {"ten tenths", std::vector<double>(10, 0.1), 0.1},
      {"thirds", {1.0, 2.0, 2.0}, 0x1.aaaaaaaaaaaabp+0},
      {"tie to the even below", {1.0, 1.0 + 0x1p-52}, 1.0},
      {"tie to the even above", {1.0 + 0x1p-52, 1.0 + 0x1p-51}, 0x1.0000000000002p+0},
      {"just above a tie", {1.0, 1.0 + 0x1p-52, 1.0 + 0x1p-52, 1.0 + 0x1p-51}, 0x1.0000000000001p+0},
      {"subnormal tie to zero", {TINY, 0.0}, 0.0},
      {"subnormal tie to even", {3 * TINY, 0.0}, 2 * TINY},
      {"subnormal three quarters", {TINY, TINY, TINY, 0.0}, TINY},
      {"normal halved to subnormal", {0x1p-1022, 0.0}, 0x1p-1023},
      {"subnormal without double rounding",
       {0x1p-1023, 0x1p-1023, 0x1p-1023, 0x1p-1023, (0x1p51 + 3) * TINY},
       0x0.8000000000001p-1022},
      {"normal and subnormal mixed", {0x1p-1022, 0x1p-1022, -0x1.8p-1022, 0.0, 0.0}, 0x0.199999999999ap-1022},
      {"largest pair", {MAX, MAX}, MAX},
      {"largest thirds", {MAX, MAX, -MAX}, 0x1.5555555555555p+1022},
      {"largest negative", {-MAX, -MAX, -MAX / 2}, -0x1.aaaaaaaaaaaaap+1023},
      {"cancelling giants", {1e308, 1.0, -1e308}, 0x1.5555555555555p-2},
      {"wide magnitudes", {1e-300, 1e300}, 5e299},
      {"units lost by a float sum", {0x1p53, 1.0, 1.0}, 0x1.5555555555557p+51},
      {"zero sum", {1.0, -1.0}, 0.0},
      {"recorded ratios", {0.123, 0.456, 0.789, 0.1011, 0.00049}, 0x1.2cf8d716d2aa6p-2},
      {"one value", {0.7}, 0.7},
      {"no values", {}, 0.0},
  };
  for (const auto& c : cases) {
    const double mean = exact_mean(c.values);
    // Bit patterns are compared because == takes -0.0 and 0.0 for equal; a zero of the wrong sign
    // fails here.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(mean), std::bit_cast<std::uint64_t>(c.mean))
        << c.name << ": got " << std::hexfloat << mean << ", want " << c.mean;
  }
}

// The sums leave the 64-bit range on purpose: 2^62 + 2^62 is already past INT64_MAX. Four values
// near INT64_MAX average 2^63 - 1.25, and as doubles just below 2^63 lie 1024 apart, the result is
// 2^63.
TEST(ExactMean, MeansOfWholeNumbersAreExactBeyondDoublePrecision) {
  struct Case {
    std::vector<std::int64_t> values;
    double mean;
  } cases[] = {
      {{1, 2}, 1.5},
      {{std::int64_t{1} << 62, std::int64_t{1} << 62, 1}, 0x1.5555555555555p+61},
      {{INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX - 1}, 0x1p63},
      {{INT64_MIN, INT64_MIN, 7}, -0x1.5555555555555p+62},
      {{1048576, 1048576}, 1048576.0},
  };
  for (const auto& c : cases) {
    ExactSum sum;
    for (const auto value : c.values) sum.add(value);
    EXPECT_EQ(sum.mean(c.values.size()), c.mean);
  }
}

TEST(ExactMean, GivesWholeMeansOfWholeNumbersOnly) {
  ExactSum zeros;
  // The operand needs an explicit type, since a plain int converts equally well to all three add()
  // overloads and the call would be ambiguous. Adding zero allocates nothing, so this sum still
  // takes the path without parts.
  zeros.add(std::int64_t{0});
  zeros.add(std::int64_t{0});
  EXPECT_EQ(zeros.whole_mean(2), 0);
  ExactSum whole;
  whole.add(std::int64_t{4});
  whole.add(std::uint64_t{8});
  EXPECT_EQ(whole.whole_mean(2), 6);
  // 12 / 5 leaves a remainder, so there is no whole mean.
  EXPECT_EQ(whole.whole_mean(5), std::nullopt);
  ExactSum fraction;
  fraction.add(0.5);
  fraction.add(0.5);
  EXPECT_EQ(fraction.whole_mean(2), std::nullopt);
  ExactSum huge;
  huge.add(std::uint64_t{UINT64_MAX});
  // 2^64 - 1 needs 64 bits, one more than a positive std::int64_t has. As a double it still has a
  // mean, rounded up to 2^64.
  EXPECT_EQ(huge.whole_mean(1), std::nullopt);
  EXPECT_EQ(huge.mean(1), 0x1p64);
}

// Checks random sums against exact rational arithmetic: the result lies no farther
// from the exact mean than either neighbouring double, and a tie went to even.
TEST(ExactMean, AgreesWithRationalArithmeticOnRandomValues) {
  // The fixed seed makes a failing round come up again on the next run.
  std::mt19937_64 random(99);
  for (int round = 0; round < 3000; ++round) {
    std::vector<double> values(1 + random() % 7);
    // One base exponent per round, from -1074 to 985, keeps the values within some 60 binary
    // places of each other, so that small ones still affect the rounding of large ones.
    const int base = static_cast<int>(random() % 2060) - 1074;
    for (auto& value : values) {
      // The shift leaves 53 random bits, which a double holds exactly, and the division makes them
      // a fraction below 1. Near the top of the range the scaling can overflow, and then the value
      // is drawn again.
      do value = std::ldexp(static_cast<double>(random() >> 11) * ((random() & 1) ? -1 : 1) / 0x1p53,
                            base + static_cast<int>(random() % 60));
      while (!std::isfinite(value));
    }
    cpp_rational exact = 0;
    for (const double value : values) exact += cpp_rational(value);
    exact /= static_cast<long>(values.size());
    const double mean = exact_mean(values);
    ASSERT_TRUE(std::isfinite(mean));
    ASSERT_TRUE(is_nearest_double(mean, exact));
  }
}

// Whole numbers and doubles of every size mixed, divided by counts up to 2^64 - 1;
// checked as above, and whole means against exact integer division.
TEST(ExactMean, AgreesWithRationalArithmeticOnMixedSumsAndWideCounts) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 3000; ++round) {
    ExactSum sum;
    cpp_rational exact = 0;
    // Stays true while only integers were added; whole_mean is checked in those rounds alone.
    bool whole = true;
    const int additions = 1 + static_cast<int>(random() % 9);
    for (int i = 0; i < additions; ++i) {
      switch (random() % 3) {
        case 0: {
          const auto value = static_cast<std::int64_t>(random());
          sum.add(value);
          exact += value;
          break;
        }
        case 1: {
          // The random shift spreads the values over all bit lengths; unshifted, half of them
          // would be 2^63 or more.
          const std::uint64_t value = random() >> (random() % 64);
          sum.add(value);
          exact += cpp_rational(cpp_int(value));
          break;
        }
        default: {
          double value;
          do value = std::bit_cast<double>(random()); while (!std::isfinite(value));
          sum.add(value);
          exact += cpp_rational(value);
          whole = false;
        }
      }
    }
    // The shift can leave 0, by which the rational could not be divided, so the count is raised to
    // 1.
    const std::uint64_t count = std::max<std::uint64_t>(1, random() >> (random() % 64));
    const cpp_rational quotient = exact / cpp_rational(cpp_int(count));
    const double mean = sum.mean(count);
    // The count is independent of the number of additions, so a few huge doubles with a count of 1
    // can truly exceed the double range. An infinity is accepted only if the exact quotient does.
    if (!std::isfinite(mean)) {
      ASSERT_GT(abs(quotient), cpp_rational(MAX)) << std::hexfloat << mean;
      continue;
    }
    ASSERT_TRUE(is_nearest_double(mean, quotient)) << "count " << count;
    if (whole) {
      // The rational is in lowest terms, so a denominator of 1 means a whole number. whole_mean
      // takes magnitudes of up to 63 bits, which makes the bound the same for both signs: 2^63 - 1
      // fits, -2^63 does not.
      const bool fits = denominator(quotient) == 1 && abs(numerator(quotient)) < (cpp_int(1) << 63);
      const auto whole_mean = sum.whole_mean(count);
      ASSERT_EQ(whole_mean.has_value(), fits) << numerator(quotient) << "/" << denominator(quotient);
      if (fits) {
        ASSERT_EQ(cpp_int(*whole_mean), numerator(quotient));
      }
    }
  }
}

// Means that fall exactly halfway between two doubles, which random values almost
// never give, and histories as long as the file keeps (1000 records), whose sums reach
// across the whole exponent range and cancel.
TEST(ExactMean, AgreesWithRationalArithmeticOnExactTiesAndLongHistories) {
  const std::uint64_t seed = testing::test_seed(20261215);
  SCOPED_TRACE(testing::seed_text(seed));
  std::mt19937_64 random(seed);
  // The negated comparison also rejects NaN, for which every ordered comparison is false.
  const auto any_double = [&](double limit) {
    double value;
    do value = std::bit_cast<double>(random()); while (!(std::abs(value) <= limit));
    return value;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<double> values;
    // Every twentieth round is a long history, the others are ties.
    if (round % 20 != 0) {
      // x and a neighbour an odd number of steps away, each as often: the mean is
      // their midpoint, which no double holds when the step is one unit.
      const double low = any_double(MAX / 2);
      double high = low;
      // Takes one or three steps. With spacing u the mean is low + u/2 or low + 3u/2, both midway
      // between two doubles; an even number of steps would land on a double.
      for (int step = 2 * static_cast<int>(random() % 2) + 1; step > 0; --step) high = std::nextafter(high, INFINITY);
      // Repeating the pair keeps the mean but makes the count 2, 4 or 6, so ties are also met with
      // a divisor that is no power of two.
      const std::size_t pairs = 1 + random() % 3;
      for (std::size_t i = 0; i < pairs; ++i) {
        values.push_back(low);
        values.push_back(high);
      }
      std::shuffle(values.begin(), values.end(), random);
    } else {
      values.resize(1 + random() % 1000);
      const bool ratios = round % 40 == 0;
      std::uniform_real_distribution<double> ratio(0.0, 3.0);
      for (double& value : values) value = ratios ? ratio(random) : any_double(MAX);
    }
    // The sum in units of 2^-1074, where every double is whole: no fractions to reduce.
    cpp_int units = 0;
    for (const double value : values) {
      int exponent = 0;
      // frexp gives a fraction from 0.5 up to 1, so 2^53 times it is a whole number. For the
      // smallest subnormal it is 0.5 with exponent -1073: the significand is 2^52, the shift -52,
      // and the result 1 unit.
      const double fraction = std::frexp(value, &exponent);
      const cpp_int significand(static_cast<std::int64_t>(std::ldexp(std::abs(fraction), 53)));
      const int shift = exponent - 53 + 1074;  // below zero for subnormals, whose low bits are zero
      const cpp_int magnitude = shift >= 0 ? cpp_int(significand << shift) : cpp_int(significand >> -shift);
      units += value < 0 ? -magnitude : magnitude;
    }
    const cpp_rational exact(units, cpp_int(values.size()) << 1074);
    const double mean = exact_mean(values);
    ASSERT_TRUE(std::isfinite(mean)) << "round " << round;
    ASSERT_TRUE(is_nearest_double(mean, exact)) << "round " << round << ", " << values.size() << " values";
  }
}

// The sum owns its parts through a unique_ptr, so a copy must duplicate them; with shared parts
// the original would read 6 here.
TEST(ExactMean, CopiesAreIndependent) {
  ExactSum sum;
  sum.add(std::int64_t{3});
  ExactSum copy = sum;
  copy.add(std::int64_t{3});
  EXPECT_EQ(sum.whole_mean(1), 3);
  EXPECT_EQ(copy.whole_mean(1), 6);
  ExactSum empty;
  // Assigning a sum without parts must also drop those the target already had.
  copy = empty;
  EXPECT_EQ(copy.mean(1), 0.0);
}

// The first case expects the floating-point result, 0.30000000000000004, and not the rounded exact
// mean. With two MAX values the plain sum overflows, so the median has to come from the halves.
TEST(Median, TakesTheMiddleOrTheFloatMeanOfTheTwoMiddles) {
  struct Case {
    std::vector<double> values;
    double median;
  } cases[] = {
      {{0.2, 0.4}, 0.30000000000000004},
      {{0.9, 0.1, 0.5}, 0.5},
      {{3.0, 1.0, 4.0, 1.0}, 2.0},
      {{7.0}, 7.0},
      {{}, 0.0},
      {{MAX, MAX}, MAX},
      {{MAX, MAX / 2, 1.0, -1.0}, MAX / 4},
  };
  for (const auto& c : cases) EXPECT_EQ(median(c.values), c.median);
}

}  // namespace
}  // namespace ostrimo
