/*
 * Checks how painted paths near flowing text turn into text styling or stay drawings. Hand-built
 * paths and lines go into style_flow_lines, which may rewrite the lines in place and returns the
 * styled lines, the line pitch and a consumed set of indexes into the path list. A path that
 * became a bullet, border, underline or background is in that set. emit_drawings takes such a set
 * and leaves those paths out when it writes shapes and anchored pictures to a section.
 */
#include "word/flowing_paths.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"
#include "text_builders.h"

namespace tolvex {
namespace {

constexpr double kW = 612;
constexpr double kH = 792;
// The 468 is kW less 72 on both sides, 612 - 2 * 72, and the 10 equals the default size of
// words().
const FlowFrame kFrame{72, 468, 10};

using test::filled_rect;
using test::line_of;
using test::stroked_line;
using test::text_run;

// Puts the whole text into a single run. The top of the line follows from baseline and size: 690
// at size 10 gives the top 700 that LinePitch counts with.
TextLine words(std::string text, double x, double baseline, double width, double size = 10) {
  return line_of({text_run(std::move(text), x, baseline, width, size)});
}

TEST(FlowingPaths, ShadedBoxesMergeWhenTheyTouch) {
  const Rgb blue{40, 80, 200};
  // The gap is 2.5 here, from 150 to 152.5, and 3.5 in the next case, so the widest gap that still
  // merges lies between the two.
  EXPECT_EQ(collect_shaded_boxes(std::vector<PaintedPath>{filled_rect(100, 100, 150, 120, blue),
                                                          filled_rect(152.5, 100, 200, 120, blue)})
                .size(),
            1u);
  const std::vector<ShadedBox> apart = collect_shaded_boxes(std::vector<PaintedPath>{
      filled_rect(100, 100, 150, 120, blue), filled_rect(153.5, 100, 200, 120, blue)});
  EXPECT_EQ(apart.size(), 2u);
  // Other colours never merge; light grey and near white are no shading.
  EXPECT_EQ(
      collect_shaded_boxes(std::vector<PaintedPath>{filled_rect(100, 100, 150, 120, blue),
                                                    filled_rect(150, 100, 200, 120, {200, 0, 0})})
          .size(),
      2u);
  EXPECT_TRUE(collect_shaded_boxes(
                  std::vector<PaintedPath>{filled_rect(100, 100, 150, 120, {200, 205, 210}),
                                           filled_rect(100, 200, 150, 220, {250, 252, 251})})
                  .empty());
  // A merged box reaches boxes the first one did not.
  const std::vector<ShadedBox> chain = collect_shaded_boxes(std::vector<PaintedPath>{
      filled_rect(100, 100, 150, 120, blue), filled_rect(160, 100, 200, 120, blue),
      filled_rect(148, 100, 162, 120, blue)});
  // The first two boxes lie 10 apart and stay separate until the third, 148 to 162, overlaps both.
  // One box from 100 to 200 remains, so boxes already compared have to be looked at again after a
  // merge.
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].x0, 100);
  EXPECT_EQ(chain[0].x1, 200);
}

TEST(FlowingPaths, DotsBecomeBullets) {
  // Not const, because style_flow_lines writes the bullet into these lines as well as into its
  // result.
  std::vector<TextLine> lines = {words("First item", 82, 700, 100)};
  const std::vector<PaintedPath> paths = {filled_rect(70, 701, 74, 705, {0, 0, 0})};
  const StyledFlow flow = style_flow_lines(lines, paths, {}, kFrame, kW, kH);
  EXPECT_TRUE(flow.consumed.contains(0));
  EXPECT_EQ(lines[0].text, "\u2022 First item");
  // The left edge moves from 82 to 72 to take in the bullet, which now belongs to the line.
  EXPECT_EQ(lines[0].x0, 72);
  ASSERT_EQ(lines[0].runs.size(), 2u);
  EXPECT_EQ(lines[0].runs[0].text, "\u2022 ");
  // The bullet is a run of its own in front of the text, so it can have a smaller size than the 10
  // of the words.
  EXPECT_EQ(lines[0].runs[0].size, 8.5);
  EXPECT_EQ(flow.lines[0].line.text, "\u2022 First item");
  // A line that already starts with a bullet only loses the dot.
  std::vector<TextLine> marked = {words("\u2022 Second", 82, 700, 100)};
  const StyledFlow kept = style_flow_lines(marked, paths, {}, kFrame, kW, kH);
  EXPECT_TRUE(kept.consumed.contains(0));
  // Still one run: the dot is consumed, yet no second bullet is put in front of the one in the
  // text.
  EXPECT_EQ(marked[0].runs.size(), 1u);
  // A mark 4 by 10 is no bullet.
  std::vector<TextLine> plain = {words("Third", 82, 700, 100)};
  const std::vector<PaintedPath> bar = {filled_rect(70, 698, 74, 708, {0, 0, 0})};
  EXPECT_FALSE(style_flow_lines(plain, bar, {}, kFrame, kW, kH).consumed.contains(0));
  EXPECT_EQ(plain[0].runs.size(), 1u);
}

