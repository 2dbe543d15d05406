/*
 * Checks how the cells of a table become Word cells on two roads. The tests build a small table by
 * hand, send its cells down the precise road, the flowing road or both, and compare pictures,
 * indents, run styles and shading. The precise road takes the whole table and a list of rules; the
 * flowing road takes just the cells, the grid measures and a factor, so table flags and rules
 * cannot reach it. The last test asks instead whether a drawn grid line lies near a coordinate.
 */
#include "support/tables.h"
#include "word/tables_to_word.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

const EmbeddedFamilies kNoFamilies;

// y is the baseline of the text, which the rule test relies on. Every run starts as Helvetica with
// default colour, weight and underline; a test that needs another look changes the run afterwards.
CellRun cell_run(std::string text, double x, double y, double width, double size) {
  CellRun run;
  run.text = std::move(text);
  run.font = "Helvetica";
  run.x = x;
  run.y = y;
  run.width = width;
  run.size = size;
  return run;
}

TableCell text_cell(std::uint64_t row, std::uint64_t column, std::vector<CellRun> runs) {
  TableCell cell;
  cell.row = row;
  cell.column = column;
  for (const CellRun& run : runs)
    cell.text += run.text;
  // The move empties the runs, so the cell text has to be gathered from them before it.
  cell.lines.push_back(std::move(runs));
  return cell;
}

// Two rows of 20 and 3 points, three columns of 60, 40 and 50, at (100, 500) top left.
Table small_table() { return test::table_at(100, 500, {60, 40, 50}, {20, 3}); }

// The output holds no cell sizes, so two pictures probe them: the first shows the width, the
// second whether the height limit lies below 19.
TEST(TablesToWord, CellWidthsAndHeightLimitsFollowSpansClippedToTheGrid) {
  Table table = small_table();
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t row, column, row_span, column_span;
    double width;        // seen through a picture too wide for any cell
    double height_limit; // seen through a picture 1 wide and 19 high
  };
  // Row 0 is 20 high and has the limit 19, row 1 is 3 high and has 5, both together are 23 high
  // and have 22. A span of 0 counts as 1, and a start beyond the columns leaves a width of 0, seen
  // as a picture 4 wide. With kHuge the sum of start and span would wrap round: column 2 plus
  // kHuge is 1 in 64 bits, yet the cell must reach the last column and be 50 wide.
  const std::vector<Case> cases = {
      {0, 0, 1, 2, 100, 19},
      {0, 1, 0, 0, 40, 19},
      {1, 0, 1, 1, 60, 5},
      {0, 2, kHuge, kHuge, 50, 22},
      {0, 3, 1, 1, 0, 19},
      {5, 0, 1, 1, 60, 5},
      {kHuge, kHuge, kHuge, kHuge, 0, 5},
  };
  for (const Case& c : cases) {
    TableCell cell;
    cell.row = c.row;
    cell.column = c.column;
    cell.row_span = c.row_span;
    cell.column_span = c.column_span;
    cell.image = CellImage{{1, 2}, 1000, 0.5, true};
    TableCell tall = cell;
    // At 1 wide it fits even the smallest available width of 4, so height alone decides whether it
    // is anchored.
    tall.image = CellImage{{3}, 1, 19, false};
    table.cells = {cell, tall};
    const std::vector<WordTableCell> out =
        table_cells_to_word_precise(table, true, kNoFamilies, std::span<const RuleSegment>());
    ASSERT_EQ(out.size(), 2u);
    // The wide picture is narrowed to the available width max(w - 2, 4).
    EXPECT_DOUBLE_EQ(out[0].picture->width, std::fmax(c.width - 2, 4)) << c.row << " " << c.column;
    EXPECT_TRUE(out[0].picture->anchored);
    EXPECT_TRUE(out[0].picture->is_jpeg);
    EXPECT_EQ(out[1].picture->anchored, 19 > c.height_limit) << c.row << " " << c.column;
    EXPECT_EQ(out[0].row_span, c.row_span); // spans are copied as they are
    EXPECT_EQ(out[0].col_span, c.column_span);
  }
}

