#include "layout/bidi.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TextRun run_at(std::string text, double x, double width, Rgb color = {}) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = "Body";
  run.x = x;
  run.y = 100;
  run.width = width;
  run.size = 10;
  run.color = color;
  return run;
}

std::vector<std::string> texts_of(const std::vector<TextRun>& runs) {
  std::vector<std::string> out;
  for (const TextRun& run : runs)
    out.push_back(run.text);
  return out;
}

TEST(Bidi, ClustersKeepMarksAndFormatControlsWithTheirBase) {
  EXPECT_EQ(split_clusters("a\u0301b\u200Dc"),
            (std::vector<std::string>{"a\u0301", "b\u200D", "c"}));
  // A mark with nothing before it is a cluster of its own.
  EXPECT_EQ(split_clusters("\u05BC\u05D0\uFEFF"),
            (std::vector<std::string>{"\u05BC", "\u05D0\uFEFF"}));
  EXPECT_TRUE(split_clusters("").empty());
}

TEST(Bidi, CombiningMarkRangeEdges) {
  struct Case {
    char32_t c;
    bool mark;
  };
  for (Case k : {Case{0x02FF, false}, Case{0x0300, true}, Case{0x05BE, false}, Case{0x05BF, true},
                 Case{0x08E2, false}, Case{0x08E3, true}, Case{0x0902, true}, Case{0x0903, false},
                 Case{0xFE0F, true}, Case{0xFE10, false}, Case{0xFE2F, true}}) {
    EXPECT_EQ(is_combining_mark(k.c), k.mark) << std::hex << static_cast<unsigned>(k.c);
  }
}

TEST(Bidi, ClusterDirections) {
  struct Case {
    const char* cluster;
    Direction direction;
  };
  for (Case k : {
           Case{"\u05D0", Direction::RightToLeft},
           Case{"\u0628\u0651", Direction::RightToLeft},
           Case{"a\u05D0", Direction::RightToLeft}, // a strong letter wins wherever it stands
           Case{"a", Direction::LeftToRight},
           Case{"7", Direction::LeftToRight},
           Case{"\u0663", Direction::LeftToRight}, // Arabic-Indic digit
           Case{"\u06F5", Direction::LeftToRight}, // extended Arabic-Indic digit
           Case{"\u00E9", Direction::LeftToRight}, // Alphabetic
           Case{"\u00B2", Direction::LeftToRight}, // Numeric
           Case{" ", Direction::Neutral},
           Case{".", Direction::Neutral},
           Case{"\u0301", Direction::Neutral},
           Case{"\uFEFF", Direction::Neutral},
       }) {
    EXPECT_EQ(cluster_direction(k.cluster), k.direction) << k.cluster;
  }
}

TEST(Bidi, ReorderTextCases) {
  struct Case {
    const char* visual;
    const char* logical;
  };
  for (Case k : {
           // No right-to-left code point: unchanged, also around a byte-order mark.
           Case{"Price: 3.50 (net)", "Price: 3.50 (net)"},
           Case{"abc\uFEFF def.", "abc\uFEFF def."},
           // Letters shown last-read first come back in reading order.
           Case{"\u05D2\u05D1\u05D0", "\u05D0\u05D1\u05D2"},
           // A Latin word moves as a whole and keeps its letter order.
           Case{"\u05D2 abc \u05D1\u05D0", "\u05D0\u05D1 abc \u05D2"},
           // Arabic-Indic digits, plain and extended, read left to right.
           Case{"\u0661\u0662\u0663 \u0628\u0627", "\u0627\u0628 \u0661\u0662\u0663"},
           Case{"\u06F1\u06F2 \u0628", "\u0628 \u06F1\u06F2"},
           // A decimal point between digits stays inside the number.
           Case{"\u0627 3.14 \u0628", "\u0628 3.14 \u0627"},
           // A full stop at the edge is right-to-left: it ends the sentence.
           Case{".\u05DD\u05D5\u05DC\u05E9", "\u05E9\u05DC\u05D5\u05DD."},
           // A mark stays behind its base letter.
           Case{"\u05D1\u05BC\u05D0", "\u05D0\u05D1\u05BC"},
           // Classes 0 2 1 2 1 2 resolve to 0 0 1 1 1 0: c6 c3 c4 c5 c2 c1.
           Case{"\u05D0 a-b!", "!a-b \u05D0"},
       }) {
    EXPECT_EQ(reorder_rtl_text(k.visual), k.logical) << k.visual;
  }
}

TEST(Bidi, ByteOrderMarkIsNotRightToLeft) {
  EXPECT_FALSE(is_rtl_code_point(0xFEFF));
  EXPECT_TRUE(is_rtl_code_point(0xFEFC));
  EXPECT_TRUE(is_rtl_code_point(0xFB1D));
  EXPECT_FALSE(is_rtl_code_point(0xFB1C));
  TextLine line;
  line.text = "Title";
  line.runs = {run_at("\uFEFFTitle", 0, 30)};
  EXPECT_FALSE(line_has_rtl(line));
  EXPECT_EQ(line_text_logical_order(line), "Title");
}

