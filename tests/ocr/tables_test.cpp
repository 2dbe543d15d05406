/*
 * Checks how a recognised table becomes a layout table, and how its cells are walked, split into
 * lines and given a font. Most tests start from one grid of two rows and three columns, change the
 * part under test, convert it with a scale factor and inspect the result. A scale of 0.5 makes it
 * visible which measures are multiplied, while a scale of 1 is used where only acceptance or cell
 * selection matters. The walking functions keep their place in a position variable owned by the
 * caller, so they are also tested on their own.
 */
#include "ocr/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr_test_data.h"

namespace tolvex {
namespace {

using test::png_hex;

// The grid starts at x 100 with its top edge at y 260. Three columns of 100 and two rows of 30
// make the box 100 to 400 across and 200 to 260 up.
OcrTable two_by_three() { return test::ocr_table_at(100, 260, {100, 100, 100}, {30, 30}); }

// Rows and columns count from zero. Fields not set here keep the defaults of OcrTableCell, so a
// test sets only the ones it is about.
OcrTableCell cell_at(std::uint64_t row, std::uint64_t col, std::string text = "x") {
  OcrTableCell cell;
  cell.row = row;
  cell.col = col;
  cell.text = std::move(text);
  return cell;
}

TEST(OcrTable, GridBoxAndRulesScaleWithThePage) {
  OcrTable table = two_by_three();
  table.cells = {cell_at(0, 0, "a"), cell_at(1, 2, "b")};
  auto out = ocr_table_to_table(table, 0.5);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->column_widths, (std::vector<double>{50, 50, 50}));
  EXPECT_EQ(out->row_heights, (std::vector<double>{15, 15}));
  // There is one rule more than there are rows or columns, because both outer edges count: 3 for
  // two rows and 4 for three columns.
  EXPECT_EQ(out->row_rules, std::vector<bool>(3, true));
  EXPECT_EQ(out->column_rules, std::vector<bool>(4, true));
  EXPECT_TRUE(out->row_rule_pieces.empty());
  EXPECT_TRUE(out->column_rule_pieces.empty());
  // The box is scaled like the widths: 100 to 400 becomes 50 to 200, and 200 to 260 becomes 100 to
  // 130.
  EXPECT_EQ(out->x0, 50);
  EXPECT_EQ(out->y0, 100);
  EXPECT_EQ(out->x1, 200);
  EXPECT_EQ(out->y1, 130);
  EXPECT_EQ(out->rows, 2u);
  EXPECT_EQ(out->columns, 3u);
  EXPECT_EQ(out->text_size, 5.5);
  EXPECT_TRUE(out->from_ocr);
  EXPECT_FALSE(out->underlined_fields);
  ASSERT_EQ(out->cells.size(), 2u);
  EXPECT_EQ(out->cells[1].row, 1u);
  EXPECT_EQ(out->cells[1].column, 2u);
}

TEST(OcrTable, RefusesTablesThatDoNotDescribeTheirGrid) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything. Each one
    // changes a fresh table, so the cases cannot affect one another.
    void (*change)(OcrTable&);
  };
  const Case cases[] = {
      {"two widths for three columns", [](OcrTable& t) { t.col_widths.pop_back(); }},
      {"three heights for two rows", [](OcrTable& t) { t.row_heights.push_back(1); }},
      {"no rows", [](OcrTable& t) { t.rows = 0, t.row_heights.clear(); }},
      {"no columns", [](OcrTable& t) { t.cols = 0, t.col_widths.clear(); }},
      {"zero width", [](OcrTable& t) { t.x1 = t.x0; }},
      {"upside down", [](OcrTable& t) { t.y1 = t.y0 - 1; }},
      {"grid beyond the limit",
       [](OcrTable& t) {
         t.rows = 2;
         // Two rows of half the limit plus one column give just more positions than allowed. The
         // widths are filled in to match, so the size of the grid is the only thing wrong.
         t.cols = kMaxOcrTableGridPositions / 2 + 1;
         t.col_widths.assign(t.cols, 1);
       }},
      {"rows × columns that overflow",
       [](OcrTable& t) {
         // 2^33 × 2^31 is 2^64, which wraps to 0 in 64 bits. A product taken before the comparison
         // would therefore look smaller than the limit.
         t.rows = std::uint64_t{1} << 33;
         t.cols = std::uint64_t{1} << 31;
       }},
  };
  for (const Case& c : cases) {
    OcrTable table = two_by_three();
    c.change(table);
    EXPECT_FALSE(ocr_table_to_table(table, 1)) << c.what;
  }
  // Two rows of exactly half the limit must still be accepted, so the limit itself is a permitted
  // size.
  OcrTable at_limit = two_by_three();
  at_limit.cols = kMaxOcrTableGridPositions / 2;
  at_limit.col_widths.assign(at_limit.cols, 1);
  EXPECT_TRUE(ocr_table_to_table(at_limit, 1));
}

