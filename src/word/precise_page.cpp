#include "word/precise_page.h"

namespace tolvex {

std::uint64_t build_precise_page(WordSection&, std::span<const TextLine>, std::span<const TextLine>,
                                 std::span<const PlacedImage>, std::span<const PaintedPath>,
                                 std::span<const Table>, double, double, bool,
                                 const EmbeddedFamilies&) {
  return 0;
}

} // namespace tolvex
