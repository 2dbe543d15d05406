/*
 * Checks the in-memory workbook and the conversions between numbers and cell text. The workbook
 * tests add a sheet, change it through the helpers and inspect its vectors directly, since the
 * helpers grow rows, cells and widths on demand. The number tests are tables of inputs and exact
 * results, covering writing a double, tidying digit text, and deciding whether a text may become a
 * number at all. The last of these depends on the first two ideas: a text whose digits a double
 * cannot give back is left as text.
 */
#include "xlsx/model.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(WorkbookModel, CellMutGrowsRowsAndCellsWithDefaults) {
  Workbook workbook;
  Worksheet& sheet = add_sheet(workbook, "Page 1");
  EXPECT_EQ(sheet.name, "Page 1");
  SheetCell& cell = cell_mut(sheet, 2, 1);
  cell.text = "x";

  // Indexes count from zero, so touching row 2, column 1 needs three rows and two cells in the
  // last one. The rows passed over get no cells.
  ASSERT_EQ(sheet.rows.size(), 3u);
  EXPECT_TRUE(sheet.rows[0].cells.empty());
  EXPECT_TRUE(sheet.rows[1].cells.empty());
  EXPECT_FALSE(sheet.rows[0].height.has_value());
  ASSERT_EQ(sheet.rows[2].cells.size(), 2u);
  const SheetCell& first = sheet.rows[2].cells[0];
  EXPECT_EQ(first, SheetCell{});
  EXPECT_FALSE(first.number.has_value());
  EXPECT_EQ(first.font_size, 11.0);
  EXPECT_FALSE(first.fill.has_value());
  EXPECT_EQ(first.vertical_align, VerticalAlign::Default);
  EXPECT_EQ(first.horizontal_align, HorizontalAlign::General);
  EXPECT_EQ(first.font_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(sheet.rows[2].cells[1].text, "x");

  // Touching an existing row or a lower one neither adds nor clears anything.
  row_mut(sheet, 1);
  // The cell is fetched again instead of through the earlier reference, which shows that the
  // stored text survived the row_mut call.
  EXPECT_EQ(cell_mut(sheet, 2, 1).text, "x");
  EXPECT_EQ(sheet.rows.size(), 3u);
  row_mut(sheet, 4);
  EXPECT_EQ(sheet.rows.size(), 5u);
}

TEST(WorkbookModel, SetCellReplacesTheWholeCell) {
  Workbook workbook;
  Worksheet& sheet = add_sheet(workbook, "S");
  SheetCell& old = cell_mut(sheet, 0, 0);
  old.text = "old";
  old.bold = true;
  SheetCell replacement;
  replacement.number = 4.5;
  // Writing column 3 first grows the row to four cells while the old cell still stands at column
  // 0. The next call must then drop both its text and its bold flag, which whole-cell equality
  // checks. The reference old is not used after this growth.
  set_cell(sheet, 0, 3, replacement);
  set_cell(sheet, 0, 0, replacement);
  EXPECT_EQ(sheet.rows[0].cells.size(), 4u);
  EXPECT_EQ(sheet.rows[0].cells[0], replacement);
  EXPECT_EQ(sheet.rows[0].cells[3], replacement);
}

TEST(WorkbookModel, WidenColumnKeepsTheLargestWidth) {
  Workbook workbook;
  Worksheet& sheet = add_sheet(workbook, "S");
  // Setting column 5 creates columns 0 to 4 with width 0.
  widen_column(sheet, 5, 3.0);
  EXPECT_EQ(sheet.column_widths, (std::vector<double>{0, 0, 0, 0, 0, 3}));
  widen_column(sheet, 5, 2.0);
  // NaN must neither replace a stored width, as here, nor enter a column that is still at 0, as
  // for column 1 below.
  widen_column(sheet, 5, kNaN);
  EXPECT_EQ(sheet.column_widths[5], 3.0);
  widen_column(sheet, 1, kNaN);
  EXPECT_EQ(sheet.column_widths[1], 0.0);
  widen_column(sheet, 5, 7.25);
  EXPECT_EQ(sheet.column_widths[5], 7.25);
  EXPECT_EQ(sheet.column_widths.size(), 6u);
}

TEST(WorkbookModel, SheetsKeepTheirOrder) {
  Workbook workbook;
  add_sheet(workbook, "a");
  Worksheet& second = add_sheet(workbook, "b");
  // The returned reference is the stored sheet itself, not a copy, so callers can fill it in
  // place.
  EXPECT_EQ(&second, &workbook.sheets.back());
  ASSERT_EQ(workbook.sheets.size(), 2u);
  EXPECT_EQ(workbook.sheets[0].name, "a");
  EXPECT_TRUE(second.rows.empty() && second.merges.empty() && second.column_widths.empty() &&
              second.images.empty());
}

