#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/alignment.h"
#include "layout/borderless_table.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::line_segment;
using test::move_segment;
using test::painted_path;
using test::text_run;

constexpr double kCharWidth = 6;

Ruling h_rule(double y, double x0, double x1) {
  return {.kind = RulingKind::Horizontal, .position = y, .start = x0, .end = x1};
}

TextRun word_at(std::string text, double x, double y, double size = 10) {
  const double width = kCharWidth * static_cast<double>(text.size());
  return text_run(std::move(text), x, y, width, size);
}
// A word whose right end is at x.
TextRun word_ending(std::string text, double x, double y, double size = 10) {
  const double width = kCharWidth * static_cast<double>(text.size());
  return text_run(std::move(text), x - width, y, width, size);
}

TextLine line_of(std::vector<TextRun> runs) { return *build_text_line(std::move(runs)); }

// A label at x = 50 and two figures ending at 230 and 330.
TextLine price_row(double y, std::string label, std::string a, std::string b, double size = 10) {
  return line_of({word_at(std::move(label), 50, y, size), word_ending(std::move(a), 230, y, size),
                  word_ending(std::move(b), 330, y, size)});
}

// A header and three rows of prices, baselines 15 apart from y = 700 down.
std::vector<TextLine> price_list() {
  return {price_row(700, "Item", "Q1", "Q2"), price_row(685, "Apples", "1,200", "1,300"),
          price_row(670, "Pears", "800", "950"), price_row(655, "Plums", "75", "80")};
}
// The rule under the header, across the table.
std::vector<Ruling> header_rule() { return {h_rule(695, 50, 330)}; }

std::optional<Table> detect(const std::vector<TextLine>& lines, const std::vector<Ruling>& rulings,
                            const std::vector<PaintedPath>& paths = {}) {
  std::vector<const TextLine*> block;
  for (const TextLine& line : lines)
    block.push_back(&line);
  return detect_borderless_tables(block, rulings, paths);
}

std::vector<std::string> row_texts(const Table& table, std::size_t row) {
  std::vector<std::string> out;
  for (const TableCell& cell : table.cells)
    if (cell.row == row) out.push_back(cell.text);
  return out;
}

const TableCell& cell_at(const Table& table, std::size_t row, std::size_t column) {
  return table.cells.at(row * table.columns + column);
}

PaintedPath filled_box(double x0, double y0, double x1, double y1, Rgb colour) {
  PaintedPath path = painted_path(
      {move_segment(x0, y0), line_segment(x1, y0), line_segment(x1, y1), line_segment(x0, y1)},
      true);
  path.fill_color = colour;
  return path;
}

