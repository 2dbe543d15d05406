// Tables without a grid of rules: text set in aligned columns, recognised in one
// block of text lines from the positions of its words, with a horizontal rule
// near the text as the sign that the block was typeset as a table.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/rulings.h"
#include "layout/tables.h"

namespace tolvex {

// The table laid out by the block's lines (top down), or nothing. `rulings` are
// the page's merged horizontal rulings in their list order (vertical ones are
// ignored), `paths` the page's painted paths in paint order. The table has 2 to
// 20 columns, at least two rows with two filled cells and at least one column
// of mostly numbers; a block that is running text, a list of words, or has no
// rule under, inside or up to 48 points above its text gives nothing.
std::optional<Table> detect_borderless_tables(std::span<const TextLine* const> lines,
                                              std::span<const Ruling> rulings,
                                              std::span<const PaintedPath> paths);

// Whether a run's or a cell's text reads as a number: a decimal with an
// optional sign, point and exponent (inf and nan included), after full-width
// digits and signs are mapped to ASCII, thousands commas and spaces removed,
// one pair of enclosing brackets and trailing percent signs dropped. A lone
// dash (-, en dash, em dash, full-width hyphen-minus) counts as a number.
bool is_numeric_text(std::string_view text);

// Moves each row boundary (separately, by its own value) onto the nearest
// horizontal ruling within 6 of it that covers at least 0.6 of left..right; the
// earlier ruling wins equal distances. Boundaries without such a ruling stay.
void snap_row_boundaries(std::span<double> boundaries, std::span<const Ruling> rulings, double left,
                         double right);

} // namespace tolvex
