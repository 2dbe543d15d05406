// A spreadsheet that LibreOffice Calc printed to PDF (tests/fixtures/excel,
// remade by make_fixtures.sh there) comes back as the grid it was made from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/extract.h"
#include "core/document.h"
#include "excel/convert_excel.h"
#include "sheet_builders.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"

namespace tolvex {
namespace {

using test::cell_at;
using test::sheet_texts;
using Texts = std::vector<std::vector<std::string>>;

const std::string kBudget = std::string(TOLVEX_FIXTURES_DIR) + "/excel/budget.pdf";

TEST(ExcelSpreadsheetFixture, GridNumbersBordersAndMergesOfTheSource) {
  auto document = Document::open(kBudget);
  ASSERT_TRUE(document) << document.error().display();
  test::TempDir dir;
  const std::string out = dir.file("budget.xlsx");
  auto report = convert_excel(*document, out, {}, {});
  ASSERT_TRUE(report) << report.error().display();
  EXPECT_EQ(report->pages, 1u);
  EXPECT_EQ(report->tables, 1u);
  EXPECT_EQ(report->sheets, 1u);
  EXPECT_FALSE(report->warning);

  // The same conversion as a model, to look at every cell.
  auto pages = extract_all_pages(*document);
  auto built = build_excel_workbook(pages, {}, {});
  ASSERT_TRUE(built);
  const Worksheet& sheet = built->workbook.sheets.at(0);
  EXPECT_EQ(sheet_texts(sheet), (Texts{{"Quarterly budget"},
                                       {"Item", "Units", "Cost"},
                                       {"", "", "Price", "Amount"},
                                       {"Widgets", "12", "2.5", "30"},
                                       {"Gadgets", "3", "125.75", "377.25"},
                                       {"Sprockets", "1250", "0.4", "500"},
                                       {"Total", "1265", "", "907.25"},
                                       {}}));
  // Numbers are numbers, texts are texts.
  EXPECT_EQ(cell_at(sheet, 3, 1).number, 12);
  EXPECT_EQ(cell_at(sheet, 4, 2).number, 125.75);
  EXPECT_EQ(cell_at(sheet, 6, 3).number, 907.25);
  EXPECT_FALSE(cell_at(sheet, 3, 0).number);
  EXPECT_TRUE(cell_at(sheet, 0, 0).bold);
  EXPECT_TRUE(cell_at(sheet, 1, 0).bold);
  EXPECT_FALSE(cell_at(sheet, 3, 0).bold);
  // The header's spans, and a frame around every cell of the table.
  EXPECT_EQ(sheet.merges, (std::vector<MergeRange>{{1, 0, 2, 0}, {1, 1, 2, 1}, {1, 2, 1, 3}}));
  for (std::uint32_t r = 1; r <= 6; ++r) {
    for (std::uint32_t c = 0; c < 4; ++c)
      EXPECT_TRUE(cell_at(sheet, r, c).border) << r << " " << c;
  }
  EXPECT_FALSE(cell_at(sheet, 0, 0).border);
  // Column widths from the source's 1.6 and 1 inch columns.
  ASSERT_EQ(sheet.column_widths.size(), 4u);
  EXPECT_NEAR(sheet.column_widths[0], 21.23, 0.01);
  EXPECT_NEAR(sheet.column_widths[1], 13, 0.01);
  EXPECT_EQ(sheet.rows.at(3).height, 18);

  // What the package says of them.
  auto bytes = read_whole_file(out);
  ASSERT_TRUE(bytes);
  const std::string xml = test::zip_member_text(*bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find(R"(<mergeCells count="3"><mergeCell ref="A2:A3" /><mergeCell ref="B2:B3" />)"
                     R"(<mergeCell ref="C2:D2" /></mergeCells>)"),
            std::string::npos);
  EXPECT_NE(xml.find(R"(<c r="B4" s=")"), std::string::npos);
  EXPECT_NE(xml.find("><v>12</v></c>"), std::string::npos);
  EXPECT_NE(xml.find("><v>907.25</v></c>"), std::string::npos);
  EXPECT_NE(xml.find(R"(t="inlineStr"><is><t xml:space="preserve">Sprockets</t>)"),
            std::string::npos);
  EXPECT_NE(test::zip_member_text(*bytes, "xl/styles.xml").find(R"(<left style="thin">)"),
            std::string::npos);
}

} // namespace
} // namespace tolvex
