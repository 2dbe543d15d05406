#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/alignment.h"
#include "layout/ruled_table.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::line_segment;
using test::move_segment;
using test::text_run;

Ruling h_rule(double y, double x0, double x1) {
  return {.kind = RulingKind::Horizontal, .position = y, .start = x0, .end = x1};
}
Ruling v_rule(double x, double y0, double y1) {
  return {.kind = RulingKind::Vertical, .position = x, .start = y0, .end = y1};
}

// Full rules at every boundary.
std::vector<Ruling> full_grid(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::vector<Ruling> rulings;
  for (double y : ys)
    rulings.push_back(h_rule(y, xs.front(), xs.back()));
  for (double x : xs)
    rulings.push_back(v_rule(x, ys.front(), ys.back()));
  return rulings;
}

// A one-run line of size 10 whose text starts at x with its baseline at y.
TextLine word(std::string text, double x, double y, double width = 20, double size = 10) {
  return *build_text_line({text_run(std::move(text), x, y, width, size)});
}

std::optional<Table> build(const std::vector<Ruling>& rulings, const std::vector<TextLine>& lines,
                           const std::vector<PaintedPath>& paths = {}, bool by_centre = true,
                           const std::vector<ComponentBox>& others = {}) {
  return build_ruled_table(rulings, lines, paths, by_centre, others);
}

struct Placement {
  std::uint64_t row, column, row_span, column_span;
  std::string text;
  friend bool operator==(const Placement&, const Placement&) = default;
};
std::vector<Placement> placements(const Table& table) {
  std::vector<Placement> out;
  for (const TableCell& cell : table.cells)
    out.push_back({cell.row, cell.column, cell.row_span, cell.column_span, cell.text});
  return out;
}

void PrintTo(const Placement& p, std::ostream* os) {
  *os << "(" << p.row << "," << p.column << " span " << p.row_span << "x" << p.column_span << " '"
      << p.text << "')";
}

TEST(RuledTable, SpannedCellWhereAnInnerLineStops) {
  // The middle vertical runs only through the bottom row, so the top row is
  // one cell; the whole grid is no cell because the rule at y = 20 crosses it.
  std::vector<Ruling> rulings = {h_rule(0, 0, 200), h_rule(20, 0, 200), h_rule(40, 0, 200),
                                 v_rule(0, 0, 40),  v_rule(200, 0, 40), v_rule(100, 0, 20)};
  const std::vector<TextLine> lines = {word("Head", 90, 27), word("a", 40, 7), word("b", 140, 7)};
  const std::optional<Table> table = build(rulings, lines);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 2u);
  EXPECT_EQ(table->columns, 2u);
  EXPECT_EQ(placements(*table),
            (std::vector<Placement>{{0, 0, 1, 2, "Head"}, {1, 0, 1, 1, "a"}, {1, 1, 1, 1, "b"}}));
  EXPECT_EQ(table->row_rules, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(table->column_rules, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(table->column_widths, (std::vector<double>{100, 100}));
  EXPECT_EQ(table->row_heights, (std::vector<double>{20, 20}));
  EXPECT_EQ(table->x0, 0);
  EXPECT_EQ(table->y0, 0);
  EXPECT_EQ(table->x1, 200);
  EXPECT_EQ(table->y1, 40);
  EXPECT_FALSE(table->from_ocr);
  EXPECT_FALSE(table->underlined_fields);
}

TEST(RuledTable, FullyRuledGrid) {
  const std::vector<double> xs = {0, 100, 200, 300};
  const std::vector<double> ys = {0, 20, 40, 60};
  std::vector<TextLine> lines;
  // Column 0 left-aligned words, column 2 right-aligned numbers ending at 295.
  for (int r = 0; r < 3; ++r) {
    const double baseline = 7 + 20.0 * r;
    lines.push_back(word("w" + std::to_string(r), 5, baseline, 20 + 10.0 * r));
    lines.push_back(word("m" + std::to_string(r), 140, baseline));
    lines.push_back(word(std::to_string(r) + "00", 295 - (20 + 5.0 * r), baseline, 20 + 5.0 * r));
  }
  PaintedPath shade = test::painted_path(
      {move_segment(100, 20), line_segment(200, 20), line_segment(200, 40), line_segment(100, 40)},
      true);
  shade.fill_color = {0, 128, 255};
  const std::optional<Table> table = build(full_grid(xs, ys), lines, {shade});
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->cells.size(), 9u);
  // All candidates have one unit: they keep the visiting order, column by
  // column from the left, each from the bottom up.
  EXPECT_EQ(placements(*table), (std::vector<Placement>{{2, 0, 1, 1, "w0"},
                                                        {1, 0, 1, 1, "w1"},
                                                        {0, 0, 1, 1, "w2"},
                                                        {2, 1, 1, 1, "m0"},
                                                        {1, 1, 1, 1, "m1"},
                                                        {0, 1, 1, 1, "m2"},
                                                        {2, 2, 1, 1, "000"},
                                                        {1, 2, 1, 1, "100"},
                                                        {0, 2, 1, 1, "200"}}));
  EXPECT_EQ(table->row_rules, (std::vector<bool>(4, true)));
  EXPECT_EQ(table->column_rules, (std::vector<bool>(4, true)));
  EXPECT_EQ(table->row_rule_pieces,
            (std::vector<std::vector<double>>{{0}, {20}, {40}, {60}})); // bottom first
  EXPECT_EQ(table->column_rule_pieces,
            (std::vector<std::vector<double>>{{0}, {100}, {200}, {300}}));

  const TableCell& w0 = table->cells[0];
  EXPECT_EQ(w0.alignment, kAlignLeft);
  EXPECT_DOUBLE_EQ(w0.inset_left, 5);
  EXPECT_DOUBLE_EQ(w0.inset_right, 75);
  EXPECT_EQ(table->cells[6].alignment, kAlignRight);
  EXPECT_EQ(table->cells[4].shading, (Rgb{0, 128, 255})); // the middle cell
  EXPECT_FALSE(table->cells[3].shading.has_value());
  // Text from 4.5 to 15.5 in cells 20 high: 4.5 below, 4.5 above.
  EXPECT_TRUE(w0.vertically_centred);
  EXPECT_EQ(table->text_size, 10);
}

