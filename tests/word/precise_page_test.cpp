/*
 * Feeds hand-made text lines, pictures, paths and tables to the precise page builder and checks
 * the blocks it adds to a section. Most tests reduce the section to a list of short words with
 * block_kinds, so one comparison covers both the kind and the order of the blocks; the details are
 * then read from the block itself. Input coordinates run up from the bottom of the page, while
 * block positions run down from its top. Paths may end up as shapes, form blanks or underlines, or
 * vanish because a table draws them, so several tests check which of these a path became.
 */
#include "word/precise_page.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"
#include "support/tables.h"
#include "text_builders.h"

namespace tolvex {
namespace {

using test::line_of;
using test::polyline;
using test::table_at;
using test::text_run;

constexpr double kWidth = 600;
// Page tops are turned into Word positions by subtracting from this: a table whose top is at 150
// stands at y = 650.
constexpr double kHeight = 800;
const EmbeddedFamilies kNoFamilies;

// Equal colours let shapes merge, so tests that count single shapes must pass different ones; the
// default gives all rectangles the same look.
PaintedPath filled_rect(double x0, double y0, double x1, double y1, std::uint64_t seq = 0,
                        Rgb color = {}) {
  PaintedPath path;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true));
  path.fill = true;
  path.fill_color = color;
  path.seq = seq;
  return path;
}

PaintedPath stroked_line(double x0, double y0, double x1, double y1, std::uint64_t seq = 0) {
  PaintedPath path;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y1}}, false));
  path.stroke = true;
  path.line_width = 1;
  path.seq = seq;
  return path;
}

// The box is fixed since only the sequence number matters to these tests: it decides which shapes
// come before the picture and which after.
PlacedImage picture(std::uint64_t seq) {
  PlacedImage image;
  image.seq = seq;
  image.x0 = 300;
  image.y0 = 300;
  image.x1 = 400;
  image.y1 = 350;
  image.image.bytes = {1};
  return image;
}

// The angle is set on both the run and the line. The geometry is the same for each call, so angle
// and colour alone decide where the resulting box goes.
TextLine turned(std::string text, double angle, Rgb color) {
  TextRun run = test::coloured_run(std::move(text), 50, 300, 30, 10, color);
  run.angle = angle;
  TextLine line;
  line.text = run.text;
  line.runs = {run};
  line.x0 = 40;
  line.x1 = 60;
  line.y0 = 290;
  line.y1 = 330;
  line.size = 10;
  line.angle = angle;
  return line;
}

// One word per block: its kind and what tells it apart.
std::vector<std::string> block_kinds(const WordSection& section) {
  std::vector<std::string> kinds;
  for (const WordBlock& block : section.blocks) {
    if (std::holds_alternative<TableBlock>(block)) {
      kinds.push_back("table");
      continue;
    }
    const WordParagraph& paragraph = std::get<ParagraphBlock>(block).paragraph;
    // Tested before the frame because a form blank has both a frame and a bottom border; the other
    // way round it would be listed as a frame without text.
    if (paragraph.bottom_border) {
      kinds.push_back("blank");
    } else if (paragraph.frame) {
      std::string text;
      for (const WordRun& run : paragraph.runs)
        text += run.text();
      kinds.push_back("frame " + text);
    } else if (!paragraph.runs.empty() && paragraph.runs[0].picture()) {
      kinds.push_back("picture");
    } else if (!paragraph.runs.empty() && paragraph.runs[0].shape() &&
               paragraph.runs[0].shape()->text_box) {
      kinds.push_back("box " + std::string(paragraph.runs[0].shape()->text_box->runs[0].text()));
    } else {
      // The number is that of runs, one per shape left after merging, not that of the paths passed
      // in.
      kinds.push_back("shapes " + std::to_string(paragraph.runs.size()));
    }
  }
  return kinds;
}

// Fixes the page size and the font families for all tests and hands back the builder's result, the
// number of pictures placed.
std::uint64_t build(WordSection& section, const std::vector<TextLine>& body,
                    const std::vector<TextLine>& rotated, const std::vector<PlacedImage>& images,
                    const std::vector<PaintedPath>& paths, const std::vector<Table>& tables,
                    bool precise = true) {
  return build_precise_page(section, body, rotated, images, paths, tables, kWidth, kHeight, precise,
                            kNoFamilies);
}

