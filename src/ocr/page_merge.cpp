#include "ocr/page_merge.h"

namespace tolvex {

OcrMergeCounts apply_ocr_pages(const OcrDocument&, std::vector<PageLayout>&,
                               std::span<const std::size_t>) {
  return {};
}

} // namespace tolvex
