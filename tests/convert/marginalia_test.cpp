/*
 * Tests how repeated page furniture is told apart from body text: headers and footers, page number
 * lines, and stamps printed at several places on every page. The layouts are built by hand from
 * runs and lines, without a PDF. Header and footer tests compare whole line texts through a
 * normalised key, and count pages, not occurrences. Stamp tests work on single runs:
 * collect_repeated_runs gathers the keys from all pages first, and the other calls then use that
 * set to recognise or skip runs.
 */
#include "convert/marginalia.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TextRun run_at(std::string text, double x, double y, double size = 10,
               std::string font = "Helvetica") {
  TextRun run;
  run.text = std::move(text);
  run.font_name = std::move(font);
  run.x = x;
  run.y = y;
  // Eight units per byte of the UTF-8 text, whatever the size; it only has to be plausible, not
  // match a font.
  run.width = 8 * static_cast<double>(run.text.size());
  run.size = size;
  return run;
}

// A line of the given runs, its box taken from the first run's baseline.
TextLine line_of(std::vector<TextRun> runs, std::string text = {}) {
  TextLine line;
  for (const TextRun& run : runs)
    line.text += (line.text.empty() ? "" : " ") + run.text;
  if (!text.empty()) line.text = std::move(text);
  line.x0 = runs.front().x;
  line.x1 = runs.back().x + runs.back().width;
  line.size = runs.front().size;
  // With a baseline at 10 and size 10 the box reaches from 7.5 to 18.5.
  line.y0 = runs.front().y - 0.25 * line.size;
  line.y1 = runs.front().y + 0.85 * line.size;
  // Moved last, because the box and size above are read from the runs.
  line.runs = std::move(runs);
  return line;
}

// Makes a line with a box but no runs, enough for the tests that look only at a line's text and
// height on the page.
TextLine band_line(std::string text, double y0, double y1) {
  TextLine line;
  line.text = std::move(text);
  line.y0 = y0;
  line.y1 = y1;
  line.x1 = 100;
  line.size = 10;
  return line;
}

std::vector<PageLayout> pages_with(std::size_t count) {
  std::vector<PageLayout> pages(count);
  for (PageLayout& page : pages) {
    page.width = 600;
    page.height = 800;
  }
  return pages;
}

TEST(Marginalia, TextKeysIgnoreCaseAndSpacing) {
  struct Case {
    const char* text;
    const char* key;
  };
  for (Case k : {Case{"  Annual   Report\t2024\u3000", "annual report 2024"},
                 Case{"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"}, // final sigma
                 Case{"STRA\u00DFE \u0130", "stra\u00DFe i\u0307"}, Case{" \t ", ""}}) {
    EXPECT_EQ(normalize_text_key(k.text), k.key) << k.text;
  }
  EXPECT_FALSE(marginal_run_key(run_at("  ", 0, 0)));
  const std::optional<RunIdentity> identity =
      marginal_run_key(run_at("Draft", 1, 2, 9.96, "Arial-BOLD"));
  ASSERT_TRUE(identity);
  // The size is kept in tenths, rounded: 9.96 becomes 99.6 and then 100, so tiny size differences
  // still give one identity.
  EXPECT_EQ(*identity, (RunIdentity{"draft", "arial-bold", 100}));
}

TEST(Marginalia, HeaderFooterTextsNeedEnoughPages) {
  struct Case {
    std::size_t pages;
    std::size_t carrying;
    bool found;
  };
  // The cases fit a minimum of three pages and at least half of all pages: 2 of 2 and 2 of 3 fail
  // on the first, 3 of 7 and 4 of 10 on the second.
  for (Case k : {Case{2, 2, false}, Case{3, 3, true}, Case{3, 2, false}, Case{7, 4, true},
                 Case{7, 3, false}, Case{10, 5, true}, Case{10, 4, false}}) {
    std::vector<PageLayout> pages = pages_with(k.pages);
    for (std::size_t i = 0; i < k.carrying; ++i) {
      // Varying case and spacing still make one text.
      pages[i].lines.push_back(band_line(i % 2 ? "ACME  report" : "Acme Report", 760, 770));
    }
    const std::vector<double> heights(k.pages, 800);
    EXPECT_EQ(collect_header_footer_texts(pages, heights).contains("acme report"), k.found)
        << k.pages << " pages, " << k.carrying << " carrying";
    EXPECT_EQ(collect_repeated_line_texts(pages).contains("acme report"), k.found);
  }
}

TEST(Marginalia, HeaderFooterBandAndOncePerPage) {
  std::vector<PageLayout> pages = pages_with(3);
  for (PageLayout& page : pages) {
    // On a page 800 high with y growing upwards, a line at 700 to 710 lies in the upper band, one
    // at 100 to 120 in the lower, and one at 600 to 615 in neither.
    page.lines.push_back(band_line("top", 700, 710));
    page.lines.push_back(band_line("bottom", 100, 120));
    page.lines.push_back(band_line("middle", 600, 615));
  }
  // Twice on the first page, once on the second: two pages, not three.
  pages[0].lines.push_back(band_line("twice", 700, 710));
  pages[0].lines.push_back(band_line("Twice", 20, 30));
  pages[1].lines.push_back(band_line("twice", 700, 710));
  const std::vector<double> heights(3, 800);
  const HeaderFooterTexts found = collect_header_footer_texts(pages, heights);
  EXPECT_TRUE(found.contains("top"));
  EXPECT_TRUE(found.contains("bottom"));
  EXPECT_FALSE(found.contains("middle"));
  EXPECT_FALSE(found.contains("twice"));
  // Without the band the middle line recurs as well.
  EXPECT_TRUE(collect_repeated_line_texts(pages).contains("middle"));
}

