/*
 * Sorts painted paths into horizontal rules, table borders, rectangles, white page backgrounds and
 * form blanks, then turns paths into Word shapes, with hand-built geometry and exact expected
 * numbers throughout. The classification tests place their cases just inside and just outside a
 * tolerance. The shape tests follow a path through path_to_drawing_shape into PendingShapes, which
 * merges shapes of the same look until take or flush_pending_shapes empties it. Input paths
 * measure y upwards from the bottom of the page, whereas shapes measure it downwards from the top,
 * so expected y values are subtracted from the page height. No state passes from one test to
 * another.
 */
#include "word/drawings.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"
#include "support/tables.h"

namespace tolvex {
namespace {

// Many expected numbers below are worked out from this page size, some as bare literals: 552 is
// 0.92 * 600, and a shape's y of 341 is 842 - 501. Changing either constant means recomputing
// them.
constexpr double kWidth = 600;
constexpr double kHeight = 842;

using test::filled_rect;
using test::polyline;
using test::seg;
using test::stroked_line;

// Stroked but not filled, and closed, so the fourth side from (x0, y1) back to (x0, y0) has no
// segment of its own.
PaintedPath outline(double x0, double y0, double x1, double y1) {
  PaintedPath path;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true));
  path.stroke = true;
  return path;
}

// A ruled table of two rows of 100 and two columns of 150 at (100, 300)-(400, 500).
Table grid_table() { return test::table_at(100, 500, {150, 150}, {100, 100}); }

// The box is derived from the baseline: size 10 on baseline 500 spans y 497.5 to 508.5. Only x0
// and x1 fix the width; the text's length plays no part.
TextLine label_line(std::string text, double x0, double x1, double baseline, double size) {
  TextLine line;
  line.text = std::move(text);
  line.x0 = x0;
  line.x1 = x1;
  line.size = size;
  line.y0 = baseline - 0.25 * size;
  line.y1 = baseline + 0.85 * size;
  return line;
}

// The two limits passed in are a greatest length of 552 and a greatest thickness of 2.6. The last
// line case runs from 10 to 563, which is 553 and so just over; the thick bar is 3 high.
TEST(HorizontalRules, ThinWidePathsAreRules) {
  const std::vector<Table> no_tables;
  struct Case {
    const char* name;
    PaintedPath path;
    bool rule;
    double thickness;
  };
  // The hairline is stroked at 0.1 but expected at 0.25, so very thin strokes are raised to a
  // minimum thickness. The short line is 2.9 long.
  const std::vector<Case> cases = {
      {"filled bar", filled_rect(100, 500, 300, 501.5, {10, 20, 30}), true, 1.5},
      {"bar too thick", filled_rect(100, 500, 300, 503), false, 0},
      {"hairline", stroked_line(100, 500, 300, 500, 0.1, {200, 0, 0}), true, 0.25},
      {"too short", stroked_line(100, 500, 102.9, 500), false, 0},
      {"longer than the limit", stroked_line(10, 500, 563, 500), false, 0},
      {"no points", PaintedPath{}, false, 0},
  };
  for (const Case& c : cases) {
    // The empty path in front makes the expected index 1, which proves that path_index counts
    // positions in the whole input, including entries that yield no rule.
    const std::vector<PaintedPath> paths = {PaintedPath{}, c.path};
    const std::vector<RuleSegment> rules =
        collect_horizontal_rules(paths, no_tables, 0.92 * kWidth, 2.6);
    // Must be an ASSERT, since rules[0] is read below and would be out of range if a rule were
    // missing.
    ASSERT_EQ(rules.size(), c.rule ? 1u : 0u) << c.name;
    if (!c.rule) continue;
    EXPECT_EQ(rules[0].path_index, 1u) << c.name;
    EXPECT_EQ(rules[0].thickness, c.thickness) << c.name;
    EXPECT_EQ(rules[0].x0, 100) << c.name;
    EXPECT_EQ(rules[0].x1, 300) << c.name;
    // A filled bar takes its colour from the fill, a line from its stroke.
    EXPECT_EQ(rules[0].color, c.path.fill ? c.path.fill_color : c.path.stroke_color) << c.name;
  }
  const std::vector<RuleSegment> bar = collect_horizontal_rules(
      std::vector<PaintedPath>{filled_rect(100, 500, 300, 501.5)}, no_tables, 552, 2.6);
  ASSERT_EQ(bar.size(), 1u);
  // A bar is placed by its middle: (500 + 501.5) / 2.
  EXPECT_EQ(bar[0].y, 500.75);

  // A rule on a table's grid is a border, not a rule.
  const std::vector<Table> tables = {grid_table()};
  // The table's row lines are at 300, 400 and 500. The line at 400 lies on one and is left out;
  // the line at 350 is 50 from the nearest and stays a rule, although it is inside the table.
  EXPECT_TRUE(collect_horizontal_rules(std::vector<PaintedPath>{stroked_line(100, 400, 250, 400)},
                                       tables, 552, 2.6)
                  .empty());
  EXPECT_EQ(collect_horizontal_rules(std::vector<PaintedPath>{stroked_line(100, 350, 250, 350)},
                                     tables, 552, 2.6)
                .size(),
            1u);
}

