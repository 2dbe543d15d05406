#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "layout/layout.h"
#include "run_builders.h"

namespace tolvex {
namespace {

using test::text_run;

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const TextLine& line : lines)
    out.push_back(line.text);
  return out;
}

TEST(TextLines, RunsPaintedTwiceAppearOnce) {
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    std::size_t kept;
  };
  TextRun red = text_run("Bold", 100.3, 700, 20, 10);
  red.color = {255, 0, 0};
  const std::vector<Case> cases = {
      // size 10: tolerance 2.5 clamped to 2
      {"fake bold",
       {text_run("Bold", 100, 700, 20, 10), text_run("Bold", 100.3, 700.2, 20, 10)},
       1},
      // size 1: tolerance 0.5
      {"small text apart", {text_run("a", 100, 700, 1, 1), text_run("a", 100.6, 700, 1, 1)}, 2},
      {"third copy near the second kept one",
       {text_run("a", 100, 700, 1, 1), text_run("a", 100.6, 700, 1, 1),
        text_run("a", 101.0, 700, 1, 1)},
       2},
      {"colour differs", {text_run("Bold", 100, 700, 20, 10), red}, 2},
      {"other text", {text_run("Bold", 100, 700, 20, 10), text_run("Bolt", 100, 700, 20, 10)}, 2},
      {"across a multiple of 8",
       {text_run("x", 7.9, 15.9, 5, 10), text_run("x", 9.8, 17.8, 5, 10)},
       1},
      {"across it the other way",
       {text_run("x", 9.8, 17.8, 5, 10), text_run("x", 7.9, 15.9, 5, 10)},
       1},
      {"across a multiple of 16",
       {text_run("x", 15.9, 31.9, 5, 10), text_run("x", 17.8, 33.8, 5, 10)},
       1},
      {"across it the other way",
       {text_run("x", 17.8, 33.8, 5, 10), text_run("x", 15.9, 31.9, 5, 10)},
       1},
      {"across it below zero",
       {text_run("x", -16.1, -15.9, 5, 10), text_run("x", -14.2, -17.8, 5, 10)},
       1},
      {"around zero", {text_run("x", -0.1, -0.1, 5, 10), text_run("x", 0.1, 0.1, 5, 10)}, 1},
      {"too far", {text_run("x", 10, 10, 5, 10), text_run("x", 12.5, 10, 5, 10)}, 2},
      // Set glyph by glyph, the second of two narrow letters lies within the
      // tolerance but a whole advance on: it is the next glyph, not a copy.
      {"next narrow glyph",
       {text_run("l", 100, 700, 1.6, 7.2), text_run("l", 101.6, 700, 1.6, 7.2)},
       2},
      {"narrow glyph painted twice",
       {text_run("l", 100, 700, 1.6, 7.2), text_run("l", 100.3, 700, 1.6, 7.2)},
       1},
      {"NaN size never matches",
       {text_run("x", 10, 10, 5, std::nan("")), text_run("x", 10, 10, 5, std::nan(""))},
       2},
  };
  for (const Case& c : cases) {
    std::vector<TextLine> lines = group_runs_into_lines(c.runs);
    std::size_t runs = 0;
    for (const TextLine& line : lines)
      runs += line.runs.size();
    EXPECT_EQ(runs, c.kept) << c.name;
  }
  // The copy that stays is the first one, and the line shows the text once.
  auto lines = group_runs_into_lines(
      {text_run("Bold", 100, 700, 20, 10), text_run("Bold", 100.3, 700.2, 20, 10)});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Bold");
  EXPECT_EQ(lines[0].runs[0].x, 100);
}

TEST(TextLines, DuplicatesMatchAComparisonWithEveryEarlierKeptRun) {
  // Many copies of few texts crowded around cell edges (zero, 16 and -32), at sizes whose
  // tolerances are 0.5, 1 and 2: the kept runs must be those that comparing
  // each run with all earlier kept runs keeps.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(-40, 40);
  std::uniform_int_distribution<int> pick(0, 2);
  const char* texts[] = {"a", "b", "c"};
  const double sizes[] = {1, 4, 10};
  const double centres[] = {0, 16, -32};
  std::vector<TextRun> runs;
  for (int i = 0; i < 9000; ++i) {
    const double centre = centres[pick(random)];
    const double x = centre + step(random) * 0.25;
    const double y = centre + step(random) * 0.25;
    runs.push_back(text_run(texts[pick(random)], x, y, 1, sizes[pick(random)]));
  }
  std::vector<TextRun> kept;
  for (const TextRun& run : runs) {
    const double tol = std::min(2.0, std::max(0.5, 0.25 * run.size));
    bool duplicate = false;
    for (const TextRun& earlier : kept) {
      duplicate = duplicate ||
                  (earlier.text == run.text && earlier.size == run.size &&
                   std::fabs(earlier.x - run.x) <= tol && std::fabs(earlier.y - run.y) <= tol &&
                   std::fabs(earlier.x - run.x) < std::max(0.5 * run.width, 0.5));
    }
    if (!duplicate) kept.push_back(run);
  }
  using Place = std::tuple<std::string, double, double, double>;
  std::vector<Place> want;
  for (const TextRun& run : kept)
    want.emplace_back(run.text, run.size, run.x, run.y);
  std::vector<Place> got;
  for (const TextLine& line : group_runs_into_lines(runs)) {
    for (const TextRun& run : line.runs)
      got.emplace_back(run.text, run.size, run.x, run.y);
  }
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_LT(want.size(), runs.size() * 3 / 4); // many copies did meet
  EXPECT_EQ(got, want);
}

