/*
 * Checks how a worksheet becomes XML, from escaping, number and reference helpers up to whole
 * sheet parts, by comparing exact strings, so a changed space or attribute order fails. The sheet
 * tests build a Worksheet, write it together with a StyleRegistry, and compare either the whole
 * part or the rows that sheet_data cuts out. Writing has a side effect that several tests rely on:
 * cells register their fonts, fills and formats in the registry, and the resulting index appears
 * as the s attribute. Each test therefore starts with a fresh registry, and the last one shares a
 * registry between two sheets to pin the numbering across them.
 */
#include "xlsx/sheet_xml.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The opening shared by sheets without a drawing. It stops right before the optional cols element,
// so a test appends whatever follows. A sheet with a drawing can't use it, because the extra
// namespace sits inside the worksheet start tag.
const std::string kSheetHead =
    std::string(kXlsxDeclaration) +
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<sheetViews><sheetView workbookViewId="0" /></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="15" />)";

// The text between "<sheetData>" and "</sheetData>".
std::string sheet_data(const std::string& xml) {
  const std::size_t begin = xml.find("<sheetData>");
  const std::size_t end = xml.find("</sheetData>");
  // Returning a readable marker keeps a missing element an ordinary failed comparison; substr with
  // npos as its start would throw instead.
  if (begin == std::string::npos || end == std::string::npos) return "(no sheetData)";
  // 11 is the length of the start tag "<sheetData>", angle brackets included.
  return xml.substr(begin + 11, end - begin - 11);
}