TEST(NumberToText, IntegersPlainAndOthersShortestWithoutExponent) {
  struct Case {
    double value;
    const char* text;
  };
  // Digits are the shortest that read back to the same double, padded with zeros:
  // 1.2345678901234567e19 has 17 digits and gets three zeros, although doubles of that size are
  // multiples of 2048. Doubles near 1e15 lie 0.125 apart, so 1e15 + 0.5 is exact and keeps its
  // fraction. Minus zero loses its sign.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {42.0, "42"},
      {-7.0, "-7"},
      {1e15 - 1, "999999999999999"},
      {1e15, "1000000000000000"},
      {2.5e15, "2500000000000000"},
      {1e20, "100000000000000000000"},
      {1.2345678901234567e19, "12345678901234567000"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {-0.25, "-0.25"},
      {1.5e-7, "0.00000015"},
      {2.5e-7, "0.00000025"},
      {123456.789, "123456.789"},
      {1e15 + 0.5, "1000000000000000.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_to_text(c.value), c.text);
  }
  // The extremes of the range, far beyond the integer branch.
  EXPECT_EQ(number_to_text(-1e308), "-1" + std::string(308, '0'));
  EXPECT_EQ(number_to_text(5e-324), "0." + std::string(323, '0') + "5");
  // The largest double has 17 significant digits and 309 in all, hence 292 zeros.
  EXPECT_EQ(number_to_text(std::numeric_limits<double>::max()),
            "17976931348623157" + std::string(292, '0'));
}

TEST(NormalizeNumberText, CanonicalSignDigitsAndPoint) {
  // Zeros that carry no value go, a bare point gains a leading 0, and a zero result drops its
  // minus. Empty text and a lone minus give 0, and a second point ends the number, so 1.2.3
  // becomes 1.2.
  const std::pair<const char*, const char*> cases[] = {
      {"-007.500", "-7.5"}, {"-0.0", "0"},    {"-00", "0"}, {".5", "0.5"},
      {"5.", "5"},          {"", "0"},        {"-", "0"},   {"0100", "100"},
      {"-.50", "-0.5"},     {"1.2.3", "1.2"},
  };
  for (const auto& [input, output] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(normalize_number_text(input), output);
  }
}

TEST(ParseNumericText, NumbersRecognised) {
  struct Case {
    const char* text;
    double value;
  };
  // Parentheses mean negative, yet (-5) is -5 and not negated twice. Full-width digits may mix
  // with ASCII ones. The literals are split because a hex escape takes in every hex digit that
  // follows, so a 4 or 3 straight after it would join the escape.
  const Case cases[] = {
      {"1,234.50", 1234.5},
      {"\xEF\xBC\x88\xEF\xBC\x91\xEF\xBC\x8C\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94\xEF\xBC\x89",
       -1234}, // （１，２３４）
      {"(1,234)", -1234},
      {"(12.5)", -12.5},
      {"(-5)", -5},
      {" 42 ", 42},
      {"\xE3\x80\x80"
       "42\xE3\x80\x80",
       42},                                          // ideographic spaces
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93", 123}, // １２３
      {"\xEF\xBC\x91\xEF\xBC\x92"
       "3",
       123},                            // １２3
      {"\xEF\xBC\x8D\xEF\xBC\x95", -5}, // －５
      {"12,345", 12345},
      {"1,234,567.89", 1234567.89},
      {"-1,234", -1234},
      {"0", 0},
      {"0.5", 0.5},
      {".5", 0.5},
      {"5.", 5},
      {"-12.75", -12.75},
      {"12345678901234567000", 12345678901234567000.0},
      {"100000000000000000000", 1e20},
      {"9007199254740992", 9007199254740992.0},
      {"0.1", 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<double> parsed = parse_numeric_text(c.text);
    // Ends the test before an empty optional could be dereferenced below.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.value);
  }
}

TEST(ParseNumericText, MinusZeroIsNegativeZeroWrittenAsZero) {
  std::optional<double> parsed = parse_numeric_text("-0");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, 0.0);
  // Minus zero equals 0.0, so only the sign bit can tell the two apart.
  EXPECT_TRUE(std::signbit(*parsed));
  EXPECT_EQ(number_to_text(*parsed), "0");
}

TEST(ParseNumericText, TextsThatStayText) {
  // Near misses of the accepted forms: (5) stays text though (12.5) is a number, and 1,234. does
  // though 5. is a number. Groups must be one to three digits and then threes, without a leading
  // zero. 12345678901234567890 fails because its double is written back as 12345678901234567000.
  const char* const cases[] = {
      "(5)",
      "()",
      "(",
      "",
      "   ",
      "50%",
      "\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x85", // ５０％
      "% 5",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "\xEF\xBC\x91\xEF\xBC\x92"                          // split so that "a" ends the escape
      "a",                                                // １２a
      "\xEF\xBC\x88\xEF\xBC\x8D\xEF\xBC\x95\xEF\xBC\x89", // （－５）
      "(1,234\xEF\xBC\x89",                               // mixed parentheses
      "12,34",
      "1234,567",
      ",123",
      "0,123",
      "1,234.",
      "1.234,5",
      "1,234.5.6",
      "1,,234",
      "01,234",
      "007",
      "00.5",
      "+5",
      "1e3",
      "1E+5",
      "inf",
      "NaN",
      "1 234",
      "--5",
      "\xE2\x88\x92"
      "5", // U+2212 minus sign
      "1.2.3",
      ".",
      "-",
      "(-)",
      "12345678901234567890",
      "9007199254740993", // 2^53 + 1: the nearest double is 2^53
      "0.10000000000000001",
      "-1,234,567,890,123,456,789",
      "1234567890123456789012345", // 25 bytes
      "\xFF"
      "5",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_numeric_text(text).has_value());
  }
}

} // namespace
} // namespace tolvex
