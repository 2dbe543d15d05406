#include "word/styled_lines.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_pages.h"
#include "layout/detect_tables.h"
#include "text_runs.h"
#include "word/measures.h"

namespace tolvex {
namespace {

using test::text_line;
using test::text_run;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::string> span_texts(const StyledLine& line) {
  std::vector<std::string> texts;
  for (const StyledSpan& span : line.spans)
    texts.push_back(span.run.text);
  return texts;
}

StyledLine styled(const TextLine& line, std::vector<ShadedBox> boxes = {},
                  std::vector<RuleSegment> rules = {}, double body = 10) {
  return build_styled_line(line, body, rules, boxes);
}

TEST(StyledLine, BlankEdgeRunsLeftOut) {
  const TextLine line =
      text_line({text_run(" ", 60, 500, 3, 10), text_run("  Hello ", 70, 500, 30, 10),
                 text_run(" ", 100, 500, 3, 10), text_run("world  ", 103, 500, 30, 10),
                 text_run("\u3000", 133, 500, 10, 10)});
  // The blanks before and after the words give no span, the one between stays;
  // the edge runs lose their outer White_Space and keep the inner one.
  EXPECT_EQ(span_texts(styled(line)), (std::vector<std::string>{"Hello ", " ", "world"}));
  // A run that trims to nothing on both sides is left out too.
  EXPECT_EQ(span_texts(styled(text_line({text_run(" Hello ", 70, 500, 30, 10)}))),
            std::vector<std::string>{"Hello"});
  // All blank: no trimming, every run with text is a span.
  EXPECT_EQ(
      span_texts(styled(text_line({text_run(" ", 60, 500, 3, 10), text_run("", 63, 500, 0, 10),
                                   text_run("  ", 70, 500, 6, 10)}))),
      (std::vector<std::string>{" ", "  "}));
}

TEST(StyledLine, MedianBaselineSizeAndLargeType) {
  TextLine line = text_line({text_run("a", 0, 100, 5, 10), text_run("b", 5, 104, 5, 10),
                             text_run("c", 10, 100, 5, 10), text_run("d", 15, 104, 5, 10)});
  // 100, 100, 104, 104: the upper middle.
  EXPECT_EQ(styled(line).baseline, 104);
  EXPECT_FALSE(styled(line, {}, {}, 10).large);
  EXPECT_TRUE(styled(line, {}, {}, 8.6).large); // 10 > 1.15 x 8.6
  EXPECT_FALSE(styled(line, {}, {}, 8.7).large);

  TextLine empty;
  empty.y0 = 42;
  empty.size = 0.2;
  const StyledLine no_runs = styled(empty);
  EXPECT_EQ(no_runs.baseline, 42);
  EXPECT_EQ(no_runs.size, 1);
  EXPECT_TRUE(no_runs.spans.empty());
  EXPECT_FALSE(no_runs.border);
}

TEST(StyledLine, RaisedAndLoweredRuns) {
  struct Case {
    double size;
    double rise;
    double shift;
  };
  // On a 10 pt line: 6 pt 3 above gives +3; 9.6 pt (above 0.95 x 10) or 1.75
  // above (not above 0.18 x 10) gives none; below the baseline is negative.
  const Case cases[] = {{6, 3, 3}, {9.6, 3, 0}, {6, 1.75, 0}, {6, -2.5, -2.5}, {9.5, 2, 2}};
  for (const Case& c : cases) {
    const TextLine line = text_line({text_run("E", 0, 500, 8, 10), text_run("m", 8, 500, 8, 10),
                                     text_run("2", 16, 500 + c.rise, 4, c.size)});
    EXPECT_NEAR(styled(line).spans.at(2).baseline_shift, c.shift, 1e-9) << c.size << " " << c.rise;
    EXPECT_EQ(styled(line).spans.at(0).baseline_shift, 0);
  }
}

TEST(StyledLine, HighlightAndBackgroundFromTheSmallestBoxBehind) {
  // A 10 pt run from 100 to 150 on the baseline 500: its box is 97.5 .. 508.5.
  const TextLine line = text_line({text_run("marked", 100, 500, 50, 10)});
  const Rgb yellow{255, 230, 0};
  const Rgb blue{200, 220, 255};
  const Rgb red{255, 0, 0};
  // Within 1.5 of every edge, and no smaller than the run box.
  StyledLine result = styled(line, {{101.5, 490, 148.5, 515, yellow}});
  EXPECT_EQ(result.spans[0].highlight, yellow);
  // The box holds the line box within 2 too: it is also the background.
  EXPECT_EQ(result.background, yellow);
  EXPECT_FALSE(styled(line, {{101.6, 490, 148.5, 515, yellow}}).spans[0].highlight);
  EXPECT_FALSE(styled(line, {{101.5, 499, 148.5, 507, yellow}}).spans[0].highlight); // too small
  // The smallest of the boxes behind wins; of equal areas the first.
  result = styled(line, {{0, 0, 600, 800, blue}, {95, 495, 155, 512, yellow}});
  EXPECT_EQ(result.spans[0].highlight, yellow);
  result = styled(line, {{95, 495, 155, 512, red}, {94, 496, 154, 513, yellow}});
  EXPECT_EQ(result.spans[0].highlight, red);
  result = styled(line, {{94, 496, 154, 513, yellow}, {95, 495, 155, 512, red}});
  EXPECT_EQ(result.spans[0].highlight, yellow);
  EXPECT_FALSE(styled(line).spans[0].highlight);
  EXPECT_FALSE(styled(line).background);
  // Boxes whose measures are not numbers shade nothing; an infinite one shades
  // everything it holds.
  EXPECT_FALSE(styled(line, {{kNan, 0, 600, 800, red}}).spans[0].highlight);
  EXPECT_EQ(styled(line, {{-kInf, -kInf, kInf, kInf, red}}).background, red);
}

TEST(StyledLine, BackgroundOnlyForABoxAboutTheLinesSize) {
  // Two runs of a line from 100 to 300 at 10 pt (box 497.5 .. 508.5).
  const TextLine line =
      text_line({text_run("first", 100, 500, 90, 10), text_run("second", 210, 500, 90, 10)});
  const Rgb blue{200, 220, 255};
  const StyledLine result = styled(line, {{98, 496, 302, 510, blue}});
  EXPECT_EQ(result.background, blue);
  // Behind each run too: the box holds both run boxes.
  EXPECT_EQ(result.spans[0].highlight, blue);
  // A box behind only the first run shades it but is no background.
  const StyledLine partial = styled(line, {{98, 496, 192, 510, blue}});
  EXPECT_FALSE(partial.background);
  EXPECT_EQ(partial.spans[0].highlight, blue);
  EXPECT_FALSE(partial.spans[1].highlight);
}

TEST(ShadedBoxIndex, SameAnswerAsAWalkOverManyBoxes) {
  // Boxes of many heights and sizes: the index must give the answer of a walk
  // over all of them for boxes anywhere on the page.
  std::vector<ShadedBox> boxes;
  for (int i = 0; i < 400; ++i) {
    const double x = (i * 37) % 500;
    const double y = (i * 53) % 760;
    const double w = 5 + (i * 13) % 200;
    const double h = 3 + (i * 7) % 90;
    boxes.push_back(
        {x, y, x + w, y + h,
         Rgb{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256), 0}});
  }
  boxes.push_back({0, 0, 612, 792, Rgb{1, 2, 3}});
  const ShadedBoxIndex index(boxes);
  auto walk = [&](double x0, double y0, double x1, double y1, double tol,
                  double min_area) -> std::optional<Rgb> {
    std::optional<Rgb> best;
    double best_area = kInf;
    for (const ShadedBox& b : boxes) {
      const double area = (b.x1 - b.x0) * (b.y1 - b.y0);
      if (b.x0 <= x0 + tol && b.x1 >= x1 - tol && b.y0 <= y0 + tol && b.y1 >= y1 - tol &&
          area >= min_area && area < best_area) {
        best = b.color;
        best_area = area;
      }
    }
    return best;
  };
  // Queries beyond the boxes' heights too, and a tolerance beyond the bands'.
  for (int q = 0; q < 300; ++q) {
    const double x = (q * 29) % 560;
    const double y = (q * 41) % 1200 - 200.0;
    const double w = 1 + (q * 11) % 60;
    const double h = 1 + (q * 3) % 14;
    for (double tol : {1.5, 2.0, 3.0})
      EXPECT_EQ(index.smallest_around(x, y, x + w, y + h, tol, 1), walk(x, y, x + w, y + h, tol, 1))
          << q;
  }
}

// The rules of a page as the flowing builder collects them for run decorations.
std::vector<RuleSegment> body_rules(const PageLayout& page, bool with_tables = true) {
  std::vector<Table> tables;
  if (with_tables)
    tables = detect_tables_for_word_flowing(page.paths, page.lines, page.width, page.height);
  return collect_horizontal_rules(page.paths, tables, 0.92 * page.width, 2.6);
}

TEST(StyledLineFixtures, ReportlabRulesBoxesAndRaisedRuns) {
  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  const std::vector<RuleSegment> rules = body_rules(page);
  const std::vector<ShadedBox> boxes = test::filled_boxes(page);
  const PageDecorations decorations(rules, boxes);
  const double body = body_font_size(page.lines);
  auto line_of = [&](std::string_view prefix) {
    return build_styled_line(test::line_starting(page, prefix), body, decorations);
  };

  const StyledLine underlined = line_of("Underlined");
  ASSERT_EQ(underlined.spans.size(), 1u);
  EXPECT_TRUE(underlined.spans[0].underline);
  EXPECT_FALSE(underlined.spans[0].strike);

  const StyledLine struck = line_of("Struck");
  ASSERT_EQ(struck.spans.size(), 1u);
  EXPECT_FALSE(struck.spans[0].underline);
  EXPECT_TRUE(struck.spans[0].strike);

  const StyledLine marked = line_of("Plain text");
  ASSERT_EQ(span_texts(marked),
            (std::vector<std::string>{"Plain text with a ", "highlighted", " phrase"}));
  EXPECT_FALSE(marked.spans[0].highlight);
  EXPECT_EQ(marked.spans[1].highlight, (Rgb{255, 230, 0}));
  EXPECT_FALSE(marked.spans[2].highlight);
  EXPECT_FALSE(marked.background);

  const StyledLine shaded = line_of("Shaded line");
  EXPECT_EQ(shaded.background, (Rgb{199, 219, 255}));

  const StyledLine formula = line_of("E = mc");
  EXPECT_EQ(formula.baseline, 640);
  ASSERT_GE(formula.spans.size(), 2u);
  EXPECT_EQ(formula.spans[1].run.text, "2");
  EXPECT_NEAR(formula.spans[1].baseline_shift, 4, 1e-9);
  EXPECT_EQ(formula.spans[0].baseline_shift, 0);

  // Plain lines get nothing.
  for (const StyledSpan& span : line_of("1. Numbered").spans) {
    EXPECT_FALSE(span.underline || span.strike || span.highlight);
    EXPECT_EQ(span.baseline_shift, 0);
  }
}

TEST(StyledLineFixtures, TableBordersAreNoDecorations) {
  // reportlab: a ruled table whose cell text stands 2 points above each row rule.
  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  ASSERT_FALSE(
      detect_tables_for_word_flowing(page.paths, page.lines, page.width, page.height).empty());
  for (std::string_view row : {"Quantity", "12 "}) {
    const TextLine& line = test::line_starting(page, row);
    for (const StyledSpan& span : styled(line, {}, body_rules(page)).spans)
      EXPECT_FALSE(span.underline || span.strike) << span.run.text;
    // The same rules taken for plain rules would underline the cell text.
    bool underlined = false;
    for (const StyledSpan& span : styled(line, {}, body_rules(page, false)).spans)
      underlined = underlined || span.underline;
    EXPECT_TRUE(underlined) << row;
  }
}

TEST(StyledLineFixtures, LibreOfficeUnderlineStrikeHighlightAndSuperscript) {
  // LibreOffice draws underline and strike-through as stroked lines and the
  // highlight as a filled box; its runs are pieces of words.
  const PageLayout page = test::fixture_page("word/libreoffice-runs.pdf");
  const std::vector<RuleSegment> rules = body_rules(page);
  const std::vector<ShadedBox> boxes = test::filled_boxes(page);
  const StyledLine line = build_styled_line(
      test::line_starting(page, "Some"), body_font_size(page.lines), PageDecorations(rules, boxes));
  std::string underlined, struck, highlighted, raised;
  for (const StyledSpan& span : line.spans) {
    if (span.underline) underlined += span.run.text;
    if (span.strike) struck += span.run.text;
    if (span.highlight) {
      EXPECT_EQ(*span.highlight, (Rgb{255, 255, 0}));
      highlighted += span.run.text;
    }
    if (span.baseline_shift > 0) raised += span.run.text;
  }
  EXPECT_EQ(underlined, "underlined");
  EXPECT_EQ(struck, "struck");
  EXPECT_EQ(highlighted, "marked");
  EXPECT_EQ(raised, "2");
}

TEST(StyledLineFixtures, GhostscriptStrokedRules) {
  const PageLayout page = test::fixture_page("word/gs-runs.pdf");
  const std::vector<RuleSegment> rules = body_rules(page);
  const double body = body_font_size(page.lines);
  const StyledLine beneath =
      build_styled_line(test::line_starting(page, "Ruled beneath"), body, rules, {});
  ASSERT_EQ(beneath.spans.size(), 1u);
  EXPECT_TRUE(beneath.spans[0].underline);
  EXPECT_FALSE(beneath.spans[0].strike);
  const StyledLine crossed =
      build_styled_line(test::line_starting(page, "Crossed out"), body, rules, {});
  ASSERT_EQ(crossed.spans.size(), 1u);
  EXPECT_FALSE(crossed.spans[0].underline);
  EXPECT_TRUE(crossed.spans[0].strike);
  for (const StyledSpan& span :
       build_styled_line(test::line_starting(page, "Left column"), body, rules, {}).spans)
    EXPECT_FALSE(span.underline || span.strike);
}

} // namespace
} // namespace tolvex
