// Tables made of aligned text alone: consecutive lines that break at wide gaps
// into the same number of pieces, each piece starting where the piece above it
// starts. They are written one line per row and one piece per column. The pieces
// of a line also serve the column layout of single text lines.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "excel/sheet_page.h"
#include "layout/cell_text.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "xlsx/model.h"

namespace tolvex {

// One piece of a text line between wide gaps, destined for one cell.
struct CellSegment {
  std::string text; // its runs' texts joined, spaces put in at gaps; not trimmed
  double x0 = 0;    // the x of its first run
  double x1 = 0;    // the largest right edge among its runs
  double size = 0;  // the first run's size, flags and colour
  bool bold = false;
  bool italic = false;
  Rgb color;
};

// A cell in the piece's font and colour, over the fill (if any); no value yet.
SheetCell segment_cell(const CellSegment& segment, const std::optional<RegionFill>& fill);

struct AlignedRow {
  std::vector<CellSegment> segments; // left to right; piece k goes to column k
  std::size_t line_index = 0;        // the source line's position among the lines given
  double top = 0;                    // the source line's top y1
};

// At least two rows from consecutive lines, all with the same number of pieces.
struct AlignedTable {
  std::vector<AlignedRow> rows;
};

struct AlignedTables {
  std::vector<AlignedTable> tables;
  std::vector<bool> taken; // one per line: some table holds it
};

// The pieces of a line: its runs that are not blank, ordered by x, joined while
// the gap to the piece's right edge is at most max(0.25 x line size, 2.5); a
// space goes between two joined runs whose gap exceeds max(0.18 x run size, 1.6)
// unless one of them has White_Space at the joint.
std::vector<CellSegment> split_line_segments(const TextLine& line);

// The aligned-text tables among `lines` (a page's lines clear of ruled tables)
// and which lines they took. A line within 3 points of a ruled table, with fewer
// than two pieces or with a piece of fewer than 1 or more than 20 characters
// ends the current run of rows; a run continues while each line has as many
// pieces as the row above and every piece starts within 3 points of the one
// above it. Only tables with a short cell are kept.
AlignedTables detect_aligned_text_tables(std::span<const TextLine> lines,
                                         std::span<const Table> tables);

// Removes the tables none of whose pieces has at most 10 characters once
// trimmed (two columns of prose, for instance).
void retain_tables_with_short_cells(std::vector<AlignedTable>& tables);

// Writes the table from the sheet's next row on, one row per line, every piece
// a text cell (never a number) with the fill under its whole line. `lines` are
// the lines the table was found among.
void write_aligned_table(const AlignedTable& table, std::span<const TextLine> lines,
                         SheetPage& page);

} // namespace tolvex
