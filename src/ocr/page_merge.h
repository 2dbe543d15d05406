// The merge of OCR results into the extracted pages of a Word conversion: the
// recognised text lines, tables and pictures take the place of what was
// extracted from the pages they describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layout/layout.h"
#include "ocr/records.h"

namespace tolvex {

struct OcrMergeCounts {
  std::uint64_t pages = 0;      // pages that took OCR content
  std::uint64_t characters = 0; // non-white-space characters of their lines and cells
};

// Merges every OCR page into the extracted page it names. `indices` holds the
// zero-based document page index of each entry of `pages`; an OCR page goes to
// the first entry showing its page and is passed over when it names page 0 or
// a page not among them. A merged page keeps its fonts and failed-image count
// and takes the OCR page's lines, tables and pictures (its painted paths stay
// only on an unrotated scan whose extracted picture is large while no OCR
// picture is), and its size turns with an OCR rotation of 90 or 270. An OCR page
// without a usable line or table changes nothing, except that a page too large
// for Word is scaled down as the conversion would. Of several OCR pages for one
// page the last that has content takes effect, laid on the page as extracted,
// and the page is counted once. Never fails.
OcrMergeCounts apply_ocr_pages(const OcrDocument& ocr, std::vector<PageLayout>& pages,
                               std::span<const std::size_t> indices);

// Text runs and table cell runs one merge may make, over all its pages. A line
// or table that would go past it is left out: a real document stays far below
// it, while a text of long vertical lines or cells of line feeds would
// otherwise cost a hundred times its size.
inline constexpr std::uint64_t kMaxOcrMergedPieces = std::uint64_t{1} << 22;
// apply_ocr_pages with another bound (tests use a small one).
OcrMergeCounts apply_ocr_pages(const OcrDocument& ocr, std::vector<PageLayout>& pages,
                               std::span<const std::size_t> indices, std::uint64_t max_pieces);

// The advance of one character as a fraction of the font size; `east_asian`
// widens curly quotes, en and em dashes and the ellipsis to a full square.
double estimate_char_advance(char32_t c, bool east_asian);

} // namespace tolvex
