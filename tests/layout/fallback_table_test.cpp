#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/alignment.h"
#include "layout/fallback_table.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::text_run;

Ruling h_rule(double y, double x0, double x1) {
  return {.kind = RulingKind::Horizontal, .position = y, .start = x0, .end = x1};
}
Ruling v_rule(double x, double y0, double y1) {
  return {.kind = RulingKind::Vertical, .position = x, .start = y0, .end = y1};
}

// A line of size-10 words, each given by its x, all on the baseline y.
TextLine words(double y, const std::vector<std::pair<std::string, double>>& items,
               double width = 20, double size = 10) {
  std::vector<TextRun> runs;
  for (const auto& [text, x] : items)
    runs.push_back(text_run(text, x, y, width, size));
  return *build_text_line(std::move(runs));
}

std::optional<Table> build(const std::vector<Ruling>& rulings, const std::vector<TextLine>& lines,
                           bool word_output = false, const std::vector<ComponentBox>& others = {},
                           const std::vector<PaintedPath>& paths = {}) {
  return build_ruled_table_fallback(rulings, lines, paths, others, word_output);
}

struct Placement {
  std::uint64_t row, column, column_span;
  std::string text;
  friend bool operator==(const Placement&, const Placement&) = default;
};
void PrintTo(const Placement& p, std::ostream* os) {
  *os << "(" << p.row << "," << p.column << " span " << p.column_span << " '" << p.text << "')";
}
std::vector<Placement> placements(const Table& table) {
  std::vector<Placement> out;
  for (const TableCell& cell : table.cells) {
    EXPECT_EQ(cell.row_span, 1u);
    out.push_back({cell.row, cell.column, cell.column_span, cell.text});
  }
  return out;
}

// Column lines at 0, 50 and 100 from 0 to 40 under one rule along the top, and
// three rows of two words (baselines 30, 17 and 4, so the lines stand 2 apart).
std::vector<Ruling> three_column_lines() {
  return {h_rule(40, 0, 100), v_rule(0, 0, 40), v_rule(50, 0, 40), v_rule(100, 0, 40)};
}
std::vector<TextLine> three_rows() {
  return {words(30, {{"a1", 10}, {"b1", 60}}), words(17, {{"a2", 10}, {"b2", 60}}),
          words(4, {{"a3", 10}, {"b3", 60}})};
}

TEST(FallbackTable, RowsFromTextUnderColumnLines) {
  const std::optional<Table> table = build(three_column_lines(), three_rows());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 3u);
  EXPECT_EQ(table->columns, 2u);
  EXPECT_EQ(placements(*table), (std::vector<Placement>{{0, 0, 1, "a1"},
                                                        {0, 1, 1, "b1"},
                                                        {1, 0, 1, "a2"},
                                                        {1, 1, 1, "b2"},
                                                        {2, 0, 1, "a3"},
                                                        {2, 1, 1, "b3"}}));
  EXPECT_EQ(table->column_rules, (std::vector<bool>{true, true, true}));
  // Only the top line is ruled; the row lines lie midway between the bands.
  EXPECT_EQ(table->row_rules, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(table->column_widths, (std::vector<double>{50, 50}));
  // Bands 27.5..38.5, 14.5..25.5 and 1.5..12.5: lines at 40, 26.5, 13.5 and 0.
  EXPECT_EQ(table->row_heights, (std::vector<double>{13.5, 13, 13.5}));
  EXPECT_EQ(table->x0, 0);
  EXPECT_EQ(table->y0, 0);
  EXPECT_EQ(table->x1, 100);
  EXPECT_EQ(table->y1, 40);
  EXPECT_EQ(table->text_size, 10);
  EXPECT_TRUE(table->column_rule_pieces.empty());
  EXPECT_TRUE(table->row_rule_pieces.empty());
  EXPECT_FALSE(table->underlined_fields);
  EXPECT_FALSE(table->from_ocr);
  for (const TableCell& cell : table->cells) {
    EXPECT_EQ(cell.inset_left, 10);
    EXPECT_EQ(cell.inset_right, 20);
    EXPECT_FALSE(cell.shading.has_value());
  }
  // A rule along the bottom is the last row line's.
  std::vector<Ruling> open_bottom = three_column_lines();
  open_bottom.push_back(h_rule(0, 0, 100));
  EXPECT_EQ(build(open_bottom, three_rows())->row_rules,
            (std::vector<bool>{true, false, false, true}));
}

