/*
 * Checks the WordprocessingML that write_table produces for a whole table and write_table_cell for
 * one position. Builders set up a small grid, the test adds cells, rules or pictures, and the XML
 * is compared exactly, searched, or cut into its w:tc elements. Cells are stored as a list with
 * row and column numbers, so much of this is about how that list is laid over the grid: spans,
 * overlaps, gaps and positions outside it. Points become twentieths of a point for widths and
 * heights, and half points for font sizes.
 */
#include "docx/table_xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tolvex {
namespace {

// The start of a cell's borders when its top line is drawn. w:sz counts eighths of a point, so 4
// is a line half a point thick.
constexpr std::string_view kSingleSides =
    "<w:tcBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />";

// Goes on one character after a match, so overlapping matches are counted as well.
std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
    ++n;
  }
  return n;
}

// The `w:tc` elements of a written table, in order.
std::vector<std::string> cells_of(const std::string& xml) {
  std::vector<std::string> cells;
  // With its closing bracket the needle does not match `<w:tcPr>` or `<w:tcW`. The 7 added below
  // is the length of `</w:tc>`. Taking the next closing tag as the cell's own relies on cells not
  // being nested.
  for (auto pos = xml.find("<w:tc>"); pos != std::string::npos; pos = xml.find("<w:tc>", pos)) {
    auto end = xml.find("</w:tc>", pos);
    cells.push_back(xml.substr(pos, end + 7 - pos));
    pos = end;
  }
  return cells;
}

// Leaves the spans at their defaults, which the tests expect to cover a single position.
WordTableCell cell_at(std::uint64_t row, std::uint64_t col, std::string text = {}) {
  WordTableCell cell;
  cell.row = row;
  cell.col = col;
  cell.text = std::move(text);
  return cell;
}

// The font size of 10 is behind the w:sz of 20 and the line height of 10 * 20 * 1.15 = 230 in the
// expected strings, and a width of 50 points behind the 1000. Row heights and rules stay unset, so
// no row gets a w:trHeight until a test lists one.
WordTable grid(std::uint64_t rows, std::uint64_t columns, double width = 50) {
  WordTable table;
  table.rows = rows;
  table.columns = columns;
  table.column_widths.assign(columns, width);
  table.font_size = 10;
  return table;
}

// Without pictures and media the arguments fall back to empty ones, so picture lookups find
// nothing.
std::string write(const WordTable& table, const CellPictureMap& pictures = {},
                  const std::vector<MediaItem>& media = {}) {
  std::string out;
  write_table(out, table, pictures, media);
  return out;
}

// No w:tcBorders is expected because the table has no rules, and no w:jc or w:ind because
// alignment and insets keep their defaults. The run gets its fonts and size although the cell
// holds nothing but plain text.
TEST(TableXml, PlainTextCellIsWrittenExactly) {
  WordTable table = grid(1, 1, 100);
  WordTableCell cell = cell_at(0, 0, "x");
  std::string out;
  write_table_cell(out, table, 0, 0, &cell, {}, {});
  EXPECT_EQ(out, "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\" /></w:tcPr><w:p><w:pPr>"
                 "<w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" /><w:spacing "
                 "w:before=\"0\" w:after=\"0\" w:line=\"230\" w:lineRule=\"exact\" /></w:pPr><w:r>"
                 "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"宋体\" "
                 "w:cs=\"Arial\" /><w:sz w:val=\"20\" /><w:szCs w:val=\"20\" /></w:rPr><w:t "
                 "xml:space=\"preserve\">x</w:t></w:r></w:p></w:tc>");
}

// Two of the four columns have no listed width. They get 1000 in the grid, while w:tblW sums the
// listed ones alone, 2 * 2000 = 4000.
TEST(TableXml, PropertiesOfAFullGridTable) {
  WordTable table;
  table.rows = 1;
  table.columns = 4;
  table.column_widths = {100, 100};
  table.row_heights = {20};
  table.font_size = 10;
  const std::string xml = write(table);
  EXPECT_EQ(xml.substr(0, xml.find("<w:tr>")),
            "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\" /><w:tblBorders>"
            "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />"
            "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />"
            "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />"
            "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />"
            "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />"
            "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />"
            "</w:tblBorders><w:tblLayout w:type=\"fixed\" /><w:tblCellMar>"
            "<w:top w:w=\"0\" w:type=\"dxa\" /><w:left w:w=\"0\" w:type=\"dxa\" />"
            "<w:bottom w:w=\"0\" w:type=\"dxa\" /><w:right w:w=\"0\" w:type=\"dxa\" />"
            "</w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\" />"
            "<w:gridCol w:w=\"2000\" /><w:gridCol w:w=\"1000\" /><w:gridCol w:w=\"1000\" />"
            "</w:tblGrid>");
  // Without rules every listed row is half a point lower and no cell draws borders.
  EXPECT_NE(xml.find("<w:tr><w:trPr><w:trHeight w:val=\"390\" w:hRule=\"atLeast\" /></w:trPr>"),
            std::string::npos);
  // The table's own borders draw the lines in this case. The table lists no cells, yet its row
  // still gets one w:tc for each of the four columns.
  EXPECT_EQ(count(xml, "<w:tcBorders>"), 0u);
  EXPECT_EQ(count(xml, "<w:tc>"), 4u);
  EXPECT_TRUE(xml.ends_with("</w:tr></w:tbl>"));
}

