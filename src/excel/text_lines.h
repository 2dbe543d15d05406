// Text lines outside tables in a sheet: a line laid out in columns is spread
// over one row, piece by piece, on the column grid of the page's widest ruled
// table (columns A, B, C … without one); any other line is one cell in column A.
#pragma once

#include <span>
#include <string>

#include "excel/aligned_tables.h"
#include "excel/sheet_page.h"
#include "layout/layout.h"
#include "xlsx/model.h"

namespace tolvex {

// Whether the line goes over the grid: with several pieces, when some gap
// between neighbours exceeds max(3 x line size, 18) and the grid (if any) has a
// column for every piece; with one piece and a grid, when the piece reaches the
// grid's right edge from its right half (a total under the last column).
bool is_grid_line(const TextLine& line, std::span<const CellSegment> segments,
                  const SheetPage& page);

// Writes the line's pieces into the sheet's next row, each in the grid column
// under its left edge (a piece reaching the grid's right edge right-aligned in
// the last column) or the next free one to the right; a piece finding no free
// column is appended to the last. Numbers are stored as numbers.
void write_line_in_grid(const TextLine& line, std::span<const CellSegment> segments,
                        SheetPage& page);

// The cell of a plain line holding `text`: a number when it reads as one, the
// font of the line's first run that is not blank (11 pt black without one),
// wrapped when the text holds a LF.
SheetCell line_cell(const TextLine& line, std::string text);

// One text-line item: a grid line, or a plain line in column A with the fill
// under it, spread over the grid's columns when the fill is much wider than the
// line. A plain line of blank text writes nothing.
void write_text_line(const TextLine& line, SheetPage& page);

} // namespace tolvex
