// Number helpers: saturating conversions, the two rounding rules, NaN-aware bounds
// and the IEEE-754 total order for sorting float keys.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace tolvex {

// Truncates toward zero and saturates at T's range; NaN gives 0.
template <std::integral T> constexpr T saturating_cast(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
  // 2^bits as a double is exact; anything at or above it saturates.
  constexpr T half_range = std::numeric_limits<T>::max() / 2 + 1;
  constexpr double hi_exclusive = static_cast<double>(half_range) * 2.0;
  if (value <= lo) return std::numeric_limits<T>::min();
  if (value >= hi_exclusive) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// Rounds to the nearest integer, halves to the even neighbour.
inline double round_ties_even(double value) { return std::nearbyint(value); }
// Rounds to the nearest integer, halves away from zero.
inline double round_ties_away(double value) { return std::round(value); }

template <std::integral T> T round_ties_even_to(double value) {
  return saturating_cast<T>(round_ties_even(value));
}
template <std::integral T> T round_ties_away_to(double value) {
  return saturating_cast<T>(round_ties_away(value));
}

// Clamps into [lo, hi]; NaN gives lo.
constexpr double clamp_or_low(double value, double lo, double hi) {
  if (!(value >= lo)) return lo; // also NaN
  if (value > hi) return hi;
  return value;
}

// A key whose signed integer order is the IEEE-754 total order of doubles:
// -NaN < -inf < … < -0 < +0 < … < +inf < +NaN.
constexpr std::int64_t total_order_key(double value) {
  auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

constexpr bool total_order_less(double a, double b) {
  return total_order_key(a) < total_order_key(b);
}

// Comparator for std::stable_sort by a float key taken from each element.
template <class KeyFn> auto by_total_order(KeyFn key) {
  return [key](const auto& a, const auto& b) { return total_order_less(key(a), key(b)); };
}

} // namespace tolvex
