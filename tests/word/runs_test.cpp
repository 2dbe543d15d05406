#include "word/runs.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_pages.h"
#include "layout/bidi.h"
#include "layout/detect_tables.h"
#include "text_runs.h"

namespace tolvex {
namespace {

using test::text_run;
constexpr auto rule = test::rule_segment;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What a paragraph holds, one entry per run: "\t" for a tab run, else the text.
std::vector<std::string> run_texts(const WordParagraph& paragraph) {
  std::vector<std::string> texts;
  for (const WordRun& run : paragraph.runs)
    texts.push_back(run.is_tab() ? "\t" : std::string(run.text()));
  return texts;
}

WordParagraph emitted(const std::vector<TextRun>& runs, double origin_x, bool allow_word_spaces,
                      std::span<const RuleSegment> rules = {}) {
  WordParagraph paragraph;
  emit_line_runs(paragraph, runs, origin_x, false, {}, allow_word_spaces, rules);
  return paragraph;
}

TEST(WordSpaces, BetweenTextsThatMeet) {
  struct Case {
    const char* before;
    const char* after;
    bool space;
  };
  const Case cases[] = {
      {"two", "words", true},
      {"ends ", "  starts", true}, // White_Space at the seam is looked
                                   // through
      {"(", "letter", false},      // opening bracket
      {"letter", ".", false},      // full stop
      {"\u4e2d", "letter", false}, // CJK ideograph before a letter
      {"letter", "\u3002", false}, // CJK full stop after one
      {"letter", "   ", false},    // a text of blanks
      {"", "letter", false},
      {"well-", "known", false},
      {"a\u2014", "b", false},
      {"/", "b", false},
      {"x", ")", false},
      {"x", "%", false},
      {"x", "?", false},
      {"3", "apples", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(needs_word_space(c.before, c.after), c.space) << c.before << "|" << c.after;
}

TEST(CjkFit, SpacingSpreadsTheDifferenceWithinFifteenPercent) {
  TextRun run = text_run("\u4e2d\u6587", 0, 0, 20, 10);
  // Two ideographs of 10 in 24: 4 more than estimated, clamped to 3.6, spread over 2.
  CjkFit fit = cjk_fit_spacing(run, 24);
  EXPECT_TRUE(fit.fits);
  EXPECT_NEAR(fit.spacing, 1.8, 1e-12);
  fit = cjk_fit_spacing(run, 20.05);
  EXPECT_FALSE(fit.fits);
  EXPECT_NEAR(fit.spacing, 0.025, 1e-12);
  // Squeezed: 16 for an estimate of 20 is clamped to -2.4.
  fit = cjk_fit_spacing(run, 16);
  EXPECT_TRUE(fit.fits);
  EXPECT_NEAR(fit.spacing, -1.2, 1e-12);
  // Other characters share what the ideographs leave: a + one ideograph in 20.
  EXPECT_NEAR(cjk_fit_spacing(text_run("a\u4e2d", 0, 0, 20, 10), 20).spacing, 0, 1e-12);

  for (double available : {0.0, -5.0, kNan, kInf})
    EXPECT_EQ(cjk_fit_spacing(run, available), (CjkFit{false, 0})) << available;
  EXPECT_EQ(cjk_fit_spacing(text_run("latin", 0, 0, 20, 10), 24), (CjkFit{false, 0}));
  EXPECT_EQ(cjk_fit_spacing(text_run("", 0, 0, 20, 10), 24), (CjkFit{false, 0}));
}

TEST(CharacterSpacing, KeptForExplicitSpacingAndDrawnFillInLines) {
  struct Case {
    const char* text;
    double spacing;
    bool explicit_spacing;
    double kept;
  };
  const Case cases[] = {
      {"____", 2, false, 2},               // an interpreted fill-in line
      {"\u2500\u2500\u2500", 2, false, 2}, // box rules
      {"word", 2, false, 0},               // ordinary text keeps none
      {"ab", 1, true, 1},                  // an OCR run with explicit spacing
      {"--", 2, false, 0},                 // two characters: explicit only
      {"a", 2, true, 0},                   // one character never
      {"ab", 0.4, true, 0},                // below 5 % of the size
      {"ab", -0.6, true, -0.6},            // squeezed
      {"ab", kInf, true, 0},               // not a finite measure
      {"ab", kNan, true, 0},
  };
  for (const Case& c : cases) {
    TextRun run = text_run(c.text, 0, 0, 20, 10);
    run.char_spacing = c.spacing;
    run.explicit_spacing = c.explicit_spacing;
    run.horizontal_scale = 0.8;
    std::vector<WordRun> runs(1);
    apply_character_spacing(runs, run, 0);
    EXPECT_EQ(runs[0].spacing, c.kept) << c.text << " " << c.spacing;
    EXPECT_EQ(runs[0].scale, 0.8);
  }
  // Nothing added since count_before: no run changes.
  TextRun run = text_run("ab", 0, 0, 20, 10);
  run.char_spacing = 1;
  run.explicit_spacing = true;
  run.horizontal_scale = 0.5;
  std::vector<WordRun> runs(1);
  apply_character_spacing(runs, run, 1);
  EXPECT_EQ(runs[0].spacing, 0);
  EXPECT_EQ(runs[0].scale, 1.0);
  // A scale that is not a number stays at 100 %.
  run.horizontal_scale = kNan;
  apply_character_spacing(runs, run, 0);
  EXPECT_EQ(runs[0].scale, 1.0);
}

TEST(RuleCover, MergedPiecesCoverFiftyFivePercent) {
  EXPECT_FALSE(rules_cover_span({}, 100, 100));
  EXPECT_TRUE(rules_cover_span({{100, 155.1}}, 100, 100));
  EXPECT_FALSE(rules_cover_span({{100, 154.9}}, 100, 100));
  // 0.4 apart the pieces are one and the gap counts; 0.6 apart they stay two.
  EXPECT_TRUE(rules_cover_span({{127.8, 155.2}, {100, 127.4}}, 100, 100));
  EXPECT_FALSE(rules_cover_span({{128, 155.2}, {100, 127.4}}, 100, 100));
  // Only what lies over the run counts.
  EXPECT_FALSE(rules_cover_span({{0, 150}}, 100, 100));
  EXPECT_TRUE(rules_cover_span({{150, 400}, {0, 110}}, 100, 100));
}

// Both forms of detect_rule_decorations, over the list and over its index.
class RuleDecorationsTest : public ::testing::TestWithParam<bool> {
protected:
  RuleDecorations detect(double x, double width, double baseline, double size,
                         const std::vector<RuleSegment>& rules, double max_length) {
    if (!GetParam()) return detect_rule_decorations(x, width, baseline, size, rules, max_length);
    const RuleIndex index(rules);
    return detect_rule_decorations(x, width, baseline, size, index, max_length);
  }
};

TEST_P(RuleDecorationsTest, UnderlineBelowAndStrikeThroughAboveTheBaseline) {
  // A 10 pt run from 100 to 200 on the baseline 500.
  const RuleDecorations none{false, false};
  const RuleDecorations under{true, false};
  const RuleDecorations through{false, true};
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 160, 499)}, 400), under); // 60 %
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 150, 499)}, 400), none);  // 50 %
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 127.4, 499), rule(127.8, 155.2, 499)}, 400),
            under);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 503)}, 400), through);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 499), rule(100, 200, 503)}, 400),
            (RuleDecorations{true, true}));
  // The bands, ends included: -4.5 .. -0.2 under, 1.8 .. 5.5 through.
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 495.5)}, 400), under);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 495.4)}, 400), none);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 499.9)}, 400), none);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 501.75)}, 400), none);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 501.8)}, 400), through);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 505.5)}, 400), through);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 505.6)}, 400), none);
  // A rule longer than the limit is never a decoration; one just at it is.
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 499)}, 99.9), none);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, 499)}, 100), under);
  // Small or narrow runs are never decorated.
  EXPECT_EQ(detect(100, 100, 500, 5, {rule(100, 200, 499.5)}, 400), none);
  EXPECT_EQ(detect(100, 2.9, 500, 10, {rule(100, 200, 499)}, 400), none);
  // Measures that are not numbers decorate nothing.
  EXPECT_EQ(detect(100, 100, kNan, 10, {rule(100, 200, 499)}, 400), none);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, kNan, 499)}, 400), none);
  EXPECT_EQ(detect(100, 100, 500, 10, {rule(100, 200, kNan)}, 400), none);
}