TEST(BorderlessTable, PriceListUnderAHeaderRule) {
  const std::optional<Table> table = detect(price_list(), header_rule());
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->rows, 4u);
  EXPECT_EQ(table->columns, 3u);
  ASSERT_EQ(table->cells.size(), 12u);
  for (std::size_t i = 0; i < table->cells.size(); ++i) {
    EXPECT_EQ(table->cells[i].row, i / 3);
    EXPECT_EQ(table->cells[i].column, i % 3);
    EXPECT_EQ(table->cells[i].row_span, 1u);
    EXPECT_EQ(table->cells[i].column_span, 1u);
  }
  EXPECT_EQ(row_texts(*table, 0), (std::vector<std::string>{"Item", "Q1", "Q2"}));
  EXPECT_EQ(row_texts(*table, 1), (std::vector<std::string>{"Apples", "1,200", "1,300"}));
  EXPECT_EQ(row_texts(*table, 3), (std::vector<std::string>{"Plums", "75", "80"}));

  // The box is the text's: from the first label to the last figure, from the
  // lowest line's bottom to the highest line's top.
  EXPECT_DOUBLE_EQ(table->x0, 50);
  EXPECT_DOUBLE_EQ(table->x1, 330);
  EXPECT_DOUBLE_EQ(table->y1, 708.5);
  EXPECT_DOUBLE_EQ(table->y0, 652.5);
  double widths = 0;
  for (double w : table->column_widths)
    widths += w;
  EXPECT_DOUBLE_EQ(widths, 280);
  // Boundaries halfway between rows; the one under the header moved onto the rule.
  ASSERT_EQ(table->row_heights.size(), 4u);
  EXPECT_DOUBLE_EQ(table->row_heights[0], 708.5 - 695);
  EXPECT_DOUBLE_EQ(table->row_heights[1], 695 - 680.5);
  EXPECT_DOUBLE_EQ(table->row_heights[2], 15);
  EXPECT_DOUBLE_EQ(table->row_heights[3], 665.5 - 652.5);
  EXPECT_EQ(table->row_rules, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(table->column_rules, (std::vector<bool>{false, false, false, false}));
  EXPECT_TRUE(table->column_rule_pieces.empty());
  EXPECT_TRUE(table->row_rule_pieces.empty());
  EXPECT_DOUBLE_EQ(table->text_size, 10);
  EXPECT_FALSE(table->underlined_fields);
  EXPECT_FALSE(table->from_ocr);

  // Labels start at the column's left side; figures end together.
  EXPECT_EQ(cell_at(*table, 1, 0).alignment, kAlignLeft);
  EXPECT_EQ(cell_at(*table, 2, 1).alignment, kAlignRight);
  EXPECT_EQ(cell_at(*table, 3, 2).alignment, kAlignRight);
  EXPECT_DOUBLE_EQ(cell_at(*table, 1, 0).inset_left, 0);
  EXPECT_DOUBLE_EQ(cell_at(*table, 3, 2).inset_right, 0);
  EXPECT_GT(cell_at(*table, 3, 2).inset_left, 0);
  EXPECT_FALSE(cell_at(*table, 0, 0).shading.has_value());
  // The two middle rows hold their text centred, the outer ones do not; half
  // of the cells carry the vote for all.
  for (const TableCell& cell : table->cells)
    EXPECT_TRUE(cell.vertically_centred) << cell.text;
}

// Variations of the price list that are no table, or still one.
TEST(BorderlessTable, AcceptanceOfVariedBlocks) {
  struct Case {
    const char* what;
    std::vector<TextLine> lines;
    std::vector<Ruling> rulings;
    bool table;
  };
  std::vector<TextLine> two_lines = price_list();
  two_lines.resize(2);
  std::vector<TextLine> words = {
      price_row(700, "Item", "Colour", "Shape"), price_row(685, "Apples", "red", "round"),
      price_row(670, "Pears", "green", "long"), price_row(655, "Plums", "blue", "round")};
  const Case cases[] = {
      {"the price list", price_list(), header_rule(), true},
      {"two lines", two_lines, header_rule(), false},
      {"no rule", price_list(), {}, false},
      {"a rule over less than half the width", price_list(), {h_rule(695, 50, 189)}, false},
      {"a rule over half the width", price_list(), {h_rule(695, 50, 190)}, true},
      {"a rule 48 above the top", price_list(), {h_rule(708.5 + 48, 50, 330)}, true},
      {"a rule 49 above the top", price_list(), {h_rule(708.5 + 49, 50, 330)}, false},
      {"a rule 2 below the bottom", price_list(), {h_rule(650.5, 50, 330)}, true},
      {"a rule 3 below the bottom", price_list(), {h_rule(649.5, 50, 330)}, false},
      {"only words", words, header_rule(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect(c.lines, c.rulings).has_value(), c.table) << c.what;
  }
}

TEST(BorderlessTable, SpanOfSixtyPointsIsEnough) {
  // Two columns: a label at 0 and a figure ending at the span's right end.
  const auto block = [](double right) {
    std::vector<TextLine> lines;
    const char* labels[] = {"Ab", "Cd", "Ef"};
    const char* figures[] = {"12", "34", "56"};
    for (int i = 0; i < 3; ++i) {
      const double y = 700 - 15.0 * i;
      lines.push_back(line_of({word_at(labels[i], 0, y), word_ending(figures[i], right, y)}));
    }
    return lines;
  };
  const std::vector<Ruling> rule = {h_rule(695, 0, 60)};
  const std::optional<Table> table = detect(block(60), rule);
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->columns, 2u);
  EXPECT_DOUBLE_EQ(table->x1 - table->x0, 60);
  EXPECT_FALSE(detect(block(59.99), rule).has_value());
}

