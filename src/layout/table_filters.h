// The tests table detection uses to drop candidate tables: duplicates of a
// table already kept, tables lying inside a table with ruled columns, and
// frames drawn around the whole page. A test over a sequence of tables is true
// when it holds for one of them, so a caller with several lists asks each.
#pragma once

#include <span>

#include "layout/tables.h"

namespace tolvex {

// The overlap area of two tables' boxes, each axis clipped at 0; 0 when a box
// has a NaN side.
double overlap_area(const Table& a, const Table& b);

// The area of a table's box.
double box_area(const Table& table);

// Some table's box overlaps the candidate's by more than nothing and by at
// least 0.3 x the smaller of the two box areas, and it has at least as many
// cells (rows x columns) as the candidate.
bool dominated_by_any(std::span<const Table> tables, const Table& candidate);

// Some table with at least one ruled column line overlaps the candidate's box
// by at least 0.75 x max(the candidate's area, 1).
bool inside_column_ruled_table(std::span<const Table> tables, const Table& candidate);

// The table covers at least 85 % of the page's width and height and its top or
// bottom rows are single full-width cells: more than three of them in a row, or
// at least one holding six or more lines in all. False for a page size that is
// not positive.
bool is_page_frame_table(const Table& table, double page_width, double page_height);

} // namespace tolvex
