#include "word/flowing_page.h"

namespace tolvex {

std::uint64_t build_flowing_page(WordSection&, std::span<const TextLine>, std::span<const TextLine>,
                                 std::span<const PlacedImage>, std::span<const Table>,
                                 std::span<const PaintedPath>, const HeaderFooterTexts&, double,
                                 double, const EmbeddedFamilies&) {
  return 0;
}

} // namespace tolvex
