/*
 * Tests two things a table cell needs: its text, built from positioned runs, and the fill colour
 * painted beneath it. Runs pass through cell_text_from_runs, which gives lines of styled pieces;
 * piece_texts shows those pieces separately and cell_text joins them. For fills, filled_rect
 * builds painted paths that are queried through region_fill_color, its packed form, or a
 * FillIndex. The plain scan over the paths is the reference that the index must agree with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "layout/cell_text.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::line_segment;
using test::move_segment;
using test::text_run;

// Keeps the line and piece boundaries that joining would hide, so a test can see which piece holds
// a separating space or whether an empty piece was left behind.
std::vector<std::vector<std::string>> piece_texts(const std::vector<std::vector<CellRun>>& lines) {
  std::vector<std::vector<std::string>> out;
  for (const std::vector<CellRun>& line : lines) {
    out.emplace_back();
    for (const CellRun& piece : line)
      out.back().push_back(piece.text);
  }
  return out;
}

std::string cell_text(const std::vector<TextRun>& runs) {
  return cell_text_of_lines(cell_text_from_runs(runs));
}

// At size 4, 0.6 * 4 is only 2.4, so the floor of 3 decides; at size 10 the factor gives 6. Each
// limit is probed 0.1 to either side.
TEST(CellText, RunsShareALineWithinTheFirstRunsTolerance) {
  struct Case {
    double size;
    double dy;
    std::size_t lines;
  };
  // The tolerance is max(0.6 size, 3): 3 at size 4, 6 at size 10.
  const Case cases[] = {{4, 2.9, 1}, {4, 3.1, 2}, {10, 5.9, 1}, {10, 6.1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " dy " << c.dy);
    const std::vector<TextRun> runs = {text_run("a", 10, 100, 5, c.size),
                                       text_run("b", 30, 100 - c.dy, 5, c.size)};
    EXPECT_EQ(cell_text_from_runs(runs).size(), c.lines);
  }
}

// y grows upward, so the run at 100 comes first. "d" at 79 and "c" at 80 differ by 1, within the
// tolerance of 6, so they share a line and x alone orders them. "a" ends at 15 where "b" starts,
// so no space; "c" ends at 15 and "d" starts at 40, so a space goes in front of "d".
TEST(CellText, LinesFromTheTopDownAndRunsLeftToRight) {
  // Given in scrambled order; the second line's runs differ a little in y.
  const std::vector<TextRun> runs = {
      text_run("d", 40, 79, 5, 10), text_run("a", 10, 100, 5, 10), text_run("e", 10, 60, 5, 10),
      text_run("c", 10, 80, 5, 10), text_run("b", 15, 100, 5, 10),
  };
  EXPECT_EQ(piece_texts(cell_text_from_runs(runs)),
            (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", " d"}, {"e"}}));
  // Three lines: two line feeds and none at the end.
  EXPECT_EQ(cell_text(runs), "ab\nc d\ne");
}

TEST(CellText, SpaceWhereRunsStandApart) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    double second_x; // the first run ends at x = 50
    std::string text;
  };
  // A gap of 5 separates Latin text but not Chinese, and one Chinese run in the pair is enough to
  // use the wider limit. A space already on either side of the gap stops a second one from being
  // added. Overlapping runs have a negative gap, here 45 - 50 = -5, and are joined directly.
  const Case cases[] = {
      {"latin gap 2 over max(1.8, 1.6)", "ab", "cd", 52, "ab cd"},
      {"latin gap 1.5", "ab", "cd", 51.5, "abcd"},
      {"latin gap 5", "ab", "cd", 55, "ab cd"},
      {"chinese gap 5 under 9", "\u4E2D", "\u6587", 55, "\u4E2D\u6587"},
      {"chinese gap 9.5", "\u4E2D", "\u6587", 59.5, "\u4E2D \u6587"},
      {"latin after chinese uses the wider factor", "\u4E2D", "cd", 55, "\u4E2Dcd"},
      {"second already begins with a space", "ab", " cd", 55, "ab cd"},
      {"first already ends with a space", "ab ", "cd", 55, "ab cd"},
      {"overlapping runs", "ab", "cd", 45, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextRun> runs = {text_run(c.first, 40, 100, 10, 10),
                                       text_run(c.second, c.second_x, 100, 10, 10)};
    EXPECT_EQ(cell_text(runs), c.text);
  }
}

TEST(CellText, EmptyRunsAreSkippedWhenMeasuringGaps) {
  // The empty run at 70 neither sets the previous end nor gets a piece.
  const std::vector<TextRun> runs = {text_run("ab", 40, 100, 10, 10), text_run("", 70, 100, 0, 10),
                                     text_run("cd", 51, 100, 10, 10)};
  // The gap that counts runs from 50, where "ab" ends, to 51. That is 1, under the Latin limit of
  // 1.8, so "cd" gets no leading space.
  const auto lines = cell_text_from_runs(runs);
  // Compared by piece, because an empty piece would not change the joined text.
  EXPECT_EQ(piece_texts(lines), (std::vector<std::vector<std::string>>{{"ab", "cd"}}));
}

// Trimming works across pieces: a blank piece at an end disappears whole, then the padding of the
// piece next to it goes. Tabs, no-break spaces and ideographic spaces count as blank too.
TEST(CellText, BlankEndsAreTrimmedAndBlankLinesDropped) {
  const std::vector<TextRun> runs = {
      // top line: a blank piece in front, padding around the words
      text_run(" ", 0, 100, 3, 10), text_run("  ab", 10, 100, 10, 10),
      text_run("cd  ", 20, 100, 10, 10), text_run("\u3000", 40, 100, 10, 10),
      // a line of spaces only
      text_run("   ", 10, 80, 10, 10),
      // one piece trimmed at both ends
      text_run("\t x \u00A0", 10, 60, 10, 10)};
  // The line of spaces at y = 80 leaves no empty entry between the two that remain.
  EXPECT_EQ(piece_texts(cell_text_from_runs(runs)),
            (std::vector<std::vector<std::string>>{{"ab", "cd"}, {"x"}}));

  // Input that is blank throughout gives no lines at all, not one empty line.
  const std::vector<TextRun> blank = {text_run(" ", 0, 100, 3, 10), text_run("", 0, 80, 3, 10)};
  EXPECT_TRUE(cell_text_from_runs(blank).empty());
  EXPECT_EQ(cell_text(blank), "");
  EXPECT_TRUE(cell_text_from_runs({}).empty());
}

TEST(CellText, RightToLeftLineIsReversedPieceByPiece) {
  // Shown left to right: the second word first. Each run's letters are in
  // visual order too.
  const std::vector<TextRun> runs = {text_run("\u05D1\u05D0", 10, 100, 10, 10),
                                     text_run("\u05D3\u05D2", 30, 100, 10, 10)};
  // Both the order of the runs and the letters in each are reversed. The gap from 20 to 30 puts a
  // space in front of the right-hand run; reversing that piece moves the space to its end.
  EXPECT_EQ(piece_texts(cell_text_from_runs(runs)),
            (std::vector<std::vector<std::string>>{{"\u05D2\u05D3 ", "\u05D0\u05D1"}}));
  EXPECT_EQ(cell_text(runs), "\u05D2\u05D3 \u05D0\u05D1");
}

TEST(CellText, PiecesCarryTheRunsStyle) {
  TextRun run = text_run("Total", 12.5, 90.25, 30, 9);
  run.font_name = "Arial-BoldMT";
  run.bold = true;
  run.italic = true;
  run.underline = true;
  run.color = {10, 20, 30};
  const auto lines = cell_text_from_runs(std::vector<TextRun>{run});
  // These stop the test on a wrong size, before the element is read below.
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 1u);
  EXPECT_EQ(lines[0][0], (CellRun{.text = "Total",
                                  .font = "Arial-BoldMT",
                                  .size = 9,
                                  .x = 12.5,
                                  .y = 90.25,
                                  .width = 30,
                                  .bold = true,
                                  .italic = true,
                                  .underline = true,
                                  .colour = {10, 20, 30}}));

  TableCell cell;
  // The baselines are 20.25 apart, far over the tolerance of 0.6 * 9 = 5.4, so the cell gets two
  // lines. Both the joined text and the lines are filled in.
  fill_cell_text(cell, std::vector<TextRun>{run, text_run("x", 12.5, 70, 5, 9)});
  EXPECT_EQ(cell.text, "Total\nx");
  EXPECT_EQ(cell.lines.size(), 2u);
}

// ---- Fill under a box ---------------------------------------------------------------

PaintedPath filled_rect(double x0, double y0, double x1, double y1, Rgb color, std::uint64_t seq) {
  PaintedPath path = test::painted_path(
      {move_segment(x0, y0), line_segment(x1, y0), line_segment(x1, y1), line_segment(x0, y1)},
      true);
  path.fill_color = color;
  // Paint order, higher meaning later. It settles which colour wins when the same shape is filled
  // twice, whatever the position in the list.
  path.seq = seq;
  return path;
}

// Each of these has a channel below 250, so none is taken for white paper.
constexpr Rgb kGrey{200, 200, 200};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kRed{255, 0, 0};

// The areas are 80000 and 2000, so the yellow wins where both cover the box. The x0 and x1
// returned are the edges of the chosen shape, not those of the box asked about.
TEST(RegionFill, SmallestCoveringShapeWins) {
  const std::vector<PaintedPath> paths = {filled_rect(0, 0, 400, 200, kGrey, 1),
                                          filled_rect(100, 50, 200, 70, kYellow, 2)};
  EXPECT_EQ(region_fill_color(paths, 100, 50, 200, 70),
            (RegionFill{.color = kYellow, .x0 = 100, .x1 = 200}));
  // Elsewhere only the background covers the cell.
  EXPECT_EQ(region_fill_color(paths, 250, 50, 350, 70),
            (RegionFill{.color = kGrey, .x0 = 0, .x1 = 400}));
}

TEST(RegionFill, TheSameShapeFilledAgainGivesTheLaterColour) {
  // Listed out of paint order: the higher sequence number wins either way, and
  // edges within 1 count as the same shape.
  const std::vector<PaintedPath> later_last = {filled_rect(0, 0, 100, 20, kGrey, 1),
                                               filled_rect(0.5, 0, 100, 20.8, kRed, 2)};
  const std::vector<PaintedPath> later_first = {filled_rect(0, 0, 100, 20, kRed, 5),
                                                filled_rect(0.5, 0, 100, 20.8, kGrey, 3)};
  EXPECT_EQ(region_fill_color(later_last, 10, 2, 90, 18)->color, kRed);
  EXPECT_EQ(region_fill_color(later_first, 10, 2, 90, 18)->color, kRed);
  // Apart by more than 1: two shapes, the smaller one (the grey) is chosen.
  const std::vector<PaintedPath> apart = {filled_rect(0, 0, 100, 20, kRed, 5),
                                          filled_rect(1.5, 0, 100, 20, kGrey, 3)};
  // The grey's area is 98.5 * 20 = 1970 against 2000, so it wins although the red was painted
  // later.
  EXPECT_EQ(region_fill_color(apart, 10, 2, 90, 18)->color, kGrey);
}

TEST(RegionFill, WhitePaperAndShapesTooSmallOrOffTheBoxGiveNothing) {
  struct Case {
    const char* name;
    PaintedPath path;
    bool found;
  };
  PaintedPath stroked = filled_rect(0, 0, 100, 20, kRed, 1);
  // The fill colour stays set, so it is the flag that rules this path out.
  stroked.fill = false;
  stroked.stroke = true;
  // One channel at 249 is enough for a fill not to count as white. Coverage is measured inside the
  // box and its limits are inclusive: 42 to 90 is exactly 48 and passes, 42.5 to 90 is 47.5 and
  // fails; 3 to 20 is exactly 17 and passes, 3.5 to 20 is 16.5 and fails.
  const Case cases[] = {
      {"white 250", filled_rect(0, 0, 100, 20, {250, 250, 250}, 1), false},
      {"nearly white 249", filled_rect(0, 0, 100, 20, {249, 255, 255}, 1), true},
      {"stroked only", stroked, false},
      // The box is 10..90 by 0..20: 0.6 of its width is 48, 0.85 of its height 17.
      {"covers 0.6 of the width", filled_rect(42, 0, 100, 20, kRed, 1), true},
      {"covers less than 0.6", filled_rect(42.5, 0, 100, 20, kRed, 1), false},
      {"covers 0.85 of the height", filled_rect(0, 3, 100, 20, kRed, 1), true},
      {"covers less than 0.85", filled_rect(0, 3.5, 100, 20, kRed, 1), false},
      {"beside the box", filled_rect(200, 0, 300, 20, kRed, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(region_fill_color(std::vector<PaintedPath>{c.path}, 10, 0, 90, 20).has_value(),
              c.found);
  }
}

TEST(RegionFill, ShapesUnderFourPointsAreNeverCandidates) {
  // The box is 3 high, so a 3.9-high band covers all of it.
  EXPECT_FALSE(region_fill_color(std::vector<PaintedPath>{filled_rect(0, 0, 100, 3.9, kRed, 1)}, 10,
                                 0.5, 90, 3.5));
  // A height of exactly 4 qualifies.
  EXPECT_TRUE(region_fill_color(std::vector<PaintedPath>{filled_rect(0, 0, 100, 4, kRed, 1)}, 10,
                                0.5, 90, 3.5));
  // The same minimum holds for the width, tested with a tall narrow shape.
  EXPECT_FALSE(region_fill_color(std::vector<PaintedPath>{filled_rect(0, 0, 3.9, 100, kRed, 1)},
                                 0.5, 10, 3.5, 90));
}

TEST(RegionFill, EverySubpathIsACandidateAndCurvesCountTheirControlPoints) {
  // One path: a large band and, as its second subpath, a curve whose control
  // points reach over the box.
  PaintedPath path = filled_rect(0, 0, 400, 200, kGrey, 1);
  // The control points reach y = 71, but the curve itself peaks at 50 + 0.75 * 21 = 65.75. That
  // would cover only 15.75 of the box's 20, under the 0.85 needed, so this subpath qualifies only
  // if control points count.
  path.subpaths.push_back(
      {.segments = {move_segment(100, 50), test::curve_segment(100, 71, 200, 71, 200, 50)},
       .closed = true});
  const auto fill = region_fill_color(std::vector<PaintedPath>{path}, 100, 50, 200, 70);
  ASSERT_TRUE(fill.has_value());
  // Both subpaths share one colour, so the edges tell them apart: the large band would give 0 and
  // 400.
  EXPECT_EQ(fill->x0, 100);
  EXPECT_EQ(fill->x1, 200);
}

TEST(RegionFill, NaNEdgesOfTheBoxTakeTheShapesEdge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<PaintedPath> paths = {filled_rect(0, 0, 100, 20, kRed, 1)};
  EXPECT_EQ(region_fill_color(paths, nan, 2, 90, 18)->color, kRed);
  // With all four edges open the box becomes the shape itself, which is then fully covered.
  EXPECT_EQ(region_fill_color(paths, nan, nan, nan, nan)->color, kRed);
  // A shape of NaN points is no candidate.
  EXPECT_FALSE(region_fill_color(std::vector<PaintedPath>{filled_rect(nan, nan, nan, nan, kRed, 1)},
                                 10, 2, 90, 18));
}

// The lowest byte is 1 when a fill is found, followed by red, green and blue in rising bytes. Red
// gives 1 + 255 * 256 = 65281, and 0 is left to mean no fill.
TEST(RegionFill, PackedIntoOneNumber) {
  EXPECT_EQ(region_fill_color_packed(std::vector<PaintedPath>{filled_rect(0, 0, 100, 20, kRed, 1)},
                                     10, 2, 90, 18),
            65281u);
  // Three different channel values show up any swap in the byte order.
  EXPECT_EQ(region_fill_color_packed(
                std::vector<PaintedPath>{filled_rect(0, 0, 100, 20, {1, 2, 3}, 1)}, 10, 2, 90, 18),
            1u + (1u << 8) + (2u << 16) + (3u << 24));
  EXPECT_EQ(region_fill_color_packed({}, 10, 2, 90, 18), 0u);
}

// The index gives region_fill_color's answer for every box: a page of nested,
// overlapping, repeated and far-apart fills, boxes of every size and place
// around them, open edges included.
TEST(FillIndex, AnswersAsTheScanOverAllPathsDoes) {
  std::vector<PaintedPath> paths;
  std::uint64_t seq = 0;
  std::uint32_t state = 12345;
  // A generator with a fixed seed, so each run tests the same page. The unsigned arithmetic wraps
  // at 32 bits by design, and the shift drops the low bits, which vary least in such a generator.
  // Results lie from 0 up to but not including range.
  auto next = [&](double range) {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) % 10000) / 10000.0 * range;
  };
  for (int i = 0; i < 300; ++i) {
    const double x0 = next(600);
    const double y0 = next(800);
    // The first 256 colours differ, so a wrongly chosen shape shows in its colour; after that the
    // casts wrap and colours repeat. The 7 keeps every one of them from being white.
    const Rgb color{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i), 7};
    // Sizes start at 3, so some shapes can fall under the minimum of 4.
    paths.push_back(filled_rect(x0, y0, x0 + 3 + next(200), y0 + 3 + next(60), color, ++seq));
  }
  paths.push_back(filled_rect(0, 0, 612, 792, kGrey, ++seq)); // a page-sized background
  paths.push_back(filled_rect(100, 100, 300, 120, kRed, ++seq));
  // Its edges are 0.5 from those of the red above, within the 1 allowed, so this later yellow
  // replaces it.
  paths.push_back(filled_rect(100.5, 100.5, 300.5, 120.5, kYellow, ++seq)); // the same shape again
  PaintedPath stroked_only = filled_rect(50, 50, 90, 90, kRed, ++seq);
  stroked_only.fill = false;
  paths.push_back(stroked_only);

  // Built once the list is complete; both sides of the comparison below must see the same paths.
  const FillIndex index(paths);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < 2000; ++i) {
    const double x0 = next(640) - 20;
    const double y0 = next(820) - 20;
    // The width can come out as low as -10 and the height as -2, so inverted boxes are compared
    // too, as are boxes that start off the page.
    const double x1 = x0 + next(150) - 10;
    const double y1 = y0 + next(30) - 2;
    ASSERT_EQ(index.region_fill_color(x0, y0, x1, y1), region_fill_color(paths, x0, y0, x1, y1))
        << x0 << " " << y0 << " " << x1 << " " << y1;
  }
  // A fixed expectation, since the comparison above would also pass if both sides were wrong in
  // the same way.
  EXPECT_EQ(index.region_fill_color(110, 105, 290, 115)->color, kYellow);
  EXPECT_EQ(index.region_fill_color(nan, 105, 290, 115),
            region_fill_color(paths, nan, 105, 290, 115));
  EXPECT_EQ(index.region_fill_color_packed(110, 105, 290, 115),
            region_fill_color_packed(paths, 110, 105, 290, 115));
  EXPECT_FALSE(FillIndex({}).region_fill_color(0, 0, 10, 10));
  // Every shape in one band of heights.
  const std::vector<PaintedPath> flat = {filled_rect(0, 0, 100, 20, kRed, 1),
                                         filled_rect(200, 0, 300, 20, kYellow, 2)};
  // Both rectangles span the same heights, so only x can single out the yellow one.
  EXPECT_EQ(FillIndex(flat).region_fill_color(210, 2, 290, 18)->color, kYellow);
}

} // namespace
} // namespace tolvex