TEST(Bidi, RunsWithoutRightToLeftTextComeBackSortedAndUntouched) {
  const std::vector<TextRun> runs{run_at(" b ", 20, 5), run_at("a", 0, 5), run_at("", 10, 5)};
  const std::vector<TextRun> out = reorder_rtl_runs(runs);
  EXPECT_EQ(texts_of(out), (std::vector<std::string>{"a", " b "}));
  EXPECT_TRUE(reorder_rtl_runs(std::vector<TextRun>{}).empty());
  EXPECT_TRUE(reorder_rtl_runs(std::vector<TextRun>{run_at("", 0, 1)}).empty());
}

TEST(Bidi, ReorderedRunsMergeByStyleAndLoseOuterSpaces) {
  const Rgb red{200, 0, 0};
  // Equal styles that meet after reordering become one run, with the fields of
  // the run that opened it.
  std::vector<TextRun> same{run_at("\u05D1\u05D0", 50, 10), run_at("\u05D3\u05D2", 0, 10)};
  std::vector<TextRun> out = reorder_rtl_runs(same);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "\u05D0\u05D1\u05D2\u05D3");
  EXPECT_EQ(out[0].x, 50);

  // Another colour keeps the pieces apart.
  same[1].color = red;
  EXPECT_EQ(texts_of(reorder_rtl_runs(same)),
            (std::vector<std::string>{"\u05D0\u05D1", "\u05D2\u05D3"}));

  // The space ends up last and is trimmed away; its run disappears.
  const std::vector<TextRun> spaced{run_at(" ", 0, 3, red), run_at("\u05D1\u05D0", 10, 10)};
  out = reorder_rtl_runs(spaced);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "\u05D0\u05D1");
}

TEST(Bidi, LineTextKeepsTheSpacesBetweenRuns) {
  // Every word is its own string, as many producers write right-to-left text.
  // Shown left to right: "PDF", "של" reversed, "2.5", "גרסה" reversed.
  std::vector<TextRun> runs{run_at("PDF", 0, 20), run_at("\u05DC\u05E9", 25, 10),
                            run_at("2.5", 40, 15), run_at("\u05D4\u05E1\u05E8\u05D2", 60, 25)};
  const std::optional<TextLine> line = build_text_line(runs);
  ASSERT_TRUE(line);
  ASSERT_TRUE(line_has_rtl(*line));
  EXPECT_EQ(line_text_logical_order(*line), "\u05D2\u05E8\u05E1\u05D4 2.5 \u05E9\u05DC PDF");

  // Runs that touch get no space; control characters do not reach the text.
  runs = {run_at("\u05DD\u05D5\u05DC", 0, 15), run_at("\u05E9\f", 15, 5)};
  const std::optional<TextLine> joined = build_text_line(runs);
  ASSERT_TRUE(joined);
  EXPECT_EQ(line_text_logical_order(*joined), "\u05E9\u05DC\u05D5\u05DD");

  // A line without right-to-left text is its own text.
  const std::optional<TextLine> latin =
      build_text_line({run_at("to", 0, 10), run_at("be", 20, 10)});
  ASSERT_TRUE(latin);
  EXPECT_EQ(line_text_logical_order(*latin), latin->text);
}

TEST(Bidi, MarksSetOnTheirOwnStayWithTheirLetters) {
  // As LibreOffice sets them: each vowel sign a string of its own, without
  // width, over its letter (and drawn before it). "حَبيبي": the fatha sits on
  // the hah, the rightmost letter, whose start it lies nearest; in "מְדִינָה" the
  // points sit on mem, dalet and nun, the last inside a run of two letters.
  const std::vector<TextRun> arabic{run_at("ي", 0, 3), run_at("ب", 3, 3),   run_at("ي", 6, 3),
                                    run_at("ب", 9, 3), run_at("َ", 12.5, 0), run_at("ح", 12, 7)};
  std::string text;
  for (const TextRun& run : reorder_rtl_runs(arabic))
    text += run.text;
  EXPECT_EQ(text, "حَبيبي");

  const std::optional<TextLine> hebrew = build_text_line(
      {run_at("ה", 0, 8), run_at("ָ", 6.5, 0), run_at("ני", 7.8, 7.5), run_at("ִ", 15.9, 0),
       run_at("ד", 15.3, 6.5), run_at("ְ", 22.6, 0), run_at("מ", 21.8, 8)});
  ASSERT_TRUE(hebrew);
  // The marks open no gap: the word stays one word.
  EXPECT_EQ(hebrew->text.find(' '), std::string::npos) << hebrew->text;
  EXPECT_EQ(line_text_logical_order(*hebrew), "מְדִינָה");

  // Marks with no letter to sit on stand after the rest.
  EXPECT_EQ(texts_of(reorder_rtl_runs(std::vector<TextRun>{run_at("َ", 0, 0)})),
            (std::vector<std::string>{"َ"}));
}

} // namespace
} // namespace tolvex
