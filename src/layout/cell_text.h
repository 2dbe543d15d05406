// Cell text for the table builders, and the fill colour painted under a box.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "layout/tables.h"

namespace tolvex {

// The runs a builder assigned to one cell, as lines of styled pieces from the
// top of the cell down, each line left to right: a space put where two runs
// stand apart, White_Space trimmed at both ends of a line, lines left empty
// dropped, and a line holding right-to-left text reversed piece by piece with
// each piece's text put into reading order. The runs may come in any order.
std::vector<std::vector<CellRun>> cell_text_from_runs(std::span<const TextRun> runs);

// The text of a cell: its lines joined by one LF, each line its pieces' texts
// concatenated.
std::string cell_text_of_lines(std::span<const std::vector<CellRun>> lines);

// Fills `lines` and `text` of a cell from its runs.
void fill_cell_text(TableCell& cell, std::span<const TextRun> runs);

// The fill under a box, with the left and right edge of the shape that gave it.
struct RegionFill {
  Rgb color;
  double x0 = 0;
  double x1 = 0;

  friend bool operator==(const RegionFill&, const RegionFill&) = default;
};

// The colour of the innermost filled shape (smallest area) that covers at least
// 0.6 of the box's width and 0.85 of its height; a shape filled again at the
// same place takes the later colour. Nothing when no shape covers the box or the
// chosen colour is white paper (all channels at least 250). `paths` are the
// page's painted paths in paint order.
std::optional<RegionFill> region_fill_color(std::span<const PaintedPath> paths, double x0,
                                            double y0, double x1, double y1);

// The same answer as one number: 0 for none, else 1 + red << 8 + green << 16 +
// blue << 24.
std::uint32_t region_fill_color_packed(std::span<const PaintedPath> paths, double x0, double y0,
                                       double x1, double y1);

} // namespace tolvex