// Floating, alignment and indent each add elements to w:tblPr. A negative position and a NaN
// indent both come out as 0.
TEST(TableXml, FloatingAlignedIndentedTable) {
  WordTable table = grid(1, 1);
  table.floating = true;
  table.x = 10;
  table.y = -3; // clamped
  table.alignment = ParagraphAlignment::Right;
  table.indent = std::numeric_limits<double>::quiet_NaN();
  const std::string xml = write(table);
  // One needle spans the elements from w:tblpPr to w:tblBorders, because the schema makes w:tblPr
  // a sequence and fixes their order.
  EXPECT_NE(xml.find("<w:tblPr><w:tblpPr w:leftFromText=\"0\" w:rightFromText=\"0\" "
                     "w:topFromText=\"0\" w:bottomFromText=\"0\" w:vertAnchor=\"page\" "
                     "w:horzAnchor=\"page\" w:tblpX=\"200\" w:tblpY=\"0\" />"
                     "<w:tblOverlap w:val=\"never\" /><w:tblW w:w=\"1000\" w:type=\"dxa\" />"
                     "<w:jc w:val=\"right\" /><w:tblInd w:w=\"0\" w:type=\"dxa\" /><w:tblBorders>"),
            std::string::npos)
      << xml;
}

// A table with no rows and columns is still written with one grid column and one cell, since w:tbl
// needs a row and a row needs a cell to be readable in Word.
TEST(TableXml, ZeroCountsAndWidthsBeyondTheList) {
  WordTable empty;
  const std::string xml = write(empty);
  EXPECT_NE(xml.find("<w:tblGrid><w:gridCol w:w=\"0\" /></w:tblGrid>"), std::string::npos);
  EXPECT_EQ(count(xml, "<w:tc>"), 1u);

  WordTable table = grid(1, 6, 10);
  // Three widths remain for six columns, so column 5 has none and its cell is expected at 72
  // points, 1440 twentieths.
  table.column_widths.resize(3);
  WordTableCell cell = cell_at(0, 5);
  std::string out;
  write_table_cell(out, table, 0, 5, &cell, {}, {});
  EXPECT_TRUE(out.starts_with("<w:tc><w:tcPr><w:tcW w:w=\"1440\" w:type=\"dxa\" />")) << out;
}

// With rules given, the table's borders are switched off and the cells draw the lines themselves,
// so that single lines inside the grid can be left out.
TEST(TableXml, OuterFrameRulesAreDrawnByTheCells) {
  WordTable table = grid(2, 2);
  table.row_heights = {20, 20};
  // A 2 by 2 grid has three lines in each direction. The middle one is off in both, which leaves
  // the outer frame.
  table.rules = TableRules{{true, false, true}, {true, false, true}};
  for (std::uint64_t r = 0; r < 2; ++r) {
    for (std::uint64_t c = 0; c < 2; ++c)
      table.cells.push_back(cell_at(r, c, "v"));
  }
  const std::string xml = write(table);
  // The six are the table's four sides and its two inside lines. Cells write nil without w:space
  // and w:color, so this needle does not count them.
  EXPECT_EQ(count(xml, "w:val=\"nil\" w:sz=\"0\" w:space=\"0\" w:color=\"000000\" />"), 6u);
  // Only the row above the drawn bottom line is lowered by half a point.
  EXPECT_EQ(count(xml, "<w:trHeight w:val=\"400\""), 1u);
  EXPECT_EQ(count(xml, "<w:trHeight w:val=\"390\""), 1u);
  // The order matters: the first row keeps 20 * 20 = 400, and the second gives up half a point, 10
  // twentieths, to the line below it.
  EXPECT_LT(xml.find("\"400\""), xml.find("\"390\""));

  const auto set = [](std::string_view side) {
    return "<w:" + std::string(side) +
           " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\" />";
  };
  const auto unset = [](std::string_view side) {
    return "<w:" + std::string(side) + " w:val=\"nil\" w:sz=\"0\" />";
  };
  const std::vector<std::string> cells = cells_of(xml);
  ASSERT_EQ(cells.size(), 4u);
  // In reading order, with the sides written as top, left, bottom, right. Where two cells meet,
  // both have to say nil, or one of them would still draw the shared line.
  const std::string expected[4] = {
      set("top") + set("left") + unset("bottom") + unset("right"),
      set("top") + unset("left") + unset("bottom") + set("right"),
      unset("top") + set("left") + set("bottom") + unset("right"),
      unset("top") + unset("left") + set("bottom") + set("right"),
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NE(cells[i].find("<w:tcBorders>" + expected[i] + "</w:tcBorders>"), std::string::npos)
        << i << ": " << cells[i];
  }
  EXPECT_NE(cells[0].find(kSingleSides), std::string::npos);
}

