// Nothing is placed beyond the last row or column a worksheet holds, and no
// cell holds more characters than a worksheet allows; what is not written is
// not counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/ruled_tables.h"
#include "excel/text_lines.h"
#include "sheet_builders.h"

namespace tolvex {
namespace {

using test::cell_at;
using test::line_of;
using test::PageFixture;

TEST(ExcelSheetLimits, NothingIsWrittenPastTheLastRow) {
  PageFixture fixture;
  row_mut(fixture.sheet, kMaxSheetRows - 2);
  ASSERT_EQ(fixture.sheet.rows.size(), kMaxSheetRows - 1);

  // A three-row table from the last row on keeps one row and no blank row.
  Table table = test::table_at(0, 700, {50, 50}, {20, 20, 20});
  TableCell first = test::table_cell(0, 0, "kept");
  first.row_span = 3;
  first.column_span = 2;
  table.cells = {first, test::table_cell(1, 0, "lost")};
  write_ruled_table(fixture.sheet, table, fixture.report);
  EXPECT_EQ(fixture.sheet.rows.size(), kMaxSheetRows);
  EXPECT_EQ(cell_at(fixture.sheet, kMaxSheetRows - 1, 0).text, "kept");
  EXPECT_EQ(fixture.sheet.merges,
            (std::vector<MergeRange>{{kMaxSheetRows - 1, 0, kMaxSheetRows - 1, 1}}));
  EXPECT_EQ(fixture.report.cells, 1u);

  // The sheet is full: lines and pictures find no row.
  SheetPage page = fixture.page();
  write_text_line(line_of({{"late", 100}}), page);
  write_text_line(line_of({{"a", 100}, {"b", 300}}), page);
  place_sheet_images(fixture.sheet, std::vector<PlacedImage>{test::picture(0, 0, 50, 50)}, {},
                     std::nullopt, 0);
  EXPECT_EQ(fixture.sheet.rows.size(), kMaxSheetRows);
  EXPECT_TRUE(fixture.sheet.images.empty());
  EXPECT_EQ(fixture.report.cells, 1u);
  EXPECT_TRUE(page.row_tops.empty());
}

TEST(ExcelSheetLimits, NothingIsWrittenPastTheLastColumn) {
  PageFixture fixture;
  std::vector<double> widths(kMaxSheetColumns + 2, 40);
  Table table = test::table_at(0, 700, widths, {20});
  table.cells = {test::table_cell(0, kMaxSheetColumns - 1, "last"),
                 test::table_cell(0, kMaxSheetColumns, "beyond")};
  write_ruled_table(fixture.sheet, table, fixture.report);
  EXPECT_EQ(fixture.sheet.column_widths.size(), kMaxSheetColumns);
  EXPECT_EQ(fixture.sheet.rows.at(0).cells.size(), kMaxSheetColumns);
  EXPECT_EQ(fixture.report.cells, 1u);
}

TEST(ExcelSheetLimits, CellTextsAreCutToWhatACellHolds) {
  PageFixture fixture;
  SheetPage page = fixture.page();
  const std::string long_text(kMaxCellTextChars + 100, 'x');
  write_text_line(line_of({{long_text, 10}}), page);
  EXPECT_EQ(cell_at(fixture.sheet, 0, 0).text.size(), kMaxCellTextChars);
  EXPECT_EQ(fixture.report.characters, kMaxCellTextChars);

  // Characters, not bytes: 40,000 three-byte characters keep 32,767 of them.
  std::string wide;
  for (int i = 0; i < 40000; ++i)
    wide += "\u4E00";
  Table table = test::table_at(0, 700, {50}, {20});
  table.cells = {test::table_cell(0, 0, wide)};
  Worksheet sheet;
  ExcelReport report;
  write_ruled_table(sheet, table, report);
  EXPECT_EQ(cell_at(sheet, 0, 0).text.size(), 3 * kMaxCellTextChars);
  EXPECT_EQ(report.characters, kMaxCellTextChars);
}

} // namespace
} // namespace tolvex