INSTANTIATE_TEST_SUITE_P(ListAndIndex, RuleDecorationsTest, ::testing::Bool());

TEST(RuleIndex, PositionsInListOrderWithSignedZerosEqual) {
  const std::vector<RuleSegment> rules = {rule(0, 1, 5), rule(0, 1, -0.0), rule(0, 1, kNan),
                                          rule(0, 1, 0.0), rule(0, 1, 2)};
  const RuleIndex index(rules);
  EXPECT_EQ(index.positions_between(0.0, 2), (std::vector<std::size_t>{1, 3, 4}));
  EXPECT_EQ(index.positions_between(-kInf, kInf), (std::vector<std::size_t>{0, 1, 3, 4}));
  EXPECT_TRUE(index.positions_between(kNan, 10).empty());
  EXPECT_TRUE(index.positions_between(3, 1).empty());
}

TEST(RuleIndex, SearchesStopFindingPastTheirBudget) {
  // Thousands of runs over thousands of rules at one height: each run's search
  // would visit every rule; past the index's budget the searches find nothing,
  // so the line is emitted without decorations rather than at the product's cost.
  std::vector<RuleSegment> rules;
  std::vector<TextRun> runs;
  for (int i = 0; i < 8000; ++i) {
    rules.push_back(rule(10.0 * i, 10.0 * i + 8, 498.5));
    runs.push_back(text_run("w", 10.0 * i, 500, 8, 12));
  }
  const RuleIndex index(rules);
  WordParagraph paragraph;
  emit_line_runs(paragraph, runs, 0, false, {}, true, index);
  EXPECT_TRUE(paragraph.runs.front().underline);
  EXPECT_FALSE(paragraph.runs.back().underline);
  EXPECT_TRUE(index.positions_by_y_between(498, 499).empty());
  // A fresh index of a few rules finds them as before.
  const RuleIndex small(std::span<const RuleSegment>(rules).first(3));
  EXPECT_EQ(small.positions_between(498, 499), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(LineRuns, TabStopForTheIndentOfTheFirstRun) {
  const WordParagraph paragraph = emitted({text_run("Hello", 82, 500, 30, 12)}, 72, true);
  EXPECT_EQ(paragraph.tab_stops, std::vector<double>{10});
  EXPECT_EQ(run_texts(paragraph), (std::vector<std::string>{"\t", "Hello"}));
  EXPECT_EQ(paragraph.runs[1].font, "Arial");
  EXPECT_EQ(paragraph.runs[1].size, 12);
  // Two points in is no indent.
  EXPECT_EQ(run_texts(emitted({text_run("Hello", 74, 500, 30, 12)}, 72, true)),
            std::vector<std::string>{"Hello"});
}

TEST(LineRuns, WordSpaceOrTabAtTheThresholds) {
  auto words = [](double gap) {
    return std::vector<TextRun>{text_run("alpha", 72, 500, 30, 12),
                                text_run("beta", 102 + gap, 500, 25, 12)};
  };
  // 3 points apart at 12 pt: a word space.
  WordParagraph paragraph = emitted(words(3), 72, true);
  EXPECT_EQ(run_texts(paragraph), (std::vector<std::string>{"alpha", " ", "beta"}));
  EXPECT_TRUE(paragraph.tab_stops.empty());
  // The same without word spaces: a tab stop at the second word's indent.
  paragraph = emitted(words(3), 72, false);
  EXPECT_EQ(run_texts(paragraph), (std::vector<std::string>{"alpha", "\t", "beta"}));
  EXPECT_EQ(paragraph.tab_stops, std::vector<double>{33});
  // The mean of the gaps above 2 may reach 0.36 sizes (4.32): 4.3 is a space,
  // 4.4 a tab.
  EXPECT_EQ(run_texts(emitted(words(4.3), 72, true))[1], " ");
  EXPECT_EQ(run_texts(emitted(words(4.4), 72, true))[1], "\t");
  // Two points or less: the texts simply follow each other.
  EXPECT_EQ(run_texts(emitted(words(2), 72, true)), (std::vector<std::string>{"alpha", "beta"}));
  // No space after an opening bracket even at a word gap.
  EXPECT_EQ(run_texts(emitted({text_run("(", 72, 500, 4, 12), text_run("see", 79, 500, 20, 12)}, 72,
                              true)),
            (std::vector<std::string>{"(", "\t", "see"}));
}

TEST(LineRuns, OneWideGapMakesEveryGapATab) {
  // The gap of 7 before "dd" is more than half its size; the mean of the gaps
  // stays below 0.36 x the largest size (20), so only that rule forbids spaces.
  const std::vector<TextRun> runs = {
      text_run("Big", 72, 500, 30, 20), text_run("aa", 105, 500, 12, 12),
      text_run("bb", 120, 500, 12, 12), text_run("dd", 139, 500, 12, 12)};
  const WordParagraph paragraph = emitted(runs, 72, true);
  EXPECT_EQ(run_texts(paragraph),
            (std::vector<std::string>{"Big", "\t", "aa", "\t", "bb", "\t", "dd"}));
  EXPECT_EQ(paragraph.tab_stops, (std::vector<double>{33, 48, 67}));
}

TEST(LineRuns, SingleLetterTakesASpaceOnlyAfterATightGap) {
  // "y" follows "x" 1 point after it (at most 1.2 at 12 pt), so the gap of 3
  // after "y" is a word space; 1.3 after "x" makes it a tab.
  auto letters = [](double first_gap) {
    return std::vector<TextRun>{text_run("x", 72, 500, 6, 12),
                                text_run("y", 78 + first_gap, 500, 6, 12),
                                text_run("zz", 87 + first_gap, 500, 12, 12)};
  };
  EXPECT_EQ(run_texts(emitted(letters(1), 72, true)),
            (std::vector<std::string>{"x", "y", " ", "zz"}));
  EXPECT_EQ(run_texts(emitted(letters(1.3), 72, true)),
            (std::vector<std::string>{"x", "y", "\t", "zz"}));
}

TEST(LineRuns, RunsTakenInPageOrderAndEmptyRunsSkipped) {
  const WordParagraph paragraph =
      emitted({text_run("beta", 105, 500, 25, 12), text_run("", 80, 500, 0, 12),
               text_run("alpha", 72, 500, 30, 12)},
              72, true);
  EXPECT_EQ(run_texts(paragraph), (std::vector<std::string>{"alpha", " ", "beta"}));
}

TEST(LineRuns, PositionsThatAreNotFiniteMakeNoTabStop) {
  for (double x : {kNan, kInf, -kInf}) {
    const WordParagraph paragraph = emitted({text_run("Hello", x, 500, 30, 12)}, 72, true);
    EXPECT_TRUE(paragraph.tab_stops.empty()) << x;
    EXPECT_EQ(run_texts(paragraph), std::vector<std::string>{"Hello"}) << x;
  }
}

TEST(LineRuns, DecorationsFromRulesAndTheRunsOwnFlag) {
  std::vector<TextRun> runs = {text_run("under", 72, 500, 40, 12),
                               text_run("plain", 120, 500, 40, 12),
                               text_run("flagged", 170, 500, 40, 12)};
  runs[2].underline = true;
  const std::vector<RuleSegment> rules = {rule(72, 112, 498.5), rule(120, 160, 504)};
  for (bool indexed : {false, true}) {
    WordParagraph paragraph;
    if (indexed) {
      const RuleIndex index(rules);
      emit_line_runs(paragraph, runs, 72, false, {}, true, index);
    } else {
      emit_line_runs(paragraph, runs, 72, false, {}, true, rules);
    }
    ASSERT_EQ(run_texts(paragraph),
              (std::vector<std::string>{"under", "\t", "plain", "\t", "flagged"}));
    EXPECT_TRUE(paragraph.runs[0].underline);
    EXPECT_FALSE(paragraph.runs[0].strike);
    EXPECT_FALSE(paragraph.runs[2].underline);
    EXPECT_TRUE(paragraph.runs[2].strike);
    EXPECT_TRUE(paragraph.runs[4].underline);
    EXPECT_FALSE(paragraph.runs[1].underline); // the tab run is left alone
  }
  // The limit is 1.2 x the runs' extent + 4: a rule of the page's width is
  // longer than that.
  const std::vector<RuleSegment> long_rule = {rule(0, 600, 498.5)};
  EXPECT_FALSE(emitted(runs, 72, true, long_rule).runs[0].underline);
}

TEST(LineRuns, ChineseRunsFittedToTheirPageWidth) {
  // reportlab: "中文文本" at 10 pt with 2 points of character spacing (48
  // wide), then "第二段" far to its right without spacing.
  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  const TextLine& line = test::line_starting(page, "\u4e2d\u6587");
  ASSERT_EQ(line.runs.size(), 2u);
  WordParagraph paragraph;
  emit_line_runs(paragraph, line.runs, line.x0, true, {}, true, std::span<const RuleSegment>{});
  ASSERT_EQ(run_texts(paragraph),
            (std::vector<std::string>{"\u4e2d\u6587\u6587\u672c", "\t", "\u7b2c\u4e8c\u6bb5"}));
  // 48 available for an estimate of 40, clamped to 7.2, over 4 characters.
  EXPECT_NEAR(paragraph.runs[0].spacing, 1.8, 1e-9);
  EXPECT_EQ(paragraph.runs[2].spacing, 0);
  EXPECT_EQ(paragraph.runs[0].font, map_font_family("STSong-Light", true));
  EXPECT_NEAR(paragraph.tab_stops.at(0), 178, 1e-9);

  // Without a gap above 2 nothing is fitted.
  std::vector<TextRun> tight = line.runs;
  tight[1].x = tight[0].x + tight[0].width + 1;
  WordParagraph close;
  emit_line_runs(close, tight, line.x0, true, {}, true, std::span<const RuleSegment>{});
  EXPECT_EQ(close.runs.at(0).spacing, 0);
}

TEST(LineRuns, FillInLineKeepsItsSpacing) {
  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  const TextLine& line = test::line_starting(page, "____");
  WordParagraph paragraph;
  emit_line_runs(paragraph, line.runs, line.x0, false, {}, true, std::span<const RuleSegment>{});
  ASSERT_EQ(paragraph.runs.size(), 1u);
  EXPECT_NEAR(paragraph.runs[0].spacing, 2, 1e-9);
}

TEST(LineRuns, WordsShownApartGetASpace) {
  // reportlab: "alpha" and "beta" each their own string, 3 points apart.
  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  const TextLine& line = test::line_starting(page, "alpha");
  EXPECT_EQ(run_texts(emitted(line.runs, line.x0, true)),
            (std::vector<std::string>{"alpha", " ", "beta"}));
}

TEST(RightToLeftRuns, LogicalOrderWithTheRightToLeftFlag) {
  // LibreOffice: Hebrew paragraphs, lines built in visual order.
  const PageLayout page = test::fixture_page("text/hebrew.pdf");
  ASSERT_FALSE(page.lines.empty());
  const TextLine& line = page.lines[0];
  ASSERT_TRUE(line_has_rtl(line));
  WordParagraph paragraph;
  emit_rtl_runs(paragraph, reorder_rtl_runs(std::span<const TextRun>(line.runs)), {});
  ASSERT_FALSE(paragraph.runs.empty());
  std::string text;
  for (const WordRun& run : paragraph.runs) {
    EXPECT_TRUE(run.rtl);
    EXPECT_FALSE(run.is_tab());
    EXPECT_FALSE(run.underline);
    text += run.text();
  }
  EXPECT_EQ(text, line_text_logical_order(line));
  EXPECT_EQ(text, "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D6\u05D5\u05D4\u05D9 "
                  "\u05E4\u05E1\u05E7\u05D4 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA.");
  EXPECT_TRUE(paragraph.tab_stops.empty());
}

TEST(RightToLeftRuns, EmptyRunsSkippedAndSpacingKept) {
  TextRun spaced = text_run("\u05D0\u05D1", 100, 500, 20, 0.5);
  spaced.char_spacing = 1;
  spaced.explicit_spacing = true;
  WordParagraph paragraph;
  emit_rtl_runs(paragraph, std::vector<TextRun>{text_run("", 0, 500, 0, 12), spaced}, {});
  ASSERT_EQ(paragraph.runs.size(), 1u);
  EXPECT_EQ(paragraph.runs[0].size, 1); // raised to 1 point
  EXPECT_EQ(paragraph.runs[0].spacing, 1);
  EXPECT_TRUE(paragraph.runs[0].rtl);
}

WordRun text_word_run(std::string text) {
  WordRun run = default_word_run();
  run.text_mut() = std::move(text);
  return run;
}

WordRun tab_word_run() {
  WordRun run = default_word_run();
  run.content = RunTab{};
  return run;
}

TEST(MergeRuns, EqualNeighboursJoin) {
  std::vector<WordRun> runs = {text_word_run("one "), text_word_run("two")};
  runs[1].spacing = 3; // not compared; the first run's value stays
  std::vector<WordRun> merged = merge_equal_runs(runs);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].text(), "one two");
  EXPECT_EQ(merged[0].spacing, 0);

  // A tab run keeps them apart; an empty text run is dropped.
  merged = merge_equal_runs({text_word_run("a"), tab_word_run(), text_word_run(""),
                             text_word_run("b"), text_word_run("c")});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].text(), "a");
  EXPECT_TRUE(merged[1].is_tab());
  EXPECT_EQ(merged[2].text(), "bc");

  // Two tab runs stay two.
  EXPECT_EQ(merge_equal_runs({tab_word_run(), tab_word_run()}).size(), 2u);
}

