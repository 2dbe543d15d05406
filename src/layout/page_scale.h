// Page sizes for the Word conversion: pages too large for a Word section are
// shrunk with all their geometry, and, for scanned pages, sizes that differ by
// a hair are made one. Only positions and sizes change: texts, colours, flags,
// counts and the order of every list stay as they were.
#pragma once

#include <span>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"

namespace tolvex {

// The longest side a page may keep; larger pages are shrunk to it.
inline constexpr double kMaxPageSide = 1580.0;
// Pages whose width and height both lie this close to another's count as one size.
inline constexpr double kPageSizeTolerance = 2.0;

// Shrinks every page whose longer side exceeds kMaxPageSide so that the longer
// side becomes exactly kMaxPageSide; smaller pages, and pages of exactly that
// size, are left alone.
void downscale_large_pages(std::span<PageLayout> pages);

// Pages of the most common size (sizes within kPageSizeTolerance of the first
// page of a size group count as that size; a tie goes to the group found later)
// take exactly that size; their content is not moved. Fewer than two pages are
// left alone.
void unify_page_sizes(std::span<PageLayout> pages);

// Multiplies every position and size of the page by `factor`: its lines and
// runs, images, paths, tables with their grids, rule pieces, cell insets and
// cell runs, and the page's own width and height.
void scale_page_layout(PageLayout& page, double factor);

// The same for lists of lines (with their runs), images and paths.
void scale_page_items(std::span<TextLine> lines, std::span<PlacedImage> images,
                      std::span<PaintedPath> paths, double factor);

} // namespace tolvex
