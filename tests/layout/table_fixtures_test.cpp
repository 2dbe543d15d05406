// Tables of files written by real producers (tests/fixtures/tables, made by the
// scripts there), against the tables the producers were given.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "content/page.h"
#include "core/document.h"
#include "layout/detect_tables.h"
#include "layout/layout.h"

namespace tolvex {
namespace {

PageLayout first_page(const std::string& name) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/tables/" + name);
  if (!document) throw std::runtime_error(document.error().display());
  const Page& page = document->pages.at(0);
  PageContent content = interpret_page(page, document->file);
  return layout_page(std::move(content.runs), std::move(content.images), std::move(content.paths),
                     content.failed_images, page.media_box.width(), page.media_box.height(),
                     page.rotation);
}

TEST(TableFixtures, GridTableWrittenWithFullRules) {
  const PageLayout page = first_page("ruled_table.pdf");
  const std::vector<std::vector<std::string>> source = {{"Item", "Quantity", "Price"},
                                                        {"Apples", "12", "3.40"},
                                                        {"Pears", "7", "2.15"},
                                                        {"Plums", "30", "9.90"}};
  for (auto detect :
       {detect_tables_for_excel, detect_tables_for_word_flowing, detect_tables_for_word_precise}) {
    const std::vector<Table> tables = detect(page.paths, page.lines, page.width, page.height);
    ASSERT_EQ(tables.size(), 1u);
    const Table& table = tables[0];
    ASSERT_EQ(table.rows, 4u);
    ASSERT_EQ(table.columns, 3u);
    std::vector<std::vector<std::string>> got(4, std::vector<std::string>(3));
    for (const TableCell& cell : table.cells) {
      EXPECT_EQ(cell.row_span, 1u);
      EXPECT_EQ(cell.column_span, 1u);
      got.at(cell.row).at(cell.column) = cell.text;
    }
    EXPECT_EQ(got, source);
    // The column widths the script gave reportlab.
    ASSERT_EQ(table.column_widths.size(), 3u);
    EXPECT_NEAR(table.column_widths[0], 140, 0.5);
    EXPECT_NEAR(table.column_widths[1], 90, 0.5);
    EXPECT_NEAR(table.column_widths[2], 90, 0.5);
    EXPECT_EQ(table.row_rules, std::vector<bool>(5, true));
    EXPECT_EQ(table.column_rules, std::vector<bool>(4, true));
  }
}

} // namespace
} // namespace tolvex