TEST(TableBorder, PathsOnTheGrid) {
  Table pieces = grid_table();
  // The second table has an extra piece of rule at 357.5. A line at 358 is half a point from it
  // and counts as border, while the one at 350 is 7.5 away and does not. One matching table in the
  // list is enough.
  pieces.row_rule_pieces = {{}, {357.5}, {}};
  const std::vector<Table> tables = {grid_table(), pieces};
  PaintedPath big_box = filled_rect(150, 320, 200, 370);
  struct Case {
    const char* name;
    PaintedPath path;
    bool border;
  };
  // Small dots are judged in both directions: the first is centred on (250, 400), where a column
  // line meets a row line, while the other, centred on (172, 400), touches only the row line. The
  // last line has the right y but starts at 420, past the table's right edge at 400.
  const std::vector<Case> cases = {
      {"row line", stroked_line(100, 400, 400, 400), true},
      {"row line within 3", stroked_line(120, 402.5, 230, 402.5), true},
      {"between row lines", stroked_line(120, 350, 230, 350), false},
      {"on a rule piece", stroked_line(120, 358, 230, 358), true},
      {"column line", stroked_line(250, 300, 250, 500), true},
      {"dot at a crossing", filled_rect(248, 398, 252, 402), true},
      {"dot off the crossings", filled_rect(170, 398, 174, 402), false},
      {"outline of a cell", outline(100, 400, 250, 500), true},
      {"outline inside a cell", outline(120, 420, 230, 480), false},
      {"filled box in a cell", big_box, false},
      {"line beside the table", stroked_line(420, 400, 600, 400), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_is_table_border(c.path, tables), c.border) << c.name;
  // Without tables there is no grid to match, so even a perfect row line is no border.
  EXPECT_FALSE(path_is_table_border(stroked_line(100, 400, 400, 400), {}));
}

TEST(Rectangle, ClosedFourCornerOutlines) {
  auto path_of = [](std::vector<std::pair<double, double>> points, bool closed) {
    PaintedPath path;
    path.stroke = true;
    path.subpaths.push_back(polyline(std::move(points), closed));
    return path;
  };
  PaintedPath curved = path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  // Only the kind changes and the corner points stay put, so the rejection must come from the
  // segment kind and not from the geometry.
  curved.subpaths[0].segments[2].kind = SegmentKind::Cubic;
  PaintedPath filled = path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  filled.fill = true;
  struct Case {
    const char* name;
    PaintedPath path;
    bool rectangle;
  };
  // Corners may be off by a few tenths: a fifth point 0.4 from the first still closes the outline,
  // and offsets of 0.2 to 0.4 still pass as square. A height of 0.2 is too flat, and the diamond
  // has four corners but no side along an axis.
  const std::vector<Case> cases = {
      {"four corners", path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), true},
      {"fifth repeats the first", path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.4, 0.4}}, true),
       true},
      {"fifth elsewhere", path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, true), false},
      {"slightly skewed", path_of({{0, 0}, {10, 0.3}, {10.4, 10}, {0.2, 10}}, true), true},
      {"open", path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), false},
      {"filled", filled, false},
      {"curved side", curved, false},
      {"triangle", path_of({{0, 0}, {10, 0}, {5, 10}}, true), false},
      {"diamond", path_of({{5, 0}, {10, 5}, {5, 10}, {0, 5}}, true), false},
      {"flat", path_of({{0, 0}, {10, 0}, {10, 0.2}, {0, 0.2}}, true), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_is_rectangle(c.path), c.rectangle) << c.name;
}