TEST(FlowingPaths, SpanningRulesBecomeBorders) {
  // Two rules of equal darkness under the whole line: the thicker wins,
  // clamped to 2.25; both are consumed.
  std::vector<TextLine> lines = {words("Heading", 72, 700, 300, 12)};
  // The line runs from 72 to 372 and both rules from 70 to 374, so they pass it by 2 on each side.
  const std::vector<PaintedPath> paths = {stroked_line(70, 695, 374, 695, 1),
                                          stroked_line(70, 694, 374, 694, 3)};
  const StyledFlow flow = style_flow_lines(lines, paths, {}, kFrame, kW, kH);
  // The border is optional; the assertion ends the test before the lines below would read an
  // absent one.
  ASSERT_TRUE(flow.lines[0].border);
  EXPECT_EQ(flow.lines[0].border->color, "000000");
  EXPECT_EQ(flow.lines[0].border->width, 2.25);
  EXPECT_TRUE(flow.consumed.contains(0));
  EXPECT_TRUE(flow.consumed.contains(1));
  // A darker thin rule wins over a lighter thick one.
  const std::vector<PaintedPath> mixed = {stroked_line(70, 695, 374, 695, 3, {120, 120, 120}),
                                          stroked_line(70, 694, 374, 694, 0.4)};
  const StyledFlow dark = style_flow_lines(lines, mixed, {}, kFrame, kW, kH);
  ASSERT_TRUE(dark.lines[0].border);
  // The width 0.4 is raised to 0.5, so the clamp has a lower end too. Had the grey rule won, its 3
  // would have come out as 2.25.
  EXPECT_EQ(dark.lines[0].border->width, 0.5);
}

TEST(FlowingPaths, LinePitch) {
  std::vector<TextLine> none;
  // Without lines there is no gap to measure, and the pitch falls back to 12.
  EXPECT_EQ(style_flow_lines(none, {}, {}, kFrame, kW, kH).pitch, 12);
  std::vector<TextLine> lines = {words("a", 72, 690, 50), words("b", 72, 676, 50),
                                 words("c", 72, 662, 50), words("d", 72, 622, 50)};
  // Tops 700, 686, 672 and 632: gaps 14, 14 and 40 (ignored, not below 35).
  EXPECT_EQ(style_flow_lines(lines, {}, {}, kFrame, kW, kH).pitch, 14);
  std::vector<TextLine> far = {words("a", 72, 690, 50), words("b", 72, 600, 50)};
  // The one gap is 90 and is ignored like the 40 above, which leaves no gap and gives the same 12
  // as an empty list.
  EXPECT_EQ(style_flow_lines(far, {}, {}, kFrame, kW, kH).pitch, 12);
}

TEST(FlowingPaths, HighlightBoxesBehindTextAreConsumed) {
  std::vector<TextLine> lines = {words("marked text", 72, 700, 200)};
  const std::vector<PaintedPath> strong = {filled_rect(80, 696, 250, 706, {255, 230, 0})};
  EXPECT_TRUE(style_flow_lines(lines, strong, {}, kFrame, kW, kH).consumed.contains(0));
  // Same rectangle as the strong one, so the colour alone decides that this box stays a drawing.
  const std::vector<PaintedPath> pale = {filled_rect(80, 696, 250, 706, {255, 250, 200})};
  EXPECT_FALSE(style_flow_lines(lines, pale, {}, kFrame, kW, kH).consumed.contains(0));
  // Away from every line a strong box stays a drawing.
  const std::vector<PaintedPath> away = {filled_rect(80, 400, 250, 410, {255, 230, 0})};
  EXPECT_FALSE(style_flow_lines(lines, away, {}, kFrame, kW, kH).consumed.contains(0));
}

