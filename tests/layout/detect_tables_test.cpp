#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout/detect_tables.h"
#include "layout/fallback_table.h"
#include "layout/ruled_table.h"
#include "layout/rules_only_table.h"
#include "layout/rulings.h"
#include "run_builders.h"
#include "support/tables.h"

namespace tolvex {
namespace {

using test::line_segment;
using test::move_segment;
using test::table_at;
using test::table_box;
using test::text_run;

constexpr double kCharWidth = 6;

PaintedPath stroked(std::vector<PathSegment> segments) {
  PaintedPath path;
  path.subpaths.push_back({.segments = std::move(segments), .closed = false});
  path.stroke = true;
  return path;
}
PaintedPath h_line(double y, double x0, double x1) {
  return stroked({move_segment(x0, y), line_segment(x1, y)});
}
PaintedPath v_line(double x, double y0, double y1) {
  return stroked({move_segment(x, y0), line_segment(x, y1)});
}

// Full rules at the given xs and ys: a grid.
std::vector<PaintedPath> grid(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<PaintedPath> paths;
  for (double y : ys)
    paths.push_back(h_line(y, xs.front(), xs.back()));
  for (double x : xs)
    paths.push_back(v_line(x, ys.front(), ys.back()));
  return paths;
}

TextRun word_at(std::string text, double x, double y, double size = 10) {
  const double width = kCharWidth * static_cast<double>(text.size());
  return text_run(std::move(text), x, y, width, size);
}
TextRun word_ending(std::string text, double x, double y, double size = 10) {
  const double width = kCharWidth * static_cast<double>(text.size());
  return text_run(std::move(text), x - width, y, width, size);
}
// A line of words, each given by its text and left x, on baseline y.
TextLine words(double y, const std::vector<std::pair<std::string, double>>& items,
               double size = 10) {
  std::vector<TextRun> runs;
  for (const auto& [text, x] : items)
    runs.push_back(word_at(text, x, y, size));
  return *build_text_line(std::move(runs));
}

std::vector<std::string> texts(const Table& table) {
  std::vector<std::string> out;
  for (const TableCell& cell : table.cells)
    out.push_back(cell.text);
  return out;
}

// The cells' texts by row and column.
std::vector<std::vector<std::string>> grid_texts(const Table& table) {
  std::vector<std::vector<std::string>> out(table.rows, std::vector<std::string>(table.columns));
  for (const TableCell& cell : table.cells)
    out.at(cell.row).at(cell.column) = cell.text;
  return out;
}

std::vector<Table> detect(const std::vector<PaintedPath>& paths,
                          const std::vector<TextLine>& lines) {
  return detect_tables(paths, lines, std::nullopt, false, true);
}

// A 2 x 3 grid from x = 0 to 200 and y = 100 to 190, one word per cell.
std::vector<PaintedPath> three_by_two_grid() { return grid({0, 100, 200}, {100, 130, 160, 190}); }
std::vector<TextLine> three_by_two_text() {
  return {words(172, {{"a1", 10}, {"b1", 110}}), words(142, {{"a2", 10}, {"b2", 110}}),
          words(112, {{"a3", 10}, {"b3", 110}})};
}

TEST(DetectTables, NoRulingMeansNoTable) {
  // Text laid out as a table, but nothing drawn: no source runs at all. Curves
  // and diagonals draw no ruling either.
  std::vector<TextLine> lines;
  for (double y : {700.0, 685.0, 670.0, 655.0})
    lines.push_back(*build_text_line(
        {word_at("Apples", 50, y), word_ending("1,200", 230, y), word_ending("1,300", 330, y)}));
  EXPECT_TRUE(detect({}, lines).empty());
  const std::vector<PaintedPath> drawings = {stroked({move_segment(0, 0), line_segment(50, 60)}),
                                             test::curved_box(10, 10, 60, 60)};
  EXPECT_TRUE(detect(drawings, lines).empty());
}

TEST(DetectTables, FullyRuledGridIsTheRuledBuildersTable) {
  const std::vector<PaintedPath> paths = three_by_two_grid();
  const std::vector<TextLine> lines = three_by_two_text();
  const std::vector<Table> tables = detect(paths, lines);
  ASSERT_EQ(tables.size(), 1u);
  const std::vector<Ruling> rulings = find_page_rulings(paths, lines);
  const std::optional<Table> ruled = build_ruled_table(rulings, lines, paths, true, {});
  ASSERT_TRUE(ruled.has_value());
  EXPECT_EQ(tables[0], *ruled);
  EXPECT_EQ(grid_texts(tables[0]),
            (std::vector<std::vector<std::string>>{{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}}));
}

// Columns at 0, 100, 200; a header row 130..160 and one tall row 0..130 that
// holds `body` lines. Only the three row rules are drawn.
std::vector<PaintedPath> header_and_tall_row() { return grid({0, 100, 200}, {0, 130, 160}); }

TEST(DetectTables, DenseRowGoesToTheFallbackBuilderWhenItFindsMoreRows) {
  const std::vector<PaintedPath> paths = header_and_tall_row();
  std::vector<TextLine> lines = {words(142, {{"h1", 10}, {"h2", 110}})};
  for (double y : {105.0, 65.0, 25.0})
    lines.push_back(words(y, {{"x", 10}, {"y", 110}}));
  const std::vector<Ruling> rulings = find_page_rulings(paths, lines);
  const std::optional<Table> ruled = build_ruled_table(rulings, lines, paths, true, {});
  ASSERT_TRUE(ruled.has_value());
  ASSERT_EQ(ruled->rows, 2u);
  WorkBudget budget{.limit = 1000000};
  EXPECT_TRUE(has_dense_row(*ruled, lines, budget));

  const std::vector<Table> tables = detect(paths, lines);
  ASSERT_EQ(tables.size(), 1u);
  const std::optional<Table> fallback =
      build_ruled_table_fallback(rulings, lines, paths, {}, false);
  ASSERT_TRUE(fallback.has_value());
  EXPECT_GT(fallback->rows, 2u);
  EXPECT_EQ(tables[0], *fallback);
}

TEST(DetectTables, DenseRowKeepsTheRuledTableWithoutABetterFallback) {
  // Two lines per column only: not dense, the ruled table stays.
  const std::vector<PaintedPath> paths = header_and_tall_row();
  std::vector<TextLine> lines = {words(142, {{"h1", 10}, {"h2", 110}})};
  for (double y : {105.0, 65.0})
    lines.push_back(words(y, {{"x", 10}, {"y", 110}}));
  const std::vector<Ruling> rulings = find_page_rulings(paths, lines);
  const std::optional<Table> ruled = build_ruled_table(rulings, lines, paths, true, {});
  ASSERT_TRUE(ruled.has_value());
  WorkBudget budget{.limit = 1000000};
  EXPECT_FALSE(has_dense_row(*ruled, lines, budget));
  const std::vector<Table> tables = detect(paths, lines);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0], *ruled);
}

