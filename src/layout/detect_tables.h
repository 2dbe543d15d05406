// Table detection on one page: the ruling lines of its paths and their
// connected sets, the ruled tables of each set, tables drawn with row rules
// only, tables laid out by text alignment, at most one grid of stroked boxes,
// then duplicates, covered tables and page frames removed, ruled tables grown
// down over unruled rows of text, and the result ordered from the top down.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "layout/work_budget.h"

namespace tolvex {

struct PageSize {
  double width = 0;
  double height = 0;
};

// The page's tables from the top of the page down; empty when the page has no
// ruling at all. `page_size` is only used to drop frames drawn around the whole
// page. `word_output` goes to the fallback ruled builder, `select_runs_by_centre`
// to the ruled grid builder.
std::vector<Table> detect_tables(std::span<const PaintedPath> paths,
                                 std::span<const TextLine> lines, std::optional<PageSize> page_size,
                                 bool word_output, bool select_runs_by_centre);

// The entry points of the converters.
std::vector<Table> detect_tables_for_excel(std::span<const PaintedPath> paths,
                                           std::span<const TextLine> lines, double page_width,
                                           double page_height);
std::vector<Table> detect_tables_for_word_flowing(std::span<const PaintedPath> paths,
                                                  std::span<const TextLine> lines,
                                                  double page_width, double page_height);
std::vector<Table> detect_tables_for_word_precise(std::span<const PaintedPath> paths,
                                                  std::span<const TextLine> lines,
                                                  double page_width, double page_height);

// The stages of detect_tables after the ruled builders, for its tests.

// Whether some row of the table holds at least three lines that spread over
// two or more columns and at least half of its columns are touched by three
// lines: a row that should have been several. False once `budget` runs out.
bool has_dense_row(const Table& table, std::span<const TextLine> lines, WorkBudget& budget);

// The unrotated lines with runs, from the highest bottom edge down, grouped into
// blocks of lines that lie close together and whose neighbouring lines across
// a group boundary both split into several pieces over a shared extent.
std::vector<std::vector<const TextLine*>> group_line_blocks(std::span<const TextLine> lines);

// Drops, keeping the order of the rest, each table that another table still
// kept covers by three quarters of its area while having at least as many
// columns, at least 0.6 of its rows and more columns or rows.
void remove_covered_tables(std::vector<Table>& tables, WorkBudget& budget);

// Grows each table with a ruled bottom down over the lines right below it that
// split into one piece per column at the table's text size, as unruled rows.
// A table stays as it is when a line among the new rows did not become one.
void extend_tables_downward(std::vector<Table>& tables, std::span<const TextLine> lines,
                            std::span<const PaintedPath> paths, WorkBudget& budget);

} // namespace tolvex