// Valid rows are 0 and 1 and valid columns 0 to 2, so the cells at (2, 0) and (0, 3) are dropped.
// A row span of 5 is kept although the grid has two rows, and a column span of 0 becomes 1.
TEST(OcrTable, CellsOutsideTheGridAreLeftOutSpansAreKept) {
  OcrTable table = two_by_three();
  OcrTableCell tall = cell_at(0, 0, "tall");
  tall.row_span = 5;
  tall.col_span = 0;
  table.cells = {cell_at(2, 0), tall, cell_at(0, 3), cell_at(1, 1, "last")};
  auto out = ocr_table_to_table(table, 1);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->cells.size(), 2u);
  EXPECT_EQ(out->cells[0].text, "tall");
  EXPECT_EQ(out->cells[0].row_span, 5u);
  EXPECT_EQ(out->cells[0].column_span, 1u);
  EXPECT_EQ(out->cells[1].text, "last");

  // The stepping function the table uses, from a given position.
  std::size_t position = 2;
  // Starting at index 2, the call passes over the cell at (0, 3), returns index 3 and leaves the
  // position one past it, at 4. From there it reports that no cells are left.
  auto next = next_ocr_table_cell(table.cells, position, table, 1);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "last");
  EXPECT_EQ(position, 4u);
  EXPECT_FALSE(next_ocr_table_cell(table.cells, position, table, 1));
}

