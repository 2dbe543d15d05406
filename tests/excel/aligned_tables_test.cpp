/*
 * Checks how lines of text without ruled borders are recognised as tables and written to a sheet.
 * split_line_segments cuts a line into pieces at wide gaps, detect_aligned_text_tables groups
 * neighbouring lines whose pieces start at about the same x, and write_aligned_table puts such a
 * group into cells. Detection also reports which lines it took. The tables refer to lines by
 * index, so the writer must be given the same list of lines that was searched.
 */
#include "excel/aligned_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet_builders.h"

namespace tolvex {
namespace {

using test::cell_at;
using test::line_of;
using test::PageFixture;
using test::run_at;
using test::sheet_texts;

using Texts = std::vector<std::vector<std::string>>;

// Reduces the pieces to their text, for tests where edges and style do not matter.
std::vector<std::string> segment_texts(const TextLine& line) {
  std::vector<std::string> out;
  for (const CellSegment& segment : split_line_segments(line))
    out.push_back(segment.text);
  return out;
}

// Two runs of size 8 ("ab" ten points wide) the given gap apart.
TextLine pair_apart(double gap, std::string first = "ab") {
  // The width is set by hand so that the first run ends at exactly 110 whatever its text, and the
  // gap is measured from there.
  TextRun a = run_at(std::move(first), 100, 700, 8);
  a.width = 10;
  TextRun b = run_at("cd", 110 + gap, 700, 8);
  return *build_text_line({a, b});
}

// At size 8 the pieces still join at a gap of 2.5 and part at 3. Inside a joined piece a space is
// added somewhere between 1.5, which gives "abcd", and 1.7, which gives "ab cd".
TEST(ExcelSegments, RunsJoinWithinTheLimitAndGetASpaceAtWiderGaps) {
  struct Case {
    double gap;
    std::vector<std::string> pieces;
  } cases[] = {
      {2, {"ab cd"}}, {3, {"ab", "cd"}}, {1.7, {"ab cd"}}, {1.5, {"abcd"}}, {2.5, {"ab cd"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(segment_texts(pair_apart(c.gap)), c.pieces) << c.gap;
  // White space at the joint needs no space added.
  EXPECT_EQ(segment_texts(pair_apart(2, "ab ")), (std::vector<std::string>{"ab cd"}));
}

// A joined piece reaches from the first run's left edge to the last run's right edge and takes
// size, weight and colour from its first run, not from the larger second one.
TEST(ExcelSegments, PiecesTakeTheirEdgesAndStyleFromTheirRuns) {
  TextRun first = run_at("Net", 300, 700, 9);
  first.bold = true;
  first.color = {0, 0, 255};
  TextRun second = run_at("sales", 318, 700, 12);
  TextRun blank = run_at("   ", 100, 700, 20);
  TextRun far = run_at("42", 400, 700, 9);
  // Given in any order, the runs are taken from left to right; blank runs are left out.
  TextLine line = *build_text_line({far, second, first, blank});
  // The runs are put back in mixed order by hand, so the sorting is shown to be done by the split
  // and does not depend on how the line was built.
  line.runs = {far, second, blank, first};
  const std::vector<CellSegment> segments = split_line_segments(line);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].text, "Net sales");
  // The blank run at 100 neither moves the left edge nor lends its size of 20.
  EXPECT_EQ(segments[0].x0, 300);
  EXPECT_EQ(segments[0].x1, 343);
  EXPECT_EQ(segments[0].size, 9);
  EXPECT_TRUE(segments[0].bold);
  EXPECT_EQ(segments[0].color, (Rgb{0, 0, 255}));
  EXPECT_EQ(segments[1].text, "42");
  EXPECT_EQ(segments[1].x0, 400);
  EXPECT_TRUE(split_line_segments(TextLine{}).empty());
}

// Lines of two pieces each, one line per entry, from y 700 down.
std::vector<TextLine>
rows_of(const std::vector<std::vector<std::pair<std::string, double>>>& rows) {
  std::vector<TextLine> lines;
  double y = 700;
  for (const auto& words : rows) {
    lines.push_back(line_of(words, y));
    // Page y grows upwards, so going down the page means a smaller y.
    y -= 15;
  }
  return lines;
}

// The starts differ by a few points, 98 to 101 and 200 to 203, and still count as aligned.
TEST(ExcelAlignedTables, ConsecutiveAlignedLinesFormATableOfTextCells) {
  const std::vector<TextLine> lines = rows_of(
      {{{"Item", 100}, {"Qty", 200}}, {{"Apple", 101}, {"3", 202}}, {{"Pear", 98}, {"12", 203}}});
  const AlignedTables found = detect_aligned_text_tables(lines, {});
  ASSERT_EQ(found.tables.size(), 1u);
  ASSERT_EQ(found.tables[0].rows.size(), 3u);
  EXPECT_EQ(found.tables[0].rows[1].line_index, 1u);
  EXPECT_EQ(found.tables[0].rows[0].top, lines[0].y1);
  EXPECT_EQ(found.taken, (std::vector<bool>{true, true, true}));

  PageFixture fixture;
  SheetPage page = fixture.page();
  write_aligned_table(found.tables[0], lines, page);
  EXPECT_EQ(sheet_texts(fixture.sheet), (Texts{{"Item", "Qty"}, {"Apple", "3"}, {"Pear", "12"}}));
  EXPECT_FALSE(cell_at(fixture.sheet, 1, 1).number); // "3" stays text
  EXPECT_EQ(cell_at(fixture.sheet, 1, 1).text, "3");
  EXPECT_EQ(fixture.report.cells, 6u);
  // The letters of the six cells: 4 + 3 + 5 + 1 + 4 + 2 = 19.
  EXPECT_EQ(fixture.report.characters, 19u);
  EXPECT_EQ(page.row_tops, (RowTops{{0, lines[0].y1}, {1, lines[1].y1}, {2, lines[2].y1}}));
}

TEST(ExcelAlignedTables, RunsEndWhereLinesStopMatching) {
  const std::vector<TextLine> lines = rows_of({
      {{"a", 100}, {"b", 200}},
      {{"c", 100}, {"d", 200}},
      {{"e", 100}, {"f", 200}, {"g", 300}}, // three pieces: a new run
      {{"h", 100}, {"i", 200}, {"j", 300}},
      {{"k", 100}, {"l", 260}}, // no match for the one below
      {{"m", 100}, {"n", 200}},
      {{"single line", 100}}, // one piece: no candidate
  });
  const AlignedTables found = detect_aligned_text_tables(lines, {});
  ASSERT_EQ(found.tables.size(), 2u);
  EXPECT_EQ(found.tables[0].rows.size(), 2u);
  EXPECT_EQ(found.tables[1].rows.front().line_index, 2u);
  EXPECT_EQ(found.taken, (std::vector<bool>{true, true, true, true, false, false, false}));
}

// Covers what keeps lines out although they line up: prose in columns, an overlong piece, and
// closeness to a ruled table.
TEST(ExcelAlignedTables, ProseLongPiecesAndLinesNearRuledTablesAreNoRows) {
  // Every piece longer than 10 characters: two columns of prose.
  const std::vector<TextLine> prose = rows_of(
      {{{"aaaaaaaaaaa", 100}, {"bbbbbbbbbbb", 300}}, {{"ccccccccccc", 100}, {"ddddddddddd", 300}}});
  EXPECT_TRUE(detect_aligned_text_tables(prose, {}).tables.empty());
  // Rejected lines must not be marked as taken, or callers relying on the flags would lose their
  // text.
  EXPECT_EQ(detect_aligned_text_tables(prose, {}).taken, (std::vector<bool>{false, false}));

  // A piece of 21 characters ends the run; 20 are allowed.
  const std::vector<TextLine> long_piece =
      rows_of({{{"a", 100}, {"bbbbbbbbbbbbbbbbbbbbb", 200}}, {{"c", 100}, {"d", 200}}});
  EXPECT_TRUE(detect_aligned_text_tables(long_piece, {}).tables.empty());
  const std::vector<TextLine> twenty =
      rows_of({{{"a", 100}, {"bbbbbbbbbbbbbbbbbbbb", 200}}, {{"c", 100}, {"d", 200}}});
  EXPECT_EQ(detect_aligned_text_tables(twenty, {}).tables.size(), 1u);

  // The first line's centre lies 2 points above a ruled table's box.
  const std::vector<TextLine> lines =
      rows_of({{{"a", 100}, {"b", 200}}, {{"c", 100}, {"d", 200}}, {{"e", 100}, {"f", 200}}});
  const double centre = (lines[0].y0 + lines[0].y1) / 2;
  const Table table = test::table_at(100, centre - 2, {200}, {1});
  const AlignedTables found = detect_aligned_text_tables(lines, std::vector<Table>{table});
  ASSERT_EQ(found.tables.size(), 1u);
  EXPECT_EQ(found.tables[0].rows.front().line_index, 1u);
}

// A cell is short at up to 10 characters, counted without the blanks around it: "ten chars!" has
// 10, the others 12 and 11. One such cell in one row keeps the whole table, and its text stays
// untrimmed.
TEST(ExcelAlignedTables, OnlyTablesWithAShortCellAreKept) {
  AlignedRow long_row;
  long_row.segments.resize(2);
  long_row.segments[0].text = " twelve chars ";
  long_row.segments[1].text = "eleven char";
  AlignedRow short_row = long_row;
  short_row.segments[1].text = "  ten chars!  ";
  std::vector<AlignedTable> tables = {{{long_row, long_row}}, {{long_row, short_row}}};
  retain_tables_with_short_cells(tables);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows[1].segments[1].text, "  ten chars!  ");
}

TEST(ExcelAlignedTables, ARowOverAShadedBandTakesItsColour) {
  const std::vector<TextLine> lines =
      rows_of({{{"Item", 100}, {"Qty", 200}}, {{"Apple", 100}, {"3", 200}}});
  const Rgb band{230, 230, 230};
  // The band reaches one point above and below the second line and spans both its pieces, so the
  // two cells of that row are filled and the row above is not.
  PageFixture fixture({test::filled_rect(90, lines[1].y0 - 1, 260, lines[1].y1 + 1, band)});
  SheetPage page = fixture.page();
  write_aligned_table(detect_aligned_text_tables(lines, {}).tables.at(0), lines, page);
  EXPECT_FALSE(cell_at(fixture.sheet, 0, 0).fill);
  EXPECT_EQ(cell_at(fixture.sheet, 1, 0).fill, band);
  EXPECT_EQ(cell_at(fixture.sheet, 1, 1).fill, band);
}

} // namespace
} // namespace tolvex
