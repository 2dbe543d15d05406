#include "word/flow_blocks.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_pages.h"
#include "support/fixture_files.h"
#include "text_runs.h"

namespace tolvex {
namespace {

using test::text_line;
using test::text_run;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(ListMarker, BulletsNumbersLettersAndNumerals) {
  const char* markers[] = {
      "\u2022 First point",       // a bullet and a word
      "  1. Word",                // blanks, a digit, a full stop
      "12) Twelfth",              //
      "123. Third digit",         //
      "\uFF083\uFF09 Full-width", // full-width brackets
      "(7) Bracketed",            //
      "(42\u3001 Mixed",          //
      "B. Second",                // a capital letter
      "I. A roman numeral of one letter",
      "\u4E09\u3001\u4E2D\u6587",        // a Chinese numeral
      "\u5341\u4E8C. Twelve",            // two numerals
      "\u05E9\u05DC\u05D5\u05DD \u2022", // right to left: the bullet shows last
      "\u25CF Black circle",
      "\u00B7middle dot",
  };
  for (const char* text : markers)
    EXPECT_TRUE(detect_list_marker(text)) << text;

  const char* others[] = {
      "1234. Four digits",
      "a) Lower-case letter",
      "\u4E00\u4E8C\u4E09\u56DB\u3001 Four numerals",
      "1",    // a lone digit
      "1.",   // a marker with nothing after it
      "(3) ", //
      "B)",   //
      "IV. Roman numerals of two letters",
      "ii) Lower-case roman",
      "Plain sentence.",
      "3 apples",
      "(a) Letter in brackets",
      "",
      "   ",
  };
  for (const char* text : others)
    EXPECT_FALSE(detect_list_marker(text)) << text;
}

TEST(ListMarker, ReportlabListItems) {
  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  EXPECT_TRUE(detect_list_marker(test::line_starting(page, "\u2022").text));
  EXPECT_TRUE(detect_list_marker(test::line_starting(page, "1.").text));
  EXPECT_TRUE(detect_list_marker(test::line_starting(page, "B)").text));
  EXPECT_TRUE(detect_list_marker(test::line_starting(page, "\u4E09").text));
  EXPECT_FALSE(detect_list_marker(test::line_starting(page, "IV.").text));
  EXPECT_FALSE(detect_list_marker(test::line_starting(page, "a)").text));
  EXPECT_FALSE(detect_list_marker(test::line_starting(page, "Underlined").text));
}

TEST(TocLine, DotLeadersAndAPageNumber) {
  EXPECT_TRUE(is_toc_line("Introduction ......... 12"));
  EXPECT_TRUE(is_toc_line("Chapter \u2026\u2026\u2026\u2026\u2026\u2026 7  "));
  EXPECT_TRUE(is_toc_line("\u7B2C\u4E00\u7AE0\u3002\u3002\u3002\uFF0E\uFF0E\u00B7 3"));
  EXPECT_FALSE(is_toc_line("Introduction ..... 12")); // five leaders
  EXPECT_FALSE(is_toc_line("Introduction ......... twelve"));
  EXPECT_FALSE(is_toc_line(""));

  const PageLayout page = test::fixture_page("word/reportlab-runs.pdf");
  EXPECT_TRUE(is_toc_line(test::line_starting(page, "Introduction").text));
  EXPECT_TRUE(is_toc_line(test::line_starting(page, "Further reading").text));
  EXPECT_FALSE(is_toc_line(test::line_starting(page, "Underlined").text));
}

TEST(PlainBodyLine, UnrotatedNarrowTextOutsideTables) {
  const double page_width = 600;
  const TextLine line = text_line({text_run("x = a + b", 250, 400, 100, 10)});
  EXPECT_TRUE(is_plain_body_line(line, page_width, {}));

  TextLine rotated = line;
  rotated.angle = 90;
  EXPECT_FALSE(is_plain_body_line(rotated, page_width, {}));
  TextLine wide = line;
  wide.x1 = wide.x0 + 361; // above 0.6 x 600
  EXPECT_FALSE(is_plain_body_line(wide, page_width, {}));
  wide.x1 = wide.x0 + 360;
  EXPECT_TRUE(is_plain_body_line(wide, page_width, {}));
  TextLine narrow = line;
  narrow.x1 = narrow.x0 + 1.9;
  EXPECT_FALSE(is_plain_body_line(narrow, page_width, {}));
  for (const char* text : {"Label:", "\u6807\u7B7E\uFF1A", "   "}) {
    TextLine other = line;
    other.text = text;
    EXPECT_FALSE(is_plain_body_line(other, page_width, {})) << text;
  }
  // The centre (300, 403) inside a table grown by 2.
  Table table;
  table.x0 = 302;
  table.x1 = 500;
  table.y0 = 100;
  table.y1 = 402;
  EXPECT_FALSE(is_plain_body_line(line, page_width, std::vector<Table>{table}));
  table.x0 = 302.1;
  EXPECT_TRUE(is_plain_body_line(line, page_width, std::vector<Table>{table}));
}

TEST(LargeLineGap, QuarterOfTheWidthWithAFloorOf24) {
  auto runs = [](double gap) {
    return std::vector<TextRun>{text_run("b", 50 + gap, 500, 10, 10), text_run("", 45, 500, 0, 10),
                                text_run("a", 40, 500, 10, 10)};
  };
  // Width 80: the floor of 24.
  EXPECT_FALSE(has_large_line_gap(runs(24), 80));
  EXPECT_TRUE(has_large_line_gap(runs(24.1), 80));
  // Width 400: 100.
  EXPECT_FALSE(has_large_line_gap(runs(100), 400));
  EXPECT_TRUE(has_large_line_gap(runs(100.5), 400));
  EXPECT_TRUE(has_large_line_gap(runs(30), kNan)); // no number: the floor
  EXPECT_FALSE(has_large_line_gap({}, 80));
}

TEST(PageMargins, WithoutContentAndForAFullPagePicture) {
  EXPECT_EQ(estimate_page_margins({}, {}, {}, {}, 600, 800), (PageMargins{36, 36, 36, 36}));
  PlacedImage image;
  image.x0 = 30;
  image.y0 = 40;
  image.x1 = 570; // 540 x 760: 85 % of the page
  image.y1 = 800;
  EXPECT_EQ(estimate_page_margins({}, {}, std::vector<PlacedImage>{image}, {}, 600, 800),
            (PageMargins{0, 0, 0, 0}));
  // A smaller picture alone sets the margins by its box.
  image.x0 = 100;
  image.x1 = 400;
  image.y0 = 300;
  image.y1 = 500;
  EXPECT_EQ(estimate_page_margins({}, {}, std::vector<PlacedImage>{image}, {}, 600, 800),
            (PageMargins{100, 200, 300, 300}));
  // Images below 2 points count for nothing.
  image.x1 = image.x0 + 1.5;
  EXPECT_EQ(estimate_page_margins({}, {}, std::vector<PlacedImage>{image}, {}, 600, 800),
            (PageMargins{36, 36, 36, 36}));
}

TEST(PageMargins, NarrowLineWidensTheTextArea) {
  // A single line 200 wide in the middle of a 600-point page: the text area
  // is widened to 70 % of the page by the right margin.
  const TextLine line = text_line({text_run("short", 100, 400, 200, 10)});
  const PageMargins margins =
      estimate_page_margins(std::vector<TextLine>{line}, {}, {}, {}, 600, 800);
  EXPECT_EQ(margins.left, 100);
  EXPECT_EQ(margins.right, std::max(600 - 100 - 420.0, 0.0));
  EXPECT_DOUBLE_EQ(margins.top, 800 - 408.5);
  EXPECT_EQ(margins.bottom, 0.45 * 800); // at most 45 % of the page
}

TEST(PageMargins, TextAreaKeepsSeventyTwoPoints) {
  // On a page 150 wide, lines from 70 to 80 would leave 15 points: the left
  // margin falls to 36 and the right one leaves 72 between them.
  std::vector<TextLine> lines;
  for (int i = 0; i < 25; ++i)
    lines.push_back(text_line({text_run("x", 70, 700 - i * 14.0, 10, 10)}));
  const PageMargins margins = estimate_page_margins(lines, {}, {}, {}, 150, 800);
  EXPECT_EQ(margins.left, 36);
  EXPECT_EQ(margins.right, 42);
}

TEST(PageMargins, OneAndTwoColumnPages) {
  // reportlab pages 2 to 4 (two columns, one column, three short lines), with
  // the bounds reportlab's own metrics give in margins.txt.
  for (const auto& row : testing::fixture_rows("word/margins.txt")) {
    ASSERT_EQ(row.size(), 5u);
    const std::size_t number = std::stoul(row[0]);
    const PageLayout page = test::fixture_page("word/reportlab-runs.pdf", number - 1);
    const PageMargins margins =
        estimate_page_margins(page.lines, {}, page.images, {}, page.width, page.height);
    const double left = std::stod(row[1]);
    double right = std::stod(row[2]);
    if (page.lines.size() <= 24 && page.width - left - right < 0.7 * page.width)
      right = std::max(page.width - left - 0.7 * page.width, 0.0);
    EXPECT_NEAR(margins.left, left, 0.01) << number;
    EXPECT_NEAR(margins.right, right, 0.01) << number;
    EXPECT_NEAR(margins.top, std::stod(row[3]), 0.01) << number;
    EXPECT_NEAR(margins.bottom, std::stod(row[4]), 0.01) << number;
  }
  // Ghostscript's two columns, lines shared across the gutter.
  const PageLayout gs = test::fixture_page("word/gs-runs.pdf");
  const PageMargins margins = estimate_page_margins(gs.lines, {}, {}, {}, gs.width, gs.height);
  // 22 lines leave 374 of 612 points: the right margin gives way to 70 %.
  EXPECT_NEAR(margins.left, 56, 0.01);
  EXPECT_NEAR(margins.right, 612 - 56 - 0.7 * 612, 1e-9);
}

TEST(PageMargins, SmallPrintAndEdgeTextLeaveTheBodyMargins) {
  // Body lines at 72..540; a page number in small print at 20 and a line
  // touching the left edge do not move the margins.
  std::vector<TextLine> lines;
  for (int i = 0; i < 30; ++i)
    lines.push_back(text_line({text_run("body", 72, 700 - i * 14.0, 468, 10)}));
  lines.push_back(text_line({text_run("7", 20, 30, 5, 5)}));
  lines.push_back(text_line({text_run("edge", 1, 300, 30, 10)}));
  const PageMargins margins = estimate_page_margins(lines, {}, {}, {}, 612, 792);
  EXPECT_EQ(margins.left, 72);
  EXPECT_EQ(margins.right, 72);
  EXPECT_DOUBLE_EQ(margins.bottom, 30 - 1.25);
}

TEST(Selections, RegionsHoldingALineCentre) {
  const std::vector<TextLine> lines = {text_line({text_run("a", 100, 500, 50, 10)}),
                                       text_line({text_run("b", 300, 200, 50, 10)})};
  // Centres (125, 503) and (325, 203).
  const std::vector<Box> regions = {{0, 0, 50, 50},       {120, 503, 130, 600},
                                    {310, 100, 325, 203}, {126, 400, 200, 600},
                                    {kNan, 0, 600, 800},  {0, 0, 600, 800}};
  EXPECT_EQ(rects_containing_items(regions, lines),
            (std::vector<Box>{regions[1], regions[2], regions[5]}));
  EXPECT_TRUE(rects_containing_items(regions, {}).empty());
}

TEST(Selections, RulesSpanningTheLine) {
  // A line from 100 to 300 with its bottom at 497.5.
  const TextLine line = text_line({text_run("heading", 100, 500, 200, 10)});
  auto spanning = [&](const std::vector<RuleSegment>& rules, double text_width) {
    std::vector<std::size_t> list, indexed;
    for (const RuleSegment* found : collect_spanning_rules(rules, text_width, 200, line, 7.5))
      list.push_back(static_cast<std::size_t>(found - rules.data()));
    const RuleIndex index(rules);
    for (const RuleSegment* found : collect_spanning_rules(index, text_width, 200, line, 7.5))
      indexed.push_back(static_cast<std::size_t>(found - rules.data()));
    EXPECT_EQ(list, indexed);
    return list;
  };
  std::vector<RuleSegment> rules(7);
  rules[0] = test::rule_segment(98, 302, 495);    // spans, 2.5 below the bottom
  rules[1] = test::rule_segment(103, 297, 490);   // 3 in at both ends, 7.5 below
  rules[2] = test::rule_segment(103.1, 300, 495); // starts too far in
  rules[3] = test::rule_segment(100, 300, 489.9); // too far below
  rules[4] = test::rule_segment(100, 300, 498.6); // above the bottom by more than 1
  rules[5] = test::rule_segment(100, 300, 498.5); // 1 above: still under
  rules[6] = test::rule_segment(100, 300, kNan);
  EXPECT_EQ(spanning(rules, 380), (std::vector<std::size_t>{0, 1, 5}));
  // A rule shorter than half the text width counts for nothing even when it
  // spans the line.
  EXPECT_EQ(spanning(rules, 405), (std::vector<std::size_t>{0}));
  // No shorter than the reference width less 6.
  EXPECT_EQ(collect_spanning_rules(rules, 100, 210, line, 7.5).size(), 1u);
  EXPECT_TRUE(collect_spanning_rules(rules, 100, 210.1, line, 7.5).empty());
}

TEST(Selections, BodyCentresShortLinesAndExtents) {
  std::vector<PlacedImage> images(3);
  images[0].x0 = 0, images[0].x1 = 100, images[0].y0 = 50, images[0].y1 = 150;  // centre y 100
  images[1].x0 = 10, images[1].x1 = 30, images[1].y0 = 400, images[1].y1 = 420; // 410
  images[2].x0 = 0, images[2].x1 = 10, images[2].y0 = 700, images[2].y1 = 710;  // 705
  // Strictly between 0.12 x 800 = 96 and 0.88 x 800 = 704.
  EXPECT_EQ(collect_body_centres(std::vector<std::size_t>{2, 1, 0}, images, 800),
            (std::vector<PagePoint>{{20, 410}, {50, 100}}));
  EXPECT_TRUE(collect_body_centres(std::vector<std::size_t>{0}, images, 834).empty());
  EXPECT_THROW(collect_body_centres(std::vector<std::size_t>{3}, images, 800), std::out_of_range);

  std::vector<StyledLine> lines(4);
  auto set = [&](std::size_t i, double x0, double y0, double x1, double y1) {
    lines[i].line.x0 = x0, lines[i].line.y0 = y0, lines[i].line.x1 = x1, lines[i].line.y1 = y1;
  };
  set(0, 72, 700, 540, 712);
  set(1, 80, 680, 300, 692);
  set(2, 90, 660, 474, 672); // 384 is not below 0.82 x 468 = 383.76
  set(3, 60, 640, 443.5, 652);
  EXPECT_EQ(collect_short_item_indices(lines, 468), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(min_left_of_indices(std::vector<std::size_t>{0, 1, 2}, lines), 72);
  EXPECT_EQ(min_left_of_indices({}, lines), kInf);
  EXPECT_EQ(items_vertical_extent(lines, std::vector<std::size_t>{1, 2}),
            (VerticalExtent{660, 692}));
  EXPECT_EQ(items_vertical_extent(lines, {}), (VerticalExtent{kInf, -kInf}));
  EXPECT_THROW(min_left_of_indices(std::vector<std::size_t>{4}, lines), std::out_of_range);
}

TEST(Selections, ReservedRegions) {
  const double height = 800;
  const double width = 600;
  const Box region{100, 100, 300, 300}; // 200 x 200: at least 0.2 H and 0.25 W, 8.3 % of the page
  EXPECT_TRUE(is_reserved_region(region, {}, {}, height, width, {}));
  PlacedImage inside;
  inside.x0 = 150, inside.x1 = 250, inside.y0 = 150, inside.y1 = 250;
  EXPECT_FALSE(is_reserved_region(region, {}, {}, height, width, std::vector<PlacedImage>{inside}));
  // A kept region or an anchored-image centre reserves any region.
  const Box small{10, 10, 20, 20};
  EXPECT_FALSE(is_reserved_region(small, {}, {}, height, width, {}));
  EXPECT_TRUE(is_reserved_region(small, std::vector<Box>{small}, {}, height, width, {}));
  EXPECT_TRUE(is_reserved_region(small, {}, std::vector<PagePoint>{{20, 10}}, height, width, {}));
  // Too little of the page.
  EXPECT_FALSE(is_reserved_region({100, 100, 250, 300}, {}, {}, height, width, {}));
}

TEST(Selections, SortAndAppendByTopFromTheTopDown) {
  std::vector<StyledLine> lines(5);
  const double tops[] = {500, 700, 600, 700, 650};
  for (std::size_t i = 0; i < 5; ++i)
    lines[i].line.y1 = tops[i];
  std::vector<std::size_t> output = {9};
  std::vector<std::size_t> left = {0, 3, 1};
  std::vector<std::size_t> right = {4, 2};
  sort_and_append_indices(lines, output, left, right);
  EXPECT_EQ(output, (std::vector<std::size_t>{9, 3, 1, 0, 4, 2}));
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(right.empty());
  left = {7};
  EXPECT_THROW(sort_and_append_indices(lines, output, left, right), std::out_of_range);
}

TEST(Selections, WidestGapTakesTheLastOfEqualWidths) {
  const std::vector<ColumnGap> gaps = {{100, 110}, {200, 230}, {300, 330}, {40, 100}, {500, 560}};
  // Inside 72 + 20 .. 540 - 20: the two gaps of 30 tie and the later wins; the
  // wide ones start or end outside.
  EXPECT_EQ(widest_gap(gaps, {0, 0}, 72, 20, 540), (ColumnGap{300, 330}));
  EXPECT_EQ(widest_gap(gaps, {0, 40}, 72, 20, 540), (ColumnGap{0, 40}));
  EXPECT_EQ(widest_gap({}, {1, 2}, 72, 20, 540), (ColumnGap{1, 2}));
}

PlacedImage picture(double x0, double y0, double x1, double y1) {
  PlacedImage image;
  image.image.bytes = Bytes{1, 2, 3};
  image.x0 = x0;
  image.y0 = y0;
  image.x1 = x1;
  image.y1 = y1;
  return image;
}

const RunPicture& only_picture(const WordSection& section) {
  const auto& paragraph = std::get<ParagraphBlock>(section.blocks.back()).paragraph;
  if (paragraph.runs.size() != 1 || !paragraph.runs[0].picture())
    throw std::runtime_error("no picture run");
  return *paragraph.runs[0].picture();
}

const WordParagraph& last_paragraph(const WordSection& section) {
  return std::get<ParagraphBlock>(section.blocks.back()).paragraph;
}

TEST(ImageParagraph, ShrunkToTheTextWidthAndTheContentHeight) {
  // Text from 72 to 540 (468 wide), content 648 high, page 792 high.
  WordSection section;
  EXPECT_EQ(emit_image_paragraph(section, picture(0, 100, 600, 400), 72, 540, 468, 648, 792, 6),
            1u);
  const RunPicture* run = &only_picture(section);
  EXPECT_DOUBLE_EQ(run->width, 468);
  EXPECT_DOUBLE_EQ(run->height, 234);
  EXPECT_FALSE(run->anchored);
  EXPECT_EQ(last_paragraph(section).space_before, 6);
  EXPECT_EQ(last_paragraph(section).alignment, ParagraphAlignment::Left);
  EXPECT_EQ(last_paragraph(section).indent_left, 0);

  // Taller than 98 % of the content height: shrunk to it.
  emit_image_paragraph(section, picture(100, 0, 300, 792), 72, 540, 468, 648, 792, 0);
  run = &only_picture(section);
  EXPECT_DOUBLE_EQ(run->height, 0.98 * 648);
  EXPECT_DOUBLE_EQ(run->width, 200 * 0.98 * 648 / 792);
  EXPECT_EQ(last_paragraph(section).indent_left, 28);

  // Narrower than the text and in its middle: centred.
  emit_image_paragraph(section, picture(256, 300, 356, 400), 72, 540, 468, 648, 792, 0);
  EXPECT_EQ(last_paragraph(section).alignment, ParagraphAlignment::Center);
  EXPECT_EQ(last_paragraph(section).indent_left, 0);
  EXPECT_DOUBLE_EQ(only_picture(section).width, 100);

  // A content height that is not positive sets no limit.
  emit_image_paragraph(section, picture(100, 0, 300, 792), 72, 540, 468, -20, 792, 0);
  EXPECT_DOUBLE_EQ(only_picture(section).height, 792);
}

TEST(ImageParagraph, QuarterTurnedPictureAnchoredOnItsBox) {
  WordSection section;
  PlacedImage image = picture(100, 200, 160, 300); // 60 wide, 100 high
  image.rotation = 270;
  image.page_rotation = 180; // 450: a quarter turn
  image.crop_left = 0.1;
  image.flip_x = true;
  EXPECT_EQ(emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 4), 1u);
  const WordParagraph& paragraph = last_paragraph(section);
  EXPECT_EQ(paragraph.line_spacing, 0.05);
  EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
  EXPECT_EQ(paragraph.space_before, 4);
  const RunPicture& run = only_picture(section);
  EXPECT_TRUE(run.anchored);
  EXPECT_EQ(run.rotation, 90);
  EXPECT_DOUBLE_EQ(run.width, 100);
  EXPECT_DOUBLE_EQ(run.height, 60);
  EXPECT_DOUBLE_EQ(run.x, 100 + (60 - 100) / 2.0);
  EXPECT_DOUBLE_EQ(run.y, (792 - 300) + (100 - 60) / 2.0);
  EXPECT_EQ(run.crop_left, 0.1);
  EXPECT_TRUE(run.flip_horizontal);

  // Negative and extreme rotations reduce with a Euclidean remainder.
  image.rotation = -90;
  image.page_rotation = 0;
  emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 0);
  EXPECT_EQ(only_picture(section).rotation, 270);
  image.rotation = 90;
  image.page_rotation = std::numeric_limits<std::int32_t>::max(); // 2147483647 + 90 = 127 mod 360
  emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 0);
  EXPECT_FALSE(only_picture(section).anchored);
  // Half a turn stands inline, turned by its own rotation and the page's.
  image.rotation = 0;
  image.page_rotation = 180;
  emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 0);
  EXPECT_FALSE(only_picture(section).anchored);
  EXPECT_EQ(only_picture(section).rotation, 180);
  image.rotation = 270;
  image.page_rotation = 270; // 540: half a turn, not the page's 270
  emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 0);
  EXPECT_FALSE(only_picture(section).anchored);
  EXPECT_EQ(only_picture(section).rotation, 180);
  image.rotation = 90;
  image.page_rotation = 90 + 360 * 3;
  emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 0);
  EXPECT_EQ(only_picture(section).rotation, 180);
}

TEST(ImageParagraph, TinyOrUnmeasurableBoxesPlaceNothing) {
  WordSection section;
  for (const PlacedImage& image :
       {picture(0, 0, 0.9, 100), picture(0, 0, 100, 0.5), picture(kNan, 0, 100, 100),
        picture(0, 0, kInf, 100), picture(100, 100, 0, 0)})
    EXPECT_EQ(emit_image_paragraph(section, image, 72, 540, 468, 648, 792, 0), 0u);
  EXPECT_TRUE(section.blocks.empty());
}

} // namespace
} // namespace tolvex