// The available width is 100 - 2 = 98. The first picture is scaled by 98 / 200 = 0.49 both ways,
// so 50 high becomes 24.5, and it is anchored although it now fits the row. The second fits in
// width but not in the row of 61; it is anchored at full size, not shrunk.
TEST(TablesToWord, PicturesTooLargeForTheirCell) {
  Table table = small_table();
  table.column_widths = {100};
  table.row_heights = {61};
  TableCell cell;
  cell.image = CellImage{{9}, 200, 50, false};
  TableCell narrow;
  narrow.image = CellImage{{9}, 50, 100, false};
  TableCell small;
  small.image = CellImage{{9}, 99, 0.01, false};
  table.cells = {cell, narrow, small};
  const std::vector<WordTableCell> out =
      table_cells_to_word_precise(table, true, kNoFamilies, std::span<const RuleSegment>());
  EXPECT_DOUBLE_EQ(out[0].picture->width, 98);
  EXPECT_DOUBLE_EQ(out[0].picture->height, 24.5);
  EXPECT_TRUE(out[0].picture->anchored);
  EXPECT_EQ(out[1].picture->width, 50);
  EXPECT_EQ(out[1].picture->height, 100);
  EXPECT_TRUE(out[1].picture->anchored);
  EXPECT_EQ(out[2].picture->width, 99); // fits within available + 1
  EXPECT_EQ(out[2].picture->height, 1); // 0.1 at least, shown at least 1
  EXPECT_FALSE(out[2].picture->anchored);
  EXPECT_EQ(out[2].picture->data, Bytes{9});
}

// The room falls 3.2 short at first. With the last argument false the indent gives way, 10 - 3.2 =
// 6.8; with true it stays 10 and the characters move closer, 3.2 / 64 = 0.05 each. The blank is
// not counted, as 65 characters would give 0.049.
TEST(TablesToWord, IndentsRepeatTheInsetOnTheAlignedSide) {
  // 64 visible characters of size 10 in a cell 100 wide with a left inset of 10.
  TableCell cell = text_cell(
      0, 0, {cell_run(std::string(32, 'a') + " " + std::string(32, 'b'), 110, 400, 80, 10)});
  cell.inset_left = 10;
  const CellIndent shrunk = cell_text_indent(cell, 100, 1, false);
  EXPECT_NEAR(shrunk.left, 6.8, 1e-12);
  EXPECT_EQ(shrunk.right, 0);
  EXPECT_EQ(shrunk.spacing, 0);
  const CellIndent squeezed = cell_text_indent(cell, 100, 1, true);
  EXPECT_EQ(squeezed.left, 10);
  EXPECT_NEAR(squeezed.spacing, -0.05, 1e-12);
  // Fewer characters would each give up more than 3 % of the size: no indent.
  TableCell short_cell = text_cell(0, 0, {cell_run("ab", 110, 400, 10, 10)});
  short_cell.inset_left = 10;
  // Two characters of size 10 can give up 0.3 each, so a shortfall above 0.6 drops both the indent
  // and the squeeze.
  EXPECT_EQ(cell_text_indent(short_cell, 100, 1, true), CellIndent{});
  // Room enough: the inset as it is, on the aligned side, scaled by the factor.
  cell.inset_right = 10;
  // The run is still 80 wide: the right inset alone makes the room, without becoming an indent
  // while the text is aligned left.
  EXPECT_EQ(cell_text_indent(cell, 100, 1, true), (CellIndent{10, 0, 0}));
  EXPECT_EQ(cell_text_indent(cell, 100, 0.5, false), (CellIndent{5, 0, 0}));
  cell.alignment = 2;
  EXPECT_EQ(cell_text_indent(cell, 100, 1, true), (CellIndent{0, 10, 0}));
  cell.alignment = 7; // any other alignment counts as right
  EXPECT_EQ(cell_text_indent(cell, 100, 1, false), (CellIndent{0, 10, 0}));
  cell.alignment = 1;
  EXPECT_EQ(cell_text_indent(cell, 100, 1, true), CellIndent{});
  cell.alignment = 0;
  EXPECT_EQ(cell_text_indent(cell, 0, 1, true), CellIndent{});
  EXPECT_EQ(cell_text_indent(cell, std::numeric_limits<double>::quiet_NaN(), 1, true),
            CellIndent{});
  cell.inset_left = -3;
  EXPECT_EQ(cell_text_indent(cell, 100, 1, true), CellIndent{});

  // The squeeze reaches every run of the cell on the precise road.
  Table table = small_table();
  table.column_widths = {100};
  cell = text_cell(0, 0,
                   {cell_run(std::string(32, 'a') + " " + std::string(32, 'b'), 110, 400, 80, 10)});
  cell.inset_left = 10;
  table.cells = {cell};
  const std::vector<WordTableCell> out =
      table_cells_to_word_precise(table, true, kNoFamilies, std::span<const RuleSegment>());
  EXPECT_EQ(out[0].inset_left, 10);
  EXPECT_NEAR(out[0].lines.at(0).at(0).spacing, -0.05, 1e-12);
  const std::vector<WordTableCell> flowing = table_cells_to_word_flowing(
      table.cells, table.column_widths, table.row_heights, 1, kNoFamilies);
  EXPECT_NEAR(flowing[0].inset_left, 6.8, 1e-12);
  EXPECT_EQ(flowing[0].lines.at(0).at(0).spacing, 0);
}