TEST(DetectTables, DenseRowScan) {
  // Two columns 0..100, 100..200; rows 160..130 and 130..0 from the top.
  const Table table = table_at(0, 160, {100, 100}, {30, 130});
  const auto scan = [&](const std::vector<TextLine>& lines) {
    WorkBudget budget{.limit = 1000000};
    return has_dense_row(table, lines, budget);
  };
  const TextLine spread = words(65, {{"x", 10}, {"y", 110}});
  const TextLine left_only = words(65, {{"x", 10}, {"z", 40}});
  // Three lines over both columns make the tall row dense; three lines in one
  // column do not, nor do two spread lines.
  EXPECT_TRUE(
      scan({spread, words(105, {{"x", 10}, {"y", 110}}), words(25, {{"x", 10}, {"y", 110}})}));
  EXPECT_FALSE(scan({left_only, words(105, {{"x", 10}}), words(25, {{"x", 10}})}));
  EXPECT_FALSE(scan({spread, words(105, {{"x", 10}, {"y", 110}})}));
  // Blank runs do not touch a column.
  EXPECT_FALSE(scan({words(65, {{"x", 10}, {" ", 110}}), words(105, {{"x", 10}, {" ", 110}}),
                     words(25, {{"x", 10}, {" ", 110}})}));
  // An exhausted budget finds nothing.
  WorkBudget empty{.limit = 0};
  const std::vector<TextLine> three = {spread, spread, spread};
  EXPECT_FALSE(has_dense_row(table, three, empty));
}

