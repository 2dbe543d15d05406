// OCR results merged into the extracted pages of a Word conversion: the
// recognised lines, pictures and tables take the place of what the pages they
// describe carried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layout/layout.h"
#include "ocr/records.h"

namespace tolvex {

struct OcrMergeCounts {
  std::uint64_t pages = 0;      // pages that received OCR content
  std::uint64_t characters = 0; // characters of the OCR text merged
};

// `pages` are the extracted pages, `indices` the document page index of each.
OcrMergeCounts apply_ocr_pages(const OcrDocument& ocr, std::vector<PageLayout>& pages,
                               std::span<const std::size_t> indices);

} // namespace tolvex
