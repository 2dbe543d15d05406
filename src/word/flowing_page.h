// The flowing page builder: body text reflowed into paragraphs with margins,
// columns, lists and tables.
#pragma once

#include <cstdint>
#include <span>

#include "content/page_content.h"
#include "convert/marginalia.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "word/fonts.h"

namespace tolvex {

// Fills the page's section and returns the number of pictures it placed.
// `repeated_line_texts` are the line texts the document repeats across pages.
std::uint64_t build_flowing_page(WordSection& section, std::span<const TextLine> body_lines,
                                 std::span<const TextLine> rotated_lines,
                                 std::span<const PlacedImage> images, std::span<const Table> tables,
                                 std::span<const PaintedPath> paths,
                                 const HeaderFooterTexts& repeated_line_texts, double width,
                                 double height, const EmbeddedFamilies& families);

} // namespace tolvex
