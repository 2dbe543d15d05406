#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "layout/alignment.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::text_run;

TEST(ColumnAlignment, ClassifyColumnFromTheExtents) {
  struct Case {
    const char* name;
    std::vector<TextExtent> extents;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"one extent", {{100, 140}}, kAlignNone},
      {"none", {}, kAlignNone},
      // L = R = C = 1: no ratio leads by 0.05, and no spread is more than 1
      // above the smallest.
      {"all identical", {{100, 140}, {100, 140}, {100, 140}}, kAlignNone},
      // R = 0.25 (upper median 180), C = 0.25.
      {"left ends line up", {{100, 140}, {100, 160}, {100, 180}, {100, 200}}, kAlignLeft},
      {"right ends line up", {{60, 200}, {100, 200}, {140, 201}, {170, 199}}, kAlignRight},
      {"centres line up", {{100, 200}, {120, 180}, {140, 160}, {130, 171}}, kAlignCentre},
      // Within 2.5 counts, inclusive: right ends 197.5, 200, 202.5 all line up.
      {"tolerance is inclusive", {{10, 197.5}, {50, 200}, {90, 202.5}}, kAlignRight},
      // No ratio reaches 0.75 (L = 0.5: 100 is 3 from the median 103); the
      // left ends have the smallest spread (3) and the next is more than 1 above.
      {"spread decides", {{100, 150}, {100, 170}, {103, 160}, {103, 190}}, kAlignLeft},
      // Left-end spread 3, centre spread 3.5: not more than 1 apart.
      {"spreads too close", {{100, 110}, {103, 114}}, kAlignNone},
      // Spreads 0 (left) and 1.5 (centre, right): 1.5 > 0 + 1.
      {"small spreads apart", {{100, 110}, {100, 113}}, kAlignLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_column(c.extents), c.code);
  }
}

TEST(ColumnAlignment, CellAlignmentFromTheGaps) {
  struct Case {
    const char* name;
    double x0;
    double x1;
    std::uint8_t code;
  };
  // The column runs from 0 to 100.
  const Case cases[] = {
      {"as wide as the column", 0, 100, kAlignLeft},
      {"overhanging both sides", -5, 105, kAlignLeft},
      {"right gap 0.06 w, left gap 0.13 w", 13, 94, kAlignRight},
      {"right gap 0.0601 w", 13, 93.99, kAlignLeft},
      {"left gap 0.12 w", 12, 100, kAlignLeft},
      {"gaps 0.3 and 0.3", 30, 70, kAlignCentre},
      {"gaps 0.3 and 0.36", 30, 64, kAlignCentre},
      {"gaps 0.3 and 0.37", 30, 63, kAlignLeft},
      {"gaps 0.08 and 0.08", 8, 92, kAlignLeft},
      {"gaps 0.09 and 0.09", 9, 91, kAlignCentre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TextRun> runs = {text_run("x", c.x0, 100, c.x1 - c.x0, 10)};
    EXPECT_EQ(cell_alignment(runs, 0, 100), c.code);
  }
}

TEST(ColumnAlignment, CellAlignmentIgnoresBlankRunsAndEmptyColumns) {
  // The blank run far to the left is no part of the extent: the text sits right.
  const std::vector<TextRun> runs = {text_run("  ", 0, 100, 10, 10),
                                     text_run("42", 80, 100, 20, 10)};
  EXPECT_EQ(cell_alignment(runs, 0, 100), kAlignRight);
  EXPECT_EQ(cell_alignment(std::vector<TextRun>{text_run(" ", 80, 100, 20, 10)}, 0, 100),
            kAlignLeft);
  // A column without width votes left.
  EXPECT_EQ(cell_alignment(runs, 100, 100), kAlignLeft);
  EXPECT_EQ(cell_alignment(runs, 100, 0), kAlignLeft);
}

TEST(ColumnAlignment, MajorityNeedsSixtyPercent) {
  using Votes = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    Votes votes;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"no votes", {}, kAlignNone},
      {"3 left, 3 right, 1 centre", {0, 0, 0, 2, 2, 2, 1}, kAlignNone},
      {"3 right, 2 left", {2, 0, 2, 0, 2}, kAlignRight},
      {"3 left, 2 right", {0, 2, 0, 2, 0}, kAlignLeft},
      // A tie is half the votes, short of 60 %.
      {"tie of left and right", {0, 2}, kAlignNone},
      {"2 centre, 1 right", {1, 2, 1}, kAlignCentre},
      {"one vote", {1}, kAlignCentre},
      {"codes that are no votes are not counted", {kAlignNone, 1, kAlignNone}, kAlignCentre},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(majority_alignment(c.votes), c.code);
  }
}

TEST(ColumnAlignment, ClassifiedColumnElseTheCellsVote) {
  // Two right-aligned cells in a column 0..100: the extents decide.
  const std::vector<TextRun> a = {text_run("12", 80, 100, 20, 10)};
  const std::vector<TextRun> b = {text_run("3456", 60, 80, 40, 10)};
  const std::vector<TextRun> blank = {text_run(" ", 0, 60, 10, 10)};
  const std::vector<TextExtent> extents = {*text_extent(a), *text_extent(b)};
  const std::vector<AlignmentVoter> voters = {{a, 0, 100}, {blank, 0, 100}, {b, 0, 100}};
  EXPECT_EQ(column_alignment(extents, voters), kAlignRight);

  // One extent gives no class: the one cell with text decides the vote, the
  // blank cell does not vote (a left vote from it would leave centre at 50 %).
  const std::vector<TextRun> centred = {text_run("mid", 40, 100, 20, 10)};
  const std::vector<AlignmentVoter> one = {{centred, 0, 100}, {blank, 0, 100}};
  const std::vector<TextExtent> one_extent = {*text_extent(centred)};
  EXPECT_EQ(column_alignment(one_extent, one), kAlignCentre);

  // A cell spanning columns is measured across its own boundaries.
  const std::vector<AlignmentVoter> spanning = {{centred, 0, 200}};
  EXPECT_EQ(column_alignment(one_extent, spanning), kAlignLeft);

  EXPECT_EQ(column_alignment({}, {}), kAlignNone);
  EXPECT_FALSE(text_extent(blank).has_value());
}

} // namespace
} // namespace tolvex