TEST(FallbackTable, TooFewColumnLinesOrTooNarrow) {
  // Without the middle line there are only the two side boundaries.
  EXPECT_FALSE(build({h_rule(40, 0, 100), v_rule(0, 0, 40), v_rule(100, 0, 40)}, three_rows()));
  // Column lines 59.9 apart, no repeated rule span to widen them.
  EXPECT_FALSE(
      build({h_rule(40, 0, 59.9), v_rule(0, 0, 40), v_rule(30, 0, 40), v_rule(59.9, 0, 40)},
            {words(30, {{"a", 5}, {"b", 35}}), words(17, {{"a", 5}, {"b", 35}}),
             words(4, {{"a", 5}, {"b", 35}})}));
  // No horizontal ruling at all.
  EXPECT_FALSE(build({v_rule(0, 0, 40), v_rule(50, 0, 40), v_rule(100, 0, 40)}, three_rows()));
}

TEST(FallbackTable, RepeatedRuleSpanWidensTheEdges) {
  // Two full rules from 0 to 80 frame column lines at 10 and 65: the edges move
  // out to the rules, and the unruled sides are accepted because both rules
  // span the whole width.
  const std::vector<Ruling> rulings = {h_rule(0, 0, 80), h_rule(40, 0, 80), v_rule(10, 0, 40),
                                       v_rule(65, 0, 40)};
  const std::vector<TextLine> lines = {words(30, {{"x", 20}, {"y", 67}}, 10),
                                       words(17, {{"x", 20}, {"y", 67}}, 10),
                                       words(4, {{"x", 20}, {"y", 67}}, 10)};
  const std::optional<Table> table = build(rulings, lines);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->columns, 3u);
  EXPECT_EQ(table->column_widths, (std::vector<double>{10, 55, 15}));
  EXPECT_EQ(table->column_rules, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(table->row_rules, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(table->x0, 0);
  EXPECT_EQ(table->x1, 80);

  // The span repeated along the top only: the open sides need a full-width
  // rule at the bottom too.
  EXPECT_FALSE(
      build({h_rule(40, 0, 80), h_rule(40.5, 0, 80), v_rule(10, 0, 40), v_rule(65, 0, 40)}, lines));
}

TEST(FallbackTable, OpenRightEdgeNeedsFullWidthRulesTopAndBottom) {
  // Column lines at 0 and 50 and a rule along the top out to 100 only reach the
  // right edge through a repeated span; with one rule there is none.
  std::vector<Ruling> rulings = {h_rule(40, 0, 100), h_rule(40.5, 0, 100), v_rule(0, 0, 40),
                                 v_rule(50, 0, 40)};
  EXPECT_FALSE(build(rulings, three_rows()));
  rulings.push_back(h_rule(0, 0, 100));
  const std::optional<Table> table = build(rulings, three_rows());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->x1, 100);
  EXPECT_EQ(table->column_rules, (std::vector<bool>{true, true, false}));
}

TEST(FallbackTable, InnerLineStoppingHalfWayMergesTheRowsBelow) {
  // The middle line runs from 14 up to 40: the two top rows keep two cells,
  // the bottom row becomes one cell across both columns.
  const std::vector<Ruling> rulings = {h_rule(40, 0, 100), v_rule(0, 0, 40), v_rule(50, 14, 40),
                                       v_rule(100, 0, 40)};
  const std::optional<Table> table = build(rulings, three_rows());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(
      placements(*table),
      (std::vector<Placement>{
          {0, 0, 1, "a1"}, {0, 1, 1, "b1"}, {1, 0, 1, "a2"}, {1, 1, 1, "b2"}, {2, 0, 2, "a3 b3"}}));
  // 26 of the 40 points of the middle line are drawn.
  EXPECT_EQ(table->column_rules, (std::vector<bool>{true, true, true}));
}