TEST(BorderlessTable, NarrowColumnJoinsItsNeighbour) {
  // One-letter keys with a mark beside them make a column 11 wide beside
  // columns of 65 and more: it joins the column on its right.
  std::vector<TextLine> lines;
  const char* keys[] = {"A", "B", "C"};
  const char* figures[] = {"1,200", "800", "75"};
  for (int i = 0; i < 3; ++i) {
    const double y = 700 - 15.0 * i;
    lines.push_back(line_of({word_at(keys[i], 50, y), word_at("*", 66, y), word_at("note", 180, y),
                             word_ending(figures[i], 330, y)}));
  }
  const std::optional<Table> table = detect(lines, {h_rule(707, 50, 330)});
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->columns, 3u);
  ASSERT_EQ(table->column_widths.size(), 3u);
  EXPECT_GT(table->column_widths[0], 50);
  EXPECT_EQ(row_texts(*table, 0), (std::vector<std::string>{"A *", "note", "1,200"}));
}

TEST(BorderlessTable, NumberSplitOverAColumnBoundaryFillsBothCells) {
  // On the last row the two figures stand closer than the segment gap, so they
  // come as one piece across the boundary between the figure columns (at 271).
  std::vector<TextLine> lines = price_list();
  lines.push_back(
      line_of({word_at("Figs", 50, 640), word_at("4,000", 245, 640), word_at("5,000", 280, 640)}));
  const std::optional<Table> table = detect(lines, header_rule());
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->rows, 5u);
  EXPECT_EQ(row_texts(*table, 4), (std::vector<std::string>{"Figs", "4,000", "5,000"}));

  // Words in the same place are one piece of text, placed by their centre.
  lines.back() =
      line_of({word_at("Figs", 50, 640), word_at("fours", 245, 640), word_at("fives", 280, 640)});
  const std::optional<Table> words = detect(lines, header_rule());
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(row_texts(*words, 4), (std::vector<std::string>{"Figs", "", "fours fives"}));
}

TEST(BorderlessTable, WrappedLabelJoinsItsRow) {
  std::vector<TextLine> lines = {
      line_of({word_at("wrapped", 50, 712)}), // before any row: skipped
      price_row(700, "Item", "Q1", "Q2"),     price_row(685, "Apples", "1,200", "1,300"),
      line_of({word_at("green", 50, 676)}), // the second line of "Apples"
      price_row(664, "Pears", "800", "950"),  price_row(649, "Plums", "75", "80"),
  };
  const std::optional<Table> table = detect(lines, header_rule());
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->rows, 4u);
  EXPECT_EQ(row_texts(*table, 0), (std::vector<std::string>{"Item", "Q1", "Q2"}));
  EXPECT_EQ(row_texts(*table, 1), (std::vector<std::string>{"Apples\ngreen", "1,200", "1,300"}));
  EXPECT_EQ(cell_at(*table, 1, 0).lines.size(), 2u);
  // The row reaches down to the second line's bottom.
  EXPECT_DOUBLE_EQ(table->row_heights[1], 695 - (676 - 2.5 + 672.5) * 0.5);
}

