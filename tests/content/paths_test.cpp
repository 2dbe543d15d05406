/*
 * Feeds short content streams to a ContentInterpreter and checks what path construction, painting
 * and clipping leave behind. Construction operators gather device-space segments in the
 * interpreter's pending path; a painting operator turns them into a PaintedPath in the output,
 * while n ends the path without painting. W only marks a clip, which reaches the graphics state's
 * clip box and clip path when the path ends. Colours, opacities, line width and dash are read from
 * the state at painting time, so a stream has to set them before the operator that paints.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "content/interpreter.h"
#include "run_text.h"

namespace tolvex {
namespace {

using test::run;

PathSegment move(double x, double y) { return {SegmentKind::Move, x, y, 0, 0, 0, 0}; }
PathSegment line(double x, double y) { return {SegmentKind::Line, x, y, 0, 0, 0, 0}; }
// Takes its points in the order of the c operator, end point last, but PathSegment stores the end
// point first.
PathSegment curve(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  return {SegmentKind::Cubic, x, y, c1x, c1y, c2x, c2y};
}

TEST(ContentPaths, LineAfterCloseStartsASubpathOfItsOwn) {
  // After h no subpath is open, so the l at 20 20 begins one with a move to its own target. The
  // result is a zero-length line, not a line from 0 0 where the closed subpath began.
  ContentInterpreter in = run("0 0 m 10 0 l h 20 20 l S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  const std::vector<Subpath> expected = {
      {{move(0, 0), line(10, 0)}, true},
      {{move(20, 20), line(20, 20)}, false},
  };
  EXPECT_EQ(in.output.paths[0].subpaths, expected);
}

TEST(ContentPaths, LoneMovesAreDroppedUnlessClosed) {
  // The move to 1 1 is followed by another move before any segment, so only the one to 2 2
  // survives.
  ContentInterpreter in = run("5 5 m f 1 1 m 2 2 m 3 3 l S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_EQ(in.output.paths[0].seq, 1u); // the empty fill used no number
  EXPECT_EQ(in.output.paths[0].subpaths, (std::vector<Subpath>{{{move(2, 2), line(3, 3)}, false}}));

  // s closes before it strokes, and the closed flag is what keeps this single move.
  ContentInterpreter closed = run("5 5 m s");
  ASSERT_EQ(closed.output.paths.size(), 1u);
  EXPECT_EQ(closed.output.paths[0].subpaths, (std::vector<Subpath>{{{move(5, 5)}, true}}));

  EXPECT_TRUE(run("f S n").output.paths.empty());
}

TEST(ContentPaths, RectangleCornersRunFromTheLowestCorner) {
  // The negative sizes give corners 10 and 10 - 5 = 5 on both axes. The path starts at 5 5
  // whatever the signs, then goes right, up and left.
  ContentInterpreter in = run("10 10 -5 -5 re f");
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_EQ(in.output.paths[0].subpaths,
            (std::vector<Subpath>{{{move(5, 5), line(10, 5), line(10, 10), line(5, 10)}, true}}));
  // A rectangle closes its subpath: a following line starts a new one.
  ContentInterpreter after = run("0 0 1 1 re 5 5 l S");
  ASSERT_EQ(after.output.paths.size(), 1u);
  EXPECT_EQ(after.output.paths[0].subpaths.size(), 2u);
}

TEST(ContentPaths, CurvesAreMappedToDeviceSpace) {
  // The matrix maps x y to 2x + 10, 2y, so 1 2 becomes 12 4 and the end point 5 6 becomes 20 12.
  // That mapped end is the current point v then takes as its first control point.
  ContentInterpreter in = run("2 0 0 2 10 0 cm 0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y S");
  ASSERT_EQ(in.output.paths.size(), 1u);
  const std::vector<Subpath> expected = {{{move(10, 0), curve(12, 4, 16, 8, 20, 12),
                                           // v: the first control point is the current point
                                           curve(20, 12, 24, 16, 28, 20),
                                           // y: the second control point is the end point
                                           curve(32, 24, 36, 28, 36, 28)},
                                          false}};
  EXPECT_EQ(in.output.paths[0].subpaths, expected);
}

TEST(ContentPaths, PaintingOperatorsSetTheirFlags) {
  struct Case {
    const char* op;
    bool fill, stroke, even_odd, closed;
  };
  // The star changes only the fill rule, and the lower-case s and b forms close the subpath before
  // painting.
  const Case cases[] = {
      {"f", true, false, false, false}, {"F", true, false, false, false},
      {"f*", true, false, true, false}, {"S", false, true, false, false},
      {"s", false, true, false, true},  {"B", true, true, false, false},
      {"B*", true, true, true, false},  {"b", true, true, false, true},
      {"b*", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    ContentInterpreter in = run(std::string("0 0 m 10 10 l ") + c.op);
    ASSERT_EQ(in.output.paths.size(), 1u);
    const PaintedPath& p = in.output.paths[0];
    EXPECT_EQ(p.fill, c.fill);
    EXPECT_EQ(p.stroke, c.stroke);
    EXPECT_EQ(p.even_odd, c.even_odd);
    EXPECT_EQ(p.subpaths.at(0).closed, c.closed);
    // Painting uses up the pending path, so the next operator cannot paint it again.
    EXPECT_TRUE(in.path.empty());
  }
}

TEST(ContentPaths, DeviceLineWidthFollowsTheAreaScale) {
  struct Case {
    const char* matrix;
    double width;
  };
  // The width 2 is multiplied by the square root of the determinant's absolute value: 2 x 0.5
  // gives 1 and leaves 2, while -3 x -3 gives 9 and makes 6. A determinant of 0 keeps the unscaled
  // 2 instead of a zero width.
  const Case cases[] = {
      {"2 0 0 2 0 0", 4},  {"2 0 0 0.5 0 0", 2}, {"1 0 0 0 0 0", 2},
      {"0 1 -1 0 5 5", 2}, {"-3 0 0 -3 0 0", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    ContentInterpreter in = run(std::string(c.matrix) + " cm 2 w 0 0 m 1 1 l S");
    ASSERT_EQ(in.output.paths.size(), 1u);
    EXPECT_DOUBLE_EQ(in.output.paths[0].line_width, c.width);
  }
}

TEST(ContentPaths, ColoursAreBlendedTowardsWhiteByTheirOwnOpacity) {
  ContentInterpreter in;
  in.state.fill_alpha = 0.25;
  run_content(in, as_bytes("0 0 0.7843 rg 1 0 0 RG 0 0 m 1 1 l B"), 0);
  ASSERT_EQ(in.output.paths.size(), 1u);
  // White contributes 0.75 x 255 = 191.25 to each channel. Blue 0.7843 is about 200, so it adds 50
  // and gives 241; red and green stay at 191.
  EXPECT_EQ(in.output.paths[0].fill_color, (Rgb{191, 191, 241}));
  EXPECT_EQ(in.output.paths[0].stroke_color, (Rgb{255, 0, 0}));

  // The same interpreter runs again, so the colours of the first stream still hold and the paint
  // number goes on to 2.
  in.state.fill_alpha = 1;
  in.state.stroke_alpha = 0;
  run_content(in, as_bytes("0 0 m 1 1 l B"), 0);
  ASSERT_EQ(in.output.paths.size(), 2u);
  EXPECT_EQ(in.output.paths[1].fill_color, (Rgb{0, 0, 200}));
  // At opacity 0 the red stroke colour has no share left, and the result is plain white.
  EXPECT_EQ(in.output.paths[1].stroke_color, (Rgb{255, 255, 255}));
  EXPECT_EQ(in.output.paths[1].seq, 2u);
}

TEST(ContentPaths, DashAtPaintingTimeIsRecorded) {
  ContentInterpreter in = run("[3 2] 0 d 0 0 m 1 1 l S [] 0 d 0 0 m 1 1 l S");
  ASSERT_EQ(in.output.paths.size(), 2u);
  EXPECT_TRUE(in.output.paths[0].dashed);
  EXPECT_FALSE(in.output.paths[1].dashed);
}

TEST(ContentClipping, BoxesIntersectAndTheLastPathIsKept) {
  ContentInterpreter in = run("0 0 100 100 re W n 50 50 200 200 re W n");
  // The second rectangle spans 50 to 250 and is cut to 100 by the first. Only the box is
  // intersected: the path below still reaches 250, so clip_path alone does not describe the whole
  // clip.
  EXPECT_EQ(in.state.clip_box, (Box{50, 50, 100, 100}));
  ASSERT_TRUE(in.state.clip_path);
  EXPECT_EQ(
      *in.state.clip_path,
      (std::vector<Subpath>{{{move(50, 50), line(250, 50), line(250, 250), line(50, 250)}, true}}));
  EXPECT_TRUE(in.output.paths.empty());

  // An empty intersection stays as computed.
  EXPECT_EQ(run("0 0 10 10 re W n 20 20 10 10 re W n").state.clip_box, (Box{20, 20, 10, 10}));
}

TEST(ContentClipping, BoxIncludesControlPointsAndDeviceMapping) {
  EXPECT_EQ(run("0 0 m 100 100 200 0 300 100 c W n").state.clip_box, (Box{0, 0, 300, 100}));
  EXPECT_EQ(run("2 0 0 2 10 10 cm 0 0 5 5 re W* n").state.clip_box, (Box{10, 10, 20, 20}));
}

TEST(ContentClipping, PendingClipWaitsForThePathEnd) {
  const ContentInterpreter fresh;
  // W on an empty path leaves no pending clip.
  ContentInterpreter empty = run("W n 0 0 10 10 re n");
  // Comparing the whole state shows that the early W did not carry over to the rectangle that
  // follows it.
  EXPECT_EQ(empty.state, fresh.state);

  // The clip applies at the painting operator, which still paints the whole path.
  ContentInterpreter painted = run("0 0 10 10 re W f");
  EXPECT_EQ(painted.state.clip_box, (Box{0, 0, 10, 10}));
  ASSERT_EQ(painted.output.paths.size(), 1u);
  EXPECT_EQ(painted.output.paths[0].subpaths, *painted.state.clip_path);

  // The clip belongs to the graphics state; the current point is reset by n.
  ContentInterpreter saved = run("q 0 0 10 10 re W n Q");
  EXPECT_EQ(saved.state, fresh.state);
  EXPECT_EQ(saved.current_point, (DevicePoint{0, 0}));
}

TEST(ContentClipping, ClipWhosePathLosesItsMoveKeepsTheOldPath) {
  // W records the box of the lone move; painting drops the move, so the box
  // applies but the clip path is left as it was.
  ContentInterpreter in = run("0 0 100 100 re W n 5 5 m W f");
  // The lone move has a box of zero size at 5 5, which lies inside the old 0 to 100 box and so
  // becomes the intersection.
  EXPECT_EQ(in.state.clip_box, (Box{5, 5, 5, 5}));
  ASSERT_TRUE(in.state.clip_path);
  EXPECT_EQ(in.state.clip_path->size(), 1u);
  // Four segments, a move and three lines, identify the path as the earlier rectangle.
  EXPECT_EQ(in.state.clip_path->at(0).segments.size(), 4u);
}

TEST(ContentClipping, NanCoordinatesAreSkipped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ContentInterpreter in = run("0 0 100 100 re W n");
  // Content syntax has no way to write NaN, so the path functions are called directly, with
  // set_clip before end_path as in W n.
  move_to(in, 10, 10);
  // One NaN coordinate rules out the whole point: if its y of 3 still counted, the box would start
  // at 3 and not at 10.
  line_to(in, nan, 3);
  line_to(in, 40, 40);
  set_clip(in);
  end_path(in);
  EXPECT_EQ(in.state.clip_box, (Box{10, 10, 40, 40}));

  // A path of NaN points only leaves the old box.
  move_to(in, nan, nan);
  line_to(in, nan, nan);
  set_clip(in);
  end_path(in);
  EXPECT_EQ(in.state.clip_box, (Box{10, 10, 40, 40}));
}

} // namespace
} // namespace tolvex