TEST(XlsxXml, EscapesAndDeclaration) {
  EXPECT_EQ(kXlsxDeclaration.size(), 55u);
  std::string out;
  // The attribute writer supplies the leading space itself. It escapes the double quote because
  // that is its delimiter, while the text writer below leaves the quote alone; the apostrophe
  // needs no escape in either.
  xlsx_write_attribute(out, "name", R"(a"b&c<d>e'f)");
  EXPECT_EQ(out, R"( name="a&quot;b&amp;c&lt;d&gt;e'f")");
  out.clear();
  xlsx_write_escaped_text(out, R"(a"b&c<d>e'f)");
  EXPECT_EQ(out, R"(a"b&amp;c&lt;d&gt;e'f)");
  out.clear();
  xlsx_write_end_tag(out, "sheetData");
  EXPECT_EQ(out, "</sheetData>");
}

TEST(XlsxXml, StripInvalidXmlCharsKeepsOnlyTheBasicPlaneCharactersXmlAllows) {
  // The first literal is split because a hex escape takes every hex digit after it, so "\x01b"
  // would be a single character. The string with a zero byte gets an explicit length, since
  // construction from a plain literal would stop at that byte. A malformed byte such as 0xFF is
  // replaced by U+FFFD, whereas well-formed but disallowed characters vanish.
  const std::pair<std::string, std::string> cases[] = {
      {"a\x01"
       "b",
       "ab"},
      {"smile \xF0\x9F\x98\x80!", "smile !"}, // U+1F600 dropped
      {"\t\n\r", "\t\n\r"},
      {"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xEF\xBF\xBE\xEF\xBF\xBF",
       "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"}, // U+D7FF, U+E000, U+FFFD kept; U+FFFE, U+FFFF not
      {std::string("x\0y", 3), "xy"},
      {"a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& [input, kept] : cases) {
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(strip_invalid_xml_chars(input), kept);
  }
}

TEST(XlsxXml, FloatToTrimmedText) {
  // Two decimals, then trailing zeros and a bare point are removed: 0.004 gives 0.00 and then "0".
  // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit, 0.12 and
  // 0.38. 2.675 is stored slightly below its decimal value and therefore gives 2.67.
  const std::pair<double, const char*> cases[] = {
      {8.43, "8.43"},  {15.0, "15"},    {10.5, "10.5"}, {0.0, "0"},      {12.345, "12.35"},
      {0.125, "0.12"}, {0.375, "0.38"}, {100.0, "100"}, {2.675, "2.67"}, {1e6, "1000000"},
      {0.004, "0"},    {9.999, "10"},   {-1.5, "-1.5"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(float_to_trimmed_text(value), text);
  }
}

TEST(XlsxXml, CellReferences) {
  // Row and column count from 0. Letters have no zero digit: 26 one-letter and 676 two-letter
  // names cover columns 0 to 701, so 702 starts at AAA. The last case needs the row number
  // computed in more than 32 bits, as 0xFFFFFFFF + 1 would wrap to 0.
  const std::tuple<std::uint32_t, std::uint32_t, const char*> cases[] = {
      {0, 0, "A1"},
      {0, 25, "Z1"},
      {0, 26, "AA1"},
      {0, 27, "AB1"},
      {0, 701, "ZZ1"},
      {0, 702, "AAA1"},
      {4, 27, "AB5"},
      {1048575, 16383, "XFD1048576"},
      {0xFFFFFFFF, 0xFFFFFFFF, "MWLQKWV4294967296"},
  };
  for (const auto& [row, column, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(cell_reference(row, column), text);
  }
}

TEST(StyleRegistry, FontSizeKeys) {
  // The key is the size in tenths of a point, held between 60 and 720: 10.25 gives 102.5 and
  // rounds to 103, 5.0 gives 50 and is raised to 60. NaN and infinity fall back to 110, but 1e300
  // is finite and is limited to 720, which must happen before the conversion to int because the
  // value would not fit.
  const std::pair<double, int> cases[] = {
      {11.0, 110},  {10.25, 103}, {5.0, 60},
      {100.0, 720}, {kNaN, 110},  {std::numeric_limits<double>::infinity(), 110},
      {-3.0, 60},   {1e300, 720}, {9.5, 95},
  };
  for (const auto& [size, key] : cases) {
    SCOPED_TRACE(size);
    EXPECT_EQ(font_size_key(size), key);
  }
}

TEST(StyleRegistry, StartsWithTheDefaultFontAndFormatAndFindsEntriesAgain) {
  StyleRegistry styles;
  ASSERT_EQ(styles.fonts().size(), 1u);
  EXPECT_EQ(styles.fonts()[0], (FontKey{110, {0, 0, 0}, false, false}));
  EXPECT_TRUE(styles.fills().empty());
  ASSERT_EQ(styles.cell_xfs().size(), 1u);
  EXPECT_EQ(styles.cell_xfs()[0], CellXf{});

  // A default cell maps to format 0, which exists from the start, so plain cells add nothing to
  // the registry.
  EXPECT_EQ(styles.register_cell(SheetCell{}), 0u);
  SheetCell red;
  red.fill = Rgb{255, 0, 0};
  SheetCell blue;
  blue.fill = Rgb{0, 0, 255};
  EXPECT_EQ(styles.register_cell(red), 1u);
  EXPECT_EQ(styles.register_cell(blue), 2u);
  // Registering the same look again returns the earlier index instead of adding an entry, even
  // with another format registered in between.
  EXPECT_EQ(styles.register_cell(red), 1u);
  EXPECT_EQ(styles.fills(), (std::vector<Rgb>{{255, 0, 0}, {0, 0, 255}}));
  // Same font and fill, other border: a new format on the same entries.
  red.border = true;
  EXPECT_EQ(styles.register_cell(red), 3u);
  EXPECT_EQ(styles.fills().size(), 2u);
  EXPECT_EQ(styles.fonts().size(), 1u);
  // A font differing in one field only is a new font.
  SheetCell italic;
  italic.italic = true;
  EXPECT_EQ(styles.register_cell(italic), 4u);
  // Font 0 is the default, so the first additional font gets index 1 although its format is
  // already number 4.
  EXPECT_EQ(styles.cell_xfs()[4].font, 1u);
  SheetCell small;
  // 10.96 * 10 = 109.6 rounds to 110. Sizes are compared by key, so a tiny difference does not
  // produce a new font.
  small.font_size = 10.96; // key 110: the default font
  EXPECT_EQ(styles.register_cell(small), 0u);
}

TEST(Worksheet, WholePartOfASmallSheet) {
  Worksheet sheet;
  // A width of 0 means no col element. Index 1 becomes column 2 and index 3 becomes column 4,
  // because the file counts columns from 1.
  sheet.column_widths = {0, 12.5, 0, 8};
  row_mut(sheet, 0).height = 20.25;
  cell_mut(sheet, 0, 0).text = "Name & <id>";
  cell_mut(sheet, 0, 1).number = 42.0;
  SheetCell& bold = cell_mut(sheet, 1, 2);
  bold.text = "x";
  bold.bold = true;
  row_mut(sheet, 2); // blank row after a table
  // A range is first row, first column, last row, last column, counted from 0, so {1, 2, 1, 3} is
  // C2:D2. The first range covers a single cell and is neither written nor included in the count.
  sheet.merges = {{0, 0, 0, 0}, {1, 2, 1, 3}};

  StyleRegistry styles;
  const std::string xml = write_worksheet_xml(sheet, styles, false);
  EXPECT_EQ(
      xml,
      kSheetHead +
          R"(<cols><col min="2" max="2" width="12.5" customWidth="1" />)"
          R"(<col min="4" max="4" width="8" customWidth="1" /></cols>)"
          R"(<sheetData><row r="1" ht="20.25" customHeight="1">)"
          R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve">Name &amp; &lt;id&gt;</t></is></c>)"
          R"(<c r="B1"><v>42</v></c></row>)"
          R"(<row r="2"><c r="C2" s="1" t="inlineStr"><is><t xml:space="preserve">x</t></is></c></row>)"
          R"(<row r="3" /></sheetData>)"
          R"(<mergeCells count="1"><mergeCell ref="C2:D2" /></mergeCells>)"
          R"(</worksheet>)");
}

// The drawing parts depend on the flag passed in, not on the sheet's images: this sheet has none
// and still gets them. Without rows, sheetData is written as an empty pair of tags.
TEST(Worksheet, DrawingAddsTheNamespaceAndElement) {
  Worksheet sheet;
  StyleRegistry styles;
  const std::string xml = write_worksheet_xml(sheet, styles, true);
  EXPECT_EQ(xml,
            std::string(kXlsxDeclaration) +
                R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                R"(<sheetViews><sheetView workbookViewId="0" /></sheetViews>)"
                R"(<sheetFormatPr defaultRowHeight="15" /><sheetData></sheetData>)"
                R"(<drawing r:id="rId1" /></worksheet>)");
}

TEST(Worksheet, RowsWithoutContentAreWrittenEmptyAndRegisterNothing) {
  Worksheet sheet;
  // Bold, italic, alignment and wrapping show nothing without a value, so a row holding just such
  // cells counts as having no content. The registry must stay untouched too, which the size checks
  // at the end confirm.
  for (std::uint32_t column = 0; column < 4; ++column) {
    SheetCell& cell = cell_mut(sheet, 0, column);
    cell.bold = column == 0;
    cell.italic = column == 1;
    cell.horizontal_align = HorizontalAlign::Right;
    cell.wrap_text = column == 3;
  }
  row_mut(sheet, 0).height = 0; // not above 0: no height written
  // NaN fails every ordered comparison, so a test for a height above 0 rejects it just as it
  // rejects 0.
  row_mut(sheet, 1).height = kNaN;
  StyleRegistry styles;
  EXPECT_EQ(sheet_data(write_worksheet_xml(sheet, styles, false)), R"(<row r="1" /><row r="2" />)");
  EXPECT_EQ(styles.fonts().size(), 1u);
  EXPECT_EQ(styles.cell_xfs().size(), 1u);
}

TEST(Worksheet, EmptyCellsAreWrittenOnlyWithAFormat) {
  Worksheet sheet;
  // One cell with text makes the whole row count as having content, and then the empty bold cell
  // beside it is written as well, unlike in the test before. Rows 1 to 3 were never set but still
  // appear as empty elements.
  cell_mut(sheet, 3, 0).text = "t";
  cell_mut(sheet, 3, 1).bold = true; // empty, plain format except bold: s="1"
  cell_mut(sheet, 3, 2).border = true;
  cell_mut(sheet, 3, 3) = SheetCell{}; // plain and empty: left out
  StyleRegistry styles;
  EXPECT_EQ(sheet_data(write_worksheet_xml(sheet, styles, false)),
            R"(<row r="1" /><row r="2" /><row r="3" />)"
            R"(<row r="4"><c r="A4" t="inlineStr"><is><t xml:space="preserve">t</t></is></c>)"
            R"(<c r="B4" s="1" /><c r="C4" s="2" /></row>)");
}

TEST(Worksheet, CellValues) {
  struct Case {
    SheetCell cell;
    const char* written; // the cell element of A1
  };
  // Sets a text as well, to pin that a number takes precedence over the text of the same cell.
  auto number = [](double value) {
    SheetCell cell;
    cell.number = value;
    cell.text = "ignored";
    return cell;
  };
  auto text = [](std::string value) {
    SheetCell cell;
    cell.text = std::move(value);
    return cell;
  };
  // Numbers are written without an exponent, whether large (1e15) or small (2.5e-7), and negative
  // zero loses its sign.
  const Case cases[] = {
      {number(42.0), R"(<c r="A1"><v>42</v></c>)"},
      {number(0.1), R"(<c r="A1"><v>0.1</v></c>)"},
      {number(1e15), R"(<c r="A1"><v>1000000000000000</v></c>)"},
      {number(2.5e-7), R"(<c r="A1"><v>0.00000025</v></c>)"},
      {number(-0.0), R"(<c r="A1"><v>0</v></c>)"},
      {text("say \"hi\" \xF0\x9F\x98\x80\x01"),
       R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve">say "hi" </t></is></c>)"},
      // Made only of dropped characters: not empty before filtering, so written empty.
      {text("\x01\xF0\x9F\x98\x80"),
       R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve"></t></is></c>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Worksheet sheet;
    set_cell(sheet, 0, 0, c.cell);
    StyleRegistry styles;
    EXPECT_EQ(sheet_data(write_worksheet_xml(sheet, styles, false)),
              std::string(R"(<row r="1">)") + c.written + "</row>");
  }
}

TEST(Worksheet, NoColsOrMergesWhenNothingToWrite) {
  Worksheet sheet;
  sheet.column_widths = {0, 0};
  // The sole merge covers one cell, so the mergeCells element must be absent altogether instead of
  // having a count of 0. The same holds for cols when every width is 0.
  sheet.merges = {{2, 3, 2, 3}};
  cell_mut(sheet, 0, 702).text = "far";
  StyleRegistry styles;
  const std::string xml = write_worksheet_xml(sheet, styles, false);
  EXPECT_EQ(xml, kSheetHead +
                     R"(<sheetData><row r="1"><c r="AAA1" t="inlineStr"><is>)"
                     R"(<t xml:space="preserve">far</t></is></c></row></sheetData></worksheet>)");
}

TEST(Worksheet, MultiCellMergesKeepStoredOrder) {
  // The last range ends before it starts and is dropped along with the single-cell ones, leaving
  // indices 1 and 3.
  const std::vector<MergeRange> merges = {
      {0, 0, 0, 0}, {5, 1, 6, 1}, {3, 3, 3, 3}, {0, 2, 0, 4}, {7, 7, 2, 2}};
  const std::vector<const MergeRange*> kept = multi_cell_merges(merges);
  ASSERT_EQ(kept.size(), 2u);
  // The result points into the caller's vector, so that vector must outlive it and must not be
  // resized meanwhile.
  EXPECT_EQ(kept[0], &merges[1]);
  EXPECT_EQ(kept[1], &merges[3]);
}

// What lies past the last row or column a worksheet holds is left out, and a
// cell text is cut at the characters a cell holds, so the package opens
// without repair whatever the model holds.
TEST(Worksheet, NothingPastTheSheetsBounds) {
  Worksheet sheet;
  // Indices count from 0, so the last column allowed is kMaxSheetColumns - 1 and kMaxSheetColumns
  // is the first one beyond.
  cell_mut(sheet, 0, kMaxSheetColumns - 1).text = "last";
  cell_mut(sheet, 0, kMaxSheetColumns).text = "beyond";
  widen_column(sheet, kMaxSheetColumns, 5);
  // The second and third ranges start inside the sheet and end one column or row past it. They are
  // dropped whole, not trimmed, so the count is 1.
  sheet.merges = {{0, 0, 1, 1},
                  {0, kMaxSheetColumns - 1, 0, kMaxSheetColumns},
                  {kMaxSheetRows - 1, 0, kMaxSheetRows, 0}};
  cell_mut(sheet, 1, 0).text = std::string(kMaxCellTextChars, 'a') + "bcd";
  cell_mut(sheet, kMaxSheetRows, 0).text = "below";
  StyleRegistry styles;
  const std::string xml = write_worksheet_xml(sheet, styles, false);
  EXPECT_NE(xml.find("XFD1"), std::string::npos);
  EXPECT_EQ(xml.find("beyond"), std::string::npos);
  EXPECT_EQ(xml.find("<cols>"), std::string::npos);
  EXPECT_NE(xml.find(R"(<mergeCells count="1"><mergeCell ref="A1:B2" /></mergeCells>)"),
            std::string::npos);
  // The closing tag straight after the last allowed character proves that the three extra letters
  // were cut.
  EXPECT_NE(xml.find(std::string(kMaxCellTextChars, 'a') + "</t>"), std::string::npos);
  EXPECT_NE(xml.find(R"(<row r="1048576" />)"), std::string::npos);
  EXPECT_EQ(xml.find("below"), std::string::npos);
  EXPECT_EQ(fit_cell_text("a\x01"
                          "b"),
            "ab");
}

TEST(Worksheet, StyleIdsAreFirstSeenAcrossSheetsInOrder) {
  Worksheet first;
  // With the shared registry, italic becomes 1 and the fill 2. The second sheet then meets the
  // fill again as 2, the border as new format 3 and italic again as 1, giving four formats with
  // the default.
  cell_mut(first, 0, 0).italic = true;
  cell_mut(first, 0, 0).text = "a";
  cell_mut(first, 0, 1).fill = Rgb{1, 2, 3};
  Worksheet second;
  cell_mut(second, 0, 0).fill = Rgb{1, 2, 3};
  cell_mut(second, 0, 1).border = true;
  cell_mut(second, 0, 2).italic = true;
  cell_mut(second, 0, 2).number = 1;
  // An image in the sheet is what makes write_worksheet_parts ask for the drawing element; the
  // first sheet has none.
  second.images.push_back(SheetImage{});

  const std::vector<std::pair<std::string, const Worksheet*>> sheets = {{"one", &first},
                                                                        {"two", &second}};
  StyleRegistry styles;
  const std::vector<std::string> parts = write_worksheet_parts(sheets, styles);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(sheet_data(parts[0]),
            R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve">a</t></is></c>)"
            R"(<c r="B1" s="2" /></row>)");
  EXPECT_EQ(sheet_data(parts[1]), R"(<row r="1"><c r="A1" s="2" /><c r="B1" s="3" />)"
                                  R"(<c r="C1" s="1"><v>1</v></c></row>)");
  EXPECT_EQ(parts[0].find("<drawing"), std::string::npos);
  EXPECT_NE(parts[1].find(R"(<drawing r:id="rId1" />)"), std::string::npos);
  EXPECT_EQ(styles.cell_xfs().size(), 4u);
}

} // namespace
} // namespace tolvex