TEST(RuledTable, RowsRuledFurtherOutOpenAColumn) {
  struct Case {
    const char* name;
    double start; // where the rules of the two upper rows start
    bool both_rows;
    std::size_t columns;
  };
  const Case cases[] = {
      {"two rows start at 10", 10, true, 3},
      {"one row starts at 10", 10, false, 2},
      {"two rows start at 45", 45, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Ruling> rulings = full_grid({50, 150, 250}, {0, 20, 40});
    rulings[1].start = c.start;
    if (c.both_rows) rulings[2].start = c.start;
    // Text in the opened column too, or the grid would be too sparse to accept.
    const std::vector<TextLine> lines = {word("a", 60, 7),     word("b", 160, 7),
                                         word("c", 60, 27),    word("d", 160, 27),
                                         word("e", 15, 7, 10), word("f", 15, 27, 10)};
    const std::optional<Table> table = build(rulings, lines);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->columns, c.columns);
    EXPECT_EQ(table->x0, c.columns == 3 ? c.start : 50);
    EXPECT_EQ(table->column_rule_pieces.size(), c.columns + 1);
    if (c.columns == 3) {
      EXPECT_TRUE(table->column_rule_pieces.front().empty());
    }
  }
}

TEST(RuledTable, SmallGridsAndTooFewRulingsGiveNoTable) {
  struct Case {
    const char* name;
    double width;
    double height;
    bool found;
  };
  const Case cases[] = {{"59 wide", 59, 40, false},
                        {"60 wide", 60, 40, true},
                        {"17 high", 100, 17, false},
                        {"18 high", 100, 18, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextLine> lines = {word("a", 2, c.height / 4 - 3, 5)};
    EXPECT_EQ(
        build(full_grid({0, c.width / 2, c.width}, {0, c.height / 2, c.height}), lines).has_value(),
        c.found);
  }
  // Two boundaries per direction are no grid.
  EXPECT_FALSE(build(full_grid({0, 200}, {0, 20, 40}), {word("a", 10, 7)}));
  EXPECT_FALSE(build(full_grid({0, 100, 200}, {0, 40}), {word("a", 10, 7)}));
  EXPECT_FALSE(
      build({h_rule(0, 0, 200), v_rule(0, 0, 40), v_rule(100, 0, 40)}, {word("a", 10, 7)}));
}

TEST(RuledTable, BlankGridsAndCellsFullOfProseAreNoTables) {
  const std::vector<Ruling> grid = full_grid({0, 100, 200}, {0, 100, 200});
  EXPECT_FALSE(build(grid, {}));
  TextLine blank = word("x", 10, 150);
  blank.runs.front().text = " ";
  EXPECT_FALSE(build(grid, {blank}));
  EXPECT_TRUE(build(grid, {word("one", 10, 150)}));

  // One filled cell 100 high: 6 lines on average is prose, 5 is a table.
  for (int count : {5, 6}) {
    SCOPED_TRACE(count);
    std::vector<TextLine> lines;
    for (int i = 0; i < count; ++i)
      lines.push_back(word("line", 10, 185 - 14.0 * i));
    EXPECT_EQ(build(grid, lines).has_value(), count == 5);
  }
}

TEST(RuledTable, GridWithoutFullRulesNeedsThreeQuartersFilled) {
  // 4 columns by 3 rows; every row line runs the full width, the column lines
  // only through the top row, so only the top row's cells are boxed.
  std::vector<Ruling> rulings;
  for (double y : {0, 20, 40, 60})
    rulings.push_back(h_rule(y, 0, 400));
  for (double x : {0, 100, 200, 300, 400})
    rulings.push_back(v_rule(x, 40, 60));
  std::vector<TextLine> all;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c)
      all.push_back(word("x", 100.0 * c + 10, 20.0 * r + 7));
  }
  for (std::size_t filled : {9u, 8u}) {
    SCOPED_TRACE(filled);
    const std::vector<TextLine> lines(all.begin(), all.begin() + static_cast<long>(filled));
    const std::optional<Table> table = build(rulings, lines);
    EXPECT_EQ(table.has_value(), filled == 9);
    if (table) {
      EXPECT_EQ(table->cells.size(), 12u);
      EXPECT_EQ(table->column_rules, (std::vector<bool>(5, false)));
    }
  }
}

