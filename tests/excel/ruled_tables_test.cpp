/*
 * Checks how a ruled table and a page's pictures are laid onto a worksheet that may already hold
 * rows. write_ruled_table appends below the existing rows, adds to the counters of the report
 * passed in, and leaves one empty row behind; place_sheet_images then anchors pictures by
 * comparing their tops with those of the rows already written, so rows must come before pictures.
 * The column of a picture comes from a grid of edges, whose lookup is tested on its own at the
 * end.
 */
#include "excel/ruled_tables.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sheet_builders.h"

namespace tolvex {
namespace {

using test::cell_at;
using test::picture;
using test::table_at;
using test::table_cell;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sheet whose next row is `rows`.
Worksheet sheet_with_rows(std::uint32_t rows) {
  Worksheet sheet;
  // Asking for the last row also makes the rows before it. The guard matters because 0 - 1 in an
  // unsigned type wraps to the largest row number.
  if (rows > 0) row_mut(sheet, rows - 1);
  return sheet;
}

TEST(ExcelRuledTables, RowsOfTheTableThenOneEmptyRow) {
  Worksheet sheet = sheet_with_rows(10);
  Table table = table_at(50, 700, {72, 72, 72, 72}, {20, 20, 20});
  table.cells = {table_cell(0, 0, "Name"), table_cell(2, 3, "Total")};
  ExcelReport report;
  write_ruled_table(sheet, table, report);
  ASSERT_EQ(sheet.rows.size(), 14u); // rows 10-12 hold it, row 13 is empty
  EXPECT_TRUE(sheet.rows[13].cells.empty());
  EXPECT_EQ(cell_at(sheet, 10, 0).text, "Name");
  EXPECT_EQ(cell_at(sheet, 12, 3).text, "Total");
  // Every grid position is framed, also those without a cell of their own.
  for (std::uint32_t r = 10; r < 13; ++r) {
    ASSERT_EQ(sheet.rows[r].cells.size(), 4u);
    for (std::uint32_t c = 0; c < 4; ++c)
      EXPECT_TRUE(cell_at(sheet, r, c).border) << r << " " << c;
  }
  EXPECT_EQ(report.cells, 2u);
  EXPECT_EQ(report.characters, 9u);

  // A table of no rows still leaves its empty row.
  Worksheet empty;
  // The same report is passed again: counters are added to, not reset, so the checks on it have to
  // come before this call.
  write_ruled_table(empty, table_at(0, 100, {10}, {}), report);
  EXPECT_EQ(empty.rows.size(), 1u);
}

TEST(ExcelRuledTables, SpansBecomeMergesCutAtTheTablesEdges) {
  Worksheet sheet = sheet_with_rows(10);
  Table table = table_at(50, 700, {72, 72, 72, 72}, {20, 20, 20});
  TableCell wide = table_cell(0, 1, "Cost");
  wide.row_span = 2;
  wide.column_span = 3;
  TableCell past = table_cell(2, 2, "x");
  past.row_span = 5;
  past.column_span = 9;
  // A span of 0 is taken as 1, so this cell stays single and adds no merge.
  TableCell zero = table_cell(1, 0, "y");
  zero.row_span = 0;
  zero.column_span = 0;
  // Adding this span to row 2 in 64 bits would wrap round to 1, an end before the start. The span
  // has to be cut to the one row left, which again needs no merge.
  TableCell huge = table_cell(2, 0, "z");
  huge.row_span = std::numeric_limits<std::uint64_t>::max();
  table.cells = {wide, past, zero, huge, table_cell(2, 1, "one")};
  ExcelReport report;
  write_ruled_table(sheet, table, report);
  // Each range is first row, first column, last row, last column, ends included. The table starts
  // at sheet row 10, so "wide" covers rows 10 to 11 and columns 1 to 3; "past" is cut to row 12,
  // columns 2 to 3.
  EXPECT_EQ(sheet.merges, (std::vector<MergeRange>{{10, 1, 11, 3}, {12, 2, 12, 3}}));
}

TEST(ExcelRuledTables, RowHeightsAndColumnWidthsInSheetUnits) {
  Worksheet sheet;
  // Sizes are in points and test both limits: a height of 5 is raised to 12 and 500 lowered to
  // 409, while a width of 2 becomes 1.5 units and 1000 becomes 100. Zero and NaN mean unknown and
  // leave the size unset.
  Table table = table_at(0, 700, {2, 72, 1000, 0, kNaN}, {5, 500, 0, kNaN, 30});
  ExcelReport report;
  write_ruled_table(sheet, table, report);
  ASSERT_EQ(sheet.rows.size(), 6u);
  EXPECT_EQ(sheet.rows[0].height, 12);
  EXPECT_EQ(sheet.rows[1].height, 409);
  EXPECT_FALSE(sheet.rows[2].height);
  EXPECT_FALSE(sheet.rows[3].height);
  EXPECT_EQ(sheet.rows[4].height, 30);
  // Three entries for five columns: the last two widths are unknown, and the list ends at the last
  // column that has one.
  EXPECT_EQ(sheet.column_widths, (std::vector<double>{1.5, 13, 100}));
  // A later, narrower table keeps the wider width.
  write_ruled_table(sheet, table_at(0, 700, {2, 50}, {10}), report);
  EXPECT_EQ(sheet.column_widths, (std::vector<double>{1.5, 13, 100}));
}

TEST(ExcelRuledTables, CellTextNumbersFontsAndAlignment) {
  Worksheet sheet;
  Table table = table_at(0, 700, {50, 50, 50, 50}, {20, 20});
  TableCell number = table_cell(0, 0, " 1,234 ");
  number.shading = Rgb{10, 20, 30};
  number.alignment = 2;
  number.vertically_centred = true;
  TableCell paren = table_cell(0, 1, "(5)");
  TableCell percent = table_cell(0, 2, "12%");
  TableCell lines = table_cell(0, 3, "a\r\nb\rc");
  lines.alignment = 1;
  TableCell mixed = table_cell(1, 0, "Bold and not");
  auto run = [](std::string text, double size) {
    CellRun out;
    out.text = std::move(text);
    out.size = size;
    return out;
  };
  CellRun bold = run("Bold", 12);
  bold.bold = true;
  bold.colour = {255, 0, 0};
  CellRun plain = run(" and not", 8);
  plain.italic = true;
  // The blank run comes first and is the largest, yet the font is taken from "Bold", the first run
  // with visible text: size 12 and red, not 30. Bold and italic each hold for one of the two
  // visible runs, so the cell gets neither.
  mixed.lines = {{run("  ", 30), bold}, {plain}};
  TableCell blank = table_cell(1, 1, " \n ");
  TableCell bare = table_cell(1, 2, "no runs");
  // Text without runs has no font to copy, so size 11 and the default colour are expected below.
  bare.lines.clear();
  // The table has rows 0 to 1 and columns 0 to 3, so row 2 here and column 4 in the next cell are
  // each one past the edge.
  TableCell outside = table_cell(2, 0, "outside");
  TableCell beyond = table_cell(0, 4, "beyond");
  table.cells = {number, paren, percent, lines, mixed, blank, bare, outside, beyond};
  ExcelReport report;
  write_ruled_table(sheet, table, report);

  const SheetCell n = cell_at(sheet, 0, 0);
  EXPECT_EQ(n.number, 1234);
  EXPECT_EQ(n.text, "");
  EXPECT_EQ(n.fill, (Rgb{10, 20, 30}));
  EXPECT_EQ(n.horizontal_align, HorizontalAlign::Right);
  EXPECT_EQ(n.vertical_align, VerticalAlign::Center);
  EXPECT_TRUE(n.border);
  // Brackets and a percent sign keep a cell as text: "(5)" is not read as minus 5, nor "12%" as
  // 0.12.
  EXPECT_EQ(cell_at(sheet, 0, 1).text, "(5)");
  EXPECT_EQ(cell_at(sheet, 0, 2).text, "12%");
  const SheetCell l = cell_at(sheet, 0, 3);
  EXPECT_EQ(l.text, "a\nb\nc");
  EXPECT_TRUE(l.wrap_text);
  EXPECT_EQ(l.horizontal_align, HorizontalAlign::Center);
  EXPECT_EQ(l.vertical_align, VerticalAlign::Top);
  const SheetCell m = cell_at(sheet, 1, 0);
  EXPECT_EQ(m.font_size, 12);
  EXPECT_EQ(m.font_color, (Rgb{255, 0, 0}));
  EXPECT_FALSE(m.bold);
  EXPECT_FALSE(m.italic);
  // Wrapping follows line breaks in the cell's text, not the number of its lines of runs, which is
  // two here.
  EXPECT_FALSE(m.wrap_text);
  const SheetCell b = cell_at(sheet, 1, 2);
  EXPECT_EQ(b.font_size, 11);
  EXPECT_EQ(b.font_color, Rgb{});
  // The blank cell is written (a wrapped, framed cell) but not counted; cells
  // outside the grid are not written at all.
  EXPECT_TRUE(cell_at(sheet, 1, 1).wrap_text);
  EXPECT_EQ(sheet.rows.size(), 3u);
  EXPECT_EQ(sheet.rows[0].cells.size(), 4u);
  EXPECT_EQ(report.cells, 6u);
  // A number counts by its display text, "1234", so the comma and spaces of the source are not in
  // the 4. The rest are "(5)", "12%", "abc", "Boldandnot" and "noruns".
  EXPECT_EQ(report.characters, 4u + 3 + 3 + 3 + 10 + 6);
}

TEST(ExcelSheetImages, AnchoredAtTheFirstRowWrittenAtOrBelowTheirTop) {
  Worksheet sheet = sheet_with_rows(5);
  // Pairs of sheet row and the y of its top. Rows 0 and 1 are missing, as rows of an earlier page
  // would be, so no picture of this page may land there.
  const RowTops tops = {{2, 700}, {3, 680}, {4, 660}};
  const std::vector<PlacedImage> images = {
      picture(10, 600, 60, 679.6), // 0.4 below the top of row 3
      picture(10, 600, 60, 679.4), // 0.6 below it: the next row down
      picture(10, 600, 11, 690),   // 1 point wide: skipped
      picture(10, 100, 60, 750),   // above everything: the page's first row
      picture(10, 100, 60, 200),   // below everything: the row after the page's rows
  };
  place_sheet_images(sheet, images, tops, std::nullopt, 0);
  ASSERT_EQ(sheet.images.size(), 4u);
  EXPECT_EQ(sheet.images[0].row, 3u);
  EXPECT_EQ(sheet.images[1].row, 4u);
  EXPECT_EQ(sheet.images[2].row, 2u);
  EXPECT_EQ(sheet.images[3].row, 5u);
  for (const SheetImage& image : sheet.images)
    EXPECT_EQ(image.column, 0u); // no ruled table: column A
  EXPECT_EQ(sheet.images[0].width, 50);
  EXPECT_EQ(sheet.images[0].extension, "png");
  // Rows grow to a picture's height, at most 409 points, and never shrink.
  EXPECT_DOUBLE_EQ(sheet.rows[3].height.value_or(0), 79.6);
  // The picture is 750 - 100 = 650 points high, more than a row can be.
  EXPECT_EQ(sheet.rows[2].height, 409);
  EXPECT_EQ(sheet.rows.size(), 6u);
}

TEST(ExcelSheetImages, OnAPageThatWroteNothingThePictureStartsThePagesRows) {
  // One sheet for the document: the first page filled rows 0-2 and the blank
  // separator is row 3. The picture stays off the first page's rows.
  Worksheet sheet = sheet_with_rows(4);
  // With no row tops the anchor is the row after the sheet's last, here 4, and that row is made.
  place_sheet_images(sheet, std::vector<PlacedImage>{picture(0, 0, 100, 50)}, {}, std::nullopt, 0);
  ASSERT_EQ(sheet.images.size(), 1u);
  EXPECT_EQ(sheet.images[0].row, 4u);
  EXPECT_EQ(sheet.rows[4].height, 50);
}

TEST(ExcelSheetImages, ColumnFromTheGridAndFileFromThePicture) {
  Worksheet sheet;
  row_mut(sheet, 0).height = 100;
  const RowTops tops = {{0, 640}};
  PlacedImage jpeg = picture(205, 600, 260, 650);
  jpeg.image.kind = ImageKind::Jpeg;
  jpeg.crop_left = 0.25;
  jpeg.flip_y = true;
  const std::vector<PlacedImage> images = {jpeg, picture(900, 600, 950, 650),
                                           picture(99.5, 600, 150, 650)};
  place_sheet_images(sheet, images, tops, std::vector<double>{100, 200, 300, 400}, 3);
  ASSERT_EQ(sheet.images.size(), 3u);
  EXPECT_EQ(sheet.images[0].column, 1u);
  EXPECT_EQ(sheet.images[0].extension, "jpg");
  EXPECT_EQ(sheet.images[0].crop_left, 0.25);
  EXPECT_TRUE(sheet.images[0].flip_y);
  // The bytes pass through unchanged. They begin like a PNG even here, so the "jpg" extension can
  // only come from the image's kind.
  EXPECT_EQ(sheet.images[0].data, jpeg.image.bytes);
  EXPECT_EQ(sheet.images[1].column, 0u); // right of the grid: no column holds it
  EXPECT_EQ(sheet.images[2].column, 0u);
  EXPECT_EQ(sheet.rows[0].height, 100); // taller than the pictures already
}

TEST(ExcelGrid, ColumnUnderAnEdgeIsTheFirstWithinAPointOfIt) {
  // A column matches from 1 point left of its left edge up to, but not including, 1 point right of
  // its right edge, and the first match wins. So 200.9 is still in column 0 and 201 in column 2.
  // Column 1 has no width; its reach, 199 to 201, lies inside that of column 0, so it is never
  // found. Positions that match nothing, NaN among them, give 0, the same answer as a match in
  // column 0.
  const std::vector<double> grid = {100, 200, 200, 300, 301.5};
  struct Case {
    double x;
    std::uint32_t column;
  } cases[] = {{98.9, 0},  {99, 0},  {150, 0},   {200.9, 0}, {201, 2}, {250, 2},
               {300.9, 2}, {301, 3}, {302.4, 3}, {302.5, 0}, {-5, 0},  {kNaN, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(grid_column_of(grid, c.x), c.column) << c.x;
  // A single edge bounds no column, so the fallback 0 is returned.
  EXPECT_EQ(grid_column_of(std::vector<double>{100}, 100), 0u);
}

} // namespace
} // namespace tolvex
