// A count of work steps for the table builders. Page content is hostile: where
// a builder's work could grow faster than its input, it spends steps here and
// gives up (no table) once the limit is passed. Real pages stay far below it.
#pragma once

#include <cstddef>

namespace tolvex {

struct WorkBudget {
  std::size_t limit = 0;
  std::size_t used = 0; // never more than limit
  bool exhausted = false;

  // Spends `steps`; false once more than `limit` would have been spent in all,
  // and from then on.
  bool spend(std::size_t steps = 1) {
    exhausted = exhausted || steps > limit - used;
    if (!exhausted) used += steps;
    return !exhausted;
  }
};

} // namespace tolvex