// A vertical merge needs a w:tc in every row it crosses. The first says restart and holds the
// content, and the later one continues it with an empty paragraph.
TEST(TableXml, CellSpanningTwoRowsIsMetInBothRows) {
  WordTable table = grid(2, 2);
  WordTableCell tall = cell_at(0, 0, "tall");
  tall.row_span = 2;
  tall.shading = "ff0000";
  tall.vertical_center = true;
  // Nothing is listed at (1, 0): the span of the tall cell fills that position.
  table.cells = {tall, cell_at(0, 1, "b"), cell_at(1, 1, "d")};
  const std::vector<std::string> cells = cells_of(write(table));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_NE(cells[0].find("<w:vMerge w:val=\"restart\" /><w:shd"), std::string::npos);
  // The vertical alignment is repeated in the continuing cell below, unlike the shading.
  EXPECT_NE(cells[0].find("<w:vAlign w:val=\"center\" />"), std::string::npos);
  EXPECT_NE(cells[0].find(">tall</w:t>"), std::string::npos);
  // The second row: a bare merge mark, no shading, no content, the mark size.
  EXPECT_EQ(cells[2], "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\" /><w:vMerge />"
                      "<w:vAlign w:val=\"center\" /></w:tcPr><w:p><w:pPr>"
                      "<w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />"
                      "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"230\" "
                      "w:lineRule=\"exact\" /><w:rPr><w:sz w:val=\"20\" /><w:szCs w:val=\"20\" />"
                      "</w:rPr></w:pPr></w:p></w:tc>");
  EXPECT_NE(cells[3].find(">d</w:t>"), std::string::npos);
}

// Covers three things about the grid: gaps get empty cells, spans skip the columns they cover, and
// spans or cells beyond the edge are cut or dropped.
TEST(TableXml, ColumnSpansAndUncoveredPositions) {
  WordTable table = grid(1, 3, 40);
  // A font size of 0 must not give a height of zero. The empty cells get a line of one point, 20,
  // and a mark of 2 half points.
  table.font_size = 0;
  table.cells = {cell_at(0, 1, "m")};
  std::vector<std::string> cells = cells_of(write(table));
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0], "<w:tc><w:tcPr><w:tcW w:w=\"800\" w:type=\"dxa\" /></w:tcPr><w:p><w:pPr>"
                      "<w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />"
                      "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                      "w:lineRule=\"exact\" /><w:rPr><w:sz w:val=\"2\" /><w:szCs w:val=\"2\" />"
                      "</w:rPr></w:pPr></w:p></w:tc>");
  EXPECT_EQ(cells[2], cells[0]);

  // A span covers the sum of its columns and skips them; a later cell overlapping
  // an earlier one takes the positions it covers.
  table = grid(1, 4, 40);
  WordTableCell wide = cell_at(0, 0, "w");
  wide.col_span = 3;
  WordTableCell late = cell_at(0, 0, "late");
  table.cells = {wide, late};
  // The overlapped cell is written from the first column it still holds, and its
  // whole span is skipped from there, so the last column gets no cell of its own.
  cells = cells_of(write(table));
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NE(cells[0].find(">late<"), std::string::npos);
  // The late cell holds column 0 and the wide one columns 1 and 2. The wide cell still gets its
  // full width, 3 * 40 * 20 = 2400, and the skip from column 1 by 3 reaches the end of the row.
  EXPECT_NE(cells[1].find("<w:tcW w:w=\"2400\" w:type=\"dxa\" /><w:gridSpan w:val=\"3\" />"),
            std::string::npos);
  EXPECT_NE(cells[1].find(">w<"), std::string::npos);

  // Spans reaching beyond the grid are cut at its edge; cells outside it are dropped.
  table = grid(2, 2);
  WordTableCell huge = cell_at(1, 1, "h");
  // Starting at 1, a span of this size would end at 1 + (2^64 - 1), which wraps round to 0. The
  // span has to be cut against the columns and rows that are left before it is added.
  huge.row_span = std::numeric_limits<std::uint64_t>::max();
  huge.col_span = std::numeric_limits<std::uint64_t>::max();
  table.cells = {huge, cell_at(5, 0, "gone")};
  const std::string xml = write(table);
  EXPECT_EQ(count(xml, "<w:tc>"), 4u);
  EXPECT_EQ(xml.find("gone"), std::string::npos);
}

