// Tables from grids of ruling lines, and the grid operations the other table
// builders share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/rulings.h"
#include "layout/tables.h"

namespace tolvex {

// The extent of one ruling along its grid line.
struct RuleExtent {
  double start = 0;
  double end = 0;
};

// Column boundaries `x` and row boundaries `y` (both ascending; y[0] is the
// bottom), and per boundary the extents of the rulings filed under it.
struct RuledGrid {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<std::vector<RuleExtent>> row_extents;    // one list per entry of y
  std::vector<std::vector<RuleExtent>> column_extents; // one list per entry of x

  std::size_t columns() const { return x.empty() ? 0 : x.size() - 1; }
  std::size_t rows() const { return y.empty() ? 0 : y.size() - 1; }
  // Whether one ruling filed under row boundary k spans x[c0]..x[c1] within 3.
  bool row_covered(std::size_t k, std::size_t c0, std::size_t c1) const;
  // Whether one ruling filed under column boundary k spans y[r0]..y[r1] within 3.
  bool column_covered(std::size_t k, std::size_t r0, std::size_t r1) const;
};

// A rectangle of the grid, boundary indices c0 < c1 and r0 < r1 (rows counted
// from the bottom), with the runs given to it.
struct CellSlot {
  std::size_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  std::vector<TextRun> runs;
};

// The table drawn by one connected set of rulings, filled with the runs of the
// lines that fall into it; nothing when the rulings draw no grid, the grid is
// too small, or it looks like a drawing rather than a table. `other_boxes` are
// the boxes of the page's other ruling components. With `select_runs_by_centre`
// a run belongs to the table by its own centre, else by its line's centre and
// its extent.
std::optional<Table> build_ruled_table(std::span<const Ruling> rulings,
                                       std::span<const TextLine> lines,
                                       std::span<const PaintedPath> paths,
                                       bool select_runs_by_centre,
                                       std::span<const ComponentBox> other_boxes);

// Boundaries from positions: sorted, each value joining the last cluster when
// at most 6 beyond its value, which then moves to the midpoint of the two.
std::vector<double> cluster_positions(std::span<const double> values);

// The upper median of the runs' sizes; 10 without runs.
double median_run_size(std::span<const TextRun> runs);

// Whether the non-blank runs of a cell sit centred between `bottom` and `top`.
bool vertically_centred_text(std::span<const TextRun> runs, double bottom, double top);
// The majority over the cells with non-blank text, whose `vertically_centred`
// holds their own test: when at least half passed, all of them are centred,
// else none is. Blank cells keep their own result.
void vertical_centre_vote(std::span<TableCell> cells);

// The length of the union of the extents clipped to lo..hi.
double ruled_length(std::span<const RuleExtent> extents, double lo, double hi);

enum class RulingSide : std::uint8_t { Left, Right };
// The outermost start (left) or end (right) of the horizontal rulings when
// rulings near it (within 1.5) lie on at least two different row boundaries.
std::optional<double> common_ruling_edge(std::span<const Ruling> horizontals,
                                         std::span<const double> row_boundaries, RulingSide side);

// Whether a grid with its cell slots is a table: ruled (complete rules, or 85 %
// of the area in boxed cells) with at least one filled cell, or else filled in
// at least 75 % of its unit cells.
bool accept_ruled_grid(std::span<const CellSlot> slots, const RuledGrid& grid);

// Cuts every unrotated run that crosses an inner column line of `xs` (ascending
// x of the grid's column lines) at a stretch of white space: such a run shows
// the texts of several cells in one string. Each piece's place is estimated
// from its share of the run's characters, so a line counts as falling in a
// stretch when it lies within one character of the stretch's estimated place.
// A run crossing a line inside a word stays whole. `tags`, when given, holds one
// value per run and is kept alongside: each piece takes its run's value.
void split_runs_at_column_lines(std::vector<TextRun>& runs, std::span<const double> xs,
                                std::vector<std::size_t>* tags = nullptr);

// Removes title rows (a full-width cell of one row with more than 5 bytes of
// text and no other text) from the top and the bottom of the table. A
// full-width cell that covers several rows is a header block, not a title:
// trimming its first row would leave the rows below it without cells.
void trim_title_rows(Table& table);

// The index of the entry of ascending `boundaries` nearest to `value`, the
// lower one on ties.
std::size_t nearest_boundary(std::span<const double> boundaries, double value);

} // namespace tolvex