TEST(FallbackTable, ProtrudingTextUnlessAnotherGridHoldsIt) {
  std::vector<TextLine> lines = three_rows();
  lines[0] = words(30, {{"out", -7}, {"a1", 10}, {"b1", 60}}, 5);
  EXPECT_FALSE(build(three_column_lines(), lines));
  const ComponentBox grid{{-20, 20, -2, 50}, true};
  ComponentBox not_grid = grid;
  not_grid.is_grid = false;
  EXPECT_FALSE(build(three_column_lines(), lines, false, {not_grid}));
  EXPECT_TRUE(build(three_column_lines(), lines, false, {grid}));
  // 6 to the left is still inside.
  lines[0] = words(30, {{"out", -6}, {"a1", 10}, {"b1", 60}}, 5);
  EXPECT_TRUE(build(three_column_lines(), lines));
}

TEST(FallbackTable, RowBandsJoinLinesAtMostOneApart) {
  // Baselines 30 and 18 at size 10: the lower line's top is 1 below the upper
  // line's bottom, so they make one row; 1.5 apart they make two.
  std::vector<TextLine> lines = {words(30, {{"a1", 10}, {"b1", 60}}),
                                 words(18, {{"a2", 10}, {"b2", 60}}),
                                 words(4, {{"a3", 10}, {"b3", 60}})};
  std::vector<Ruling> rulings = three_column_lines();
  rulings.push_back(h_rule(0, 0, 100));
  // Two rows only: too few full rows.
  EXPECT_FALSE(build(rulings, lines));
  lines.push_back(words(-9, {{"a4", 10}, {"b4", 60}}));
  for (Ruling& r : rulings) {
    if (r.kind == RulingKind::Vertical) r.start = -12;
  }
  const std::optional<Table> joined = build(rulings, lines);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->rows, 3u);
  EXPECT_EQ(joined->cells[0].text, "a1\na2");

  lines[1] = words(17.5, {{"a2", 10}, {"b2", 60}});
  const std::optional<Table> apart = build(rulings, lines);
  ASSERT_TRUE(apart.has_value());
  EXPECT_EQ(apart->rows, 4u);
}

TEST(FallbackTable, TouchingLinesWithNumbersInOneColumnAreTwoRows) {
  // The same touching lines as above, holding numbers where they held words:
  // two values of one column make two rows. A label line over a line of
  // numbers (no column holds a number twice) still joins it.
  std::vector<TextLine> lines = {words(30, {{"12", 10}, {"b1", 60}}),
                                 words(18, {{"13", 10}, {"b2", 60}}),
                                 words(4, {{"14", 10}, {"b3", 60}})};
  std::vector<Ruling> rulings = three_column_lines();
  rulings.push_back(h_rule(0, 0, 100));
  const std::optional<Table> table = build(rulings, lines);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 3u);
  EXPECT_EQ(table->cells[0].text, "12");

  lines[0] = words(30, {{"label", 10}});
  lines.push_back(words(-9, {{"15", 10}, {"b4", 60}}));
  for (Ruling& r : rulings) {
    if (r.kind == RulingKind::Vertical) r.start = -12;
  }
  const std::optional<Table> joined = build(rulings, lines);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->rows, 3u);
  EXPECT_EQ(joined->cells[0].text, "label\n13");
}

TEST(FallbackTable, NumbersApartAtAnUndrawnColumnLineKeepTheirCells) {
  // The middle line stops half way down: the words of the bottom row share one
  // cell (above), but two numbers apart at the line keep a cell each, as long
  // as no text runs across the line.
  std::vector<TextLine> lines = three_rows();
  lines[2] = words(4, {{"3.5", 10}, {"4.25", 60}});
  const std::vector<Ruling> rulings = {h_rule(40, 0, 100), v_rule(0, 0, 40), v_rule(50, 14, 40),
                                       v_rule(100, 0, 40)};
  const std::optional<Table> table = build(rulings, lines);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(placements(*table), (std::vector<Placement>{{0, 0, 1, "a1"},
                                                        {0, 1, 1, "b1"},
                                                        {1, 0, 1, "a2"},
                                                        {1, 1, 1, "b2"},
                                                        {2, 0, 1, "3.5"},
                                                        {2, 1, 1, "4.25"}}));
  lines[2] = words(4, {{"3.5", 10}, {"4.25", 60}, {"x", 35}}, 20);
  const std::optional<Table> crossed = build(rulings, lines);
  ASSERT_TRUE(crossed.has_value());
  EXPECT_EQ(crossed->cells.back().column_span, 2u);
}