TEST(WhiteBackground, PageSizedNearWhiteFills) {
  PaintedPath triangle;
  triangle.fill = true;
  triangle.fill_color = {255, 255, 255};
  // These four points are joined in a crossing order, so the outline is no rectangle, yet its
  // bounds are the whole page. It is expected in the result, so the extent counts and not the
  // exact outline.
  triangle.subpaths.push_back(
      polyline({{0, 0}, {kWidth, 0}, {0, kHeight}, {kWidth, kHeight}}, true));
  const std::vector<PaintedPath> paths = {
      filled_rect(0, 0, kWidth, kHeight * 0.79, {255, 255, 255}),
      filled_rect(0, 0, kWidth, kHeight, {250, 247, 245}),
      filled_rect(0, 0, kWidth, kHeight, {250, 247, 244}),
      triangle,
      outline(0, 0, kWidth, kHeight),
  };
  // Index 0 covers only 79% of the height, index 2 has a channel at 244 where 245 still passes,
  // and index 4 has no fill. That leaves 1 and 3.
  const PathIndexSet found = white_background_rects(paths, kWidth, kHeight);
  EXPECT_EQ(found, (PathIndexSet{1, 3}));
}

class FormBlanks : public ::testing::Test {
protected:
  // Collects every blank for the given input. The scan object keeps its place between calls, so
  // each call returns the next blank in path order and an empty optional ends the loop.
  std::vector<FormBlank> scan(const std::vector<PaintedPath>& paths,
                              const std::vector<TextLine>& lines, const PathIndexSet& skip = {},
                              const std::vector<Table>& tables = {}) {
    FormBlankScan blanks(paths, skip, tables, lines);
    std::vector<FormBlank> out;
    while (std::optional<FormBlank> blank = next_form_blank_rule(blanks))
      out.push_back(*blank);
    return out;
  }

  // "Name:" ends at 80 with its baseline at 500.
  std::vector<TextLine> label = {label_line("Name:", 50, 80, 500, 10)};
  // Starts 5 points right of the label's end, on its baseline. The rejection cases mostly change
  // one property of this line or its label, so that a failure points to a single rule.
  PaintedPath line = stroked_line(85, 500, 185, 500, 0.5, {0, 0, 200});
};

TEST_F(FormBlanks, LineAfterALabelIsABlank) {
  const std::vector<FormBlank> blanks = scan({line}, label);
  ASSERT_EQ(blanks.size(), 1u);
  // In order: path index, left end, right end, y, height, thickness and colour. The height of 10
  // is the label's size.
  EXPECT_EQ(blanks[0], (FormBlank{0, 85, 185, 500, 10, 0.5, Rgb{0, 0, 200}}));

  // The height follows the label's size within 6..40.
  EXPECT_EQ(scan({line}, {label_line("Name:", 50, 80, 500, 50)}).at(0).height, 40);
  EXPECT_EQ(scan({line}, {label_line("Name:", 50, 80, 500, 3)}).at(0).height, 6);
  // Drawn right to left, and several in path order.
  const std::vector<FormBlank> two =
      scan({stroked_line(185, 500.5, 85, 500), stroked_line(85, 300, 185, 300)},
           {label_line("Name:", 50, 80, 500, 10), label_line("Date:", 50, 80, 300, 10)});
  ASSERT_EQ(two.size(), 2u);
  // A slope of half a point is still accepted, and y is the mean of both ends: (500.5 + 500) / 2.
  // A rise of a full point is refused in the next test.
  EXPECT_EQ(two[0].y, 500.25);
  EXPECT_EQ(two[1].path_index, 1u);
}