TEST(TextLines, CopiesInManySpacingsAtOnePlaceAreEachMatchedWithTheirOwn) {
  // One letter shown at one place in 20,000 character spacings, each spacing
  // twice: the second copy of each goes, the first stays. Runs of other
  // spacings are no copies, however many share the place.
  std::vector<TextRun> runs;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 20'000; ++i) {
      TextRun run = text_run("x", 100, 700, 5, 10);
      run.char_spacing = i * 0.01;
      runs.push_back(run);
    }
  }
  std::size_t kept = 0;
  for (const TextLine& line : group_runs_into_lines(runs))
    kept += line.runs.size();
  EXPECT_EQ(kept, 20'000u);
}

TEST(TextLines, RowsGetTheirOwnRunsInAnyContentOrder) {
  // Rows of different lengths whose runs come shuffled: every line must hold
  // its own runs, left to right, whichever row is the largest and wherever its
  // runs stood.
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    std::vector<TextRun> runs;
    std::vector<std::string> want;
    const int rows = 1 + round % 7;
    for (int r = 0; r < rows; ++r) {
      const int length = 1 + static_cast<int>(random() % 9);
      std::string line;
      for (int i = 0; i < length; ++i) {
        const std::string word = std::to_string(r) + "w" + std::to_string(i);
        runs.push_back(text_run(word, 100.0 + 40 * i, 700.0 - 20 * r, 30, 10));
        line += (i > 0 ? " " : "") + word;
      }
      want.push_back(line);
    }
    std::shuffle(runs.begin(), runs.end(), random);
    EXPECT_EQ(texts(group_runs_into_lines(runs)), want) << "round " << round;
  }
}

TEST(TextLines, SpaceGoesInOnlyWhereTheGapExceedsTheThreshold) {
  struct Case {
    double second_x;
    const char* text;
  };
  // size 12: threshold max(0.18 x 12, 1) = 2.16 after the first run's end at 100
  for (Case c : {Case{100.5, "AB"}, Case{102.16, "AB"}, Case{102.2, "A B"}, Case{103, "A B"}}) {
    auto line =
        build_text_line({text_run("A", 90, 700, 10, 12), text_run("B", c.second_x, 700, 8, 12)});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, c.text) << c.second_x;
  }
}

TEST(TextLines, ColumnsOnOneBaselineFormOneLine) {
  auto lines = group_runs_into_lines(
      {text_run("right column", 320, 500, 60, 10), text_run("left column", 72, 500, 55, 10)});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "left column right column");
  EXPECT_EQ(lines[0].runs.front().text, "left column");
}

TEST(TextLines, ControlCharactersAndTabs) {
  // A form feed gives no text but the run still belongs to the line and its box.
  auto line = build_text_line({text_run("Word", 10, 100, 20, 10), text_run("\f", 200, 100, 5, 10)});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Word");
  EXPECT_EQ(line->runs.size(), 2u);
  EXPECT_EQ(line->x1, 205);

  // A TAB between two words becomes the one space; spaces at the ends go.
  line = build_text_line({text_run(" one", 10, 100, 20, 10), text_run("\t", 40, 100, 5, 10),
                          text_run("two\r", 60, 100, 20, 10)});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "one two");

  EXPECT_EQ(clean_run_text("a\x01\x0b\x0c\x7f"
                           "b\tc\nd\re\u0085\u009f\u00a0f"),
            "ab c d e\u00a0f");
}

TEST(TextLines, BaselineSagDecidesRows) {
  struct Case {
    double size;
    double second_y;
    std::size_t lines;
  };
  // clamp = max(min(0.45 x size, 6), 2) of the joining run
  for (Case c : {Case{10, 697.5, 1}, Case{10, 694, 2}, Case{20, 694.5, 1}, Case{20, 693.9, 2},
                 Case{2, 698.1, 1}, Case{2, 697.9, 2}}) {
    auto lines = group_runs_into_lines(
        {text_run("upper", 10, 700, 30, c.size), text_run("lower", 100, c.second_y, 30, c.size)});
    EXPECT_EQ(lines.size(), c.lines) << c.size << " " << c.second_y;
  }
}

