/*
 * Builds small synthetic pages from horizontal rules, stroked boxes and text runs, and checks the
 * tables recovered from them. The rules-only cases take a shared stack of four rules with two
 * columns of words and vary it to show what is accepted, where column edges fall and which cell
 * takes a run. The box-grid cases do the same with a shared 3 x 3 grid of stroked boxes, and a
 * case between them checks how one cell derives alignment and insets. Coordinates grow upward, so
 * row 0 is the one with the highest y.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/alignment.h"
#include "layout/box_grid_table.h"
#include "layout/cell_fill.h"
#include "layout/rules_only_table.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::line_segment;
using test::move_segment;
using test::text_run;

Ruling h_rule(double y, double x0, double x1) {
  return {.kind = RulingKind::Horizontal, .position = y, .start = x0, .end = x1};
}

// A line of size-10 words of width 20, each given by its x, on the baseline y.
TextLine words(double y, const std::vector<std::pair<std::string, double>>& items,
               double width = 20) {
  // All words on the line share one width, so the gap between neighbours follows from their x
  // values alone. The built line is dereferenced unchecked, so the items must be ones that
  // build_text_line accepts.
  std::vector<TextRun> runs;
  for (const auto& [text, x] : items)
    runs.push_back(text_run(text, x, y, width, 10));
  return *build_text_line(std::move(runs));
}

std::vector<Table> rules_only(const std::vector<Ruling>& rulings,
                              const std::vector<TextLine>& lines,
                              const std::vector<PaintedPath>& paths = {}) {
  return build_rules_only_tables(rulings, lines, paths);
}

// Keeps the stored cell order, so comparing against a list checks the order of the cells as well
// as their text.
std::vector<std::string> texts(const Table& table) {
  std::vector<std::string> out;
  for (const TableCell& cell : table.cells)
    out.push_back(cell.text);
  return out;
}

// Rules at 100, 80, 60 and 40 from 0 to 100; a line of two words in the middle
// of each row (baselines 87, 67, 47).
std::vector<Ruling> four_rules() {
  return {h_rule(100, 0, 100), h_rule(80, 0, 100), h_rule(60, 0, 100), h_rule(40, 0, 100)};
}
// The first word of each line covers 5 to 25 and the second 60 to 80. The free gap is therefore 25
// to 60 in every row, with its middle at 42.5.
std::vector<TextLine> two_columns() {
  return {words(87, {{"a1", 5}, {"b1", 60}}), words(67, {{"a2", 5}, {"b2", 60}}),
          words(47, {{"a3", 5}, {"b3", 60}})};
}

TEST(RulesOnlyTable, StackOfRulesWithTwoColumnsOfText) {
  const std::vector<Table> tables = rules_only(four_rules(), two_columns());
  ASSERT_EQ(tables.size(), 1u);
  const Table& t = tables[0];
  EXPECT_EQ(t.rows, 3u);
  EXPECT_EQ(t.columns, 2u);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3", "b3"}));
  EXPECT_EQ(t.row_rules, (std::vector<bool>{true, true, true, true}));
  // Two columns have three boundaries, and none counts as ruled because only horizontal rules were
  // drawn, not even the outer two.
  EXPECT_EQ(t.column_rules, (std::vector<bool>{false, false, false}));
  // No rule piece ends inside: the column edge is the middle of the text gap.
  EXPECT_EQ(t.column_widths, (std::vector<double>{42.5, 57.5}));
  EXPECT_EQ(t.row_heights, (std::vector<double>{20, 20, 20}));
  EXPECT_EQ(t.x0, 0);
  EXPECT_EQ(t.x1, 100);
  EXPECT_EQ(t.y0, 40);
  EXPECT_EQ(t.y1, 100);
  EXPECT_EQ(t.text_size, 10);
  EXPECT_TRUE(t.column_rule_pieces.empty());
  // Cells are stored row by row from the top left: index 5 is row 2, column 1. The centring flag
  // stays false although each word sits in its row as a size-10 word on baseline 7 sits in a row
  // from 0 to 20.
  for (std::size_t i = 0; i < t.cells.size(); ++i) {
    EXPECT_EQ(t.cells[i].row, i / 2);
    EXPECT_EQ(t.cells[i].column, i % 2);
    EXPECT_FALSE(t.cells[i].vertically_centred);
  }
  // Vertical rulings play no part.
  std::vector<Ruling> with_vertical = four_rules();
  // At x = 50 this line would compete with the text-gap edge at 42.5 if it were considered.
  // Comparing whole tables catches a change in any compared field, not just the widths.
  with_vertical.push_back({.kind = RulingKind::Vertical, .position = 50, .start = 40, .end = 100});
  EXPECT_EQ(rules_only(with_vertical, two_columns()), tables);
}

TEST(RulesOnlyTable, StacksThatFrameNoTable) {
  // One rule 10 shorter at its right end: the ends no longer line up.
  std::vector<Ruling> short_rule = four_rules();
  short_rule[2].end = 90;
  EXPECT_TRUE(rules_only(short_rule, two_columns()).empty());
  // Three rules 15 high in all.
  EXPECT_TRUE(
      rules_only({h_rule(100, 0, 100), h_rule(92.5, 0, 100), h_rule(85, 0, 100)}, two_columns())
          .empty());
  // Two rules only.
  EXPECT_TRUE(rules_only({h_rule(100, 0, 100), h_rule(80, 0, 100)}, two_columns()).empty());
  // No text gap and no piece ends: one column only.
  EXPECT_TRUE(rules_only(four_rules(),
                         {words(87, {{"a", 5}}), words(67, {{"b", 5}}), words(47, {{"c", 5}})})
                  .empty());
}

TEST(RulesOnlyTable, ColumnEdgesFromRulePieceEnds) {
  // Every rule drawn as two pieces, 0..40 and 42..100: the piece ends meet at 41.
  std::vector<Ruling> rulings;
  // Each height gets two separate rulings with a gap of 2 between them, eight rulings in all.
  for (double y : {100.0, 80.0, 60.0, 40.0}) {
    rulings.push_back(h_rule(y, 0, 40));
    rulings.push_back(h_rule(y, 42, 100));
  }
  // The piece ends win over the text gap: the edge is (40 + 42) / 2 = 41, not 42.5, which leaves
  // widths of 41 and 59.
  const std::vector<Table> tables = rules_only(rulings, two_columns());
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].column_widths, (std::vector<double>{41, 59}));

  // Rulings at one height are grouped into one line, topmost first, but the pieces stay separate.
  // If they were merged, the inner ends that mark the column edge would be lost.
  const std::vector<RuleLine> lines = rule_lines(rulings);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].y, 100);
  EXPECT_EQ(lines[0].pieces.size(), 2u);
}

TEST(RulesOnlyTable, TrailingRowsWithOneColumnAreLeftOut) {
  // The added rule at 20 closes a fourth row from 20 to 40, whose only text is "note" in the first
  // column.
  std::vector<Ruling> rulings = four_rules();
  rulings.push_back(h_rule(20, 0, 100));
  std::vector<TextLine> lines = two_columns();
  lines.push_back(words(27, {{"note", 5}}));
  const std::vector<Table> tables = rules_only(rulings, lines);
  ASSERT_EQ(tables.size(), 1u);
  // Dropping that row also drops its lower rule: the bottom moves back up to 40, and three rows
  // keep four rule flags.
  EXPECT_EQ(tables[0].rows, 3u);
  EXPECT_EQ(tables[0].y0, 40);
  EXPECT_EQ(tables[0].row_rules.size(), 4u);
}

TEST(RulesOnlyTable, RunNearAColumnEdgeGoesToBothCells) {
  std::vector<TextLine> lines = two_columns();
  // "m" covers 37 to 47, right across the edge, so this row has no gap at 42.5. The other two rows
  // still leave 25 to 60 free.
  lines[0] = *build_text_line({text_run("a1", 5, 87, 20, 10), text_run("m", 37, 87, 10, 10),
                               text_run("b1", 60, 87, 20, 10)});
  const std::vector<Table> tables = rules_only(four_rules(), lines);
  ASSERT_EQ(tables.size(), 1u);
  // The edge stays at 42.5; m's centre 42 lies within 1 of it.
  EXPECT_EQ(tables[0].column_widths, (std::vector<double>{42.5, 57.5}));
  // The run is duplicated rather than split, and each cell orders its runs by x: "m" comes last on
  // the left and first on the right.
  EXPECT_EQ(tables[0].cells[0].text, "a1 m");
  EXPECT_EQ(tables[0].cells[1].text, "m b1");
}

TEST(RulesOnlyTable, CellShadingFromTheFillUnderIt) {
  PaintedPath fill = test::painted_path(
      {move_segment(0, 80), line_segment(42.5, 80), line_segment(42.5, 100), line_segment(0, 100)},
      true);
  fill.fill_color = {255, 255, 0};
  const std::vector<Table> tables = rules_only(four_rules(), two_columns(), {fill});
  ASSERT_EQ(tables.size(), 1u);
  // The fill covers exactly the top left cell, 0 to 42.5 by 80 to 100. The cell to its right only
  // touches the fill's edge, which is not enough to shade it.
  EXPECT_EQ(tables[0].cells[0].shading, (Rgb{255, 255, 0}));
  EXPECT_FALSE(tables[0].cells[1].shading.has_value());
}

TEST(FillCell, AlignmentAndInsets) {
  // Insets are the free space on each side, never below 0. A run at 13 of width 82 ends at 95,
  // giving 13 and 5, so it is right-aligned. Equal insets of 10 mean centred, but a run that fills
  // the cell or sticks out on both sides (-5 to 115) has insets of 0 and counts as left-aligned.
  struct Case {
    double x, width;
    std::uint8_t alignment;
    double inset_left, inset_right;
  };
  // A cell from 0 to 100.
  for (const Case& c : {Case{10, 80, kAlignCentre, 10, 10}, Case{13, 82, kAlignRight, 13, 5},
                        Case{0, 100, kAlignLeft, 0, 0}, Case{-5, 120, kAlignLeft, 0, 0}}) {
    const TableCell cell =
        fill_cell(std::vector<TextRun>{text_run("word", c.x, 0, c.width, 10)}, 0, 100, {});
    EXPECT_EQ(cell.alignment, c.alignment) << c.x;
    EXPECT_EQ(cell.inset_left, c.inset_left) << c.x;
    EXPECT_EQ(cell.inset_right, c.inset_right) << c.x;
    EXPECT_EQ(cell.text, "word");
  }
  // A run of spaces counts as no text. Measured as text, 40 to 60 would leave equal insets of 40,
  // yet the cell gets the left-aligned defaults with no lines. The shading passed in is still
  // kept.
  const TableCell blank =
      fill_cell(std::vector<TextRun>{text_run("  ", 40, 0, 20, 10)}, 0, 100, Rgb{1, 2, 3});
  EXPECT_EQ(blank.alignment, kAlignLeft);
  EXPECT_EQ(blank.inset_left, 0);
  EXPECT_EQ(blank.inset_right, 0);
  EXPECT_EQ(blank.text, "");
  EXPECT_TRUE(blank.lines.empty());
  EXPECT_EQ(blank.shading, (Rgb{1, 2, 3}));
}

// Only three sides are drawn as segments; the left side exists only because the subpath is closed.
// Fill is switched off so that the box is known by its stroke alone.
PaintedPath stroked_rect(double x0, double y0, double x1, double y1) {
  PaintedPath path = test::painted_path(
      {move_segment(x0, y0), line_segment(x1, y0), line_segment(x1, y1), line_segment(x0, y1)},
      true);
  path.fill = false;
  path.stroke = true;
  return path;
}

// 3 x 3 stroked boxes, 40 wide and 20 high, from (0, 0) to (120, 60).
std::vector<PaintedPath> box_grid() {
  std::vector<PaintedPath> paths;
  // Boxes are added from the bottom row up and neighbours share their edges exactly, so the paths
  // run in the opposite row order to the table's cells.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      paths.push_back(stroked_rect(40.0 * c, 20.0 * r, 40.0 * (c + 1), 20.0 * (r + 1)));
  }
  return paths;
}

TEST(BoxGridTable, GridOfStrokedBoxes) {
  const std::vector<TextLine> lines = {words(45, {{"a", 5}, {"b", 45}}), words(5, {{"c", 85}})};
  const std::optional<Table> table = build_box_grid_table(box_grid(), lines, {});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 3u);
  EXPECT_EQ(table->columns, 3u);
  // Baseline 45 falls in the top row (40 to 60) and baseline 5 in the bottom one. Boxes without
  // text still give cells, so all nine appear.
  EXPECT_EQ(texts(*table), (std::vector<std::string>{"a", "b", "", "", "", "", "", "", "c"}));
  EXPECT_EQ(table->column_widths, (std::vector<double>{40, 40, 40}));
  EXPECT_EQ(table->row_heights, (std::vector<double>{20, 20, 20}));
  EXPECT_EQ(table->row_rules, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(table->column_rules, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(table->x0, 0);
  EXPECT_EQ(table->y0, 0);
  EXPECT_EQ(table->x1, 120);
  EXPECT_EQ(table->y1, 60);
  for (const TableCell& cell : table->cells)
    EXPECT_FALSE(cell.shading.has_value());

  // Fewer than six boxes, or rows of two boxes, make no grid.
  std::vector<PaintedPath> five = box_grid();
  five.resize(5);
  EXPECT_FALSE(build_box_grid_table(five, lines, {}));
  std::vector<PaintedPath> two_wide;
  // Eight boxes are more than the six needed, so here it is the row width of two that rules the
  // grid out.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 2; ++c)
      two_wide.push_back(stroked_rect(40.0 * c, 20.0 * r, 40.0 * (c + 1), 20.0 * (r + 1)));
  }
  EXPECT_FALSE(build_box_grid_table(two_wide, lines, {}));
}

TEST(BoxGridTable, FilledBandAboveIsAShadedHeaderRow) {
  std::vector<PaintedPath> paths = box_grid();
  PaintedPath bar = test::painted_path(
      {move_segment(0, 61), line_segment(120, 61), line_segment(120, 75), line_segment(0, 75)},
      true);
  bar.fill_color = {0, 0, 128};
  paths.push_back(bar);
  const std::vector<TextLine> lines = {words(64, {{"Head", 5}})};
  const std::optional<Table> table = build_box_grid_table(paths, lines, {});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 4u);
  EXPECT_EQ(table->y1, 75);
  // The bar starts at 61 and the grid ends at 60, so the shared boundary is put halfway, at 60.5.
  // The header is 75 - 60.5 = 14.5 high, and the row below grows to 60.5 - 40 = 20.5.
  EXPECT_EQ(table->row_heights, (std::vector<double>{14.5, 20.5, 20, 20}));
  EXPECT_EQ(table->cells[0].text, "Head");
  for (const TableCell& cell : table->cells) {
    // The bar's colour goes to every cell of the header row, including those without text.
    if (cell.row == 0) {
      EXPECT_EQ(cell.shading, (Rgb{0, 0, 128}));
    } else {
      EXPECT_FALSE(cell.shading.has_value());
    }
  }
  // A bar 13 above the grid is no header.
  paths.back() = test::painted_path(
      {move_segment(0, 73), line_segment(120, 73), line_segment(120, 85), line_segment(0, 85)},
      true);
  // The grid is still found without the bar, even though the only word lies above it.
  EXPECT_EQ(build_box_grid_table(paths, lines, {})->rows, 3u);
}

TEST(BoxGridTable, RunOnAColumnEdgeGoesToTheLeftCell) {
  // "e" is centred at 40.5, within 1 of the edge between the first two columns.
  const std::vector<TextLine> lines = {words(45, {{"e", 35.5}}, 10)};
  const std::optional<Table> table = build_box_grid_table(box_grid(), lines, {});
  ASSERT_TRUE(table.has_value());
  // The centre lies just inside the second box, but the left cell takes the run alone. Rules-only
  // tables differ here: they put such a run in both cells.
  EXPECT_EQ(table->cells[0].text, "e");
  EXPECT_EQ(table->cells[1].text, "");
}

TEST(BoxGridTable, DominatedByAnEarlierTable) {
  Table earlier;
  earlier.x0 = 0;
  earlier.y0 = 0;
  earlier.x1 = 120;
  earlier.y1 = 60;
  earlier.rows = 3;
  earlier.columns = 3;
  const std::vector<TextLine> lines = {words(45, {{"a", 5}})};
  EXPECT_FALSE(build_box_grid_table(box_grid(), lines, std::vector<Table>{earlier}));
  // The earlier table covers the same area as before, but with 3 x 2 cells it is coarser than the
  // 3 x 3 grid and no longer suppresses it.
  earlier.columns = 2;
  EXPECT_TRUE(build_box_grid_table(box_grid(), lines, std::vector<Table>{earlier}));
}

TEST(BoxGridTable, NestedSpansGiveNoColumnOfNegativeWidth) {
  // Rows of boxes 0..20, 30..100 and 40..50: the last edge would fall left of
  // the one before it.
  std::vector<PaintedPath> paths;
  // Two rows of three boxes meet the minimum of six boxes and are wider than two, so neither of
  // those limits explains the rejection.
  for (int r = 0; r < 2; ++r) {
    const double y = 20.0 * r;
    paths.push_back(stroked_rect(0, y, 20, y + 20));
    paths.push_back(stroked_rect(30, y, 100, y + 20));
    paths.push_back(stroked_rect(40, y, 50, y + 20));
  }
  EXPECT_FALSE(build_box_grid_table(paths, {}, {}));
}

TEST(BoxGridTable, StrokedBoxShapes) {
  std::vector<PaintedPath> paths = {stroked_rect(0, 0, 40, 20)};
  // Not closed; a diagonal edge; too small; filled only.
  paths.push_back(stroked_rect(0, 0, 40, 20));
  paths.back().subpaths[0].closed = false;
  paths.push_back(stroked_rect(0, 0, 40, 20));
  // Moving the corner from (40, 20) to (45, 25) slants both sides that meet there.
  paths.back().subpaths[0].segments[2] = line_segment(45, 25);
  // The height of 20 matches the accepted box; the width of 7 alone makes this one too small.
  paths.push_back(stroked_rect(0, 0, 7, 20));
  paths.push_back(stroked_rect(0, 0, 40, 20));
  paths.back().stroke = false;
  paths.back().fill = true;
  EXPECT_EQ(stroked_boxes(paths), (std::vector<StrokedBox>{{0, 0, 40, 20}}));
}

} // namespace
} // namespace tolvex