TEST(BorderlessTable, LineThatDoesNotFitTheColumns) {
  // A sentence across the columns: after the figures it ends the table; before
  // any figure it is a row of its own, its pieces placed by their left ends.
  std::vector<TextLine> after = price_list();
  after.push_back(line_of({word_at("A remark that runs well across the two", 50, 640)}));
  after.push_back(price_row(625, "Figs", "10", "20"));
  const std::optional<Table> ended = detect(after, header_rule());
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->rows, 4u);

  std::vector<TextLine> before = {
      price_row(700, "Item", "Q1", "Q2"),
      line_of({word_at("Remark across the two columns", 50, 685), word_at("x", 290, 685)}),
      price_row(670, "Apples", "1,200", "1,300"), price_row(655, "Pears", "800", "950")};
  const std::optional<Table> kept = detect(before, header_rule());
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->rows, 4u);
  EXPECT_EQ(row_texts(*kept, 1),
            (std::vector<std::string>{"Remark across the two columns", "", "x"}));
}

TEST(BorderlessTable, SizeChangeAcrossAFullRuleEndsTheTable) {
  std::vector<TextLine> lines = price_list();
  lines.push_back(price_row(630, "Total", "2,075", "2,330", 14));
  // A rule across the table between the last row and the larger line.
  std::vector<Ruling> rulings = header_rule();
  rulings.push_back(h_rule(648, 49, 331));
  const std::optional<Table> ended = detect(lines, rulings);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->rows, 4u);

  // Without the size change the line is a row like the others.
  lines.back() = price_row(640, "Total", "2,075", "2,330");
  const std::optional<Table> same_size = detect(lines, rulings);
  ASSERT_TRUE(same_size.has_value());
  EXPECT_EQ(same_size->rows, 5u);
}

TEST(BorderlessTable, TitleRowsAtTheTop) {
  struct Case {
    std::string title;
    std::size_t rows;
  };
  const Case cases[] = {{"Fruit sales", 5}, {"Fruit sales.", 4}};
  for (const Case& c : cases) {
    std::vector<TextLine> lines = price_list();
    lines.insert(lines.begin(), line_of({word_at(c.title, 150, 715)}));
    const std::optional<Table> table = detect(lines, header_rule());
    ASSERT_TRUE(table.has_value()) << c.title;
    EXPECT_EQ(table->rows, c.rows) << c.title;
    EXPECT_EQ(cell_at(*table, 0, 0).text, c.rows == 5 ? "" : "Item") << c.title;
  }
}

TEST(BorderlessTable, RunningTextFillingItsColumnsIsNoTable) {
  // A column of prose beside a column of figures: every text cell is a line of
  // 21 characters filling 86 % of its column.
  const char* texts[] = {"Notes on this year's.", "Apples sold very well", "Pears were late again",
                         "Plums had a good year"};
  const auto block = [&](std::size_t characters) {
    std::vector<TextLine> lines;
    for (int i = 0; i < 4; ++i) {
      const double y = 700 - 15.0 * i;
      lines.push_back(line_of({word_at(std::string(texts[i]).substr(0, characters), 50, y),
                               word_ending(std::to_string(10 + i), 230, y)}));
    }
    return lines;
  };
  const std::vector<Ruling> rule = {h_rule(695, 50, 230)};
  EXPECT_FALSE(detect(block(21), rule).has_value());
  // Shorter notes leave room in their column: a table.
  EXPECT_TRUE(detect(block(15), rule).has_value());
}

TEST(BorderlessTable, FilledBandCutsOffTheRowsAboveIt) {
  // A dark bar across the table behind the header row; a caption row above it.
  std::vector<TextLine> lines = price_list();
  lines.insert(lines.begin(), price_row(720, "Shop", "North", "South"));
  const std::vector<PaintedPath> paths = {filled_box(45, 697, 335, 711, {40, 40, 40})};
  const std::optional<Table> table = detect(lines, header_rule(), paths);
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->rows, 4u);
  EXPECT_EQ(cell_at(*table, 0, 0).text, "Item");
  EXPECT_EQ(cell_at(*table, 0, 0).shading, (Rgb{40, 40, 40}));
  EXPECT_FALSE(cell_at(*table, 1, 0).shading.has_value());
}

