/*
 * Checks step by step how painted paths and text lines become the rulings of a page. Paths yield
 * candidate rulings, with text lines helping to tell a row background from a bar; other steps drop
 * strike-throughs, merge collinear pieces and group crossing rulings into components with boxes.
 * Inputs are built in memory by the helpers at the top. Expected lists are compared in order, so a
 * changed output order fails just as a wrong position does.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "layout/rulings.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::curve_segment;
using test::line_segment;
using test::move_segment;
using test::text_run;

Ruling h_rule(double y, double x0, double x1) {
  return {.kind = RulingKind::Horizontal, .position = y, .start = x0, .end = x1};
}
// Position comes first, which here is the x: v_rule(100, 0, 50) runs from (100, 0) to (100, 50).
Ruling v_rule(double x, double y0, double y1) {
  return {.kind = RulingKind::Vertical, .position = x, .start = y0, .end = y1};
}

// Three line segments visit the four corners, so the edge from (x0, y1) back to (x0, y0) exists
// only through the closed flag.
PaintedPath rect_path(double x0, double y0, double x1, double y1, bool fill, bool stroke,
                      bool closed = true) {
  PaintedPath path = test::painted_path(
      {move_segment(x0, y0), line_segment(x1, y0), line_segment(x1, y1), line_segment(x0, y1)},
      closed);
  // painted_path turns fill on, so both flags are set here; an unpainted case would otherwise be a
  // filled one.
  path.fill = fill;
  path.stroke = stroke;
  return path;
}

PaintedPath stroked_line(double x0, double y0, double x1, double y1) {
  PaintedPath path = test::painted_path({move_segment(x0, y0), line_segment(x1, y1)});
  path.fill = false;
  path.stroke = true;
  return path;
}

// An edge becomes a ruling at the mean of its end positions, with its range in ascending order
// whichever way it was drawn: (1, 0.6) to (0, 0) gives y = (0.6 + 0) / 2 = 0.3 from x = 0 to 1.
TEST(Rulings, StrokedEdges) {
  struct Case {
    const char* name;
    PaintedPath path;
    std::vector<Ruling> rulings;
  };
  PaintedPath open_box = test::painted_path(
      {move_segment(0, 0), line_segment(100, 0), line_segment(100, 50), line_segment(0, 50)});
  open_box.fill = false;
  open_box.stroke = true;
  // The control points rise to y = 40 but the ends differ by only 0.5, so a ruling at 0.25 shows
  // that the bulge is ignored.
  PaintedPath curve =
      test::painted_path({move_segment(0, 0), curve_segment(30, 40, 60, 40, 100, 0.5)});
  curve.fill = false;
  curve.stroke = true;
  const Case cases[] = {
      {"closed rectangle: four edges, the closing one included",
       rect_path(0, 0, 100, 50, false, true),
       {h_rule(0, 0, 100), v_rule(100, 0, 50), h_rule(50, 0, 100), v_rule(0, 0, 50)}},
      {"the same edges left open",
       open_box,
       {h_rule(0, 0, 100), v_rule(100, 0, 50), h_rule(50, 0, 100)}},
      {"filled and stroked long thin bar", rect_path(0, 0, 100, 2, true, true), {}},
      {"filled and stroked tall thin bar", rect_path(0, 0, 2, 100, true, true), {}},
      {"filled and stroked box",
       rect_path(0, 0, 100, 20, true, true),
       {h_rule(0, 0, 100), v_rule(100, 0, 20), h_rule(20, 0, 100), v_rule(0, 0, 20)}},
      {"dx 0.6 and dy 0.6", stroked_line(0, 0, 0.6, 0.6), {}},
      {"dx 1 and dy 0.6", stroked_line(1, 0.6, 0, 0), {h_rule(0.3, 0, 1)}},
      {"dy 1 and dx 0.6", stroked_line(0.6, 1, 0, 0), {v_rule(0.3, 0, 1)}},
      {"diagonal", stroked_line(0, 0, 100, 100), {}},
      {"a curve counts by its end points", curve, {h_rule(0.25, 0, 100)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ruling_candidates(std::vector<PaintedPath>{c.path}), c.rulings);
  }
}

// A thin filled bar becomes one ruling along its middle, a wide band of moderate height its two
// long edges, and other filled boxes nothing.
TEST(Rulings, FilledBarsAndBands) {
  struct Case {
    const char* name;
    PaintedPath path;
    std::vector<Ruling> rulings;
  };
  // The second bar is upright, so its ruling is vertical at (50 + 51) / 2 = 50.5. Together the
  // bars measure 100 x 40, too narrow to be a band as well.
  PaintedPath two_bars = rect_path(0, 0, 100, 1, true, false);
  two_bars.subpaths.push_back(rect_path(50, 10, 51, 40, true, false).subpaths.front());
  const Case cases[] = {
      {"bar 100 x 1", rect_path(0, 10, 100, 11, true, false), {h_rule(10.5, 0, 100)}},
      {"bar 1 x 100", rect_path(10, 0, 11, 100, true, false), {v_rule(10.5, 0, 100)}},
      {"band 300 x 40: both long edges",
       rect_path(0, 0, 300, 40, true, false),
       {h_rule(0, 0, 300), h_rule(40, 0, 300)}},
      {"band 300 x 8: only the middle", rect_path(0, 0, 300, 8, true, false), {h_rule(4, 0, 300)}},
      {"box 150 x 40", rect_path(0, 0, 150, 40, true, false), {}},
      {"box 300 x 81", rect_path(0, 0, 300, 81, true, false), {}},
      {"square 5 x 5", rect_path(0, 0, 5, 5, true, false), {}},
      {"every subpath of a path", two_bars, {h_rule(0.5, 0, 100), v_rule(50.5, 10, 40)}},
      {"unpainted path is tested by its edges",
       rect_path(0, 0, 150, 40, false, false),
       {h_rule(0, 0, 150), v_rule(150, 0, 40), h_rule(40, 0, 150), v_rule(0, 0, 40)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ruling_candidates(std::vector<PaintedPath>{c.path}), c.rulings);
  }
  // The whole path's band test sees all its subpaths together: two bars 300
  // wide, 30 apart, give the band's two edges and each bar's middle.
  PaintedPath band = rect_path(0, 0, 300, 2, true, false);
  band.subpaths.push_back(rect_path(0, 30, 300, 32, true, false).subpaths.front());
  // The joint box is 300 x 32, so its edges at y = 0 and 32 come first, then the bars' middles at
  // 1 and 31.
  EXPECT_EQ(ruling_candidates(std::vector<PaintedPath>{band}),
            (std::vector<Ruling>{h_rule(0, 0, 300), h_rule(32, 0, 300), h_rule(1, 0, 300),
                                 h_rule(31, 0, 300)}));
}

TEST(Rulings, LowFillBehindTextIsARowBackground) {
  // A 7.5-point fill behind the middle of a line is the row's background: its
  // two long edges are ruled, not a line through the text. The same fill away
  // from the text, or behind a rotated line, stays a bar.
  TextLine line =
      *build_text_line({text_run("TOTAL", 10, 102, 30, 6), text_run("$5", 280, 102, 10, 6)});
  // The fill lies in the gap between the two runs, which end at x = 40 and resume at 280, so it is
  // the span of the whole line that meets it and not a single run.
  const std::vector<PaintedPath> fill = {rect_path(100, 100, 200, 107.5, true, false)};
  EXPECT_EQ(ruling_candidates(fill, std::vector<TextLine>{line}),
            (std::vector<Ruling>{h_rule(100, 100, 200), h_rule(107.5, 100, 200)}));
  EXPECT_EQ(ruling_candidates(fill), (std::vector<Ruling>{h_rule(103.75, 100, 200)}));
  // This line spans the fill's whole x-range, so only its baseline at 112, above the fill's top at
  // 107.5, rules it out.
  TextLine above = *build_text_line({text_run("TOTAL", 10, 112, 300, 6)});
  EXPECT_EQ(ruling_candidates(fill, std::vector<TextLine>{above}),
            (std::vector<Ruling>{h_rule(103.75, 100, 200)}));
  TextLine rotated = line;
  // The runs stay where they were, so the angle is the only difference from the first case.
  rotated.angle = 90;
  EXPECT_EQ(ruling_candidates(fill, std::vector<TextLine>{rotated}),
            (std::vector<Ruling>{h_rule(103.75, 100, 200)}));
}

// A piece is measured against the ruling merged so far, not against the nearest original piece.
TEST(Rulings, CollinearPiecesMerge) {
  // 100 and 105 with x-ranges 4 apart: one ruling at the pairwise mean.
  const std::vector<Ruling> two = {h_rule(105, 104, 200), h_rule(100, 0, 100)};
  EXPECT_EQ(merge_collinear_rulings(two), (std::vector<Ruling>{h_rule(102.5, 0, 200)}));

  std::vector<Ruling> three = two;
  three.push_back(h_rule(108, 150, 250));
  // 108 is 5.5 from the merged 102.5 and joins at (102.5 + 108) / 2 = 105.25; a plain mean of all
  // three would be about 104.33.
  EXPECT_EQ(merge_collinear_rulings(three), (std::vector<Ruling>{h_rule(105.25, 0, 250)}));

  std::vector<Ruling> apart = two;
  // 110 is 5 from the piece at 105 but 7.5 from the merged 102.5, so it stays apart although the
  // x-ranges overlap.
  apart.push_back(h_rule(110, 150, 250));
  EXPECT_EQ(merge_collinear_rulings(apart),
            (std::vector<Ruling>{h_rule(102.5, 0, 200), h_rule(110, 150, 250)}));

  // Same position, x-ranges more than 6 apart: two rulings. Vertical rulings
  // come after the horizontal ones, each kind sorted by position.
  const std::vector<Ruling> mixed = {v_rule(300, 0, 10), h_rule(50, 107, 200), v_rule(20, 0, 10),
                                     h_rule(50, 0, 100)};
  EXPECT_EQ(merge_collinear_rulings(mixed),
            (std::vector<Ruling>{h_rule(50, 0, 100), h_rule(50, 107, 200), v_rule(20, 0, 10),
                                 v_rule(300, 0, 10)}));
}

// A ruling is dropped only when it is horizontal, lies in a band above the baseline, is not too
// long for the run and covers at least half of it.
TEST(Rulings, StrikeThroughLinesAreDropped) {
  // A word of size 10 from x = 100 to 140 on the baseline y = 500.
  const std::vector<TextLine> lines = {*build_text_line({text_run("struck", 100, 500, 40, 10)})};
  struct Case {
    const char* name;
    Ruling ruling;
    bool kept;
  };
  // Both ends of the band, 1.8 and 5.5, still count as strike-throughs. The run is 40 wide: a
  // ruling from x = 120 covers 20 of it, exactly half, and one from 120.5 only 19.5.
  const Case cases[] = {
      {"1.8 above the baseline", h_rule(501.8, 100, 140), false},
      {"5.5 above the baseline", h_rule(505.5, 100, 140), false},
      {"1.7 above", h_rule(501.7, 100, 140), true},
      {"5.6 above", h_rule(505.6, 100, 140), true},
      {"an underline", h_rule(498.5, 100, 140), true},
      // max(40, 1) x 1.2 + 4 = 52
      {"as long as the bound", h_rule(503, 95, 147), false},
      {"longer than the bound", h_rule(503, 95, 147.5), true},
      {"covering half the run", h_rule(503, 120, 160), false},
      {"covering less than half", h_rule(503, 120.5, 160), true},
      {"vertical rulings pass", v_rule(503, 100, 140), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tested ruling sits between two that must survive, so the checks below catch a removal
    // that takes a neighbour or reorders the rest.
    std::vector<Ruling> rulings = {h_rule(10, 0, 100), c.ruling, v_rule(0, 0, 20)};
    drop_strike_through_rulings(rulings, lines);
    EXPECT_EQ(rulings.size(), c.kept ? 3u : 2u);
    EXPECT_EQ(rulings.front(), h_rule(10, 0, 100));
    EXPECT_EQ(rulings.back(), v_rule(0, 0, 20));
  }
}

// Text under size 6, narrower than 3 or on a tilted line causes no drop; text exactly at either
// limit does.
TEST(Rulings, StrikeThroughNeedsTextOfSomeSize) {
  struct Case {
    const char* name;
    TextRun run;
    double angle;
    bool kept;
  };
  // The line through y = 503 from 110 to 113 is never longer than the bound.
  const Case cases[] = {
      {"size 5", text_run("small", 110, 501, 3, 5), 0, true},
      {"size 6", text_run("small", 110, 501, 3, 6), 0, false},
      {"width 2.9", text_run("i", 110, 500, 2.9, 10), 0, true},
      {"width 3", text_run("i", 110, 500, 3, 10), 0, false},
      {"a rotated line", text_run("i", 110, 500, 3, 10), 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLine line = *build_horizontal_line({c.run});
    // Turned only after building, so this case differs from the one of width 3 by its angle alone.
    line.angle = c.angle;
    std::vector<Ruling> rulings = {h_rule(503, 110, 113)};
    drop_strike_through_rulings(rulings, std::vector<TextLine>{line});
    EXPECT_EQ(rulings.size(), c.kept ? 1u : 0u);
  }
}

TEST(Rulings, PageRulingsFromPathsAndLines) {
  const std::vector<TextLine> lines = {*build_text_line({text_run("struck", 100, 500, 40, 10)})};
  // The stroke at y = 503 strikes the word and disappears. The slanted one lies at (20 + 20.5) / 2
  // = 20.25 and merges with its neighbour at 19.5, giving (20.25 + 19.5) / 2 = 19.875.
  const std::vector<PaintedPath> paths = {
      stroked_line(100, 503, 140, 503), stroked_line(0, 20, 100, 20.5),
      stroked_line(104, 19.5, 200, 19.5), stroked_line(50, 0, 50, 40)};
  EXPECT_EQ(find_page_rulings(paths, lines),
            (std::vector<Ruling>{h_rule(19.875, 0, 200), v_rule(50, 0, 40)}));
  EXPECT_TRUE(find_page_rulings({}, lines).empty());
}

TEST(Rulings, UnionFindCompressesThePath) {
  std::vector<std::size_t> parent = {0, 0, 1, 2, 4};
  EXPECT_EQ(union_find_root(parent, 3), 0u);
  // The lookup changes the vector: 3 led to 0 through 2 and 1, and now each index on that chain
  // points straight at the root.
  EXPECT_EQ(parent, (std::vector<std::size_t>{0, 0, 0, 0, 4}));
  EXPECT_EQ(union_find_root(parent, 4), 4u);
  EXPECT_THROW(union_find_root(parent, 5), std::out_of_range);
}

TEST(Rulings, CrossingRulingsFormComponents) {
  // A vertical ruling that stops 3 short of a horizontal one still crosses it;
  // 3.01 short it does not.
  for (double gap : {3.0, 3.01}) {
    SCOPED_TRACE(gap);
    const std::vector<Ruling> rulings = {h_rule(100, 0, 200), v_rule(50, 0, 100 - gap)};
    EXPECT_EQ(group_rulings(rulings).size(), gap == 3.0 ? 1u : 2u);
  }
  // Beyond the end of the horizontal one, likewise.
  EXPECT_EQ(group_rulings(std::vector<Ruling>{h_rule(100, 0, 200), v_rule(203, 0, 100)}).size(),
            1u);
  EXPECT_EQ(group_rulings(std::vector<Ruling>{h_rule(100, 0, 200), v_rule(203.01, 0, 100)}).size(),
            2u);
}

TEST(Rulings, ComponentsInOrderOfTheirFirstRulingWithBoxes) {
  // Rulings 0, 2, 4, 5 form a grid on the left; ruling 1 stands alone; 3 and 6
  // cross each other on the right. Parallel rulings 0 and 2 join only through
  // the verticals.
  const std::vector<Ruling> rulings = {
      h_rule(0, 0, 100),    // 0
      h_rule(30, 400, 450), // 1
      h_rule(50, 0, 100),   // 2
      h_rule(80, 300, 350), // 3
      v_rule(0, 0, 50),     // 4
      v_rule(100, -10, 50), // 5
      v_rule(320, 60, 90),  // 6
  };
  const std::vector<RulingComponent> components = group_rulings(rulings);
  ASSERT_EQ(components.size(), 3u);
  // Components follow their lowest input index, here 0, 1 and 3, and each keeps its members in
  // input order.
  EXPECT_EQ(components[0].rulings,
            (std::vector<Ruling>{rulings[0], rulings[2], rulings[4], rulings[5]}));
  EXPECT_EQ(components[1].rulings, (std::vector<Ruling>{rulings[1]}));
  EXPECT_EQ(components[2].rulings, (std::vector<Ruling>{rulings[3], rulings[6]}));

  const std::vector<ComponentBox> boxes = component_boxes(components);
  // The vertical starting at y = -10 pulls the grid's box below its horizontals. The lone ruling
  // keeps a flat box, with both y values at 30.
  EXPECT_EQ(boxes,
            (std::vector<ComponentBox>{
                {0, -10, 100, 50, true}, {400, 30, 450, 30, false}, {300, 60, 350, 90, false}}));
  EXPECT_EQ(components[0].x0, 0);
  EXPECT_EQ(components[0].y0, -10);
  EXPECT_EQ(components[0].x1, 100);
  EXPECT_EQ(components[0].y1, 50);
  EXPECT_TRUE(components[0].is_grid);
  // One horizontal crossing one vertical forms a component but not yet a grid.
  EXPECT_FALSE(components[2].is_grid);
  EXPECT_TRUE(group_rulings({}).empty());
}

TEST(Rulings, LargeCrossingGridStaysOneComponent) {
  // 400 horizontal and 400 vertical rulings all crossing one another.
  std::vector<Ruling> rulings;
  // Positions end at 3990, inside the ranges of 0 to 4000, so all 160000 pairs cross although 799
  // joins are enough to connect the 800 rulings.
  for (int i = 0; i < 400; ++i)
    rulings.push_back(h_rule(10.0 * i, 0, 4000));
  for (int i = 0; i < 400; ++i)
    rulings.push_back(v_rule(10.0 * i, 0, 4000));
  const std::vector<RulingComponent> components = group_rulings(rulings);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].rulings.size(), 800u);
  EXPECT_EQ(components[0].rulings.front(), rulings.front());
  EXPECT_EQ(components[0].rulings.back(), rulings.back());
}

} // namespace
} // namespace tolvex