// Both roads get the same two cells. The precise road caps the size at 72, keeps the run's
// underline and shades a cell only in a table from OCR; the flowing road keeps 120, drops the
// underline and takes the shading as it is.
TEST(TablesToWord, TheTwoRoadsDifferInSizesDecorationsFontsAndShading) {
  Table table = small_table();
  CellRun big = cell_run("Big", 100, 480, 50, 120);
  big.underline = true;
  big.colour = {18, 52, 86};
  big.bold = true;
  CellRun chinese = cell_run("中文", 160, 480, 20, 10);
  // The subset prefix up to the plus sign must not hinder the match of the font name.
  chinese.font = "ABCDEF+SimSun";
  TableCell cell = text_cell(0, 0, {big});
  cell.shading = Rgb{255, 0, 0};
  cell.alignment = 2;
  cell.vertically_centred = true;
  TableCell other = text_cell(0, 1, {chinese});
  table.cells = {cell, other};

  const std::vector<WordTableCell> precise =
      table_cells_to_word_precise(table, true, kNoFamilies, std::span<const RuleSegment>());
  const std::vector<WordTableCell> flowing = table_cells_to_word_flowing(
      table.cells, table.column_widths, table.row_heights, 1, kNoFamilies);
  ASSERT_EQ(precise.size(), 2u);
  ASSERT_EQ(flowing.size(), 2u);
  const WordRun& p = precise[0].lines.at(0).at(0);
  const WordRun& f = flowing[0].lines.at(0).at(0);
  EXPECT_EQ(p.text(), "Big");
  EXPECT_EQ(p.size, 72);
  EXPECT_EQ(f.size, 120);
  EXPECT_TRUE(p.underline);
  EXPECT_FALSE(f.underline);
  EXPECT_EQ(p.color, "123456");
  EXPECT_EQ(f.color, "123456");
  EXPECT_TRUE(p.bold && f.bold);
  EXPECT_EQ(p.font, "Arial");
  EXPECT_EQ(precise[1].lines.at(0).at(0).font, "宋体");
  EXPECT_EQ(flowing[1].lines.at(0).at(0).font, "宋体");
  EXPECT_FALSE(precise[0].shading);
  EXPECT_EQ(flowing[0].shading, "FF0000");
  // The flag matters on the precise road alone, since the flowing call is given no table.
  table.from_ocr = true;
  EXPECT_EQ(table_cells_to_word_precise(table, true, kNoFamilies, std::span<const RuleSegment>())[0]
                .shading,
            "FF0000");
  for (const std::vector<WordTableCell>* cells : {&precise, &flowing}) {
    const WordTableCell& word = (*cells)[0];
    EXPECT_EQ(word.text, "Big");
    EXPECT_EQ(word.alignment, ParagraphAlignment::Right);
    EXPECT_TRUE(word.vertical_center);
    EXPECT_EQ((*cells)[1].col, 1u);
    EXPECT_EQ((*cells)[1].alignment, ParagraphAlignment::Left);
  }
}

