// The second builder for a connected set of rulings: tables whose column lines
// are drawn but whose rows are ruled only in part (a header rule, an outer
// frame), so the rows come from bands of text lines.
#pragma once

#include <optional>
#include <span>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/rulings.h"
#include "layout/tables.h"

namespace tolvex {

// The table of one ruling component with columns from its vertical rulings and
// one row per band of the unrotated lines between its top and bottom rules;
// cells span the column lines that are not ruled across their row. Nothing when
// the rulings draw no such frame, text sticks out of a ruled side (unless it
// lies in another gridded component's box), or the grid is too sparse, made of
// long text or holds a cell of more than five lines. `word_output` also accepts
// wide grids whose column lines are all but one fully ruled.
std::optional<Table> build_ruled_table_fallback(std::span<const Ruling> rulings,
                                                std::span<const TextLine> lines,
                                                std::span<const PaintedPath> paths,
                                                std::span<const ComponentBox> other_boxes,
                                                bool word_output);

} // namespace tolvex
