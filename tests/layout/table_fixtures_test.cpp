// Tables of files written by real producers (tests/fixtures/tables, made by the
// scripts there), against the tables the producers were given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/detect_tables.h"
#include "layout/layout.h"
#include "support/page_layouts.h"

namespace tolvex {
namespace {

PageLayout first_page(const std::string& name, std::size_t index = 0) {
  return test::fixture_page("tables/" + name, index);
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

using Grid = std::vector<std::vector<std::string>>;

// The cells' texts at their top-left grid positions; positions a span covers
// hold "~".
Grid texts_of(const Table& table) {
  Grid grid(table.rows, std::vector<std::string>(table.columns, "~"));
  for (const TableCell& cell : table.cells)
    grid.at(cell.row).at(cell.column) = cell.text;
  return grid;
}

using Detector = std::vector<Table> (*)(std::span<const PaintedPath>, std::span<const TextLine>,
                                        double, double);
constexpr Detector kDetectors[] = {detect_tables_for_excel, detect_tables_for_word_flowing,
                                   detect_tables_for_word_precise};

std::vector<Table> detect(const PageLayout& page, Detector detector) {
  return detector(page.paths, page.lines, page.width, page.height);
}

// Every entry point finds exactly one table on the page, with these texts.
void expect_one_table(const PageLayout& page, const Grid& expected) {
  for (Detector detector : kDetectors) {
    const std::vector<Table> tables = detect(page, detector);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(texts_of(tables[0]), expected);
  }
}

TEST(TableFixtures, RowBackgroundsLowerThanTheirTextAreNoRulesThroughIt) {
  // Each 7.56-point row is filled behind its text; the fills are backgrounds,
  // so every TOTAL line stays a row of its own under the row it sums.
  const PageLayout page = first_page("shaded_rows.pdf");
  for (Detector detector : kDetectors) {
    const std::vector<Table> tables = detect(page, detector);
    ASSERT_EQ(tables.size(), 1u);
    const Grid grid = texts_of(tables[0]);
    ASSERT_EQ(grid.size(), 12u);
    EXPECT_EQ(grid[1],
              (std::vector<std::string>{"ADAMS, JOHN", "", "BOSTON, MA", "MEALS", "$51.24"}));
    EXPECT_EQ(grid[2], (std::vector<std::string>{"TOTAL", "", "", "", "$51.24"}));
    EXPECT_EQ(grid[6],
              (std::vector<std::string>{"CLARK, PAUL", "", "AUSTIN, TX", "TRAVEL", "$12.40"}));
    EXPECT_EQ(grid[7], (std::vector<std::string>{"TOTAL", "", "", "", "$97.40"}));
    EXPECT_EQ(grid[11], (std::vector<std::string>{"TOTAL", "", "", "", "$20.39"}));
  }
}

const Grid kIndicators = {{"Indicator", "2014", "2013", "2012", "2011", "2010"},
                          {"Gross product", "2.6", "3.2", "3.0", "4.2", "5.8"},
                          {"Per head", "0.7", "1.3", "1.1", "2.3", "3.8"},
                          {"Business sector", "2.5", "3.4", "2.9", "4.5", "6.8"},
                          {"Industry", "0.3", "3.2", "2.9", "0.0", "12.0"},
                          {"Building", "-1.7", "1.3", "6.8", "11.6", "11.2"},
                          {"Exports", "0.6", "1.5", "0.9", "6.5", "15.1"}};

TEST(TableFixtures, ValuesOfColumnsRuledInTheHeaderOnlyStayApart) {
  // The year columns are ruled in the header; in the body their values stand
  // apart without lines and keep one cell each rather than one across five.
  // Every position holds a cell of its own: texts_of marks spanned ones "~".
  expect_one_table(first_page("grouped_numbers.pdf"), kIndicators);
}

TEST(TableFixtures, BodyReadFromItsTextBelowARuledHeader) {
  // Only the header is ruled into columns; the body, one frame-wide cell of the
  // ruled grid, is read in columns from its text rather than lost.
  expect_one_table(first_page("ruled_header_only.pdf"), kIndicators);
}

TEST(TableFixtures, HeaderCellOverTwoRowsIsNoTitle) {
  // The title row goes; the header, one cell over the two rows a short rule
  // divides, stays with the rows it covers.
  const PageLayout page = first_page("header_block.pdf");
  for (Detector detector : kDetectors) {
    const std::vector<Table> tables = detect(page, detector);
    ASSERT_EQ(tables.size(), 1u);
    const Table& table = tables[0];
    ASSERT_EQ(table.rows, 6u);
    ASSERT_EQ(table.columns, 5u);
    const Grid grid = texts_of(table);
    EXPECT_EQ(grid[0][0], "Revenue Capital Total\nState Medical Family Medical Family");
    EXPECT_EQ(grid[2], (std::vector<std::string>{"Assam", "14,874", "2,554", "161", "0"}));
    EXPECT_EQ(grid[5], (std::vector<std::string>{"Goa", "4,055", "110", "330", "0"}));
    for (const TableCell& cell : table.cells) {
      if (cell.row == 0 && cell.column == 0) {
        EXPECT_EQ(cell.row_span, 2u);
        EXPECT_EQ(cell.column_span, 5u);
      }
    }
    EXPECT_NEAR(table.y1, 700, 0.5);
  }
}

TEST(TableFixtures, TightlySetRowsOfNumbersStayRows) {
  // Rows 9.5 apart at 8 points touch; each holds its own values. The group
  // headings run across the lines inside their group and make a row of their
  // own, each one cell over its two columns.
  expect_one_table(first_page("tight_rows.pdf"),
                   {{"", "2005", "~", "2010", "~"},
                    {"Category", "Estimate", "Margin", "Estimate", "Margin"},
                    {"All people", "18.6", "0.3", "18.1", "0.3"},
                    {"Male", "17.9", "0.4", "17.6", "0.4"},
                    {"Female", "19.0", "0.3", "18.3", "0.4"},
                    {"White", "17.9", "0.3", "17.4", "0.3"},
                    {"Black", "23.2", "0.7", "22.2", "0.7"},
                    {"Asian", "14.5", "1.3", "14.5", "1.1"},
                    {"Hispanic", "18.4", "0.9", "17.8", "0.7"}});
}

TEST(TableFixtures, TablesSetTightlyBetweenNotesAreFoundOneByOne) {
  // Two tables laid out by text, between titles, notes and footnotes set as
  // tightly as their rows: each is found with its own columns, the leader dots
  // end the labels before their totals, and the footnotes and the next header
  // between two rules make no table.
  const PageLayout page = first_page("stacked_tables.pdf");
  for (Detector detector : kDetectors) {
    const std::vector<Table> tables = detect(page, detector);
    ASSERT_EQ(tables.size(), 2u);
    const Grid first = texts_of(tables[0]);
    ASSERT_EQ(first.size(), 11u);
    EXPECT_EQ(first[0],
              (std::vector<std::string>{"Offense charged", "Total", "Under 18", "18 and over"}));
    ASSERT_EQ(first[1].size(), 4u);
    EXPECT_TRUE(first[1][0].starts_with("Total . . ."));
    EXPECT_EQ(first[1][1], "11,062.6");
    EXPECT_EQ(first[10][3], "144.7");
    const Grid second = texts_of(tables[1]);
    ASSERT_EQ(second.size(), 12u);
    ASSERT_EQ(second[2].size(), 5u);
    EXPECT_TRUE(second[2][0].starts_with("Total . . ."));
    EXPECT_EQ(second[2][1], "10,690,561");
    EXPECT_EQ(second[11][4], "2,300");
  }
}

TEST(TableFixtures, RowShownAsOneStringIsCutAtTheColumnLines) {
  // Each row of a Courier report is one string; the grid's column lines fall
  // in the spaces between its fields. Fully ruled (page 1) or with the body's
  // rows unruled (page 2), every field gets its own cell.
  const Grid expected = {{"Region", "Units", "Share"},
                         {"North", "1,204", "31.5"},
                         {"South", "987", "25.8"},
                         {"East coast", "1,633", "42.7"}};
  for (std::size_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    expect_one_table(first_page("report_grid.pdf", index), expected);
  }
}

TEST(TableFixtures, LabelRunningIntoTheNextCellStaysWhole) {
  // A spreadsheet label longer than its column runs on into the empty cell
  // beside it, cut there inside a word: it stays whole in its own cell. The
  // label clipped at a filled neighbour keeps what is shown of it.
  expect_one_table(first_page("overflow.pdf"), {{"Region", "Q1", "Q2", "Q3"},
                                                {"North and th", "12", "15", "19"},
                                                {"South", "7", "9", ""},
                                                {"East coast and hinterla", "", "3", "4"},
                                                {"West", "21", "25", "27"}});
}

TEST(TableFixtures, SidewaysTableIsReadAlongItsText) {
  // A ruled table whose text runs up the page (stored with /Rotate 90 so that
  // it reads upright on screen) and one whose text runs down it: given every
  // line of the page, each is read in rows and columns along its text.
  const Grid expected = {{"Region", "Units", "Share"},
                         {"North", "1,204", "31.5"},
                         {"South", "987", "25.8"},
                         {"East and coast", "1,633", "42.7"}};
  for (std::size_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    const PageLayout page = first_page("sideways_table.pdf", index);
    for (Detector detector : kDetectors) {
      const std::vector<Table> tables = detect(page, detector);
      ASSERT_EQ(tables.size(), 1u);
      const Table& table = tables[0];
      EXPECT_EQ(texts_of(table), expected);
      // The box is the table's place on the page; the widths run along the text.
      EXPECT_NEAR(table.x1 - table.x0, 4 * 18, 12);
      EXPECT_NEAR(table.y1 - table.y0, 260, 1);
      ASSERT_EQ(table.column_widths.size(), 3u);
      EXPECT_NEAR(table.column_widths[0], 120, 0.5);
      EXPECT_TRUE(table.column_rule_pieces.empty());
    }
  }
}

TEST(TableFixtures, TableOfContentsIsNoTable) {
  // Entries with their page numbers at a right tab stop under a ruled heading.
  const PageLayout page = first_page("contents.pdf");
  for (Detector detector : kDetectors)
    EXPECT_TRUE(detect(page, detector).empty());
}

} // namespace
} // namespace tolvex