TEST(MergeRuns, AnyDifferenceInFormatKeepsRunsApart) {
  using Change = void (*)(WordRun&);
  const Change changes[] = {
      [](WordRun& r) { r.font = "Times New Roman"; },
      [](WordRun& r) { r.size += 0.02; },
      [](WordRun& r) { r.bold = true; },
      [](WordRun& r) { r.italic = true; },
      [](WordRun& r) { r.underline = true; },
      [](WordRun& r) { r.strike = true; },
      [](WordRun& r) { r.baseline_shift = 3; },
      [](WordRun& r) { r.color = "FF0000"; },
      [](WordRun& r) { r.highlight = "FFFF00"; },
  };
  for (Change change : changes) {
    WordRun second = text_word_run("b");
    change(second);
    EXPECT_EQ(merge_equal_runs({text_word_run("a"), second}).size(), 2u);
  }
  // Within 0.01 sizes and shifts are equal; equal highlights join.
  WordRun a = text_word_run("a");
  WordRun b = text_word_run("b");
  b.size += 0.005;
  b.baseline_shift = 0.005;
  a.highlight = b.highlight = "FFFF00";
  EXPECT_EQ(merge_equal_runs({a, b}).size(), 1u);
}

TEST(MergeRuns, PicturesAreKept) {
  WordParagraph paragraph;
  add_inline_picture(paragraph, Bytes{1, 2, 3}, false, 10, 10, 0, 0, 0, 0, 0, false, false);
  std::vector<WordRun> runs = {text_word_run("a"), paragraph.runs[0], text_word_run("b")};
  const std::vector<WordRun> merged = merge_equal_runs(runs);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_NE(merged[1].picture(), nullptr);
}

} // namespace
} // namespace tolvex
