// Tables drawn with row rules only: stacks of parallel horizontal rules with
// aligned ends and text between them. The columns come from the ends of the
// rule pieces, or else from gaps that the text lines share.
#pragma once

#include <span>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/ruled_table.h"
#include "layout/rulings.h"
#include "layout/tables.h"

namespace tolvex {

// One horizontal rule of the page put together from ruling pieces: its y and
// its pieces as (start, end) intervals, sorted and merged.
struct RuleLine {
  double y = 0;
  std::vector<RuleExtent> pieces;
};

// The rule lines of the horizontal rulings, top first: pieces within 2 of a
// line's y that touch its extent (within 2) join it, and it sits at their mean.
std::vector<RuleLine> rule_lines(std::span<const Ruling> rulings);

// The candidate tables of every stack of 3 to 40 rule lines, 6 to 55 apart,
// that frames rows of text, in stack order; one cell per row and column, all
// row rules drawn, no column rule. `rulings` are the page's rulings as found,
// strike-through lines dropped but collinear pieces not merged, in the order
// they were found; vertical ones are ignored.
std::vector<Table> build_rules_only_tables(std::span<const Ruling> rulings,
                                           std::span<const TextLine> lines,
                                           std::span<const PaintedPath> paths);

} // namespace tolvex