// Each line feed becomes a run holding w:br and ends the piece before it. No empty text run is
// written for "a\n" or between two line feeds, and a carriage return stays in the text.
TEST(TableXml, PlainTextIsSplitAtLineFeeds) {
  struct Case {
    std::string text;
    std::vector<std::string_view> pieces; // "" stands for a line break run
  } cases[] = {
      {"a\nb", {"a", "", "b"}},
      {"a\n", {"a", ""}},
      {"\n\nz\r", {"", "", "z\r"}},
      {"", {}},
  };
  const WordTable table = grid(1, 1);
  for (const Case& c : cases) {
    WordTableCell cell = cell_at(0, 0, c.text);
    std::string out;
    write_table_cell(out, table, 0, 0, &cell, {}, {});
    std::string expected;
    for (std::string_view piece : c.pieces) {
      if (piece.empty()) {
        expected += "<w:r><w:br /></w:r>";
      } else {
        expected += "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
                    "w:eastAsia=\"宋体\" w:cs=\"Arial\" /><w:sz w:val=\"20\" /><w:szCs "
                    "w:val=\"20\" /></w:rPr><w:t xml:space=\"preserve\">" +
                    std::string(piece) + "</w:t></w:r>";
      }
    }
    // Skips the paragraph properties, `</w:pPr>` being 8 characters long, so that what follows is
    // the runs alone.
    const auto content = out.find("</w:pPr>") + 8;
    EXPECT_EQ(out.substr(content), expected + "</w:p></w:tc>") << c.text;
    // Text runs begin their properties with w:rFonts, so `<w:rPr><w:sz` matches nothing but the
    // paragraph mark's size. That size is written just for a paragraph without runs.
    EXPECT_EQ(out.find("<w:rPr><w:sz") != std::string::npos, c.text.empty()) << c.text;
  }
}

// When a cell has styled lines they replace its plain text, and the largest run sets the height:
// 10 * 23 = 230, where the table's font size of 30 would give 690.
TEST(TableXml, StyledLinesSetTheLineHeight) {
  WordTable table = grid(1, 1);
  table.font_size = 30;
  WordTableCell cell = cell_at(0, 0, "ignored");
  WordRun small;
  small.text_mut() = "s";
  small.size = 8;
  WordRun big;
  big.text_mut() = "B&";
  big.size = 10;
  WordRun tab;
  tab.content = RunTab{};
  // The NaN size must not spoil the search for the largest run.
  tab.size = std::numeric_limits<double>::quiet_NaN();
  cell.lines = {{small, tab}, {big}};
  std::string out;
  write_table_cell(out, table, 0, 0, &cell, {}, {});
  EXPECT_NE(out.find("w:line=\"230\""), std::string::npos) << out;
  EXPECT_EQ(out.find("ignored"), std::string::npos);
  EXPECT_EQ(count(out, "<w:r>"), 3u); // s, the break, B&; the tab has no text
  EXPECT_NE(out.find(">s</w:t></w:r><w:r><w:br /></w:r><w:r><w:rPr>"), std::string::npos);
  EXPECT_NE(out.find(">B&amp;</w:t></w:r></w:p>"), std::string::npos);
}