TEST(PrecisePage, EmptyPageGivesNoBlock) {
  WordSection section;
  EXPECT_EQ(build(section, {}, {}, {}, {}, {}), 0u);
  EXPECT_TRUE(section.blocks.empty());
}

TEST(PrecisePage, BlocksComeInTheirFixedOrder) {
  const Rgb white{255, 255, 255};
  // A label with a blank after it, two lines of text, a table, and rotated
  // lines at 45 degrees in white (behind), in black, and at 88 degrees in white.
  const TextLine label = line_of({text_run("Name:", 100, 600, 30, 10)});
  const TextLine low = line_of({text_run("Low", 100, 200, 30, 10)});
  const TextLine high = line_of({text_run("High", 100, 700, 30, 10)});
  // The label ends at 130 and the stroked line starts at 135 on its baseline, so it becomes the
  // blank. The two rectangles, numbered 1 and 3, fall on either side of picture 2.
  std::vector<PaintedPath> paths = {filled_rect(10, 10, 20, 20, 1),
                                    stroked_line(135, 600, 255, 600, 2),
                                    filled_rect(30, 10, 40, 20, 3, {255, 0, 0})};
  const Table table = table_at(300, 150, {200}, {50});
  WordSection section;
  const std::uint64_t pictures =
      build(section, {low, label, high},
            {turned("Dark", 45, {}), turned("Behind", 45, white), turned("Near", 88, white)},
            {picture(2)}, paths, {table});
  EXPECT_EQ(pictures, 1u);
  // White text at 45 degrees goes behind everything and so comes first; black text at that angle,
  // or white text at 88 degrees, follows the frames. The frames run from the top down although the
  // lines were given as Low, Name:, High.
  EXPECT_EQ(block_kinds(section),
            (std::vector<std::string>{"box Behind", "shapes 1", "picture", "shapes 1", "blank",
                                      "frame High", "frame Name:", "frame Low", "box Dark",
                                      "box Near", "table"}));
  const WordTable& word = std::get<TableBlock>(section.blocks.back()).table;
  EXPECT_TRUE(word.floating);
  EXPECT_EQ(word.x, 300);
  EXPECT_EQ(word.y, kHeight - 150);
  EXPECT_FALSE(word.rules); // no rule flags given
}

TEST(PrecisePage, ShapesBetweenPicturesKeepThePaintOrder) {
  // Three shapes of different colours, a picture, two shapes; the path with the
  // picture's sequence number comes first.
  std::vector<PaintedPath> paths;
  // Each path gets its own colour, or the shapes would merge and the counts would not show where
  // the picture divides them.
  for (std::uint64_t i = 0; i < 3; ++i)
    paths.push_back(filled_rect(10, 10, 20, 20, i, {static_cast<std::uint8_t>(i), 0, 0}));
  paths.push_back(filled_rect(10, 10, 20, 20, 5, {9, 0, 0}));
  paths.push_back(filled_rect(10, 10, 20, 20, 6, {8, 0, 0}));
  WordSection section;
  build(section, {}, {}, {picture(5)}, paths, {});
  // Paths 0, 1, 2 and 5 come before picture 5, and path 6 after it.
  EXPECT_EQ(block_kinds(section), (std::vector<std::string>{"shapes 4", "picture", "shapes 1"}));
  // Shapes of one look merge into one.
  for (PaintedPath& path : paths)
    path.fill_color = {};
  WordSection merged;
  build(merged, {}, {}, {picture(4)}, paths, {});
  // Merging stops at a picture: paths 0 to 2 make one shape and paths 5 and 6 another, though all
  // five look the same. Joining them across the picture would change what covers what.
  EXPECT_EQ(block_kinds(merged), (std::vector<std::string>{"shapes 1", "picture", "shapes 1"}));
}

