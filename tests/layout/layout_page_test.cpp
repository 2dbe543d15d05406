/*
 * Checks layout_page on small hand-built pages: what passes through unchanged, when a page is
 * turned upright, and which painted curves are dropped as outlines of text. Runs, images and paths
 * go in with a failed-image count, the page size and its rotation, and the checks read the
 * returned PageLayout. In these cases a turn needs a page with no text line and a rotation of 90,
 * 180 or 270; page size, image boxes and path points then move together. Curve removal compares a
 * path with the lines built from the same call's runs, so those tests keep the rotation at 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "layout/layout.h"
#include "run_builders.h"
#include "support/path_builders.h"

namespace tolvex {
namespace {

using test::curve_segment;
using test::curved_box;
using test::line_segment;
using test::move_segment;
using test::painted_path;
using test::text_run;

// Sets the crop, seq, rotation and flip to recognisable values, so that a turn which changed or
// dropped one of them would show.
PlacedImage image_at(double x0, double y0, double x1, double y1) {
  PlacedImage image = test::image_at(x0, y0, x1, y1);
  image.crop_left = 0.25;
  image.seq = 7;
  image.rotation = 270;
  image.flip_x = true;
  return image;
}

TEST(LayoutPage, UnrotatedPageWithoutTextKeepsEverything) {
  // The trailing arguments are the failed-image count 2, the size 612 by 792 and the rotation 0.
  // The count has to come back as it was given.
  PageLayout page =
      layout_page({}, {image_at(10, 10, 50, 50)},
                  {painted_path({move_segment(1, 2), line_segment(3, 4)})}, 2, 612, 792, 0);
  EXPECT_TRUE(page.lines.empty());
  ASSERT_EQ(page.images.size(), 1u);
  EXPECT_EQ(page.images[0].x1, 50);
  EXPECT_EQ(page.images[0].page_rotation, 0);
  ASSERT_EQ(page.paths.size(), 1u);
  EXPECT_EQ(page.paths[0].subpaths[0].segments[1].x, 3);
  EXPECT_EQ(page.width, 612);
  EXPECT_EQ(page.height, 792);
  EXPECT_EQ(page.failed_images, 2u);
  EXPECT_FALSE(page.rotation_normalised);
  EXPECT_TRUE(page.fonts.empty());
  EXPECT_TRUE(page.tables.empty());
}

TEST(LayoutPage, Sideways600By800ScanIsTurnedUpright) {
  PageLayout page =
      layout_page({}, {image_at(0, 0, 600, 800), image_at(0, 700, 100, 800)}, {}, 0, 600, 800, 90);
  EXPECT_TRUE(page.rotation_normalised);
  EXPECT_EQ(page.width, 800);
  EXPECT_EQ(page.height, 600);
  ASSERT_EQ(page.images.size(), 2u);
  const PlacedImage& scan = page.images[0];
  // A turn by 90 sends (x, y) to (y, 600 - x), so the box that filled 600 by 800 fills 800 by 600.
  EXPECT_EQ((std::vector<double>{scan.x0, scan.y0, scan.x1, scan.y1}),
            (std::vector<double>{0, 0, 800, 600}));
  EXPECT_EQ(scan.page_rotation, 90);
  // The unrotated page's top-left corner becomes the upright page's top right.
  const PlacedImage& corner = page.images[1];
  // The box 0..100 by 700..800 gets x from the old y, 700..800, and y from 600 - x, which runs
  // from 600 down to 500. The two y ends must therefore be swapped to keep y0 below y1.
  EXPECT_EQ((std::vector<double>{corner.x0, corner.y0, corner.x1, corner.y1}),
            (std::vector<double>{700, 500, 800, 600}));
  // Only the box and the page rotation change.
  EXPECT_EQ(corner.crop_left, 0.25);
  EXPECT_EQ(corner.seq, 7u);
  EXPECT_EQ(corner.rotation, 270);
  EXPECT_TRUE(corner.flip_x);
}

TEST(LayoutPage, PathPointsFollowTheRotation) {
  struct Case {
    std::int32_t rotation;
    double x, y, width, height;
  };
  // The point (10, 20) on a 600 by 800 page goes to (y, 600 - x) = (20, 590) for 90, to (600 - x,
  // 800 - y) = (590, 780) for 180 and to (800 - y, x) = (780, 10) for 270. Only the quarter turns
  // swap width and height.
  for (Case c :
       {Case{90, 20, 590, 800, 600}, Case{180, 590, 780, 600, 800}, Case{270, 780, 10, 800, 600}}) {
    // The curve's control points equal its end point, so one expected pair serves for all of them.
    PaintedPath path =
        painted_path({move_segment(10, 20), curve_segment(10, 20, 10, 20, 10, 20)}, true);
    path.line_width = 3;
    PageLayout page = layout_page({}, {image_at(0, 0, 600, 800)}, {path}, 0, 600, 800, c.rotation);
    ASSERT_EQ(page.paths.size(), 1u);
    const Subpath& subpath = page.paths[0].subpaths[0];
    EXPECT_EQ(subpath.segments[0].x, c.x) << c.rotation;
    EXPECT_EQ(subpath.segments[0].y, c.y) << c.rotation;
    EXPECT_EQ(subpath.segments[1].c1x, c.x) << c.rotation;
    EXPECT_EQ(subpath.segments[1].c2y, c.y) << c.rotation;
    EXPECT_TRUE(subpath.closed);
    // A turn changes no lengths, so the line width stays 3.
    EXPECT_EQ(page.paths[0].line_width, 3);
    EXPECT_EQ(page.width, c.width);
    EXPECT_EQ(page.height, c.height);
    EXPECT_EQ(page.images[0].page_rotation, c.rotation);
  }
}

TEST(LayoutPage, LineSegmentsLoseTheirControlPointsWhenTurned) {
  PaintedPath path = painted_path({move_segment(1, 1), line_segment(5, 5)});
  // A line has no use for control points. The stray 42 must come out as 0 and not as a turned
  // coordinate, while the end point (5, 5) still moves to (5, 600 - 5).
  path.subpaths[0].segments[1].c1x = 42;
  PaintedPath turned = turn_path_upright(path, 90, 600, 800);
  EXPECT_EQ(turned.subpaths[0].segments[1].kind, SegmentKind::Line);
  EXPECT_EQ(turned.subpaths[0].segments[1].c1x, 0);
  EXPECT_EQ(turned.subpaths[0].segments[1].x, 5);
  EXPECT_EQ(turned.subpaths[0].segments[1].y, 595);
}

TEST(LayoutPage, RotatedPageWithTextStaysAsItIs) {
  PageLayout page = layout_page({text_run("Title", 100, 700, 40, 12)}, {image_at(0, 0, 600, 800)},
                                {}, 0, 600, 800, 90);
  EXPECT_FALSE(page.rotation_normalised);
  EXPECT_EQ(page.width, 600);
  EXPECT_EQ(page.height, 800);
  EXPECT_EQ(page.images[0].x1, 600);
  // The 90 passed in is not recorded on the image, because page_rotation holds the turn that was
  // applied and here there was none.
  EXPECT_EQ(page.images[0].page_rotation, 0);
  ASSERT_EQ(page.lines.size(), 1u);

  // Runs of blank text build no line, so that page is a page without text.
  page = layout_page({text_run("  ", 100, 700, 40, 12), text_run("", 100, 600, 40, 12)},
                     {image_at(0, 0, 600, 800)}, {}, 0, 600, 800, 90);
  EXPECT_TRUE(page.rotation_normalised);
  EXPECT_EQ(page.width, 800);

  // Other rotations are left alone.
  page = layout_page({}, {image_at(0, 0, 600, 800)}, {}, 0, 600, 800, 45);
  EXPECT_FALSE(page.rotation_normalised);
  EXPECT_EQ(page.images[0].x1, 600);
}

TEST(LayoutPage, CurvesThatTraceTextAreRemoved) {
  // One line: runs from 100 to 200 (100..140 and 150..200), baseline 500, size
  // 10, so its box runs from 497.5 to 508.5.
  const std::vector<TextRun> runs = {text_run("Hello", 100, 500, 40, 10),
                                     text_run("world", 150, 500, 50, 10)};
  // Each path is laid out on its own against the same two runs; removed says whether it must be
  // gone afterwards.
  struct Case {
    const char* name;
    PaintedPath path;
    bool removed;
  };
  // The ends may miss a run's edge by 2.5 but not by 3. Vertically the line box is widened by 3,
  // so a path whose top is at 497.5 - 3 = 494.5 still counts and one at 494.4 does not. The box of
  // width 3.9 fails on its width, and the rectangle fails for having no curve.
  std::vector<Case> cases = {
      {"outline over the line", curved_box(98, 497, 202, 508), true},
      {"within 2.5 at both ends", curved_box(102.5, 497, 197.5, 508), true},
      {"3 points narrower on the right", curved_box(100, 497, 197, 508), false},
      {"outline of the second run alone", curved_box(150, 497, 200, 508), true},
      {"just within the 3 point margin below", curved_box(100, 490, 200, 494.5), true},
      {"beyond the margin below", curved_box(100, 490, 200, 494.4), false},
      {"narrower than 4", curved_box(100, 480, 103.9, 530), false},
      {"rectangle of lines",
       painted_path({move_segment(100, 497), line_segment(200, 497), line_segment(200, 508),
                     line_segment(100, 508)},
                    true),
       false},
      {"no segments", PaintedPath{}, false},
  };
  for (Case& c : cases) {
    PageLayout page = layout_page(runs, {}, {c.path}, 0, 612, 792, 0);
    EXPECT_EQ(page.paths.empty(), c.removed) << c.name;
  }

  // The right edge must be the end of the starting run or of a later one: here
  // the box starts at the inner run and ends where the outer, earlier run ends.
  const std::vector<TextRun> overlapping = {text_run("outer", 100, 500, 90, 10),
                                            text_run("inner", 150, 500, 10, 10)};
  // The left edge 150 matches only "inner", which ends at 160. The right edge 190 matches only
  // "outer", which comes before it, so the path stays.
  EXPECT_EQ(
      layout_page(overlapping, {}, {curved_box(150, 497, 190, 508)}, 0, 612, 792, 0).paths.size(),
      1u);
}

TEST(LayoutPage, BlankAndNarrowRunsDoNotMatchPathEdges) {
  // The line's last run with text ends at 140; a blank run and a run narrower
  // than 1 point reach to 200.
  const std::vector<TextRun> runs = {text_run("Hello", 100, 500, 40, 10),
                                     text_run("   ", 150, 500, 49.5, 10),
                                     text_run(".", 199.5, 500, 0.5, 10)};
  // The left edge fits "Hello" in both calls, so the right edge alone decides: 200 has only the
  // ignored runs to match, 140 is the end of "Hello".
  PageLayout page = layout_page(runs, {}, {curved_box(100, 497, 200, 508)}, 0, 612, 792, 0);
  EXPECT_EQ(page.paths.size(), 1u);
  page = layout_page(runs, {}, {curved_box(100, 497, 140, 508)}, 0, 612, 792, 0);
  EXPECT_TRUE(page.paths.empty());
}

} // namespace
} // namespace tolvex