TEST(DetectTables, StackOfRowRulesIsARulesOnlyTable) {
  std::vector<PaintedPath> paths;
  for (double y : {100.0, 80.0, 60.0, 40.0})
    paths.push_back(h_line(y, 0, 100));
  const std::vector<TextLine> lines = {words(87, {{"a1", 5}, {"b1", 60}}),
                                       words(67, {{"a2", 5}, {"b2", 60}}),
                                       words(47, {{"a3", 5}, {"b3", 60}})};
  const std::vector<Table> tables = detect(paths, lines);
  ASSERT_EQ(tables.size(), 1u);
  std::vector<Ruling> found = ruling_candidates(paths);
  drop_strike_through_rulings(found, lines);
  const std::vector<Table> rules_only = build_rules_only_tables(found, lines, paths);
  ASSERT_EQ(rules_only.size(), 1u);
  EXPECT_EQ(tables[0], rules_only[0]);
  EXPECT_EQ(grid_texts(tables[0]),
            (std::vector<std::vector<std::string>>{{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}}));
}

// A header and three rows of prices, baselines 15 apart from y = 700 down, with
// figures ending at x = 230 and 330.
std::vector<TextLine> price_list() {
  std::vector<TextLine> lines;
  const std::vector<std::vector<std::string>> rows = {{"Item", "Q1", "Q2"},
                                                      {"Apples", "1,200", "1,300"},
                                                      {"Pears", "800", "950"},
                                                      {"Plums", "75", "80"}};
  double y = 700;
  for (const auto& row : rows) {
    lines.push_back(*build_text_line(
        {word_at(row[0], 50, y), word_ending(row[1], 230, y), word_ending(row[2], 330, y)}));
    y -= 15;
  }
  return lines;
}

TEST(DetectTables, SingleRuleRunsTheBorderlessSource) {
  const std::vector<Table> tables = detect({h_line(695, 50, 330)}, price_list());
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns, 3u);
  EXPECT_EQ(tables[0].rows, 4u);
  EXPECT_EQ(texts(tables[0]).at(3), "Apples");
}

TEST(DetectTables, BorderlessTableInsideARuledOneIsDropped) {
  // A two-column ruled grid around the price list; the borderless source finds
  // three columns inside it, which would otherwise survive as the finer table.
  std::vector<PaintedPath> paths = grid({40, 240, 340}, {640, 695, 715});
  const std::vector<TextLine> lines = price_list();
  const std::vector<Table> tables = detect(paths, lines);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].columns, 2u);
  EXPECT_EQ(tables[0].x0, 40);
}