TEST(RuledTable, RunsGoToTheCellNearTheirCentre) {
  const std::vector<Ruling> grid = full_grid({0, 100, 200}, {0, 20, 40});
  // A centre at 101.5 lies 1.5 beyond the top-left cell's right edge, within
  // its grown box; that cell comes first in slot order and takes the run.
  {
    const std::optional<Table> table =
        build(grid, {word("a", 20, 7), word("edge", 96.5, 27, 10), word("c", 150, 7)});
    ASSERT_TRUE(table.has_value());
    // The top-left cell holds "edge".
    EXPECT_EQ(table->cells[1].text, "edge");
  }
  {
    // A run whose centre is 5 beyond the right edge of the table, on a line
    // centred in it: the nearest cell, the top right one.
    const std::vector<TextLine> lines = {
        *build_text_line({text_run("in", 150, 27, 10, 10), text_run("out", 195, 27, 20, 10)}),
        word("a", 20, 7)};
    const std::optional<Table> table = build(grid, lines, {}, false);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->cells[3].text, "in out");
  }
}

TEST(RuledTable, RunsInsideAnotherGridStayOut) {
  const std::vector<Ruling> grid = full_grid({0, 100, 200}, {0, 20, 40});
  // One line spreads from the table into a grid beside it.
  const std::vector<TextLine> lines = {
      *build_text_line({text_run("near", 20, 27, 20, 10), text_run("far", 300, 27, 60, 10)}),
      word("a", 20, 7)};
  const std::vector<ComponentBox> others = {{250, 0, 400, 40, true}};
  const std::optional<Table> by_centre = build(grid, lines, {}, true, others);
  ASSERT_TRUE(by_centre.has_value());
  EXPECT_EQ(by_centre->cells[1].text, "near");
  // Without the grid flag the other box does not keep the run out.
  const std::optional<Table> not_grid = build(grid, lines, {}, true, {{250, 0, 400, 40, false}});
  EXPECT_EQ(not_grid->cells[3].text, "far");
  // By extent the run is outside the table's width.
  const std::optional<Table> by_extent = build(grid, lines, {}, false, others);
  EXPECT_EQ(by_extent->cells[1].text, "near");
  EXPECT_EQ(by_extent->cells[3].text, "");
  // A run that overlaps the table's width is taken by extent even when its
  // centre lies inside the other grid.
  const std::vector<TextLine> overlapping = {
      *build_text_line({text_run("near", 20, 27, 20, 10), text_run("wide", 190, 27, 130, 10)}),
      word("a", 20, 7)};
  EXPECT_EQ(build(grid, overlapping, {}, false, others)->cells[3].text, "wide");
  EXPECT_EQ(build(grid, overlapping, {}, true, others)->cells[3].text, "");
}