TEST(FallbackTable, WideFullyRuledGridOnlyForWordOutput) {
  // Four columns, all five lines ruled, text in three columns but only one row
  // with two filled cells.
  std::vector<Ruling> rulings = {h_rule(40, 0, 200), h_rule(0, 0, 200)};
  for (double x : {0.0, 50.0, 100.0, 150.0, 200.0})
    rulings.push_back(v_rule(x, 0, 40));
  const std::vector<TextLine> lines = {words(28, {{"a", 10}, {"b", 60}}), words(8, {{"c", 110}})};
  const std::optional<Table> table = build(rulings, lines, true);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 2u);
  EXPECT_EQ(table->columns, 4u);
  EXPECT_FALSE(build(rulings, lines, false));
}

TEST(FallbackTable, SparseOrLongTextIsNoTable) {
  std::vector<Ruling> rulings = three_column_lines();
  // Every row but one holds a single word: too few full rows.
  std::vector<TextLine> lines = three_rows();
  lines[2] = words(4, {{"a3", 10}});
  lines[1] = words(17, {{"a2", 10}});
  EXPECT_FALSE(build(rulings, lines));

  // Half of the cells hold more than 19 characters across their column; a
  // third is still a table.
  lines.clear();
  for (double y : {30.0, 17.0, 4.0}) {
    lines.push_back(*build_text_line(
        {text_run("twenty characters ok", 1, y, 48, 10), text_run("b", 60, y, 20, 10)}));
  }
  EXPECT_FALSE(build(rulings, lines));
  lines[2] = words(4, {{"a3", 10}, {"b3", 60}});
  EXPECT_TRUE(build(rulings, lines));
}

TEST(FallbackTable, CellOfSixLinesIsNoTable) {
  // One band of six touching lines in the left column.
  std::vector<TextLine> lines;
  for (int i = 0; i < 6; ++i)
    lines.push_back(words(100 - 11 * i, {{"l", 10}}));
  for (double y : {20.0, 7.0, -6.0})
    lines.push_back(words(y, {{"a", 10}, {"b", 60}}));
  std::vector<Ruling> rulings = {h_rule(120, 0, 100), v_rule(0, -10, 120), v_rule(50, -10, 120),
                                 v_rule(100, -10, 120)};
  EXPECT_FALSE(build(rulings, lines));
  lines.erase(lines.begin());
  const std::optional<Table> table = build(rulings, lines);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->cells[0].text, "l\nl\nl\nl\nl");
}

TEST(FallbackTable, ColumnAlignmentAndVerticalCentring) {
  // Right column: right ends aligned at 95 in every row; each band sits in the
  // middle of its row, so every cell is centred vertically.
  const std::vector<Ruling> rulings = {h_rule(40, 0, 100), h_rule(0, 0, 100), v_rule(0, 0, 40),
                                       v_rule(50, 0, 40), v_rule(100, 0, 40)};
  std::vector<TextLine> lines;
  const std::vector<std::pair<double, double>> rights = {{30, 20}, {17, 10}, {4, 30}};
  for (const auto& [y, w] : rights) {
    lines.push_back(
        *build_text_line({text_run("left", 2, y, 20, 10), text_run("right", 95 - w, y, w, 10)}));
  }
  const std::optional<Table> table = build(rulings, lines);
  ASSERT_TRUE(table.has_value());
  for (const TableCell& cell : table->cells) {
    EXPECT_EQ(cell.alignment, cell.column == 1 ? kAlignRight : kAlignLeft) << cell.text;
    EXPECT_TRUE(cell.vertically_centred);
  }
}

TEST(FallbackTable, ManyRuleSpansStayBounded) {
  // Tens of thousands of rules along the top, each with its own span, make the
  // search for a repeated span give up rather than compare every pair.
  std::vector<Ruling> rulings = three_column_lines();
  for (int i = 0; i < 40000; ++i)
    rulings.push_back(h_rule(40, -2.0 * i, 100));
  EXPECT_FALSE(build(rulings, three_rows()));
}

} // namespace
} // namespace tolvex