// Sizes are doubled into half points between 2 and 144. 10.25 gives 20.5 and is expected as 20,
// while 10.75 gives 21.5 and is expected as 22, so neither cutting off nor rounding halves up fits
// both.
TEST(TableXml, MarkSizeIsLimitedToOneTo72Points) {
  const std::pair<double, std::string_view> cases[] = {
      {100, "144"},
      {0.5, "2"},
      {10.25, "20"},
      {10.75, "22"},
      {std::numeric_limits<double>::quiet_NaN(), "2"}};
  for (auto [size, expected] : cases) {
    WordTable table = grid(1, 1);
    table.font_size = size;
    std::string out;
    // A null cell stands for a position that no cell covers. Its empty paragraph is where the mark
    // size shows.
    write_table_cell(out, table, 0, 0, nullptr, {}, {});
    EXPECT_NE(out.find("<w:sz w:val=\"" + std::string(expected) + "\" />"), std::string::npos)
        << size;
  }
}

// In a w:bidi paragraph Word reads "left" as the leading edge, which is on the right, so a
// right-aligned cell is written as left. The negative inset becomes 0 and the other 2 * 20 = 40.
TEST(TableXml, ParagraphAlignmentInsetsAndRightToLeft) {
  WordTable table = grid(1, 1);
  WordTableCell cell = cell_at(0, 0, "t");
  cell.rtl = true;
  cell.alignment = ParagraphAlignment::Right;
  cell.inset_left = -1;
  cell.inset_right = 2;
  std::string out;
  write_table_cell(out, table, 0, 0, &cell, {}, {});
  EXPECT_NE(out.find("<w:autoSpaceDN w:val=\"0\" /><w:bidi /><w:spacing"), std::string::npos);
  EXPECT_NE(out.find("<w:jc w:val=\"left\" /><w:ind w:left=\"0\" w:right=\"40\" /></w:pPr>"),
            std::string::npos)
      << out;
}

// A picture is found through the map, which is keyed by the cell's address and gives an index into
// media. The same cell object must therefore be passed in, and it is changed in place further down
// so that the entry still matches.
TEST(TableXml, CellPictures) {
  WordTable table = grid(1, 1);
  WordTableCell cell = cell_at(0, 0);
  cell.alignment = ParagraphAlignment::Right;
  cell.picture = WordCellImage{{1, 2, 3}, 50, 20, false, false};
  MediaItem item{"image1.png", {1, 2, 3}, "rId101", 1};
  const CellPictureMap pictures{{&cell, 0}};
  const std::vector<MediaItem> media{item};

  std::string out;
  write_table_cell(out, table, 0, 0, &cell, pictures, media);
  // The spacing has no exact line height here, as Word would clip an inline picture to it. The
  // picture is centred although the cell asks for the right.
  EXPECT_NE(out.find("<w:spacing w:before=\"0\" w:after=\"0\" /><w:jc w:val=\"center\" />"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<w:r><w:drawing><wp:inline"), std::string::npos);
  EXPECT_NE(out.find("r:embed=\"rId101\""), std::string::npos);

  // An anchored picture floats behind the text, centred on its column and paragraph. The size is
  // the same as inline, 50 * 12700 = 635000 by 20 * 12700 = 254000.
  cell.picture->anchored = true;
  out.clear();
  write_table_cell(out, table, 0, 0, &cell, pictures, media);
  EXPECT_NE(out.find("<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" "
                     "distR=\"0\" simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"1\" "
                     "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" "
                     "y=\"0\" /><wp:positionH relativeFrom=\"column\"><wp:align>center"
                     "</wp:align></wp:positionH><wp:positionV relativeFrom=\"paragraph\">"
                     "<wp:align>center</wp:align></wp:positionV><wp:extent cx=\"635000\" "
                     "cy=\"254000\" /><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" />"
                     "<wp:wrapNone /><wp:docPr id=\"1\" name=\"Picture 1\" /><a:graphic>"),
            std::string::npos)
      << out;
  EXPECT_TRUE(out.ends_with("</a:graphic></wp:anchor></w:drawing></w:r></w:p></w:tc>"));

  // A cell the map does not hold keeps its own alignment and has no picture.
  out.clear();
  // The cell still has its picture field set, so it is the map and not the field that decides.
  write_table_cell(out, table, 0, 0, &cell, {}, {});
  EXPECT_EQ(out.find("<w:drawing>"), std::string::npos);
  EXPECT_NE(out.find("<w:jc w:val=\"right\" />"), std::string::npos);
}

// The row count has to be cut before anything is laid out: 2^64 - 1 rows could be neither stored
// nor written. The limit met here is 2^18 = 262144 rows of one column.
TEST(TableXml, HugeGridIsBounded) {
  WordTable table;
  table.rows = std::numeric_limits<std::uint64_t>::max();
  table.columns = 1;
  const std::string xml = write(table);
  EXPECT_EQ(count(xml, "<w:tr>"), std::size_t{1} << 18);
}

} // namespace
} // namespace tolvex