// No run is marked beforehand, so underline and strike must come from the rules. The first two
// rules are 40 long like their text, the third is 150. Its text stands at 470, which puts the rule
// at 469 a full 11 below the other baselines, out of their reach.
TEST(TablesToWord, RulesUnderOrThroughCellTextDecorateIt) {
  Table table = small_table();
  table.cells = {text_cell(0, 0, {cell_run("Total", 100, 480, 40, 10)}),
                 text_cell(0, 1, {cell_run("Struck", 160, 480, 40, 10)}),
                 text_cell(0, 2, {cell_run("Long", 200, 470, 40, 10)})};
  std::vector<RuleSegment> rules;
  rules.push_back({100, 140, 479, 0, 0.5, {}}); // 1 below the first baseline
  rules.push_back({160, 200, 483, 1, 0.5, {}}); // 3 above the second
  rules.push_back({150, 300, 469, 2, 0.5, {}}); // under the third, but longer than its limit
  const std::vector<WordTableCell> out =
      table_cells_to_word_precise(table, true, kNoFamilies, rules);
  const WordRun& total = out[0].lines.at(0).at(0);
  EXPECT_TRUE(total.underline);
  EXPECT_FALSE(total.strike);
  const WordRun& struck = out[1].lines.at(0).at(0);
  EXPECT_FALSE(struck.underline);
  EXPECT_TRUE(struck.strike);
  const WordRun& long_rule = out[2].lines.at(0).at(0);
  EXPECT_FALSE(long_rule.underline);
  // Nothing is decorated on the flowing road.
  const std::vector<WordTableCell> flowing = table_cells_to_word_flowing(
      table.cells, table.column_widths, table.row_heights, 1, kNoFamilies);
  EXPECT_FALSE(flowing[0].lines.at(0).at(0).underline);
  EXPECT_FALSE(flowing[1].lines.at(0).at(0).strike);
}

// U+FEFF is the last code of the Unicode block Arabic Presentation Forms-B but no letter, so a
// check for the whole block would wrongly turn the second cell right to left.
TEST(TablesToWord, RightToLeftCellsUseTheLibrarysRanges) {
  Table table = small_table();
  table.cells = {text_cell(0, 0, {cell_run("שלום", 100, 480, 40, 10)}),
                 text_cell(0, 1, {cell_run("a\xEF\xBB\xBF", 160, 480, 40, 10)})}; // U+FEFF
  const std::vector<WordTableCell> out =
      table_cells_to_word_precise(table, true, kNoFamilies, std::span<const RuleSegment>());
  EXPECT_TRUE(out[0].rtl);
  EXPECT_TRUE(out[0].lines.at(0).at(0).rtl);
  EXPECT_FALSE(out[1].rtl);
}

// The last argument picks row lines when true, column lines when false. Flags belong to grid
// lines, so there is one more than there are rows or columns.
TEST(TableRules, DrawnGridLinesWithinThreePoints) {
  Table table = small_table(); // rows at 500, 480, 477; columns at 100, 160, 200, 250
  table.row_rules = {false, true, false};
  table.column_rules = {true, false, false, true};
  EXPECT_TRUE(table_has_rule_at(table, 480 - 2.9, true));
  EXPECT_FALSE(table_has_rule_at(table, 480 - 3.1, true)); // 477 lies nearer, but is not drawn
  EXPECT_FALSE(table_has_rule_at(table, 500, true));       // flag clear, 480 is 20 away
  EXPECT_TRUE(table_has_rule_at(table, 477, true));        // flag clear, but 480 lies within 3
  EXPECT_FALSE(table_has_rule_at(table, 480 + 3.1, true));
  EXPECT_TRUE(table_has_rule_at(table, 101, false));
  EXPECT_FALSE(table_has_rule_at(table, 160, false));
  EXPECT_TRUE(table_has_rule_at(table, 252.5, false));
  EXPECT_FALSE(table_has_rule_at(table, std::numeric_limits<double>::quiet_NaN(), false));
  // A grid line without a flag is not drawn.
  table.column_rules = {false, false};
  // 250 is the fourth column line but there are two flags, so the lookup must not read past their
  // end.
  EXPECT_FALSE(table_has_rule_at(table, 250, false));
  table.row_rules.clear();
  EXPECT_FALSE(table_has_rule_at(table, 480, true));
}

} // namespace
} // namespace tolvex
