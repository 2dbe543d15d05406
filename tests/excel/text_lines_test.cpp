/*
 * Lays out pieces of text at chosen x positions, writes them to a sheet and reads back which cells
 * they reached. Some tests ask is_grid_line only for its decision on the segments from
 * split_line_segments; others write through write_text_line or write_line_in_grid. The SheetPage
 * comes from a PageFixture, and what is written through the page shows up in the fixture's sheet
 * and report. The expected positions rest on the test runs being 5 points wide per character, so
 * "Name" at 100 ends at 120.
 */
#include "excel/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheet_builders.h"

namespace tolvex {
namespace {

using test::cell_at;
using test::line_of;
using test::PageFixture;
using test::sheet_texts;

using Texts = std::vector<std::vector<std::string>>;

TEST(ExcelTextLines, WideGapSpreadsALineOverColumnsWithoutAGrid) {
  // "Name" ends at x 120; "Amount" starts 40 points on at size 10.
  PageFixture wide;
  SheetPage page = wide.page();
  write_text_line(line_of({{"Name", 100}, {"Amount", 160}}), page);
  EXPECT_EQ(sheet_texts(wide.sheet), (Texts{{"Name", "Amount"}}));
  EXPECT_EQ(page.row_tops.at(0), 708.5);

  PageFixture narrow;
  SheetPage narrow_page = narrow.page();
  // The gap is 135 - 120 = 15 points, below the 30 needed at size 10, so both pieces share one
  // cell.
  write_text_line(line_of({{"Name", 100}, {"Amount", 135}}), narrow_page);
  EXPECT_EQ(sheet_texts(narrow.sheet), (Texts{{"Name Amount"}}));
  EXPECT_EQ(narrow.report.cells, 1u);
  // The joining space is not counted: 4 + 6 = 10, although the cell's text has 11 characters.
  EXPECT_EQ(narrow.report.characters, 10u);
}

// The gap must be greater than the threshold, not equal to it. Three times the size gives 30 at
// size 10 and 18 at size 6; at size 4 it would give 12, so the lower bound of 18 applies.
TEST(ExcelTextLines, GapThresholdIsThreeTimesTheSizeAndAtLeast18) {
  PageFixture fixture;
  const SheetPage page = fixture.page();
  struct Case {
    double size;
    double gap;
    bool grid;
  } cases[] = {{10, 30, false},  {10, 30.01, true}, {6, 18, false},
               {6, 18.01, true}, {4, 18, false},    {4, 18.01, true}};
  for (const Case& c : cases) {
    // "ab" ends at 110 whatever the size, so the second piece starts exactly c.gap points after
    // it.
    const TextLine line = line_of({{"ab", 100}, {"cd", 110 + c.gap}}, 700, c.size);
    EXPECT_EQ(is_grid_line(line, split_line_segments(line), page), c.grid)
        << "size " << c.size << " gap " << c.gap;
  }
}

TEST(ExcelTextLines, AGridLineNeedsAColumnForEachPiece) {
  PageFixture fixture;
  // Five edges bound four columns, so five pieces are one too many even though each gap of 45
  // points is wide enough.
  const SheetPage page = fixture.page_with_grid({100, 200, 300, 400, 500});
  const TextLine five = line_of({{"a", 100}, {"b", 150}, {"c", 200}, {"d", 250}, {"e", 300}});
  const TextLine four = line_of({{"a", 100}, {"b", 150}, {"c", 200}, {"d", 250}});
  EXPECT_FALSE(is_grid_line(five, split_line_segments(five), page));
  EXPECT_TRUE(is_grid_line(four, split_line_segments(four), page));
  // One piece without a grid is never a grid line.
  PageFixture no_grid;
  const TextLine one = line_of({{"total", 450}});
  EXPECT_FALSE(is_grid_line(one, split_line_segments(one), no_grid.page()));
}

TEST(ExcelTextLines, PiecesGoToTheGridColumnUnderTheirLeftEdgeOrTheNextFreeOne) {
  PageFixture fixture;
  SheetPage page = fixture.page_with_grid({100, 200, 300, 400, 500});
  // "x" and "y" both start in the second column; "z" lies left of the grid.
  write_text_line(line_of({{"z", 40}, {"x", 210}, {"y", 250}}), page);
  // Column 1 is already taken by "x", so "y" moves on to column 2 although it starts at 250.
  EXPECT_EQ(sheet_texts(fixture.sheet), (Texts{{"z", "x", "y"}}));
  EXPECT_EQ(fixture.report.cells, 3u);
}

TEST(ExcelTextLines, PiecesBeyondTheLastFreeColumnAreAppendedToIt) {
  PageFixture fixture;
  SheetPage page = fixture.page_with_grid({100, 200, 300, 400});
  // Three columns for four pieces: "ab" takes column 1, "cd" moves on to column 2, and the other
  // two find nothing free. Both follow at a distance of 5 points, so it is the text of "-1", not
  // its position, that keeps a space from being put before it.
  const TextLine line = line_of({{"ab", 210}, {"cd", 250}, {"ef", 265}, {"-1", 280}});
  write_line_in_grid(line, split_line_segments(line), page);
  EXPECT_EQ(sheet_texts(fixture.sheet), (Texts{{"", "ab", "cd ef-1"}}));
  EXPECT_TRUE(cell_at(fixture.sheet, 0, 2).wrap_text);
  EXPECT_FALSE(cell_at(fixture.sheet, 0, 1).wrap_text);
  // Every piece counts, also those appended.
  EXPECT_EQ(fixture.report.cells, 4u);
  // Four pieces of two characters each; the space put in before "ef" is not counted.
  EXPECT_EQ(fixture.report.characters, 8u);

  // A number taken over by appended text becomes text.
  PageFixture numbers;
  SheetPage number_page = numbers.page_with_grid({100, 200});
  // The grid has a single column, so "34" has to join the cell that "12" has already filled.
  const TextLine pair = line_of({{"12", 110}, {"34", 150}});
  write_line_in_grid(pair, split_line_segments(pair), number_page);
  const SheetCell joined = cell_at(numbers.sheet, 0, 0);
  EXPECT_FALSE(joined.number);
  EXPECT_EQ(joined.text, "12 34");
}

TEST(ExcelTextLines, LoneTotalAtTheGridsRightEdgeGoesToTheLastColumn) {
  // "1,234.00" is 40 points wide: from 360 it ends at the grid's right edge
  // (400) less a point.
  PageFixture right;
  SheetPage page = right.page_with_grid({100, 200, 300, 400});
  write_text_line(line_of({{"1,234.00", 359}}), page);
  const SheetCell total = cell_at(right.sheet, 0, 2);
  ASSERT_TRUE(total.number);
  EXPECT_EQ(*total.number, 1234);
  EXPECT_EQ(total.horizontal_align, HorizontalAlign::Right);
  // The count follows the number as stored, without the comma and the zero decimals.
  EXPECT_EQ(right.report.characters, 4u); // "1234"

  // Starting in the left half it is a plain line in column A.
  PageFixture left;
  SheetPage left_page = left.page_with_grid({100, 200, 300, 400});
  TextRun wide = test::run_at("1,234.00", 240);
  // The run now ends at 240 + 160 = 400, on the grid's right edge like a total. Only its start,
  // left of the grid's middle at 250, keeps it out of the last column.
  wide.width = 160;
  write_text_line(*build_text_line({wide}), left_page);
  EXPECT_EQ(sheet_texts(left.sheet), (Texts{{"1234"}}));
  EXPECT_EQ(cell_at(left.sheet, 0, 0).horizontal_align, HorizontalAlign::General);
}

TEST(ExcelTextLines, PlainLineOverAWideBandFillsTheGridsColumns) {
  const Rgb band{200, 220, 240};
  PageFixture fixture({test::filled_rect(100, 690, 600, 715, band)});
  SheetPage page = fixture.page_with_grid({100, 200, 300, 400, 500, 600});
  write_text_line(line_of({{"Section", 110}}), page);
  ASSERT_EQ(fixture.sheet.rows.at(0).cells.size(), 5u);
  EXPECT_EQ(cell_at(fixture.sheet, 0, 0).text, "Section");
  for (std::uint32_t c = 0; c < 5; ++c)
    EXPECT_EQ(cell_at(fixture.sheet, 0, c).fill, band) << c;
  EXPECT_EQ(cell_at(fixture.sheet, 0, 4).text, "");
  // The four cells that carry only the fill are written but not counted.
  EXPECT_EQ(fixture.report.cells, 1u);

  // A band about as wide as the line fills column A only.
  PageFixture narrow({test::filled_rect(105, 690, 150, 715, band)});
  // "Section" runs from 110 to 145 and the band from 105 to 150, so the band says nothing about
  // the columns beside it.
  SheetPage narrow_page = narrow.page_with_grid({100, 200, 300, 400, 500, 600});
  write_text_line(line_of({{"Section", 110}}), narrow_page);
  EXPECT_EQ(narrow.sheet.rows.at(0).cells.size(), 1u);
  EXPECT_EQ(cell_at(narrow.sheet, 0, 0).fill, band);
}

TEST(ExcelTextLines, PlainLineTextsAndTheirCells) {
  // A cell holds either a number or a text: "(1,000)" is read as -1000 and leaves the text empty,
  // while a percentage stays text as it was written.
  struct Case {
    std::string text;
    std::optional<double> number;
    std::string stored;
  } cases[] = {
      {"25%", std::nullopt, "25%"}, {"(1,000)", -1000, ""}, {"Notes", std::nullopt, "Notes"}};
  for (const Case& c : cases) {
    PageFixture fixture;
    SheetPage page = fixture.page();
    write_text_line(line_of({{c.text, 100}}), page);
    const SheetCell cell = cell_at(fixture.sheet, 0, 0);
    EXPECT_EQ(cell.number, c.number) << c.text;
    EXPECT_EQ(cell.text, c.stored) << c.text;
  }

  // A text left blank by the CR and LF handling writes nothing at all.
  TextLine blank;
  blank.text = "\r\n \r";
  PageFixture fixture;
  SheetPage page = fixture.page();
  write_text_line(blank, page);
  EXPECT_TRUE(fixture.sheet.rows.empty());
  EXPECT_TRUE(page.row_tops.empty());
}

TEST(ExcelTextLines, LineCellTakesTheFontOfTheFirstRunWithText) {
  TextLine line = line_of({{"Total", 100}});
  TextRun styled = line.runs.front();
  styled.size = 14;
  styled.bold = true;
  styled.color = {200, 0, 0};
  // The blank run comes first and has a size of its own, so taking the font from the first run
  // regardless of its text would give 30 instead of 14.
  TextRun blank = styled;
  blank.text = " ";
  blank.size = 30;
  line.runs = {blank, styled};
  // The text is passed separately from the runs; its line break is what turns wrapping on.
  SheetCell cell = line_cell(line, "a\nb");
  EXPECT_EQ(cell.font_size, 14);
  EXPECT_TRUE(cell.bold);
  EXPECT_FALSE(cell.italic);
  EXPECT_EQ(cell.font_color, (Rgb{200, 0, 0}));
  EXPECT_TRUE(cell.wrap_text);

  // Without runs there is no font to take over, and the size falls back to 11.
  line.runs.clear();
  cell = line_cell(line, "7");
  EXPECT_EQ(cell.font_size, 11);
  EXPECT_EQ(cell.number, 7);
  EXPECT_FALSE(cell.wrap_text);
}

} // namespace
} // namespace tolvex
