// Finding the column (or row) of a table grid that holds a position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

namespace tolvex {

// The first i for which bounds[i] - slack <= v <= bounds[i + 1] + slack, the
// bounds ascending; nothing when no interval holds v (also for NaN). A grid
// whose lines descend is searched with the lines and v negated.
inline std::optional<std::size_t> first_interval_holding(std::span<const double> bounds, double v,
                                                         double slack) {
  if (bounds.size() < 2) return std::nullopt;
  // The first test holds for a prefix of the intervals, the second for a suffix.
  const auto starts = std::partition_point(bounds.begin(), bounds.end() - 1,
                                           [&](double b) { return b - slack <= v; });
  const auto ends = std::partition_point(bounds.begin() + 1, bounds.end(),
                                         [&](double b) { return !(v <= b + slack); });
  const auto first_start = static_cast<std::size_t>(starts - bounds.begin());
  const auto first_end = static_cast<std::size_t>(ends - (bounds.begin() + 1));
  if (first_end < first_start) return first_end;
  return std::nullopt;
}

} // namespace tolvex
