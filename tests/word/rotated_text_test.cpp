/*
 * Tests turning a line of angled text into a text box drawn as a shape in a Word section, and the
 * choice of font, size and colour for its runs. A hand-built line goes through
 * emit_rotated_text_box into an empty section, and only_shape then reads the shape back from the
 * first block. The expected numbers tie the box's length to the runs, its centre to the line's box
 * and its thickness to the font size.
 */
#include "word/rotated_text.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_builders.h"

namespace tolvex {
namespace {

using test::text_run;

// Page height for the flip from y growing upwards to y growing downwards: a centre at 350 lands at
// 800 - 350 = 450.
constexpr double kHeight = 800;

// A line at `angle` whose box is given directly.
TextLine rotated_line(std::vector<TextRun> runs, double angle, double size) {
  TextLine line;
  line.text = "text";
  // The angle is set on the runs as well as on the line, and before the move, which leaves the
  // parameter unusable.
  for (TextRun& run : runs)
    run.angle = angle;
  line.runs = std::move(runs);
  line.x0 = 100;
  line.x1 = 114;
  line.y0 = 300;
  line.y1 = 400;
  line.size = size;
  line.angle = angle;
  return line;
}

// The result points into `section`, which must outlive it and stay unmodified while it is used.
// Only block 0 is looked at, so callers that care about the number of blocks check it themselves.
const DrawingShape& only_shape(const WordSection& section) {
  const WordParagraph& paragraph = std::get<ParagraphBlock>(section.blocks.at(0)).paragraph;
  EXPECT_EQ(paragraph.line_spacing, 0.05);
  EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
  return *paragraph.runs.at(0).shape();
}

TEST(RotatedTextBox, QuarterTurnedLineIsCentredOnItsBox) {
  // Along the direction of 90 degrees a run's position is its y: the runs cover
  // 300 .. 400.
  TextLine line = rotated_line(
      {text_run("Side", 107, 300, 40, 12), text_run("note", 107, 350, 50, 12)}, 90, 12);
  WordSection section;
  emit_rotated_text_box(section, line, kHeight, true, std::nullopt);
  ASSERT_EQ(section.blocks.size(), 1u);
  const DrawingShape& shape = only_shape(section);
  ASSERT_TRUE(shape.text_box);
  // The runs span 100 along the line, and 100 + 0.3 x 12 = 103.6; the height is 1.2 x 12. Position
  // is that of the unturned box around the centre (107, 350), so x = 107 - 51.8 = 55.2 and y = 450
  // - 7.2 = 442.8.
  EXPECT_DOUBLE_EQ(shape.width, 103.6);
  EXPECT_DOUBLE_EQ(shape.height, 14.4);
  EXPECT_DOUBLE_EQ(shape.x, 107 - 103.6 / 2);
  EXPECT_DOUBLE_EQ(shape.y, kHeight - 350 - 14.4 / 2);
  // Counter-clockwise on the page becomes negative here, since y now points down.
  EXPECT_EQ(shape.text_box->rotation, -90);
  EXPECT_FALSE(shape.text_box->behind_text);
  EXPECT_FALSE(shape.text_box->relative_to_margin);
  EXPECT_TRUE(shape.subpaths.empty());
  ASSERT_EQ(shape.text_box->runs.size(), 2u);
  EXPECT_EQ(shape.text_box->runs[1].text(), "note");
  EXPECT_EQ(shape.text_box->runs[1].font, "Arial");

  // With an origin the box is measured from it.
  WordSection margins;
  // A second section keeps `shape` valid for the comparisons below.
  emit_rotated_text_box(margins, line, kHeight, true, BoxOrigin{36, 50});
  const DrawingShape& moved = only_shape(margins);
  EXPECT_DOUBLE_EQ(moved.x, shape.x - 36);
  EXPECT_DOUBLE_EQ(moved.y, shape.y - 50);
  EXPECT_TRUE(moved.text_box->relative_to_margin);
}

TEST(RotatedTextBox, LightLinesFarFromAQuarterGoBehindTheText) {
  const Rgb white{255, 255, 255};
  const Rgb black{0, 0, 0};
  struct Case {
    double angle;
    std::vector<Rgb> colours;
    bool behind;
  };
  // What counts is the distance to the nearest multiple of 90: 85 is 5 away and -170 is 10 away,
  // both too close, while 135 is 45 away. One dark run among light ones keeps the line in front.
  const std::
      vector<Case>
          cases =
              {
                  {30, {white, white}, true},
                  {30, {white, black}, false},
                  {85, {white}, false},
                  {-45, {{200, 200, 200}}, true},
                  {88, {white}, false},
                  {135, {white}, true},
                  {-170, {white}, false},
                  {30, {{160, 150, 140}}, true}, // 0.299·160+0.587·150+0.114·140
                                                 // = 151.8
              };
  for (const Case& c : cases) {
    std::vector<TextRun> runs;
    for (Rgb colour : c.colours)
      runs.push_back(test::coloured_run("w", 100, 300, 10, 10, colour));
    const TextLine line = rotated_line(runs, c.angle, 10);
    EXPECT_EQ(rotated_line_behind_text(line), c.behind) << c.angle;
    WordSection section;
    emit_rotated_text_box(section, line, kHeight, false, std::nullopt);
    EXPECT_EQ(only_shape(section).text_box->behind_text, c.behind) << c.angle;
  }
  // With no runs there is no colour to judge, so the line stays in front.
  EXPECT_FALSE(rotated_line_behind_text(rotated_line({}, 30, 10)));
}

TEST(RotatedTextBox, RunsWithoutTextAndDegenerateSizes) {
  WordSection section;
  emit_rotated_text_box(section, rotated_line({text_run("", 100, 300, 10, 10)}, 45, 10), kHeight,
                        true, std::nullopt);
  // Nothing was added, so the next box emitted into this section is block 0.
  EXPECT_TRUE(section.blocks.empty());

  // A line of size 0 whose one run has no extent still gets a box 1.3 by 1.2.
  emit_rotated_text_box(section, rotated_line({text_run("x", 100, 300, 0, 0)}, 45, 0), kHeight,
                        true, std::nullopt);
  const DrawingShape& shape = only_shape(section);
  EXPECT_DOUBLE_EQ(shape.width, 1.3);
  EXPECT_DOUBLE_EQ(shape.height, 1.2);
}

TEST(RotatedTextBox, RunPropertiesOfATextBox) {
  TextRun run = test::coloured_run("中文", 0, 0, 10, 0.5, {255, 0, 16});
  run.font_name = "ABCDEF+SimHei";
  run.horizontal_scale = 0.8;
  run.bold = true;
  run.underline = true;
  run.char_spacing = 3;
  WordRun out = rotated_line_to_run(run, true);
  EXPECT_EQ(out.text(), "中文");
  EXPECT_EQ(out.font, "黑体");
  EXPECT_EQ(out.color, "FF0010");
  // 0.5 is raised to 1; further down 100 is cut to 72.
  EXPECT_EQ(out.size, 1);
  EXPECT_EQ(out.scale, 0.8);
  EXPECT_TRUE(out.bold);
  EXPECT_FALSE(out.italic);
  EXPECT_TRUE(out.underline);
  // The run's character spacing of 3 is not carried over.
  EXPECT_EQ(out.spacing, 0);

  run.size = 100;
  run.text = "ﬁ"; // U+FB01 is no East Asian character by range
  out = rotated_line_to_run(run, true);
  EXPECT_EQ(out.size, 72);
  EXPECT_EQ(out.font, "SimHei");
  run.text = "→"; // U+2192, below U+2E80
  EXPECT_EQ(rotated_line_to_run(run, true).font, "SimHei");
  run.text = "㈠"; // U+3220: East Asian by range and by script
  EXPECT_EQ(rotated_line_to_run(run, true).font, "黑体");
  run.text = "ꀀ"; // U+A000, Yi: East Asian by range only
  EXPECT_EQ(rotated_line_to_run(run, true).font, "黑体");
  // The same Yi text keeps the Latin font name once the flag is false, so the text alone does not
  // decide.
  EXPECT_EQ(rotated_line_to_run(run, false).font, "SimHei");
}

} // namespace
} // namespace tolvex