TEST(DetectTables, RemoveCoveredTables) {
  struct Case {
    std::vector<Table> tables;
    std::vector<std::size_t> kept; // indices into `tables`
  };
  const std::vector<Case> cases = {
      // Same box: the table with fewer columns goes, in either order.
      {{table_box(0, 0, 100, 100, 3, 4), table_box(0, 0, 100, 100, 3, 2)}, {0}},
      {{table_box(0, 0, 100, 100, 3, 2), table_box(0, 0, 100, 100, 3, 4)}, {1}},
      // Neither has more rows or columns: both stay.
      {{table_box(0, 0, 100, 100, 3, 3), table_box(0, 0, 100, 100, 3, 3)}, {0, 1}},
      // More columns but under 0.6 of the rows: no cover.
      {{table_box(0, 0, 100, 100, 10, 2), table_box(0, 0, 100, 100, 5, 3)}, {0, 1}},
      // Only half of the small one covered.
      {{table_box(0, 0, 100, 100, 3, 2), table_box(50, 0, 200, 100, 3, 4)}, {0, 1}},
      // A removed table removes nothing: 0 goes because of 1, 1 because of 2,
      // and 2 still stands.
      {{table_box(0, 0, 100, 100, 2, 2), table_box(0, 0, 100, 100, 2, 3),
        table_box(0, 0, 100, 100, 2, 4)},
       {2}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<Table> tables = cases[i].tables;
    WorkBudget budget{.limit = 1000000};
    remove_covered_tables(tables, budget);
    std::vector<Table> expected;
    for (std::size_t k : cases[i].kept)
      expected.push_back(cases[i].tables[k]);
    EXPECT_EQ(tables, expected) << "case " << i;
  }
}

// A ruled one-row table 0..200 x 100..120 with two columns and its bottom rule
// drawn, text size 10, its row's text on baseline 105.
Table ruled_row() {
  Table table = table_box(0, 100, 200, 120, 1, 2);
  table.column_widths = {100, 100};
  table.row_heights = {20};
  table.row_rules = {true, true};
  table.column_rules = {true, true, true};
  table.text_size = 10;
  TableCell a;
  a.text = "a";
  a.vertically_centred = true;
  TableCell b = a;
  b.text = "b";
  b.column = 1;
  table.cells = {a, b};
  return table;
}
std::vector<TextLine> row_line_and_rows_below() {
  // The table's own line, three lines split at the column boundary, then one
  // that is a single piece.
  return {words(105, {{"a", 10}, {"b", 110}}), words(88, {{"c1", 10}, {"d1", 110}}),
          words(70, {{"c2", 10}, {"d2", 110}}), words(52, {{"c3", 10}, {"d3", 110}}),
          words(34, {{"one piece", 10}})};
}

TEST(DetectTables, TableGrowsDownOverRowsOfText) {
  std::vector<Table> tables = {ruled_row()};
  const std::vector<TextLine> lines = row_line_and_rows_below();
  WorkBudget budget{.limit = 1000000};
  extend_tables_downward(tables, lines, {}, budget);
  const Table& t = tables.at(0);
  EXPECT_EQ(t.rows, 4u);
  EXPECT_EQ(texts(t), (std::vector<std::string>{"a", "b", "c1", "d1", "c2", "d2", "c3", "d3"}));
  // The top gap of the last row (120 - 113.5) sets how far each new row reaches
  // below its line: 6.5 under the line's bottom.
  EXPECT_DOUBLE_EQ(t.y0, 52 - 2.5 - 6.5);
  ASSERT_EQ(t.row_heights.size(), 4u);
  EXPECT_DOUBLE_EQ(t.row_heights[1], 100 - (88 - 2.5 - 6.5));
  EXPECT_EQ(t.row_rules, (std::vector<bool>{true, true, false, false, false}));
  for (std::size_t i = 2; i < t.cells.size(); ++i) {
    EXPECT_EQ(t.cells[i].row, 1 + (i - 2) / 2);
    EXPECT_EQ(t.cells[i].column, i % 2);
    EXPECT_TRUE(t.cells[i].vertically_centred);
  }
}

TEST(DetectTables, TableDoesNotGrowPastAStrayLine) {
  const std::vector<TextLine> base = row_line_and_rows_below();
  // A small caption between the first two new rows, not a row itself.
  std::vector<TextLine> with_caption = base;
  with_caption.push_back(words(80, {{"note", 80}}, 6));
  // Without a drawn bottom rule the table does not grow either.
  Table open_bottom = ruled_row();
  open_bottom.row_rules = {true, false};
  for (const auto& [table, lines] : std::vector<std::pair<Table, std::vector<TextLine>>>{
           {ruled_row(), with_caption}, {open_bottom, base}}) {
    std::vector<Table> tables = {table};
    WorkBudget budget{.limit = 1000000};
    extend_tables_downward(tables, lines, {}, budget);
    EXPECT_EQ(tables.at(0), table);
  }
}

TEST(DetectTables, TablesComeFromTheTopDown) {
  // The lower grid's rulings come first in the ruling list, so it is found
  // first; the two grids side by side at the top keep their order.
  std::vector<PaintedPath> paths = grid({0, 100, 200}, {100, 130, 160, 190});
  for (PaintedPath& p : grid({0, 100, 200}, {400, 430, 460, 490}))
    paths.push_back(std::move(p));
  for (PaintedPath& p : grid({300, 400, 500}, {400, 430, 460, 490}))
    paths.push_back(std::move(p));
  std::vector<TextLine> lines;
  for (double x : {0.0, 300.0}) {
    for (double y : {472.0, 442.0, 412.0})
      lines.push_back(words(y, {{"t", x + 10}, {"u", x + 110}}));
  }
  for (const TextLine& line : three_by_two_text())
    lines.push_back(line);
  const std::vector<Table> tables = detect(paths, lines);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].x0, 0);
  EXPECT_EQ(tables[0].y1, 490);
  EXPECT_EQ(tables[1].x0, 300);
  EXPECT_EQ(tables[2].y1, 190);
}

