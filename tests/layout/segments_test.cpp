/*
 * Checks how a text line is cut into segments, how gaps shared by several lines become column
 * positions, and how nearby values are averaged in clusters. Lines are assembled directly from
 * runs with a chosen line size, because that size decides how wide a gap must be to cut. Segment
 * results are compared as strings, the other two as lists of numbers in ascending order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "layout/segments.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::text_run;

// The runs are stored in the order given, which the case with runs out of x order relies on. The
// text is a fixed "x" that does not match the runs.
TextLine line_of(std::vector<TextRun> runs, double size) {
  TextLine line;
  line.text = "x";
  line.runs = std::move(runs);
  line.size = size;
  return line;
}

// Each segment as "x0-x1:text|text".
std::vector<std::string> describe(const std::vector<LineSegment>& segments) {
  // std::to_string writes six decimals here and in seg, so the strings match as long as the ends
  // agree to that precision.
  std::vector<std::string> out;
  for (const LineSegment& segment : segments) {
    std::string text = std::to_string(segment.x0) + "-" + std::to_string(segment.x1) + ":";
    for (std::size_t i = 0; i < segment.runs.size(); ++i)
      text += (i == 0 ? "" : "|") + segment.runs[i]->text;
    out.push_back(text);
  }
  return out;
}

std::string seg(double x0, double x1, const std::string& texts) {
  return std::to_string(x0) + "-" + std::to_string(x1) + ":" + texts;
}

// A cut needs a gap wider than both 3 and 0.9 times the line size. At size 10 the limit is 9, so
// 50 to 59 holds together and 50 to 60 cuts; at size 1 the limit is 3, not 0.9.
TEST(LineSegments, CutsAtGapsWiderThanTheLineSizeAllows) {
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    double size;
    std::vector<std::string> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the leader cases the size is 6, so a gap must exceed 5.4 to cut; the value after the dots
  // stands only 1 or 2 away, which leaves the dots as the reason for the cut. In the blank case,
  // counting the run from 12 to 92 would leave gaps of 2 and 8 and join everything.
  const std::vector<Case> cases = {
      {"gap 10 over 0.9 x 10",
       {text_run("a", 20, 0, 30, 10), text_run("b", 60, 0, 20, 10)},
       10,
       {seg(20, 50, "a"), seg(60, 80, "b")}},
      {"gap 10 under 0.9 x 12",
       {text_run("a", 20, 0, 30, 12), text_run("b", 60, 0, 20, 12)},
       12,
       {seg(20, 80, "a|b")}},
      {"gap exactly 0.9 x size stays together",
       {text_run("a", 20, 0, 30, 10), text_run("b", 59, 0, 20, 10)},
       10,
       {seg(20, 79, "a|b")}},
      {"small text cuts only beyond 3",
       {text_run("a", 0, 0, 5, 1), text_run("b", 8, 0, 1, 1), text_run("c", 12.5, 0, 1, 1)},
       1,
       {seg(0, 9, "a|b"), seg(12.5, 13.5, "c")}},
      // The short run lies inside the long one; the next run is measured from
      // the long run's end.
      {"overlapping runs",
       {text_run("long", 0, 0, 100, 10), text_run("in", 10, 0, 5, 10),
        text_run("next", 105, 0, 10, 10)},
       10,
       {seg(0, 115, "long|in|next")}},
      {"runs taken by x",
       {text_run("c", 200, 0, 10, 10), text_run("a", 0, 0, 10, 10), text_run("b", 100, 0, 10, 10)},
       10,
       {seg(0, 10, "a"), seg(100, 110, "b"), seg(200, 210, "c")}},
      // Blank runs neither bridge a gap nor start a segment.
      {"blank runs left out",
       {text_run("a", 0, 0, 10, 10), text_run(" \t", 12, 0, 80, 10), text_run("b", 100, 0, 10, 10),
        text_run("\xC2\xA0", 200, 0, 5, 10)},
       10,
       {seg(0, 10, "a"), seg(100, 110, "b")}},
      {"only blank runs", {text_run(" ", 0, 0, 10, 10), text_run("", 50, 0, 10, 10)}, 10, {}},
      {"no runs", {}, 10, {}},
      // Four leader dots or more end a label, however close its value stands;
      // three (an ellipsis) or dots that run on do not.
      {"leader dots end a segment",
       {text_run("Total", 0, 0, 15, 6), text_run(" .", 16, 0, 2, 6), text_run(" .", 19, 0, 2, 6),
        text_run(" .", 22, 0, 2, 6), text_run(" .", 25, 0, 2, 6), text_run("11,062", 29, 0, 18, 6),
        text_run(".6", 47.5, 0, 3, 6)},
       6,
       {seg(0, 27, "Total| .| .| .| ."), seg(29, 50.5, "11,062|.6")}},
      {"leaders within one run",
       {text_run("Total . . . .", 0, 0, 30, 6), text_run("12", 32, 0, 6, 6)},
       6,
       {seg(0, 30, "Total . . . ."), seg(32, 38, "12")}},
      {"three dots are an ellipsis",
       {text_run("and so on...", 0, 0, 30, 6), text_run("then", 32, 0, 12, 6)},
       6,
       {seg(0, 44, "and so on...|then")}},
      {"more dots go on the leaders",
       {text_run("a ....", 0, 0, 20, 6), text_run("..", 21, 0, 4, 6), text_run("7", 26, 0, 3, 6)},
       6,
       {seg(0, 25, "a ....|.."), seg(26, 29, "7")}},
      // A NaN end is passed over: the next run joins and sets the end.
      {"NaN width",
       {text_run("a", 0, 0, nan, 10), text_run("b", 5, 0, 10, 10), text_run("c", 40, 0, 5, 10)},
       10,
       {seg(0, 15, "a|b"), seg(40, 45, "c")}},
  };
  for (const Case& c : cases) {
    const TextLine line = line_of(c.runs, c.size);
    EXPECT_EQ(describe(line_segments(line)), c.expected) << c.name;
  }
}

// Segments hold pointers to the line's own runs, not copies, so the line must outlive them and its
// run vector must not be changed meanwhile.
TEST(LineSegments, RunsPointIntoTheLine) {
  const TextLine line = line_of({text_run("a", 0, 0, 10, 10), text_run("b", 50, 0, 10, 10)}, 10);
  const std::vector<LineSegment> segments = line_segments(line);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].runs.at(0), &line.runs[0]);
  EXPECT_EQ(segments[1].runs.at(0), &line.runs[1]);
}

// A line whose segments are split by the given gaps: [20, g0.from], [g0.to,
// g1.from], ..., [last to, last to + 50].
TextLine line_with_gaps(const std::vector<std::pair<double, double>>& gaps) {
  std::vector<TextRun> runs;
  double start = 20;
  for (const auto& [from, to] : gaps) {
    // A gap that begins at 20 gives a run of width 0, which still marks where the gap starts.
    runs.push_back(text_run("w", start, 0, from - start, 10));
    start = to;
  }
  runs.push_back(text_run("w", start, 0, 50, 10));
  // Line size 4 puts the cutting limit at 3.6, so even the 5.9 gap splits the line. That case then
  // shows the column search refusing the gap, not the line staying whole.
  return line_of(std::move(runs), 4);
}

TEST(ColumnGaps, PositionsWhereEnoughLinesShareAGap) {
  struct Case {
    const char* name;
    // One entry per line, each a list of gaps from left to right; an empty list gives one unbroken
    // run from 20 to 70.
    std::vector<std::vector<std::pair<double, double>>> lines;
    double left;
    double right;
    std::vector<double> expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A result is the middle of a shared stretch: 100 to 120 gives 110. The cases on gap width and
  // region edges repeat the gap in two lines, which meets the minimum count, so an empty result
  // comes from the limit being tested.
  const std::vector<Case> cases = {
      {"three of four lines", {{{100, 120}}, {{100, 120}}, {{100, 120}}, {}}, 0, 300, {110}},
      {"region 59 wide", {{{20, 40}}, {{20, 40}}, {{20, 40}}}, 0, 59, {}},
      {"region exactly 60 wide", {{{20, 40}}, {{20, 40}}}, 0, 60, {30}},
      {"two stretches",
       {{{100, 120}, {200, 230}}, {{100, 120}, {200, 230}}, {{200, 230}}},
       0,
       300,
       {110, 215}},
      // Bins 105..114 have 3 gaps, the rest of 100..119 two: still one stretch.
      {"overlapping gaps", {{{100, 120}}, {{100, 120}}, {{105, 115}}}, 0, 300, {110}},
      // Threshold max(ceil(4 / 2), 2) = 2: one gap in four lines is not enough.
      {"one line of four", {{{100, 120}}, {{60, 80}}, {{150, 170}}, {{200, 220}}}, 0, 300, {}},
      {"fewer than two lines with segments", {{{100, 120}}, {}, {}}, 0, 300, {}},
      {"gap of 5.9 ignored", {{{100, 105.9}}, {{100, 105.9}}}, 0, 300, {}},
      {"gap of 6 used", {{{100, 106}}, {{100, 106}}}, 0, 300, {103}},
      {"gap beginning left of left + 4", {{{103.9, 130}}, {{103.9, 130}}}, 100, 300, {}},
      {"gap beginning at left + 4", {{{104, 130}}, {{104, 130}}}, 100, 300, {117}},
      {"gap ending right of right - 4", {{{100, 296.1}}, {{100, 296.1}}}, 0, 300, {}},
      {"gap ending at right - 4", {{{100, 296}}, {{100, 296}}}, 0, 300, {198}},
      {"fractional gap ends", {{{100.5, 119.5}}, {{100.5, 119.5}}}, 0, 300, {110}},
      {"left not finite", {{{100, 120}}, {{100, 120}}}, -inf, 300, {}},
      {"right NaN", {{{100, 120}}, {{100, 120}}}, 0, std::nan(""), {}},
      {"4000 bins", {{{100, 120}}, {{100, 120}}}, 0, 3999, {110}},
      {"more than 4000 bins", {{{100, 120}}, {{100, 120}}}, 0, 3999.5, {}},
  };
  for (const Case& c : cases) {
    std::vector<TextLine> lines;
    for (const auto& gaps : c.lines)
      lines.push_back(line_with_gaps(gaps));
    // Pointers are taken only after the vector is full, since growing it could move the lines and
    // leave them dangling.
    std::vector<const TextLine*> refs;
    for (const TextLine& line : lines)
      refs.push_back(&line);
    EXPECT_EQ(column_gaps_from_text(refs, c.left, c.right), c.expected) << c.name;
  }
}

// Values are clustered in sorted order, so {30, 10, 12, 14} gives 12 before 30, and a cluster with
// fewer members than the minimum is left out.
TEST(ClusterMeans, MeansOfClustersOfNeighbours) {
  struct Case {
    const char* name;
    std::vector<double> values;
    std::uint64_t minimum;
    std::vector<double> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With a minimum of 2 the lone NaN is dropped and 1 and 2 still meet, giving 1.5. A NaN in the
  // result could not be checked this way, as it never equals itself.
  const std::vector<Case> cases = {
      {"one cluster of three", {10, 12, 14, 30}, 2, {12}},
      {"too few members", {10, 12, 14, 30}, 4, {}},
      {"singletons with minimum 1", {30, 10, 12, 14}, 1, {12, 30}},
      {"minimum 0", {5}, 0, {5}},
      // Each step is at most 3, though the ends are 7.5 apart.
      {"chained neighbours", {7.5, 0, 5, 2.5}, 1, {3.75}},
      {"step of exactly 3 joins", {0, 3}, 2, {1.5}},
      {"step over 3 splits", {0, 3.01}, 2, {}},
      {"NaN stands alone", {1, nan, 2}, 2, {1.5}},
      {"empty", {}, 1, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cluster_means(c.values, c.minimum), c.expected) << c.name;
}

} // namespace
} // namespace tolvex
