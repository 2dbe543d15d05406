/*
 * Returns a copy of the given lines, in the same order.
 */
#include "word/precise_split.h"

namespace tolvex {

std::vector<TextLine> split_lines_for_precise_layout(std::span<const TextLine> lines) {
  return {lines.begin(), lines.end()};
}

} // namespace tolvex