TEST(FlowingPaths, TableShadingAndWhiteBackgrounds) {
  Table table;
  table.x0 = 100;
  table.x1 = 300;
  table.y0 = 100;
  table.y1 = 200;
  TableCell cell;
  cell.shading = Rgb{200, 230, 255};
  table.cells.push_back(cell);
  // With no text lines, a path can't be consumed as bullet, border or highlight, only for its
  // match with the table or the page.
  std::vector<TextLine> lines;
  const std::vector<PaintedPath> paths = {filled_rect(100, 150, 300, 200, {200, 230, 255}),
                                          filled_rect(100, 100, 300, 150, {10, 230, 255}),
                                          filled_rect(0, 0, kW, kH, {255, 255, 255})};
  const StyledFlow flow = style_flow_lines(lines, paths, std::vector<Table>{table}, kFrame, kW, kH);
  // Path 0 lies in the table and has the colour of its cell. Path 1 lies there too, but its red is
  // 10 instead of 200, so it is still drawn. Path 2 is white and covers the whole page, and needs
  // no table to be consumed.
  EXPECT_TRUE(flow.consumed.contains(0));
  EXPECT_FALSE(flow.consumed.contains(1));
  EXPECT_TRUE(flow.consumed.contains(2));
}

TEST(FlowingPaths, DecorationRulesAreConsumed) {
  // A rule just under the words underlines them and is not drawn again.
  std::vector<TextLine> lines = {words("underlined", 72, 700, 100, 12)};
  const std::vector<PaintedPath> paths = {stroked_line(72, 698, 172, 698, 0.5)};
  const StyledFlow flow = style_flow_lines(lines, paths, {}, kFrame, kW, kH);
  // The rule lies 2 below the baseline and spans the words exactly, 72 to 172. The rules that
  // became borders above lay 5 and 6 below it.
  ASSERT_EQ(flow.lines[0].spans.size(), 1u);
  EXPECT_TRUE(flow.lines[0].spans[0].underline);
  EXPECT_TRUE(flow.consumed.contains(0));
}

// Adds the paint position, which pictures and paths count in one common sequence.
PlacedImage picture(double x0, double y0, double x1, double y1, std::uint64_t seq) {
  PlacedImage image = test::image_at(x0, y0, x1, y1);
  image.seq = seq;
  return image;
}

// Gives one string per block with one letter per run: s for a shape, p for a picture, t for
// anything else. std::get throws if a block is not a paragraph, which fails the test.
std::vector<std::string> block_kinds(const WordSection& section) {
  std::vector<std::string> kinds;
  for (const WordBlock& block : section.blocks) {
    const WordParagraph& p = std::get<ParagraphBlock>(block).paragraph;
    std::string kind;
    for (const WordRun& run : p.runs)
      kind += run.shape() ? "s" : run.picture() ? "p" : "t";
    kinds.push_back(kind);
  }
  return kinds;
}

TEST(FlowingPaths, DrawingsAndAnchoredPicturesInPaintOrder) {
  std::vector<PaintedPath> paths = {filled_rect(100, 100, 150, 150, {200, 0, 0}),
                                    filled_rect(300, 100, 350, 150, {0, 200, 0}),
                                    filled_rect(400, 100, 450, 150, {0, 0, 200})};
  // With the pictures at 2 and 4, the paint order is path, picture, path, picture, path.
  paths[0].seq = 1;
  paths[1].seq = 3;
  paths[2].seq = 5;
  const std::vector<PlacedImage> images = {picture(100, 300, 200, 400, 2),
                                           picture(300, 300, 400, 400, 4)};
  // Only the first picture is anchored; the second flows and is left out here.
  const std::vector<bool> anchored = {true, false};
  WordSection section;
  EXPECT_EQ(emit_drawings(section, paths, images, anchored, {}, {}, kW, kH), 1u);
  // The anchored picture at 2 closes the shape paragraph of path 1 and gets its own. The picture
  // at 4 is not anchored, so it doesn't part paths 3 and 5, which share the last paragraph.
  EXPECT_EQ(block_kinds(section), (std::vector<std::string>{"s", "p", "ss"}));
  // Consumed paths are not drawn; without anchored pictures one shape
  // paragraph holds everything.
  WordSection plain;
  // The 1 is an index into paths, not a seq: it removes the green square with seq 3.
  const PathIndexSet consumed = {1};
  EXPECT_EQ(
      emit_drawings(plain, paths, images, std::vector<bool>{false, false}, consumed, {}, kW, kH),
      0u);
  EXPECT_EQ(block_kinds(plain), (std::vector<std::string>{"ss"}));
}

} // namespace
} // namespace tolvex
