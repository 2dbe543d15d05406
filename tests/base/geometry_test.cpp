/*
 * Pins down how boxes and the bounds gathered from points behave with NaN, infinite and crossed
 * edges. A NaN edge makes a box empty, yet when boxes are built, intersected or extended a NaN
 * coordinate yields to a known one.
 */
#include "base/geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Box, EmptinessIsOneRuleWithNaNEdgesEmpty) {
  struct Case {
    Box box;
    bool empty;
    bool has_area;
  };
  const Case cases[] = {
      {{0, 0, 10, 5}, false, true},    {{3, 3, 3, 3}, false, false}, // a point
      {{0, 2, 10, 2}, false, false},                                 // a horizontal line
      {{10, 0, 0, 5}, true, false},                                  // edges crossed
      {{kNaN, 0, 10, 5}, true, false},                               // one unknown edge
      {Box::unknown(), true, false},   {Box::inverted(), true, false},
      {Box::unbounded(), false, true},
  };
  for (const Case& c : cases) {
    // The streamed x edges tell which row of the table failed.
    EXPECT_EQ(c.box.empty(), c.empty) << c.box.x0 << " " << c.box.x1;
    EXPECT_EQ(c.box.has_area(), c.has_area) << c.box.x0 << " " << c.box.x1;
  }
}

TEST(Box, ContainsIncludesEdgesAndSlackButNeverNaN) {
  const Box box{0, 0, 10, 10};
  EXPECT_TRUE(box.contains(0, 10));
  EXPECT_FALSE(box.contains(-0.5, 5));
  // The slack moves the left edge to -0.5, which still counts as inside.
  EXPECT_TRUE(box.contains(-0.5, 5, 0.5));
  EXPECT_FALSE(box.contains(kNaN, 5, 100));
  EXPECT_FALSE((Box{kNaN, 0, 10, 10}).contains(5, 5));
  EXPECT_TRUE(Box::unbounded().contains(-1e300, 1e300));
}

TEST(Box, CornersAndIntersectionLetNaNGiveWay) {
  EXPECT_EQ(Box::from_corners(10, 0, 0, 5), (Box{0, 0, 10, 5}));
  // The unknown x takes the value of the other corner, leaving a box of zero width at x 4.
  EXPECT_EQ(Box::from_corners(kNaN, 0, 4, 5), (Box{4, 0, 4, 5}));

  const Box clip{0, 0, 10, 10};
  EXPECT_EQ(clip.intersect({5, -5, 20, 5}), (Box{5, 0, 10, 5}));
  // Only the right edge is known, so it shrinks from 10 to 4 and the others stay those of clip.
  EXPECT_EQ(clip.intersect({kNaN, kNaN, 4, kNaN}), (Box{0, 0, 4, 10}));
  EXPECT_EQ(Box::unbounded().intersect(clip), clip);
  // The larger low edge is 20 and the smaller high edge 10, so the edges cross.
  EXPECT_TRUE(clip.intersect({20, 20, 30, 30}).empty());
}

TEST(PointBounds, LeavesNaNCoordinatesOutAndStartsWhereAsked) {
  PointBounds bounds;
  EXPECT_TRUE(bounds.empty());
  // The y of this point is kept although its x is unknown: the 4 returns as y0 below.
  bounds.add(kNaN, 4);
  EXPECT_TRUE(bounds.empty()); // no x yet
  EXPECT_TRUE(std::isnan(bounds.x0));
  bounds.add(2, kNaN);
  bounds.add(-1, 7);
  EXPECT_EQ(static_cast<const Box&>(bounds), (Box{-1, 4, 2, 7}));
  bounds.add(Box{0, 0, 9, 1});
  EXPECT_EQ(static_cast<const Box&>(bounds), (Box{-1, 0, 9, 7}));

  // From this start an axis without values keeps its infinities, where the default start shows
  // NaN.
  PointBounds from_inverted(Box::inverted());
  from_inverted.add(kNaN, 3);
  EXPECT_EQ(from_inverted.x0, kInf);
  EXPECT_EQ(from_inverted.x1, -kInf);
  EXPECT_EQ(from_inverted.y0, 3);
}

TEST(SubpathBounds, CoversEndAndControlPoints) {
  Subpath subpath;
  subpath.segments = {{SegmentKind::Move, 0, 0},
                      {SegmentKind::Cubic, 10, 0, 2, -5, 8, 20},
                      {SegmentKind::Line, kNaN, 3}};
  // The y range comes from the control points, -5 and 20; the NaN x of the line is left out.
  EXPECT_EQ(subpath_bounds(subpath), (Box{0, -5, 10, 20}));
  EXPECT_TRUE(subpath_bounds(Subpath{}).empty());
}

} // namespace
} // namespace tolvex