TEST(PrecisePage, FormBlankFrameStandsWhereTheRuleWas) {
  const TextLine label = line_of({text_run("Date:", 100, 300, 30, 10)});
  PaintedPath blank = stroked_line(135, 300, 255, 300);
  blank.stroke_color = {0, 0x80, 0xFF};
  blank.line_width = 0.3;
  WordSection section;
  build(section, {label}, {}, {}, {blank}, {});
  ASSERT_EQ(block_kinds(section), (std::vector<std::string>{"blank", "frame Date:"}));
  const WordParagraph& paragraph = std::get<ParagraphBlock>(section.blocks[0]).paragraph;
  // For a label of size 10 the line is 0.85 × 10 = 8.5 high and the frame 2 more, 10.5. Its top is
  // 8.5 above the rule at 300, and its width is the rule's 120 plus 1.
  EXPECT_EQ(paragraph.frame->x, 135);
  EXPECT_EQ(paragraph.frame->width, 121);
  EXPECT_DOUBLE_EQ(paragraph.frame->height, 10.5);
  EXPECT_DOUBLE_EQ(paragraph.frame->y, kHeight - 308.5);
  EXPECT_DOUBLE_EQ(*paragraph.line_spacing, 8.5);
  EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
  // The rule's width of 0.3 is raised to 0.5 for the border, while its colour is kept.
  EXPECT_EQ(paragraph.bottom_border, (ParagraphBorder{"0080FF", 0.5}));
  EXPECT_TRUE(paragraph.runs.empty());
}

TEST(PrecisePage, RulesUnderTextBecomeUnderlinesNotShapes) {
  const TextLine line = line_of({text_run("Important", 100, 500, 60, 10)});
  WordSection section;
  // A rule 1 below the baseline, one through the text, one far below it.
  build(section, {line}, {}, {},
        {filled_rect(100, 498.5, 160, 499.5), filled_rect(100, 502.5, 160, 503.5, 1, {1, 0, 0}),
         filled_rect(100, 480, 160, 481, 2, {2, 0, 0})},
        {});
  ASSERT_EQ(block_kinds(section), (std::vector<std::string>{"shapes 1", "frame Important"}));
  const WordParagraph& shapes = std::get<ParagraphBlock>(section.blocks[0]).paragraph;
  // The colours tell the three rules apart: this is the one at 480, so the other two were taken as
  // decoration.
  EXPECT_EQ(shapes.runs[0].shape()->fill_color, "020000");
  const WordParagraph& frame = std::get<ParagraphBlock>(section.blocks[1]).paragraph;
  // The rule centred at 499 underlines the text; the one centred at 503, 3 above the baseline,
  // strikes it through.
  EXPECT_TRUE(frame.runs.back().underline);
  EXPECT_TRUE(frame.runs.back().strike);

  // A rule longer than 1.2 times the line plus 4 is no decoration and stays drawn.
  WordSection long_rule;
  // The line is 60 wide, so the limit is 1.2 × 60 + 4 = 76, and this rule is 80 long.
  build(long_rule, {line}, {}, {}, {filled_rect(90, 498.5, 170, 499.5)}, {});
  EXPECT_EQ(block_kinds(long_rule), (std::vector<std::string>{"shapes 1", "frame Important"}));
}

TEST(PrecisePage, TableRulesAreNotDrawnTwice) {
  // The grid covers x 100 to 300 and y 400 to 500. Two rows have three row lines, hence three
  // flags; the middle flag is off in both directions, so the table does not draw those lines and
  // their paths must stay.
  Table table = table_at(100, 500, {100, 100}, {50, 50});
  table.row_rules = {true, false, true};
  table.column_rules = {true, false, true};
  PaintedPath outline;
  outline.subpaths.push_back(polyline({{100, 400}, {300, 400}, {300, 500}, {100, 500}}, true));
  outline.stroke = true;
  std::vector<PaintedPath> paths = {
      outline,                          // all four sides drawn by the table
      stroked_line(100, 500, 300, 500), // top rule, drawn
      stroked_line(100, 450, 300, 450), // middle row line: on the grid, not drawn
      stroked_line(200, 400, 200, 500), // middle column line: not drawn
      stroked_line(100, 400, 100, 500), // left rule, drawn
  };
  WordSection section;
  build(section, {}, {}, {}, paths, {table});
  ASSERT_EQ(block_kinds(section), (std::vector<std::string>{"shapes 1", "table"}));
  const WordParagraph& shapes = std::get<ParagraphBlock>(section.blocks[0]).paragraph;
  // The two lines that stay merge into one shape of two paths.
  EXPECT_EQ(shapes.runs[0].shape()->path_sizes, (std::vector<std::uint64_t>{1, 1}));
  const WordTable& word = std::get<TableBlock>(section.blocks[1]).table;
  ASSERT_TRUE(word.rules);
  EXPECT_EQ(word.rules->row_rules, table.row_rules);
}

