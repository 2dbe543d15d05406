// Tables drawn as grids of separately stroked rectangles (forms drawn box by
// box), with an optional filled header band on top.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace tolvex {

using StrokedBox = Box;

// The closed, stroked subpaths of 4 to 6 straight segments whose edges are all
// horizontal or vertical (within 0.5), 8 to 320 wide and 6 to 160 high, in path
// and subpath order.
std::vector<StrokedBox> stroked_boxes(std::span<const PaintedPath> paths);

// Whether a table already found overlaps the candidate by at least 0.3 of the
// smaller of the two and has at least as many cells.
bool dominated_by_existing(std::span<const Table> tables, const Table& candidate);

// The table of the page's grid of stroked boxes: rows of at least three boxes
// of one height, the columns their distinct spans, rows that have a box in
// every column; a filled band just above becomes a shaded top row. Nothing
// when the boxes make no such grid or a table in `existing` (all tables found
// so far) dominates it.
std::optional<Table> build_box_grid_table(std::span<const PaintedPath> paths,
                                          std::span<const TextLine> lines,
                                          std::span<const Table> existing);

} // namespace tolvex