TEST(OcrTable, CellTextSplitsIntoOneRunPerLine) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\nb", {"a", "b"}},     {"", {""}}, {"a\n", {"a", ""}}, {"\n\n", {"", "", ""}},
      {"a\r\nb", {"a\r", "b"}},
  };
  for (const Case& c : cases) {
    std::size_t position = 0;
    std::vector<std::string> got;
    // A newline separates lines rather than ending them, so "a\n" gives a second, empty line and
    // empty text still gives one. Only the newline is removed; a carriage return stays in the
    // text. The loop ends when the function returns no value.
    while (auto line = next_ocr_cell_line(c.text, position, 7, true, Rgb{1, 2, 3})) {
      ASSERT_EQ(line->size(), 1u);
      const CellRun& run = line->front();
      EXPECT_EQ(run.size, 7);
      EXPECT_TRUE(run.bold);
      EXPECT_FALSE(run.italic || run.underline);
      EXPECT_EQ(run.colour, (Rgb{1, 2, 3}));
      EXPECT_EQ(run.x, 0);
      EXPECT_EQ(run.width, 0);
      got.push_back(run.text);
    }
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

TEST(OcrTable, CellStyleFromTheCellAlone) {
  OcrTable table = two_by_three();
  OcrTableCell plain = cell_at(0, 0, "plain");
  OcrTableCell styled = cell_at(0, 1, "样式\nok");
  // Size 500 at scale 0.5 would be 250, but the result is 200, so sizes are held to a ceiling.
  styled.size = 500;
  styled.bold = true;
  styled.color = "FF8000";
  styled.shading = "00FF00";
  // The left inset scales to 1.5. The negative right inset is not used and gives 1, the same as a
  // cell that sets no inset.
  styled.inset_left = 3;
  styled.inset_right = -1;
  styled.alignment = "center";
  OcrTableCell zero = cell_at(0, 2);
  // A size of zero counts as not given and yields the default 5.5. The capital in "Center" is not
  // recognised either, so the alignment stays 0.
  zero.size = 0;
  zero.alignment = "Center";
  OcrTableCell right = cell_at(1, 0);
  right.alignment = "right";
  table.cells = {plain, styled, zero, right};
  auto out = ocr_table_to_table(table, 0.5);
  ASSERT_TRUE(out);
  const auto& cells = out->cells;
  ASSERT_EQ(cells.size(), 4u);

  EXPECT_EQ(cells[0].lines.at(0).at(0).size, 5.5);
  EXPECT_EQ(cells[0].lines[0][0].font, "Times New Roman");
  EXPECT_EQ(cells[0].lines[0][0].colour, (Rgb{0, 0, 0}));
  EXPECT_EQ(cells[0].inset_left, 1);
  EXPECT_EQ(cells[0].inset_right, 1);
  EXPECT_FALSE(cells[0].shading);
  EXPECT_TRUE(cells[0].vertically_centred);
  EXPECT_EQ(cells[0].alignment, 0);

  EXPECT_EQ(cells[1].text, "样式\nok");
  ASSERT_EQ(cells[1].lines.size(), 2u);
  EXPECT_EQ(cells[1].lines[0][0].size, 200);
  // The font is chosen for each line and not for the whole cell, so the Chinese line and the Latin
  // line below it differ. Bold and colour apply to both.
  EXPECT_EQ(cells[1].lines[0][0].font, "SimSun");
  EXPECT_EQ(cells[1].lines[1][0].font, "Times New Roman");
  EXPECT_TRUE(cells[1].lines[1][0].bold);
  EXPECT_EQ(cells[1].lines[1][0].colour, (Rgb{255, 128, 0}));
  EXPECT_EQ(cells[1].shading, (Rgb{0, 255, 0}));
  EXPECT_EQ(cells[1].inset_left, 1.5);
  EXPECT_EQ(cells[1].inset_right, 1);
  EXPECT_EQ(cells[1].alignment, 1);

  EXPECT_EQ(cells[2].lines.at(0).at(0).size, 5.5);
  EXPECT_EQ(cells[2].alignment, 0);
  EXPECT_EQ(cells[3].alignment, 2);
  // The table's own text size ignores what the cells ask for.
  EXPECT_EQ(out->text_size, 5.5);
}

TEST(OcrTable, CellPictureSizedByItsBox) {
  OcrTable table = two_by_three();
  OcrTableCell with_box = cell_at(0, 0);
  // The box is 40 wide and 20 high, so scale 0.5 gives 20 × 10. The format name is accepted in
  // capitals.
  with_box.image = OcrCellImage{10, 10, 50, 30, "PNG", png_hex()};
  OcrTableCell no_box = cell_at(0, 1);
  // An empty box would give a picture of no size, so each side is raised to 1. An empty format
  // name does not rule the picture out.
  no_box.image = OcrCellImage{0, 0, 0, 0, "", png_hex()};
  OcrTableCell refused = cell_at(0, 2);
  // The bytes are the same PNG as in the other cells, so it is the stated format that gets the
  // picture refused. The cell itself stays in the table.
  refused.image = OcrCellImage{0, 0, 10, 10, "gif", png_hex()};
  table.cells = {with_box, no_box, refused};
  auto out = ocr_table_to_table(table, 0.5);
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->cells.at(0).image);
  EXPECT_EQ(out->cells[0].image->width, 20);
  EXPECT_EQ(out->cells[0].image->height, 10);
  EXPECT_FALSE(out->cells[0].image->is_jpeg);
  EXPECT_EQ(test::to_hex(out->cells[0].image->data), png_hex());
  ASSERT_TRUE(out->cells.at(1).image);
  EXPECT_EQ(out->cells[1].image->width, 1);
  EXPECT_EQ(out->cells[1].image->height, 1);
  EXPECT_FALSE(out->cells.at(2).image);
}

// One wide character anywhere in the text is enough to choose SimSun. The cases sit on range
// edges: U+25FF is inside and U+2600 outside, and full-width U+FF01 counts while half-width U+FF61
// does not.
TEST(OcrFontName, WideCharactersChooseTheCjkFace) {
  struct Case {
    const char* text;
    const char* font;
  };
  const Case cases[] = {
      {"Hello, world", "Times New Roman"},
      {"", "Times New Roman"},
      {"caf\xC3\xA9 \xE2\x80\x94", "Times New Roman"}, // é and an em dash
      {"\xE2\x96\xA0", "SimSun"},                      // ■ U+25A0
      {"\xE2\x97\xBF", "SimSun"},                      // U+25FF
      {"\xE2\x98\x80", "Times New Roman"},             // U+2600
      {"a\xE4\xB8\xAD", "SimSun"},                     // 中
      {"\xEA\xB0\x80", "SimSun"},                      // 가 U+AC00
      {"\xEF\xBC\x81", "SimSun"},                      // ！ U+FF01
      {"\xEF\xBD\xA1", "Times New Roman"},             // U+FF61 half-width
      {"\xF0\xA0\x80\x80", "SimSun"},                  // U+20000
  };
  for (const Case& c : cases)
    EXPECT_EQ(ocr_font_name(c.text), c.font) << c.text;
}

} // namespace
} // namespace tolvex