TEST(BorderlessTable, TwoColumnFormWithUnderlinedEntries) {
  std::vector<TextLine> lines;
  std::vector<Ruling> rulings;
  const char* labels[] = {"Name", "Age", "Height", "Weight"};
  const char* values[] = {"Ann", "41", "170", "62"};
  for (int i = 0; i < 4; ++i) {
    const double y = 700 - 20.0 * i;
    lines.push_back(line_of({word_at(labels[i], 50, y), word_ending(values[i], 250, y)}));
    // The underline of each entry, a little under its baseline.
    rulings.push_back(h_rule(y - 4, 120, 250));
  }
  const std::optional<Table> form = detect(lines, rulings);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->columns, 2u);
  EXPECT_TRUE(form->underlined_fields);

  rulings.erase(rulings.begin() + 2);
  const std::optional<Table> gap = detect(lines, rulings);
  ASSERT_TRUE(gap.has_value());
  EXPECT_FALSE(gap->underlined_fields);
}

TEST(BorderlessTable, RuleRunningOnWidensTheLastColumn) {
  std::vector<Ruling> rulings = {h_rule(695, 50, 360)};
  const std::optional<Table> table = detect(price_list(), rulings);
  ASSERT_TRUE(table.has_value());
  const std::optional<Table> plain = detect(price_list(), header_rule());
  ASSERT_TRUE(plain.has_value());
  EXPECT_DOUBLE_EQ(table->x1, 360);
  EXPECT_DOUBLE_EQ(table->column_widths.back(), plain->column_widths.back() + 30);
  // Cells keep the column's own sides.
  EXPECT_DOUBLE_EQ(cell_at(*table, 1, 2).inset_right, 0);

  // An overshoot of half a point or less changes nothing.
  rulings = {h_rule(695, 50, 330.5)};
  EXPECT_DOUBLE_EQ(detect(price_list(), rulings)->x1, 330);
}

TEST(BorderlessTable, IsNumericText) {
  for (std::string_view text : {"1,234.50",
                                "(1,234)",
                                "12%",
                                "5 000",
                                "\uFF11\uFF12\uFF13",
                                "\uFF0D",
                                "\u2014",
                                "\u2013",
                                "-",
                                "+3",
                                ".5",
                                "5.",
                                "1e3",
                                "2E-4",
                                "inf",
                                "Infinity",
                                "NaN",
                                " -7 ",
                                "\uFF08\uFF14\uFF09",
                                "\uFF15\uFF05"}) {
    EXPECT_TRUE(is_numeric_text(text)) << text;
  }
  for (std::string_view text : {"", " ", "%", "()", "N/A", "1/2", "$5", "--", "12-13", ".", "1e",
                                "e5", "nan(1)", "infin", "(5",
                                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                                "\u2212" // a minus sign, then the digit
                                "5",
                                "12 a"}) {
    EXPECT_FALSE(is_numeric_text(text)) << text;
  }
}

TEST(BorderlessTable, SnapRowBoundaries) {
  // Two boundaries near the same full-width rule both take it; the nearer of
  // two rules wins, the earlier one on equal distance; narrow and far rules
  // are left alone.
  std::vector<double> ys = {120, 103, 98, 80, 60, 40};
  const std::vector<Ruling> rulings = {
      h_rule(100, 0, 200),                      // 103 and 98
      h_rule(78, 0, 200),   h_rule(82, 0, 200), // 80: equal distance, the first
      h_rule(60, 0, 110),                       // 55 % of the width: ignored
      h_rule(33.9, 0, 200),                     // 6.1 away from 40
      h_rule(121, 90, 300),                     // 110 of 200 wide is not enough
  };
  snap_row_boundaries(ys, rulings, 0, 200);
  EXPECT_EQ(ys, (std::vector<double>{120, 100, 100, 78, 60, 40}));

  std::vector<double> unchanged = {10, 20};
  snap_row_boundaries(unchanged, rulings, 50, 50); // no width
  snap_row_boundaries(unchanged, {}, 0, 200);
  EXPECT_EQ(unchanged, (std::vector<double>{10, 20}));
}

} // namespace
} // namespace tolvex