TEST(DetectTables, FrameAroundThePageIsDropped) {
  // Rules around almost the whole page, four full-width rows at the top.
  std::vector<PaintedPath> paths;
  for (double y : {10.0, 200.0, 300.0, 400.0, 500.0, 780.0})
    paths.push_back(h_line(y, 10, 600));
  paths.push_back(v_line(10, 10, 780));
  paths.push_back(v_line(600, 10, 780));
  paths.push_back(v_line(300, 10, 200));
  std::vector<TextLine> lines;
  for (double y : {640.0, 450.0, 350.0, 250.0})
    lines.push_back(words(y, {{"x", 100}}));
  lines.push_back(words(100, {{"p", 100}, {"q", 400}}));
  const std::vector<Table> kept = detect(paths, lines);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rows, 5u);
  EXPECT_TRUE(detect_tables_for_excel(paths, lines, 612, 792).empty());
  // On a page twice as large it frames nothing.
  EXPECT_EQ(detect_tables_for_excel(paths, lines, 1224, 1584).size(), 1u);
}

TEST(DetectTables, LineBlocks) {
  // Lines close together form a group; a group far below starts a new block,
  // and so does a group whose neighbouring line is one piece.
  const std::vector<TextLine> lines = {
      words(700, {{"a", 50}, {"b", 200}}), words(686, {{"c", 50}, {"d", 200}}),
      words(640, {{"e", 50}, {"f", 200}}), // 3.6 sizes below: joins as a block
      words(500, {{"g", 50}, {"h", 200}}), // far below: new block
      words(420, {{"single", 50}}),        // new block
      words(380, {{"i", 50}, {"j", 200}}), // its neighbour above is one piece
      words(300, {{"rotated", 50}}, 10),
  };
  std::vector<TextLine> with_rotated = lines;
  with_rotated.back().angle = 90;
  const auto blocks = group_line_blocks(with_rotated);
  std::vector<std::vector<std::string>> got;
  for (const auto& block : blocks) {
    got.emplace_back();
    for (const TextLine* line : block)
      got.back().push_back(line->text);
  }
  EXPECT_EQ(got, (std::vector<std::vector<std::string>>{
                     {"a b", "c d", "e f"}, {"g h"}, {"single"}, {"i j"}}));
}

} // namespace
} // namespace tolvex