TEST(Marginalia, PageNumberLines) {
  struct Case {
    const char* text;
    bool number;
  };
  // A dash is needed on both sides with nothing but a number and spaces between: "-3" lacks the
  // closing dash, "-  -" the digits, and "- 3 - 4" goes on after it.
  for (Case k : {Case{"- 3 -", true}, Case{"\u201312\u2013", true}, Case{" \u2014 7 \u2014 ", true},
                 Case{"-3", false}, Case{"-a-", false}, Case{"-  -", false}, Case{"1-2-", false},
                 Case{"- 3 - 4", false}}) {
    EXPECT_EQ(is_page_number_line(k.text), k.number) << k.text;
  }

  struct Pages {
    std::size_t pages;
    std::size_t numbered;
    bool result;
  };
  // Two numbered pages of three are enough, two of five are not, and neither a single page nor an
  // empty document counts as numbered.
  for (Pages k : {Pages{3, 2, true}, Pages{5, 2, false}, Pages{1, 1, false}, Pages{0, 0, false}}) {
    std::vector<PageLayout> pages = pages_with(k.pages);
    for (std::size_t i = 0; i < k.numbered; ++i)
      pages[i].lines.push_back(band_line("- 1 -", 0, 9));
    EXPECT_EQ(pages_have_page_numbers(pages), k.result) << k.pages << "/" << k.numbered;
  }
}

// Pages that carry "CONFIDENTIAL" alone on a line at each of the given places.
std::vector<PageLayout> stamped_pages(std::size_t count,
                                      const std::vector<std::pair<double, double>>& places) {
  std::vector<PageLayout> pages = pages_with(count);
  for (PageLayout& page : pages) {
    // The body line is always index 0 and the stamps follow from index 1 in the order of places;
    // the tests below rely on these indices.
    page.lines.push_back(line_of({run_at("Body text", 72, 400)}));
    for (auto [x, y] : places)
      page.lines.push_back(line_of({run_at("CONFIDENTIAL", x, y)}));
  }
  return pages;
}

TEST(Marginalia, StampsAtThreeOrMorePlacesOnEveryPageAreRepeatedRuns) {
  const std::vector<std::pair<double, double>> four{{10, 10}, {500, 10}, {10, 780}, {500, 780}};
  EXPECT_TRUE(collect_repeated_runs(stamped_pages(1, four)).empty());

  std::vector<PageLayout> pages = stamped_pages(3, four);
  const RepeatedRuns repeated = collect_repeated_runs(pages);
  EXPECT_EQ(repeated.size(), 4u);
  // Position is keyed in tenths like the size: x 500 gives 5000 and y 780 gives 7800.
  EXPECT_TRUE(repeated.contains(RunKey{"confidential", "helvetica", 100, 5000, 7800}));
  // 500.04 and 779.96 round to the same 5000 and 7800, so slight shifts between pages still match.
  EXPECT_TRUE(is_repeated_run(run_at("confidential", 500.04, 779.96), repeated));
  // The body text also recurs on all three pages, but at one place only.
  EXPECT_FALSE(is_repeated_run(run_at("Body text", 72, 400), repeated));
  EXPECT_FALSE(is_repeated_run(run_at("CONFIDENTIAL", 500, 780, 11), repeated));

  // Only two places in common: nothing.
  pages = stamped_pages(3, four);
  // Keeps the body line and the first two stamps, so the places at y 780 are missing from the
  // third page.
  pages[2].lines.resize(3);
  EXPECT_TRUE(collect_repeated_runs(pages).empty());
}

TEST(Marginalia, RepeatedRunsNeedAUniformLineOnEveryPage) {
  const std::vector<std::pair<double, double>> three{{10, 10}, {500, 10}, {10, 780}};
  std::vector<PageLayout> pages = stamped_pages(3, three);
  // On the second page one stamp shares its line with other text; another line
  // of that page still holds the stamp alone, so the stamp is still found.
  pages[1].lines[1].runs.push_back(run_at("Page 2", 200, 10));
  const RepeatedRuns repeated = collect_repeated_runs(pages);
  // Three, not two: once the stamp is found alone on some line of each page, its place on the
  // shared line counts too.
  EXPECT_EQ(repeated.size(), 3u);
  EXPECT_TRUE(line_has_repeated_run(pages[1].lines[1], repeated));
  EXPECT_FALSE(line_has_repeated_run(pages[1].lines[0], repeated));
  EXPECT_FALSE(line_has_repeated_run(pages[1].lines[1], RepeatedRuns{}));

  RunCursor cursor{pages[1].lines[1].runs};
  // The cursor skips the stamp, returns "Page 2" and keeps its position, so the next call finds
  // the end of the line.
  std::optional<TextRun> kept = next_run_outside_repeated(cursor, repeated);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "Page 2");
  EXPECT_FALSE(next_run_outside_repeated(cursor, repeated));

  // When every stamp line of a page carries other text too, nothing is repeated.
  for (std::size_t i = 1; i < pages[1].lines.size(); ++i) {
    pages[1].lines[i].runs.push_back(run_at("x", 300, pages[1].lines[i].runs.front().y));
  }
  EXPECT_TRUE(collect_repeated_runs(pages).empty());
}

TEST(Marginalia, UnrotatedLines) {
  std::vector<TextLine> lines{band_line("a", 0, 10), band_line("b", 0, 10), band_line("c", 0, 10)};
  lines[0].angle = 90;
  lines[1].angle = 0.5;
  // A tilt of half a degree still passes as unrotated, while 90 is dropped; the kept lines stay in
  // order.
  const std::vector<TextLine> kept = collect_unrotated_lines(lines);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].text, "b");
  EXPECT_EQ(kept[1].text, "c");
}

} // namespace
} // namespace tolvex
