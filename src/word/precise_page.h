// The precise page builder: every text block in a frame, every picture and
// drawing where it stands on the page.
#pragma once

#include <cstdint>
#include <span>

#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "word/fonts.h"

namespace tolvex {

// Fills the page's section and returns the number of pictures it placed.
// `precise_requested` is false for a page of a flowing conversion that the page
// classification sent here.
std::uint64_t build_precise_page(WordSection& section, std::span<const TextLine> body_lines,
                                 std::span<const TextLine> rotated_lines,
                                 std::span<const PlacedImage> images,
                                 std::span<const PaintedPath> paths, std::span<const Table> tables,
                                 double width, double height, bool precise_requested,
                                 const EmbeddedFamilies& families);

} // namespace tolvex