TEST_F(FormBlanks, LinesThatAreNoBlank) {
  PaintedPath dashed = line;
  dashed.dashed = true;
  PaintedPath thick = line;
  thick.line_width = 2.5;
  PaintedPath filled = line;
  filled.fill = true;
  struct Case {
    const char* name;
    std::vector<PaintedPath> paths;
    std::vector<TextLine> lines;
  };
  std::vector<TextLine> with_text = label;
  with_text.push_back(label_line("written", 100, 150, 501, 10));
  std::vector<TextLine> far_label = {label_line("Name:", 50, 60, 500, 10)};
  std::vector<TextLine> rotated = label;
  rotated[0].angle = 90;
  // The lengths refused are 600 and 25, against 100 for the accepted line. The far label ends at
  // 60 and leaves a gap of 25 instead of 5. The surrounding box has its corners 1 point from the
  // line's ends in each direction.
  const std::vector<Case> cases = {
      {"too long", {stroked_line(85, 500, 685, 500, 0.5)}, label},
      {"too short", {stroked_line(85, 500, 110, 500, 0.5)}, label},
      {"sloped", {stroked_line(85, 500, 185, 501, 0.5)}, label},
      {"dashed", {dashed}, label},
      {"thick", {thick}, label},
      {"filled", {filled}, label},
      {"no label", {line}, {}},
      {"label too far", {line}, far_label},
      {"rotated label", {line}, rotated},
      {"text on it", {line}, with_text},
      {"touches a box drawn around it", {line, outline(84, 499, 186, 520)}, label},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(scan(c.paths, c.lines).empty()) << c.name;
  // A box whose corners stay more than 2 points away leaves it alone.
  EXPECT_EQ(scan({line, outline(82, 497, 188, 520)}, label).size(), 1u);
  // The same line and label gave a blank above; here path 0 is in the skip set, so it is passed
  // over.
  EXPECT_TRUE(scan({line}, label, {0}).empty());
  Table table = grid_table();
  // With the left edge moved from 100 to 80, the whole line from 85 to 185 lies along the table's
  // top edge at 500, and the table takes precedence over the label.
  table.x0 = 80;
  table.y1 = 500;
  EXPECT_TRUE(scan({line}, label, {}, {table}).empty());
}

TEST(DrawingShape, LineBecomesShapeFromTheTopLeft) {
  PaintedPath path = stroked_line(100, 500, 300, 500, 1, {0x12, 0xAB, 0xFF});
  path.fill_color = {1, 2, 3};
  path.dashed = true;
  const std::optional<DrawingShape> shape = path_to_drawing_shape(path, kWidth, kHeight);
  ASSERT_TRUE(shape);
  // The box is the line's extent plus 1 point on each side: x is 100 - 1, y is 842 - 500 - 1, and
  // the size is 200 + 2 by 0 + 2. The margin leaves room for the stroke.
  EXPECT_EQ(shape->x, 99);
  EXPECT_EQ(shape->y, 341);
  EXPECT_EQ(shape->width, 202);
  EXPECT_EQ(shape->height, 2);
  EXPECT_EQ(shape->stroke_color, "12ABFF");
  // The fill colour is carried over even though the shape is not filled.
  EXPECT_EQ(shape->fill_color, "010203");
  EXPECT_TRUE(shape->stroked && shape->dashed && !shape->filled && !shape->even_odd);
  EXPECT_EQ(shape->line_width, 1);
  // One entry for each source path. The 1 matches its single subpath, not its two points.
  EXPECT_EQ(shape->path_sizes, std::vector<std::uint64_t>{1});
  ASSERT_EQ(shape->subpaths.size(), 1u);
  const Subpath expected = polyline({{1, 1}, {201, 1}}, false);
  EXPECT_EQ(shape->subpaths[0], expected);
  EXPECT_FALSE(shape->text_box);
}

TEST(DrawingShape, PointsKindsAndPlacement) {
  // A filled curve: margin 0.5, control points mapped, odd kinds drawn as lines,
  // points without coordinates clamped into the box, empty subpaths dropped.
  PaintedPath path;
  path.fill = true;
  path.line_width = 0;
  Subpath curve;
  curve.segments.push_back(seg(SegmentKind::Move, 10, 20));
  PathSegment cubic = seg(SegmentKind::Cubic, 30, 20);
  cubic.c1x = 15;
  cubic.c1y = 40;
  cubic.c2x = 25;
  cubic.c2y = 40;
  curve.segments.push_back(cubic);
  PathSegment odd = seg(static_cast<SegmentKind>(7), 20, 10);
  // A stray control value on a segment that is no curve. It must neither widen the box, whose
  // width stays 21, nor show up in the line written for this segment.
  odd.c1x = 99;
  curve.segments.push_back(odd);
  curve.segments.push_back(seg(SegmentKind::Line, std::numeric_limits<double>::quiet_NaN(), 20));
  curve.closed = true;
  path.subpaths = {Subpath{}, curve};
  const std::optional<DrawingShape> shape = path_to_drawing_shape(path, kWidth, kHeight);
  ASSERT_TRUE(shape);
  // The control points at y 40 count towards the bounds, which are x 10 to 30 and y 10 to 40. With
  // the margin of 0.5 the top is at 842 - 40.5 and the size is 21 by 31.
  EXPECT_EQ(shape->x, 9.5);
  EXPECT_EQ(shape->y, kHeight - 40.5);
  EXPECT_EQ(shape->width, 21);
  EXPECT_EQ(shape->height, 31);
  EXPECT_EQ(shape->line_width, 0.5);
  ASSERT_EQ(shape->subpaths.size(), 1u);
  const std::vector<PathSegment>& s = shape->subpaths[0].segments;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_TRUE(shape->subpaths[0].closed);
  // Points are relative to the box's top left corner: (10, 20) becomes 10 - 9.5 and 40.5 - 20.
  EXPECT_EQ(s[0], seg(SegmentKind::Move, 0.5, 20.5));
  EXPECT_EQ(s[1].kind, SegmentKind::Cubic);
  EXPECT_EQ(s[1].c1x, 5.5);
  EXPECT_EQ(s[1].c1y, 0.5);
  EXPECT_EQ(s[1].c2x, 15.5);
  EXPECT_EQ(s[2], seg(SegmentKind::Line, 10.5, 30.5));
  EXPECT_EQ(s[3], seg(SegmentKind::Line, 0, 20.5));

  // With the margin, this shape ends 2 points left of the page and the next one 2.5 above it, so
  // both are dropped. The following pair end only half a point outside and are kept.
  EXPECT_FALSE(path_to_drawing_shape(filled_rect(-50, 100, -2.5, 200), kWidth, kHeight));
  EXPECT_FALSE(path_to_drawing_shape(filled_rect(100, 845, 200, 900), kWidth, kHeight));
  EXPECT_TRUE(path_to_drawing_shape(filled_rect(-50, 100, -1, 200), kWidth, kHeight));
  EXPECT_TRUE(path_to_drawing_shape(filled_rect(100, 843, 200, 900), kWidth, kHeight));
  PaintedPath empty;
  empty.fill = true;
  empty.subpaths.resize(2);
  EXPECT_FALSE(path_to_drawing_shape(empty, kWidth, kHeight));
}

// The path must give a shape: value() throws for one that is off the page or has no points.
DrawingShape shape_of(const PaintedPath& path) {
  return path_to_drawing_shape(path, kWidth, kHeight).value();
}

TEST(PendingShapes, SameLookMergesIntoOneShape) {
  PendingShapes pending;
  push_drawing_shape(pending, shape_of(filled_rect(200, 700, 240, 720)));
  push_drawing_shape(pending, shape_of(filled_rect(100, 690, 140, 730)));
  ASSERT_EQ(pending.size(), 1u);
  // Another colour, or a text box, starts a new shape.
  push_drawing_shape(pending, shape_of(filled_rect(100, 600, 140, 620, {255, 0, 0})));
  EXPECT_EQ(pending.size(), 2u);
  DrawingShape text = default_drawing_shape();
  text.text_box = ShapeTextBox{};
  text.fill_color = "FF0000";
  text.filled = true;
  push_drawing_shape(pending, text);
  EXPECT_EQ(pending.size(), 3u);

  const std::vector<DrawingShape> shapes = pending.take();
  EXPECT_TRUE(pending.empty());
  ASSERT_EQ(shapes.size(), 3u);
  const DrawingShape& merged = shapes[0];
  EXPECT_EQ(merged.path_sizes, (std::vector<std::uint64_t>{1, 1}));
  // The merged box is the union of both: x 99.5 to 240.5 and, measured upwards, y 689.5 to 730.5,
  // hence 141 by 41. Points already stored must be shifted when a later shape moves the top left
  // corner.
  EXPECT_EQ(merged.x, 99.5);
  EXPECT_EQ(merged.y, kHeight - 730.5);
  EXPECT_EQ(merged.width, 141);
  EXPECT_EQ(merged.height, 41);
  ASSERT_EQ(merged.subpaths.size(), 2u);
  // The first square's corner (199.5, 720.5) now lies 100 right and 10 down.
  EXPECT_EQ(merged.subpaths[0].segments[0], seg(SegmentKind::Move, 100.5, 30.5));
  EXPECT_EQ(merged.subpaths[1].segments[0], seg(SegmentKind::Move, 0.5, 40.5));
  EXPECT_EQ(shapes[1], shape_of(filled_rect(100, 600, 140, 620, {255, 0, 0})));
}

TEST(PendingShapes, MergedShapesStayWithinTheirPointLimit) {
  PaintedPath many;
  many.fill = true;
  Subpath long_line;
  for (int i = 0; i < 59998; ++i)
    long_line.segments.push_back(
        seg(i == 0 ? SegmentKind::Move : SegmentKind::Line, 100 + i * 0.001, 100));
  many.subpaths.push_back(long_line);
  PendingShapes pending;
  push_drawing_shape(pending, shape_of(many));
  PaintedPath two = filled_rect(150, 100, 160, 110);
  // Cut to two points so that the sum is exactly 60000. All four corners would jump to 60002 and
  // leave the limit itself untested.
  two.subpaths[0].segments.resize(2);
  push_drawing_shape(pending, shape_of(two)); // 60000 points: merged
  EXPECT_EQ(pending.size(), 1u);
  push_drawing_shape(pending, shape_of(two)); // one more would exceed it
  EXPECT_EQ(pending.size(), 2u);
}

TEST(PendingShapes, ShapesDrawnUpwardsAndLeftwardsMergeIntoOne) {
  // Every square lies above and left of the one before, so the merged corner
  // moves with each of them; all 150 still make one shape whose points end up
  // where a shape of its own would put them on the page.
  PendingShapes pending;
  std::vector<DrawingShape> alone;
  for (int i = 0; i < 150; ++i) {
    const double x = 400 - 2 * i;
    const double y = 100 + 4 * i;
    DrawingShape shape = shape_of(filled_rect(x, y, x + 3, y + 3));
    // The copy in alone is taken before the move, since the original may be emptied by it.
    alone.push_back(shape);
    push_drawing_shape(pending, std::move(shape));
  }
  const std::vector<DrawingShape> shapes = pending.take();
  ASSERT_EQ(shapes.size(), 1u);
  const DrawingShape& merged = shapes[0];
  EXPECT_EQ(merged.path_sizes, std::vector<std::uint64_t>(150, 1));
  EXPECT_EQ(merged.x, alone.back().x);
  EXPECT_EQ(merged.y, alone.back().y);
  // The first square gives the right and bottom edges, the last one the left and top: 403.5 -
  // 101.5 = 302 wide and 742.5 - 142.5 = 600 high.
  EXPECT_EQ(merged.width, alone.front().x + alone.front().width - merged.x);
  EXPECT_EQ(merged.height, alone.front().y + alone.front().height - merged.y);
  ASSERT_EQ(merged.subpaths.size(), 150u);
  for (std::size_t i = 0; i < 150; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      const PathSegment& own = alone[i].subpaths[0].segments[k];
      const PathSegment& got = merged.subpaths[i].segments[k];
      // Local point plus shape corner is the page position, which merging must not change. The
      // first point of square 0 goes from 0.5 to 298.5 while the corner goes from 399.5 to 101.5;
      // both sums are 400.
      EXPECT_DOUBLE_EQ(got.x + merged.x, own.x + alone[i].x);
      EXPECT_DOUBLE_EQ(got.y + merged.y, own.y + alone[i].y);
    }
  }
}

TEST(PendingShapes, FlushWritesOneParagraphOfShapeRuns) {
  WordSection section;
  PendingShapes pending;
  // Flushing with nothing pending must not leave an empty paragraph in the section.
  flush_pending_shapes(section, pending);
  EXPECT_TRUE(section.blocks.empty());
  push_drawing_shape(pending, shape_of(filled_rect(100, 100, 110, 110)));
  // Same place but another colour, so the two stay separate shapes and give two runs in one
  // paragraph.
  push_drawing_shape(pending, shape_of(filled_rect(100, 100, 110, 110, {255, 0, 0})));
  flush_pending_shapes(section, pending);
  EXPECT_TRUE(pending.empty());
  ASSERT_EQ(section.blocks.size(), 1u);
  const WordParagraph& paragraph = std::get<ParagraphBlock>(section.blocks[0]).paragraph;
  // The tiny exact line height keeps the paragraph that carries the shapes from taking visible
  // room in the text.
  EXPECT_EQ(paragraph.line_spacing, 0.05);
  EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
  ASSERT_EQ(paragraph.runs.size(), 2u);
  EXPECT_EQ(paragraph.runs[1].shape()->fill_color, "FF0000");
}

} // namespace
} // namespace tolvex
