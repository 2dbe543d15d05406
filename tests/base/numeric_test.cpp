/*
 * Fixes the results of the numeric helpers at their edges: out-of-range casts, ties, NaN and
 * signed zeros. The cases matter where plain C++ casts and comparisons give undefined or unordered
 * results.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace tolvex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Numeric, SaturatingCastTruncatesAndClamps) {
  EXPECT_EQ(saturating_cast<std::int32_t>(2.9), 2);
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.9), -2);
  EXPECT_EQ(saturating_cast<std::int32_t>(kNaN), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-kInf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::uint32_t>(-5.0), 0u);
  // This is 2^32, one more than the type holds; it clamps to the maximum instead of wrapping to 0.
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967296.0), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint16_t>(70000.0), 65535);
  // The 64-bit maximum is about 9.22e18 signed and 1.84e19 unsigned, so both inputs lie just
  // above.
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
}

TEST(Numeric, TwoRoundingRules) {
  // Ties go to the even neighbour: 2.5 falls to 2 while 3.5 rises to 4.
  EXPECT_EQ(round_ties_even(2.5), 2.0);
  EXPECT_EQ(round_ties_even(3.5), 4.0);
  EXPECT_EQ(round_ties_away(2.5), 3.0);
  EXPECT_EQ(round_ties_away(-2.5), -3.0);
  // Rounding is followed by the saturating cast, so 300 becomes 255.
  EXPECT_EQ(round_ties_away_to<std::uint8_t>(300.0), 255);
  EXPECT_EQ(round_ties_even_to<std::int32_t>(kNaN), 0);
}

TEST(Numeric, ClampTreatsNaNAsLowBound) {
  EXPECT_EQ(clamp_or_low(kNaN, 0, 1), 0);
  EXPECT_EQ(clamp_or_low(2, 0, 1), 1);
  EXPECT_EQ(clamp_or_low(0.5, 0, 1), 0.5);
}

TEST(Numeric, TotalOrderSortsNaNAndSignedZero) {
  std::vector<double> values = {kNaN, 1.0, -0.0, 0.0, -kInf, -kNaN, kInf, -1.0};
  // Sorting needs a consistent order, which the plain < does not give once NaN is among the
  // values.
  std::stable_sort(values.begin(), values.end(), total_order_less);
  EXPECT_TRUE(std::isnan(values[0]) && std::signbit(values[0]));
  EXPECT_EQ(values[1], -kInf);
  EXPECT_EQ(values[2], -1.0);
  // The two zeros compare equal, so only the sign bit shows that -0.0 came first.
  EXPECT_TRUE(values[3] == 0.0 && std::signbit(values[3]));
  EXPECT_TRUE(values[4] == 0.0 && !std::signbit(values[4]));
  EXPECT_EQ(values[5], 1.0);
  EXPECT_EQ(values[6], kInf);
  EXPECT_TRUE(std::isnan(values[7]) && !std::signbit(values[7]));
}

}  // namespace
}  // namespace tolvex