TEST(RuledTable, TitleRowsAreTrimmed) {
  // Three rows; the top one holds a single full-width cell.
  std::vector<Ruling> rulings = full_grid({0, 100, 200}, {0, 20, 40, 60});
  rulings[5] = v_rule(100, 0, 40); // the middle line stops under the top row
  for (const char* title : {"Quarterly sales", "Sales"}) {
    SCOPED_TRACE(title);
    const std::vector<TextLine> lines = {word(title, 60, 47, 80), word("a", 20, 27),
                                         word("b", 120, 27), word("c", 20, 7), word("d", 120, 7)};
    const std::optional<Table> table = build(rulings, lines);
    ASSERT_TRUE(table.has_value());
    const bool trimmed = std::string(title).size() > 5;
    EXPECT_EQ(table->rows, trimmed ? 2u : 3u);
    EXPECT_EQ(table->y1, trimmed ? 40 : 60);
    EXPECT_EQ(table->row_heights.size(), table->rows);
    EXPECT_EQ(table->row_rules.size(), table->rows + 1);
    EXPECT_EQ(table->cells.size(), trimmed ? 4u : 5u);
    for (const TableCell& cell : table->cells) {
      if (cell.text == "a") {
        EXPECT_EQ(cell.row, trimmed ? 0u : 1u);
      }
    }
  }
}

TEST(RuledTable, TrimTitleRowsAtBothEnds) {
  Table table;
  table.rows = 4;
  table.columns = 2;
  table.y0 = 0;
  table.y1 = 100;
  table.row_heights = {10, 20, 30, 40};
  table.row_rules = {true, false, true, false, true};
  auto cell = [](std::uint64_t row, std::uint64_t column, std::uint64_t span, std::string text) {
    TableCell c;
    c.row = row;
    c.column = column;
    c.column_span = span;
    c.text = std::move(text);
    return c;
  };
  table.cells = {cell(0, 0, 2, "A long title"), cell(1, 0, 1, "x"), cell(1, 1, 1, ""),
                 cell(2, 0, 1, "y"), cell(3, 0, 2, "Footnote text")};
  trim_title_rows(table);
  EXPECT_EQ(table.rows, 2u);
  EXPECT_EQ(table.y1, 90);
  EXPECT_EQ(table.y0, 40);
  EXPECT_EQ(table.row_heights, (std::vector<double>{20, 30}));
  EXPECT_EQ(table.row_rules, (std::vector<bool>{false, true, false}));
  ASSERT_EQ(table.cells.size(), 3u);
  EXPECT_EQ(table.cells[0].row, 0u);
  EXPECT_EQ(table.cells[2].row, 1u);

  // A full-width cell over two rows is a header block, not a title: trimming
  // its first row would leave the second without a cell.
  Table block;
  block.rows = 3;
  block.columns = 2;
  block.y0 = 0;
  block.y1 = 60;
  block.row_heights = {20, 20, 20};
  block.row_rules = {true, false, true, true};
  block.cells = {cell(0, 0, 2, "Header over two rows"), cell(2, 0, 1, "a"), cell(2, 1, 1, "b")};
  block.cells[0].row_span = 2;
  trim_title_rows(block);
  EXPECT_EQ(block.rows, 3u);
  EXPECT_EQ(block.cells.size(), 3u);

  // Every row a title: no rows, no cells.
  Table titles;
  titles.rows = 1;
  titles.columns = 1;
  titles.row_heights = {10};
  titles.row_rules = {true, true};
  titles.cells = {cell(0, 0, 1, "Only a title")};
  trim_title_rows(titles);
  EXPECT_EQ(titles.rows, 0u);
  EXPECT_TRUE(titles.cells.empty());
  EXPECT_EQ(titles.row_rules.size(), 1u);
}

TEST(RuledTable, RunsCutAtColumnLinesInTheirWhiteSpace) {
  // 30 characters over 180 points: 6 points each, as in a monospaced report.
  const std::vector<double> xs = {0, 66, 131, 186};
  std::vector<TextRun> runs = {text_run("Region        Units     Share", 4, 0, 174, 10),
                               text_run("East coast", 4, -20, 60, 10),
                               text_run("overflowing_label_text", 4, -40, 132, 10)};
  std::vector<std::size_t> tags = {7, 8, 9};
  split_runs_at_column_lines(runs, xs, &tags);
  std::vector<std::string> texts;
  for (const TextRun& run : runs)
    texts.push_back(run.text);
  // The fields; a space inside a cell and a line inside a word cut nothing.
  EXPECT_EQ(texts, (std::vector<std::string>{"Region", "Units", "Share", "East coast",
                                             "overflowing_label_text"}));
  EXPECT_EQ(tags, (std::vector<std::size_t>{7, 7, 7, 8, 9}));
  EXPECT_EQ(runs[1].x, 4 + 14 * 6);
  EXPECT_EQ(runs[1].width, 5 * 6);
  EXPECT_EQ(runs[2].x, 4 + 24 * 6);
}

