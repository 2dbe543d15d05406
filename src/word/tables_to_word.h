// The cells of a page's tables as cells of a Word table, for both page
// builders: the precise page floats each table at its box with the table's own
// grid, the flowing page sets it in the text with scaled columns. The two roads
// differ in the sizes they allow, in the decorations and squeezed spacing of
// the runs, in the font rules and in when cells are shaded. Also whether a table
// draws a rule at a position, so that such rules are not drawn twice.
#pragma once

#include <span>
#include <vector>

#include "docx/model.h"
#include "layout/tables.h"
#include "word/drawings.h"
#include "word/fonts.h"
#include "word/runs.h"

namespace tolvex {

// The indents that repeat a cell's inset on the side its text is aligned to,
// and the character spacing that makes room for them.
struct CellIndent {
  double left = 0;
  double right = 0;
  double spacing = 0; // 0, or a negative squeeze for every run of the cell

  friend bool operator==(const CellIndent&, const CellIndent&) = default;
};

// The indent of a cell `width` wide whose insets are scaled by `factor`: the
// left inset for a left-aligned cell, the right one for a right-aligned cell,
// none for a centred one. When the text would no longer fit beside it, the
// indent shrinks to what is left, or, with `squeeze`, stays whole while the
// runs give up the room in character spacing, unless that would take more than
// 3 % of the cell's largest size per character, in which case there is no
// indent at all.
CellIndent cell_text_indent(const TableCell& cell, double width, double factor, bool squeeze);

// One Word run per cell run of a line on the precise road: the family by name
// (East Asian by code-point range when `precise`, else by script), size within
// 1..72, the squeeze `spacing`, underline from the run or from a rule under
// it, strike-through from a rule across it (rules up to `max_length` long).
std::vector<WordRun> cell_items_to_runs(std::span<const CellRun> items, bool precise,
                                        double spacing, bool rtl, const EmbeddedFamilies& families,
                                        const RuleIndex& rules, double max_length);

// One Word run per cell run of a line on the flowing road: the family by the
// script of the text, size within 1..200, no decorations, no spacing.
std::vector<WordRun> cell_items_to_runs_wide(std::span<const CellRun> items, bool rtl,
                                             const EmbeddedFamilies& families);

// The run lines of a cell on the precise road; each line's decoration limit is
// 1.2 times its runs' extent plus 4.
std::vector<std::vector<WordRun>> build_cell_runs_precise(const TableCell& cell, bool precise,
                                                          double spacing,
                                                          const EmbeddedFamilies& families,
                                                          const RuleIndex& rules);

// The run lines of a cell on the flowing road.
std::vector<std::vector<WordRun>> build_cell_runs_flowing(const TableCell& cell,
                                                          const EmbeddedFamilies& families);

// The Word cells of a table floating at its own grid, one per cell in cell
// order: indents squeezed into place, runs decorated by the page's rules,
// shading only for tables that came from OCR.
std::vector<WordTableCell> table_cells_to_word_precise(const Table& table, bool precise,
                                                       const EmbeddedFamilies& families,
                                                       std::span<const RuleSegment> rules);
std::vector<WordTableCell> table_cells_to_word_precise(const Table& table, bool precise,
                                                       const EmbeddedFamilies& families,
                                                       const RuleIndex& rules);

// The Word cells of a table set in the text flow with the given column widths
// and row heights; insets are scaled by `scale`; every shaded cell is shaded.
std::vector<WordTableCell> table_cells_to_word_flowing(std::span<const TableCell> cells,
                                                       std::span<const double> column_widths,
                                                       std::span<const double> row_heights,
                                                       double scale,
                                                       const EmbeddedFamilies& families);

// The drawn grid lines of a table, sorted once for many questions.
class TableRuleLines {
public:
  explicit TableRuleLines(const Table& table);

  // The same answer as table_has_rule_at.
  bool has_rule_at(double position, bool horizontal) const;

private:
  std::vector<double> rows_;    // y of the horizontal grid lines drawn, sorted
  std::vector<double> columns_; // x of the vertical grid lines drawn, sorted
};

// Whether a grid line of the table within 3 of the position is drawn: the
// horizontal lines y1, y1 - h1, ... with the row rule flags, or the vertical
// lines x0, x0 + w1, ... with the column rule flags. A line without a flag is
// not drawn.
bool table_has_rule_at(const Table& table, double position, bool horizontal);

} // namespace tolvex