TEST(TextLines, HorizontalLinesTopDownThenRotatedLines) {
  auto lines = group_runs_into_lines({
      text_run("rotated", 300, 300, 40, 10, 90),
      text_run("bottom", 72, 100, 30, 10),
      text_run("slightly tilted", 72, 700, 60, 10, 0.5),
      text_run("middle", 72, 400, 30, 10),
  });
  EXPECT_EQ(texts(lines),
            (std::vector<std::string>{"slightly tilted", "middle", "bottom", "rotated"}));
  EXPECT_EQ(lines[0].angle, 0);
  EXPECT_EQ(lines[3].angle, 90);
}

TEST(TextLines, RotatedRunsGroupByAngleInContentOrder) {
  // 89.5 and 91 share a group (angle 89.5); 92 lies more than 2 from 89.5.
  auto lines = group_runs_into_lines({text_run("up", 100, 100, 10, 10, 89.5),
                                      text_run("wards", 100, 110.5, 20, 10, 91),
                                      text_run("more", 100, 140, 20, 10, 92)});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "upwards");
  EXPECT_EQ(lines[0].angle, 89.5);
  EXPECT_EQ(lines[1].text, "more");
  EXPECT_EQ(lines[1].angle, 92);
}

TEST(TextLines, RotatedRowsSplitIntoSegmentsAtWideGaps) {
  struct Case {
    double size;
    double gap;
    std::size_t lines;
  };
  // threshold max(0.9 x size, 6)
  for (Case c : {Case{10, 20, 2}, Case{10, 5, 1}, Case{10, 9, 1}, Case{4, 7, 2}, Case{4, 5.5, 1}}) {
    // 90 degrees: along the line is up the page.
    auto lines = group_runs_into_lines({text_run("first", 200, 100, 30, c.size, 90),
                                        text_run("second", 200, 130 + c.gap, 30, c.size, 90)});
    EXPECT_EQ(lines.size(), c.lines) << c.size << " " << c.gap;
  }
}

TEST(TextLines, RotatedRowsRunFromTheBottomOfTheTextUp) {
  // Text reading upwards has its top towards smaller x, so the row at x 200
  // comes before the one at x 100.
  auto lines = group_runs_into_lines(
      {text_run("left", 100, 100, 30, 10, 90), text_run("right", 200, 100, 30, 10, 90)});
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"right", "left"}));
}

TEST(TextLines, LineBoxes) {
  auto line = build_text_line({text_run("x", 10, 100, 0, 0.5)});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size, 1);
  EXPECT_EQ(line->x0, 10);
  EXPECT_EQ(line->x1, 11);
  EXPECT_DOUBLE_EQ(line->y0, 99.75);
  EXPECT_DOUBLE_EQ(line->y1, 100.85);

  // Baseline from the leftmost run, size the largest.
  line = build_text_line({text_run("b", 50, 98, 10, 12), text_run("a", 20, 100, 10, 8)});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size, 12);
  EXPECT_DOUBLE_EQ(line->y0, 100 - 3);
  EXPECT_DOUBLE_EQ(line->y1, 100 + 10.2);
  EXPECT_EQ(line->x1, 60);

  // A run reading upwards: the band lies to the left of its baseline.
  line = build_text_line({text_run("up", 100, 200, 50, 10, 90)});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->angle, 90);
  EXPECT_NEAR(line->x0, 91.5, 1e-9);
  EXPECT_NEAR(line->x1, 102.5, 1e-9);
  EXPECT_NEAR(line->y0, 200, 1e-9);
  EXPECT_NEAR(line->y1, 250, 1e-9);
}

TEST(TextLines, NoLineWithoutText) {
  EXPECT_FALSE(build_text_line({}));
  EXPECT_FALSE(build_text_line({text_run(" ", 10, 10, 5, 10), text_run("\t\f", 20, 10, 5, 10)}));
  EXPECT_FALSE(build_text_line({text_run("  ", 10, 10, 5, 10, 45)}));
  EXPECT_TRUE(
      group_runs_into_lines({text_run("", 10, 10, 5, 10), text_run(" ", 10, 30, 5, 10)}).empty());
}

TEST(TextLines, NonFiniteValuesDoNotBreakGrouping) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  auto lines = group_runs_into_lines({
      text_run("nan angle", 10, 10, 5, 10, nan),
      text_run("nan y", 10, nan, 5, 10),
      text_run("inf x", inf, 50, 5, 10),
      text_run("inf x", inf, 50, 5, 10),
      text_run("nan size", 10, 80, nan, nan),
  });
  std::size_t runs = 0;
  for (const TextLine& line : lines)
    runs += line.runs.size();
  EXPECT_EQ(runs, 5u);
  // The NaN angle counts as rotated, so its line comes last.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "nan angle");
}

} // namespace
} // namespace tolvex