TEST(PrecisePage, RuleFlagsOnlyWithOneFlagPerGridLine) {
  // One row and one column need two flags each. The surplus column flag drops the whole set, the
  // fitting row flags included.
  Table table = table_at(100, 200, {100}, {100});
  table.row_rules = {true, true};
  table.column_rules = {true, true, true}; // one too many
  Table wrapping = table;
  wrapping.rows = std::numeric_limits<std::uint64_t>::max(); // rows + 1 would wrap to 0
  wrapping.columns = std::numeric_limits<std::uint64_t>::max();
  // With no flags the sizes are 0, just what rows + 1 wraps to, so a plain comparison would
  // wrongly take the empty lists as complete.
  wrapping.row_rules.clear();
  wrapping.column_rules.clear();
  Table complete = table;
  complete.column_rules = {true, false};
  WordSection section;
  build(section, {}, {}, {}, {}, {table, wrapping, complete});
  ASSERT_EQ(section.blocks.size(), 3u);
  EXPECT_FALSE(std::get<TableBlock>(section.blocks[0]).table.rules);
  EXPECT_FALSE(std::get<TableBlock>(section.blocks[1]).table.rules);
  EXPECT_EQ(std::get<TableBlock>(section.blocks[2]).table.rules,
            (TableRules{{true, true}, {true, false}}));
}

TEST(PrecisePage, WhiteBackgroundsAreLeftOut) {
  WordSection section;
  build(section, {}, {}, {}, {filled_rect(0, 0, kWidth, kHeight, 0, {255, 255, 255})}, {});
  EXPECT_TRUE(section.blocks.empty());
}

TEST(PrecisePage, CommonRightEdgesDecideWordSpaces) {
  // Three lines ending at 500.2, 499.9 and 500.1 make 500 a common edge; a
  // fourth ending at 500.8 lies on it and gets tabs, one ending at 400 does not.
  auto two_words = [](double y, double end) {
    // The first word ends at 120 and the second starts at 123, so each line has a gap to fill and
    // differs only in its height and right end.
    return line_of({text_run("two", 100, y, 20, 12), text_run("words", 123, y, end - 123, 12)});
  };
  std::vector<TextLine> lines = {two_words(700, 500.2), two_words(680, 499.9),
                                 two_words(660, 500.1), two_words(640, 500.8), two_words(620, 400)};
  WordSection section;
  build(section, lines, {}, {}, {}, {});
  ASSERT_EQ(section.blocks.size(), 5u);
  // Blocks run from the top down, so index 3 is the line ending at 500.8 and index 4 the one
  // ending at 400. Run 1 is what fills the gap between the words.
  const auto& on_edge = std::get<ParagraphBlock>(section.blocks[3]).paragraph;
  const auto& off_edge = std::get<ParagraphBlock>(section.blocks[4]).paragraph;
  EXPECT_TRUE(on_edge.runs.at(1).is_tab());
  EXPECT_EQ(off_edge.runs.at(1).text(), " ");

  // 500.2, 500.3 and 499.9 round to 500, 500.5 and 500: no common edge.
  lines = {two_words(700, 500.2), two_words(680, 500.3), two_words(660, 499.9)};
  WordSection none;
  build(none, lines, {}, {}, {}, {});
  for (const WordBlock& block : none.blocks)
    EXPECT_EQ(std::get<ParagraphBlock>(block).paragraph.runs.at(1).text(), " ");
}

TEST(PrecisePage, LinesWithEqualTopsKeepTheirOrder) {
  const TextLine a = line_of({text_run("A", 300, 500, 10, 10)});
  const TextLine b = line_of({text_run("B", 100, 500, 10, 10)});
  const TextLine c = line_of({text_run("C", 100, 600, 10, 10)});
  WordSection section;
  // A and B have the same top, so A stays first although it is further right: only the height is
  // compared. C is higher and moves ahead of both.
  build(section, {a, b, c}, {}, {}, {}, {});
  EXPECT_EQ(block_kinds(section), (std::vector<std::string>{"frame C", "frame A", "frame B"}));
}

} // namespace
} // namespace tolvex
