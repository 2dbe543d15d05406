/*
 * Works out a cell's alignment and insets from its runs, then its text; the overload taking paths
 * first looks up the painted fill and passes its colour on.
 */
#include "layout/cell_fill.h"

#include <cmath>

#include "layout/alignment.h"
#include "layout/cell_text.h"

namespace tolvex {

TableCell fill_cell(std::span<const TextRun> runs, double x0, double x1,
                    std::optional<Rgb> shading) {
  TableCell cell;
  cell.alignment = cell_alignment(runs, x0, x1);
  if (const auto extent = text_extent(runs)) {
    const double w = std::fmax(x1 - x0, 0);
    // Text from 97 to 140 in a cell from 100 to 150 gives insets 0 and 10.
    cell.inset_left = std::fmin(std::fmax(extent->x0 - x0, 0), w);
    cell.inset_right = std::fmin(std::fmax(x1 - extent->x1, 0), w);
  }
  fill_cell_text(cell, runs);
  cell.shading = shading;
  return cell;
}

TableCell fill_cell(std::span<const TextRun> runs, double x0, double y0, double x1, double y1,
                    std::span<const PaintedPath> paths) {
  std::optional<Rgb> shading;
  // Without a fill the shading stays empty rather than becoming white.
  if (const auto fill = region_fill_color(paths, x0, y0, x1, y1)) shading = fill->color;
  return fill_cell(runs, x0, x1, shading);
}

} // namespace tolvex