TEST(RuledTable, SharedGridOperations) {
  EXPECT_EQ(cluster_positions(std::vector<double>{108, 100, 103}),
            (std::vector<double>{101.5, 108}));
  EXPECT_EQ(cluster_positions(std::vector<double>{100, 104, 106}), (std::vector<double>{104}));
  EXPECT_TRUE(cluster_positions({}).empty());

  std::vector<TextRun> runs;
  for (double size : {12, 9, 11, 10})
    runs.push_back(text_run("x", 0, 0, 5, size));
  EXPECT_EQ(median_run_size(runs), 11);
  EXPECT_EQ(median_run_size({}), 10);

  const std::vector<RuleExtent> extents = {{50, 80}, {0, 20}, {20, 30}, {70, 120}, {-10, -5}};
  EXPECT_EQ(ruled_length(extents, 0, 100), 80); // 0..30 and 50..100
  EXPECT_EQ(ruled_length({}, 0, 100), 0);

  const std::vector<double> bounds = {0, 10, 20};
  EXPECT_EQ(nearest_boundary(bounds, 5), 0u); // a tie goes to the lower one
  EXPECT_EQ(nearest_boundary(bounds, 5.1), 1u);
  EXPECT_EQ(nearest_boundary(bounds, 99), 2u);
  EXPECT_EQ(nearest_boundary(bounds, -99), 0u);
}

TEST(RuledTable, TextSizeIsClamped) {
  const std::vector<Ruling> grid = full_grid({0, 100, 200}, {0, 30, 60});
  EXPECT_EQ(build(grid, {word("a", 10, 10, 10, 4)})->text_size, 6);
  EXPECT_EQ(build(grid, {word("a", 10, 10, 10, 14)})->text_size, 10.5);
}

TEST(RuledTable, VerticalCentreVoteByMajority) {
  auto cells_with = [](std::size_t filled, std::size_t centred) {
    std::vector<TableCell> cells(filled + 1);
    for (std::size_t i = 0; i < filled; ++i) {
      cells[i].text = "x";
      cells[i].vertically_centred = i < centred;
    }
    return cells; // the last cell is blank
  };
  std::vector<TableCell> half = cells_with(4, 2);
  vertical_centre_vote(half);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(half[i].vertically_centred);
  EXPECT_FALSE(half[4].vertically_centred);

  std::vector<TableCell> minority = cells_with(5, 2);
  vertical_centre_vote(minority);
  for (const TableCell& cell : minority)
    EXPECT_FALSE(cell.vertically_centred);

  // The cell test: text from 4.5 to 15.5 (size 10 on baseline 7).
  const std::vector<TextRun> runs = {text_run("x", 0, 7, 5, 10)};
  EXPECT_TRUE(vertically_centred_text(runs, 0, 20));
  EXPECT_FALSE(vertically_centred_text(runs, 0, 40)); // sits at the bottom
  EXPECT_FALSE(vertically_centred_text(runs, 6, 15)); // sticks out by 1.5 below
  EXPECT_FALSE(vertically_centred_text({}, 0, 20));
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST(RuledTable, LargeGridsStayBounded) {
  // 150 x 150 ruled cells, one word in the corner: found, one cell per unit.
  std::vector<double> xs, ys;
  for (int i = 0; i <= 150; ++i) {
    xs.push_back(10.0 * i);
    ys.push_back(10.0 * i);
  }
  const std::optional<Table> table = build_ruled_table(
      full_grid(xs, ys), std::vector<TextLine>{word("a", 1, 2, 5, 4)}, {}, true, {});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->cells.size(), 150u * 150u);

  // More unit cells than any table has: no table.
  xs.clear();
  ys.clear();
  for (int i = 0; i <= 520; ++i) {
    xs.push_back(10.0 * i);
    ys.push_back(10.0 * i);
  }
  EXPECT_FALSE(build_ruled_table(full_grid(xs, ys), std::vector<TextLine>{word("a", 1, 2, 5, 4)},
                                 {}, true, {}));
}

} // namespace
} // namespace tolvex
