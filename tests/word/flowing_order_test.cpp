#include "word/flowing_order.h"

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"

namespace tolvex {
namespace {

using test::image_at;

// A text area from 72 to 540 (468 wide) with a pitch of 14 on a 792 page.
const FlowPage kPage{TextArea{72, 540, 468, 72, 14}, 648, 792};

StyledLine line(std::string text, double x0, double x1, double top, double size = 12) {
  StyledLine styled;
  TextRun run;
  run.text = text;
  run.x = x0;
  run.width = x1 - x0;
  run.size = size;
  run.y = top - 0.85 * size;
  styled.line.text = text;
  styled.line.runs.push_back(run);
  styled.line.x0 = x0;
  styled.line.x1 = x1;
  styled.line.y1 = top;
  styled.line.y0 = top - 1.1 * size;
  styled.line.size = size;
  styled.size = size;
  styled.baseline = run.y;
  StyledSpan span;
  span.run = run;
  styled.spans.push_back(span);
  return styled;
}

bool joins(const StyledLine& prev, const StyledLine& cur, double pitch = 14) {
  const std::vector<StyledLine> lines = {prev};
  const std::vector<std::size_t> block = {0};
  return line_joins_block(lines, block, cur, 468, pitch);
}

TEST(FlowingOrder, LinesJoinByDistanceAndSize) {
  const StyledLine full = line("full width prose", 72, 540, 700);
  EXPECT_TRUE(joins(full, line("next", 72, 540, 686)));
  EXPECT_FALSE(joins(full, line("far", 72, 540, 670))); // 30 apart
  EXPECT_TRUE(joins(full, line("level", 72, 540, 700.4)));
  EXPECT_FALSE(joins(full, line("above", 72, 540, 700.6)));
  EXPECT_TRUE(joins(line("a", 72, 540, 700, 11), line("b", 72, 540, 686, 11.8)));
  EXPECT_FALSE(joins(line("a", 72, 540, 700, 11), line("b", 72, 540, 686, 12)));
  // A list item starts a block of its own; so does a line in large type.
  EXPECT_FALSE(joins(full, line("2. Second step", 72, 540, 686)));
  StyledLine large = line("large", 72, 540, 686);
  large.large = true;
  EXPECT_FALSE(joins(full, large));
  StyledLine bordered = line("bordered", 72, 540, 686);
  bordered.border = ParagraphBorder{"000000", 1};
  EXPECT_FALSE(joins(full, bordered));
}

TEST(FlowingOrder, LinesJoinByEdges) {
  // A two-line centred heading: the second line is indented but centred.
  EXPECT_TRUE(joins(line("A heading in", 200, 412, 700), line("two lines", 230, 382, 686)));
  // A short line after a short line at the left edge does not continue it.
  EXPECT_FALSE(joins(line("short", 72, 200, 700), line("other", 72, 300, 686)));
  // A first line indented after a full line whose right edge differs: no.
  EXPECT_FALSE(joins(line("end of a paragraph", 72, 300, 700), line("New", 90, 540, 686)));
  // After a full line, a line at the left edge continues.
  EXPECT_TRUE(joins(line("full", 72, 540, 700), line("last", 72, 200, 686)));
}

Table table_at(double x0, double y0, std::vector<double> widths, std::vector<double> heights,
               double text_size = 10) {
  Table table;
  table.column_widths = std::move(widths);
  table.row_heights = std::move(heights);
  table.rows = table.row_heights.size();
  table.columns = table.column_widths.size();
  table.x0 = x0;
  table.y0 = y0;
  double w = 0;
  for (double c : table.column_widths)
    w += c;
  double h = 0;
  for (double r : table.row_heights)
    h += r;
  table.x1 = x0 + w;
  table.y1 = y0 + h;
  table.text_size = text_size;
  for (std::uint64_t r = 0; r < table.rows; ++r) {
    for (std::uint64_t c = 0; c < table.columns; ++c) {
      TableCell cell;
      cell.row = r;
      cell.column = c;
      cell.text = "cell";
      CellRun run;
      run.text = "cell";
      run.size = text_size;
      cell.lines.push_back({run});
      table.cells.push_back(cell);
    }
  }
  return table;
}

TEST(FlowingOrder, TablesScaledAndRowsFitted) {
  // Wider than the text: scaled to it.
  const WordTable wide = flowing_table(table_at(50, 400, {300, 300}, {20}), kPage.area, {});
  EXPECT_DOUBLE_EQ(wide.column_widths[0] + wide.column_widths[1], 468);
  EXPECT_EQ(wide.alignment, ParagraphAlignment::Left);
  EXPECT_FALSE(wide.floating);
  // Half the text width in the middle: centred without indent.
  const WordTable centred = flowing_table(table_at(189, 400, {117, 117}, {20}), kPage.area, {});
  EXPECT_EQ(centred.alignment, ParagraphAlignment::Center);
  EXPECT_EQ(centred.indent, 0);
  const WordTable indented = flowing_table(table_at(100, 400, {117, 117}, {20}), kPage.area, {});
  EXPECT_EQ(indented.alignment, ParagraphAlignment::Left);
  EXPECT_EQ(indented.indent, 28);
  // One line of size 10: a row 40 high becomes 14, one 8 high 10.5; a row the
  // heights lack is 12 high before fitting.
  Table rows = table_at(72, 400, {100}, {40, 8});
  rows.rows = 3;
  const WordTable fitted = flowing_table(rows, kPage.area, {});
  ASSERT_EQ(fitted.row_heights.size(), 3u);
  EXPECT_DOUBLE_EQ(fitted.row_heights[0], 14);
  EXPECT_DOUBLE_EQ(fitted.row_heights[1], 10.5);
  EXPECT_DOUBLE_EQ(fitted.row_heights[2], 12);
  // Rule flags only when complete.
  rows.row_rules = {true, true, true, true};
  rows.column_rules = {true, false};
  ASSERT_TRUE(flowing_table(rows, kPage.area, {}).rules);
  rows.column_rules.pop_back();
  EXPECT_FALSE(flowing_table(rows, kPage.area, {}).rules);
}

const WordParagraph& paragraph_at(const WordSection& section, std::size_t i) {
  return std::get<ParagraphBlock>(section.blocks.at(i)).paragraph;
}

TEST(FlowingOrder, ImageRowsShareAParagraph) {
  const std::vector<PlacedImage> images = {image_at(100, 300, 200, 400),
                                           image_at(300, 300, 400, 380)};
  const std::vector<std::vector<std::size_t>> rows = {{1, 0}};
  FlowContent content;
  content.images = images;
  content.image_rows = rows;
  WordSection section;
  EXPECT_EQ(emit_flow(section, content, kPage, {}), 2u);
  ASSERT_EQ(section.blocks.size(), 1u);
  const WordParagraph& p = paragraph_at(section, 0);
  EXPECT_EQ(p.indent_left, 28);
  EXPECT_EQ(p.tab_stops, (std::vector<double>{228}));
  ASSERT_EQ(p.runs.size(), 3u);
  EXPECT_TRUE(p.runs[0].picture() && p.runs[1].is_tab() && p.runs[2].picture());
  EXPECT_DOUBLE_EQ(p.runs[2].picture()->height, 80);
  // A picture turned a quarter in a row is placed alone, anchored.
  std::vector<PlacedImage> turned = images;
  turned[0].rotation = 90;
  content.images = turned;
  WordSection alone;
  EXPECT_EQ(emit_flow(alone, content, kPage, {}), 2u);
  ASSERT_EQ(alone.blocks.size(), 2u);
  EXPECT_TRUE(paragraph_at(alone, 0).runs.at(0).picture()->anchored);
  EXPECT_FALSE(paragraph_at(alone, 1).runs.at(0).picture()->anchored);
}

TEST(FlowingOrder, EntriesByTopWithGaps) {
  const std::vector<StyledLine> lines = {line("Above the table", 72, 300, 700),
                                         line("Below the table", 72, 300, 560)};
  const std::vector<Table> tables = {table_at(72, 600, {200, 200}, {20, 20}, 10)};
  const std::vector<Box> reserved = {{72, 300, 400, 500}};
  FlowContent content;
  content.lines = lines;
  content.tables = tables;
  content.reserved = reserved;
  const std::vector<FlowEntry> order = order_flow_entries(content, kPage);
  EXPECT_EQ(order, (std::vector<FlowEntry>{{FlowEntry::Kind::Line, 0},
                                           {FlowEntry::Kind::Table, 0},
                                           {FlowEntry::Kind::Line, 1},
                                           {FlowEntry::Kind::Reserve, 0}}));
  WordSection section;
  EXPECT_EQ(emit_flow(section, content, kPage, {}), 0u);
  ASSERT_EQ(section.blocks.size(), 4u);
  // The gap between the first line's bottom (686.8) and the table's top (640)
  // goes to the line's space after.
  EXPECT_NEAR(paragraph_at(section, 0).space_after, 0.8 * 46.8, 1e-9);
  EXPECT_TRUE(std::holds_alternative<TableBlock>(section.blocks[1]));
  // The reserve keeps the region's height.
  EXPECT_EQ(paragraph_at(section, 3).line_spacing, 200);
  EXPECT_TRUE(paragraph_at(section, 3).runs.empty());
  // A reserve that is a formula region keeps 12 more.
  content.formulas = reserved;
  WordSection formula;
  emit_flow(formula, content, kPage, {});
  EXPECT_EQ(paragraph_at(formula, 3).line_spacing, 212);
  // Nothing to flow: nothing written.
  WordSection empty;
  EXPECT_EQ(emit_flow(empty, FlowContent{}, kPage, {}), 0u);
  EXPECT_TRUE(empty.blocks.empty());
}

TEST(FlowingOrder, ReservesSideBySideShareTheirSpace) {
  // Two regions at the same height reserve their height once; one reaching
  // lower adds what lies below the first.
  const std::vector<Box> reserved = {
      {72, 300, 250, 500}, {300, 300, 500, 500}, {72, 260, 250, 480}};
  FlowContent content;
  content.reserved = reserved;
  WordSection section;
  emit_flow(section, content, kPage, {});
  ASSERT_EQ(section.blocks.size(), 2u);
  EXPECT_EQ(paragraph_at(section, 0).line_spacing, 200);
  EXPECT_EQ(paragraph_at(section, 1).line_spacing, 40);
}

std::vector<StyledLine> two_columns() {
  std::vector<StyledLine> lines = {line("Heading across the columns", 72, 540, 720, 12)};
  for (int i = 0; i < 10; ++i) {
    lines.push_back(line("left " + std::to_string(i), 72, 290, 700 - 14.0 * i));
    lines.push_back(line("right " + std::to_string(i), 322, 540, 700 - 14.0 * i));
  }
  return lines;
}

TEST(FlowingOrder, TwoColumnsReadOneAfterTheOther) {
  const std::vector<StyledLine> lines = two_columns();
  FlowContent content;
  content.lines = lines;
  const std::optional<std::vector<std::size_t>> order = two_column_order(content, kPage);
  ASSERT_TRUE(order);
  std::vector<std::size_t> expected = {0};
  for (int i = 0; i < 10; ++i)
    expected.push_back(1 + 2 * static_cast<std::size_t>(i));
  for (int i = 0; i < 10; ++i)
    expected.push_back(2 + 2 * static_cast<std::size_t>(i));
  EXPECT_EQ(*order, expected);
  // With a row of flow pictures the page is one column, read by tops.
  const std::vector<PlacedImage> images = {image_at(200, 100, 300, 200)};
  const std::vector<std::vector<std::size_t>> rows = {{0}};
  content.images = images;
  content.image_rows = rows;
  EXPECT_FALSE(two_column_order(content, kPage));
  const std::vector<FlowEntry> entries = order_flow_entries(content, kPage);
  EXPECT_EQ(entries[1], (FlowEntry{FlowEntry::Kind::Line, 1}));
  EXPECT_EQ(entries[2], (FlowEntry{FlowEntry::Kind::Line, 2}));
  // Columns of a few lines only, lower than 12 % of the page: one column.
  FlowContent low;
  const std::vector<StyledLine> few(lines.begin(), lines.begin() + 7);
  low.lines = few;
  EXPECT_FALSE(two_column_order(low, kPage));
}

} // namespace
} // namespace tolvex
