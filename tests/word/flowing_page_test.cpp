// The flowing page builder: its stages on pages made in memory, and whole
// pages written by reportlab and LibreOffice (tests/fixtures/word/flowing, made
// by the scripts there) converted in flowing mode.
#include "word/flowing_page.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/document.h"
#include "text_builders.h"
#include "word/convert_word.h"

namespace tolvex {
namespace {

using test::line_of;

constexpr double kW = 612;
constexpr double kH = 792;

TextRun run_at(std::string text, double x, double baseline, double size = 10) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = "Times-Roman";
  run.x = x;
  run.y = baseline;
  run.width = 0.5 * size * static_cast<double>(run.text.size());
  run.size = size;
  return run;
}

TextLine text_line(std::string text, double x, double baseline, double size = 10) {
  return line_of({run_at(std::move(text), x, baseline, size)});
}

// Full lines of prose from `top` down, 14 apart.
std::vector<TextLine> prose(double top, int count) {
  std::vector<TextLine> lines;
  for (int i = 0; i < count; ++i) {
    TextLine line = text_line("words of the running text that fill a line", 72, top - 14.0 * i);
    line.x1 = 540;
    line.runs[0].width = 468;
    lines.push_back(line);
  }
  return lines;
}

struct Built {
  WordSection section;
  std::uint64_t placed = 0;
};

Built build(std::vector<TextLine> body, std::vector<TextLine> rotated = {},
            std::vector<PlacedImage> images = {}, std::vector<PaintedPath> paths = {},
            const HeaderFooterTexts& repeated = {}) {
  Built built;
  built.placed =
      build_flowing_page(built.section, body, rotated, images, {}, paths, repeated, kW, kH, {});
  return built;
}

const WordParagraph& paragraph(const WordBlock& block) {
  return std::get<ParagraphBlock>(block).paragraph;
}

std::string text_of(const WordParagraph& p) {
  std::string text;
  for (const WordRun& run : p.runs)
    text += run.is_tab() ? std::string("\t") : std::string(run.text());
  return text;
}

// The texts of the framed paragraphs, and of the others.
std::vector<std::string> framed_texts(const WordSection& section, bool framed) {
  std::vector<std::string> texts;
  for (const WordBlock& block : section.blocks) {
    if (!std::holds_alternative<ParagraphBlock>(block)) continue;
    const WordParagraph& p = paragraph(block);
    if (p.frame.has_value() == framed && !text_of(p).empty()) texts.push_back(text_of(p));
  }
  return texts;
}

TEST(FlowingPage, EmptyPageGetsDefaultMargins) {
  const Built built = build({});
  EXPECT_TRUE(built.section.blocks.empty());
  EXPECT_EQ(built.section.margin_left, 36);
  EXPECT_EQ(built.section.margin_right, 36);
  EXPECT_EQ(built.section.margin_top, 36);
  EXPECT_EQ(built.section.margin_bottom, 4);
  EXPECT_TRUE(built.section.break_in_last_paragraph);
  EXPECT_EQ(built.placed, 0u);
}

TEST(FlowingPage, FurnitureLinesArePinned) {
  std::vector<TextLine> body = prose(650, 10);
  // A header in two pieces whose bottom lies exactly at 85 % of the page
  // height, the edge of the top band.
  body.push_back(
      line_of({run_at("Journal", 72, 0.85 * kH + 2.5), run_at("Issue 3", 450, 0.85 * kH + 2.5)}));
  // A page number in the top right corner, and a footer line.
  body.push_back(text_line("7", 560, 760));
  body.push_back(text_line("Printed in the valley", 250, 40));
  // A heading in large type at the top stays in the flow.
  body.push_back(text_line("Large heading", 72, 730, 20));
  const Built built = build(body);
  EXPECT_EQ(framed_texts(built.section, true),
            (std::vector<std::string>{"Journal", "Issue 3", "7", "Printed in the valley"}));
  const std::vector<std::string> flowing = framed_texts(built.section, false);
  ASSERT_FALSE(flowing.empty());
  EXPECT_EQ(flowing.front(), "Large heading");
  // A list item in the band is not pinned for its pieces.
  std::vector<TextLine> listed = prose(650, 10);
  listed.push_back(line_of(
      {run_at("1. Journal", 72, 0.85 * kH + 2.5, 12), run_at("Issue", 450, 0.85 * kH + 2.5, 12)}));
  EXPECT_TRUE(framed_texts(build(listed).section, true).empty());
}

TEST(FlowingPage, RepeatedLinesInTheBandArePinned) {
  std::vector<TextLine> body = prose(650, 10);
  body.push_back(text_line("The Valley Guide", 72, 0.9 * kH + 3.5, 14));
  const HeaderFooterTexts repeated = {"the valley guide"};
  EXPECT_EQ(framed_texts(build(body, {}, {}, {}, repeated).section, true),
            (std::vector<std::string>{"The Valley Guide"}));
  EXPECT_TRUE(framed_texts(build(body).section, true).empty());
}

TEST(FlowingPage, PinnedFramesSitAtTheirSegments) {
  std::vector<TextLine> body = prose(650, 10);
  body.push_back(line_of({run_at("Left", 100, 40), run_at("\u05e9\u05dc\u05d5\u05dd", 400, 40)}));
  const Built built = build(body);
  std::vector<const WordParagraph*> frames;
  for (const WordBlock& block : built.section.blocks) {
    if (std::holds_alternative<ParagraphBlock>(block) && paragraph(block).frame)
      frames.push_back(&paragraph(block));
  }
  ASSERT_EQ(frames.size(), 2u);
  // Left to right: from the segment's start, 12 wider than its 20 points.
  EXPECT_EQ(frames[0]->frame->x, 100);
  EXPECT_EQ(frames[0]->frame->width, 32);
  EXPECT_FALSE(frames[0]->bidi);
  // Right to left: ending at the segment's right end, 2 wider.
  EXPECT_TRUE(frames[1]->bidi);
  EXPECT_EQ(frames[1]->alignment, ParagraphAlignment::Right);
  EXPECT_EQ(frames[1]->frame->x + frames[1]->frame->width, 440);
  EXPECT_EQ(frames[1]->frame->width, 42);
}

TEST(FlowingPage, PageOfFurnitureOnlyReflows) {
  // Every line would be pinned: without pictures the page reflows them all.
  std::vector<TextLine> body = {text_line("Small print one", 72, 40, 8),
                                text_line("Small print two", 72, 30, 8)};
  const Built built = build(body);
  EXPECT_TRUE(framed_texts(built.section, true).empty());
  EXPECT_EQ(framed_texts(built.section, false),
            (std::vector<std::string>{"Small print one", "Small print two"}));
  // With a picture on the page the lines stay pinned.
  PlacedImage image;
  image.x0 = 200;
  image.y0 = 300;
  image.x1 = 400;
  image.y1 = 400;
  EXPECT_EQ(framed_texts(build(body, {}, {image}).section, true).size(), 2u);
}

TEST(FlowingPage, RotatedLinesAndNarrowPagesLoseSideMargins) {
  // Eight lines starting at 31 % of the width and a rotated line: no side margins.
  std::vector<TextLine> body;
  for (int i = 0; i < 8; ++i)
    body.push_back(text_line("narrow text on the right", 0.31 * kW + 1, 600 - 14.0 * i));
  TextRun turned = run_at("Sideways", 40, 300);
  turned.angle = 90;
  const std::vector<TextLine> rotated = {line_of({turned})};
  const Built built = build(body, rotated);
  EXPECT_EQ(built.section.margin_left, 0);
  EXPECT_EQ(built.section.margin_right, 0);
  // The rotated line is a text box measured from the margins.
  bool box = false;
  for (const WordBlock& block : built.section.blocks) {
    for (const WordRun& run : paragraph(block).runs) {
      if (run.shape() && run.shape()->text_box) box = run.shape()->text_box->relative_to_margin;
    }
  }
  EXPECT_TRUE(box);
  EXPECT_GT(build(body).section.margin_left, 0.3 * kW);
}

TEST(FlowingPage, TitleOnAHeaderRuleStaysInPlace) {
  std::vector<TextLine> body = prose(600, 12);
  body.push_back(line_of({run_at("ANNUAL REPORT", 306 - 84, 708, 24)}));
  body.push_back(text_line("Prepared by the office", 306 - 55, 690));
  PaintedPath rule;
  rule.stroke = true;
  rule.line_width = 1.5;
  Subpath line;
  PathSegment a;
  a.kind = SegmentKind::Move;
  a.x = 72;
  a.y = 700;
  PathSegment b = a;
  b.kind = SegmentKind::Line;
  b.x = 540;
  line.segments = {a, b};
  rule.subpaths.push_back(line);
  const Built built = build(body, {}, {}, {rule});
  EXPECT_EQ(framed_texts(built.section, true),
            (std::vector<std::string>{"ANNUAL REPORT", "Prepared by the office"}));
  // Without the rule both flow.
  EXPECT_TRUE(framed_texts(build(body).section, true).empty());
}

TEST(FlowingPage, HostileNumbersStayBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<TextLine> body = prose(650, 12);
  body[1].x0 = nan;
  body[2].y1 = inf;
  body[3].runs[0].size = nan;
  body[4].size = -inf;
  std::vector<PlacedImage> images(3);
  images[0].x1 = inf;
  images[0].y1 = 100;
  images[1].x0 = nan;
  images[2].rotation = -270;
  images[2].page_rotation = std::numeric_limits<std::int32_t>::min();
  images[2].x1 = 100;
  images[2].y1 = 100;
  std::vector<PaintedPath> paths(2);
  paths[0].fill = true;
  paths[0].subpaths.push_back(Subpath{});
  PathSegment far;
  far.x = inf;
  far.y = -inf;
  paths[0].subpaths[0].segments = {far, far};
  paths[1].stroke = true;
  Table table;
  table.rows = std::numeric_limits<std::uint64_t>::max();
  table.columns = 2;
  table.column_widths = {nan, 1e308};
  table.row_heights = {10};
  TableCell cell;
  cell.row = 0;
  cell.row_span = std::numeric_limits<std::uint64_t>::max();
  table.cells = {cell};
  table.x1 = 100;
  table.y1 = 700;
  WordSection section;
  const std::vector<Table> tables = {table};
  build_flowing_page(section, body, {}, images, tables, paths, {}, kW, kH, {});
  for (double size : {nan, inf, 0.0}) {
    WordSection odd;
    build_flowing_page(odd, body, {}, images, tables, paths, {}, size, size, {});
  }
  SUCCEED();
}

// ---- Whole pages from real producers ----------------------------------------------

WordDocument convert_fixture(const std::string& name) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/word/flowing/" + name);
  if (!document) throw std::runtime_error(document.error().display());
  WordOptions options;
  options.flowing = true;
  auto converted = build_word_document(*document, options, ConvertContext{});
  if (!converted) throw std::runtime_error(converted.error().display());
  return std::move(converted->document);
}

std::vector<const WordParagraph*> unframed(const WordSection& section) {
  std::vector<const WordParagraph*> paragraphs;
  for (const WordBlock& block : section.blocks) {
    if (std::holds_alternative<ParagraphBlock>(block) && !paragraph(block).frame &&
        !text_of(paragraph(block)).empty())
      paragraphs.push_back(&paragraph(block));
  }
  return paragraphs;
}

TEST(FlowingPageFixtures, LibreOfficeReportReflowsParagraphByParagraph) {
  const WordDocument document = convert_fixture("report.pdf");
  ASSERT_EQ(document.sections.size(), 2u);
  const std::vector<const WordParagraph*> first = unframed(document.sections[0]);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(text_of(*first[0]), "A Walk Along the River");
  EXPECT_EQ(first[0]->alignment, ParagraphAlignment::Center);
  for (std::size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(first[i]->alignment, ParagraphAlignment::Justify) << i;
    ASSERT_TRUE(first[i]->first_line_indent) << i;
    EXPECT_NEAR(*first[i]->first_line_indent, 18, 0.5) << i;
    ASSERT_TRUE(first[i]->line_spacing);
    EXPECT_NEAR(*first[i]->line_spacing, 0.95 * 14, 0.01) << i;
    EXPECT_EQ(first[i]->line_rule, LineRule::Exact);
  }
  EXPECT_TRUE(text_of(*first[1]).starts_with("The valley road follows the river"));
  EXPECT_TRUE(text_of(*first[1]).ends_with("for the whole district."));
  for (std::size_t i = 4; i < 7; ++i)
    EXPECT_TRUE(text_of(*first[i]).starts_with("\u2022")) << text_of(*first[i]);
  EXPECT_EQ(text_of(*first[4]), "\u2022 Bring water and a map");
  EXPECT_EQ(text_of(*first[7]), "1. Park by the church");
  EXPECT_EQ(text_of(*first[9]), "3. Cross at the second bridge");

  // Page 2: a paragraph, the table in the flow, the picture inline, the Hebrew
  // paragraph in reading order, in that order.
  std::vector<std::string> kinds;
  const WordTable* table = nullptr;
  const WordParagraph* hebrew = nullptr;
  for (const WordBlock& block : document.sections[1].blocks) {
    if (const auto* t = std::get_if<TableBlock>(&block)) {
      kinds.push_back("table");
      table = &t->table;
      continue;
    }
    const WordParagraph& p = paragraph(block);
    if (!p.runs.empty() && p.runs[0].picture()) {
      kinds.push_back(p.runs[0].picture()->anchored ? "anchored" : "inline");
    } else if (!text_of(p).empty()) {
      kinds.push_back(p.bidi ? "rtl" : "text");
      if (p.bidi) hebrew = &p;
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"text", "table", "inline", "rtl"}));
  ASSERT_TRUE(table);
  EXPECT_FALSE(table->floating);
  EXPECT_EQ(table->rows, 3u);
  EXPECT_EQ(table->columns, 3u);
  ASSERT_TRUE(hebrew);
  EXPECT_EQ(text_of(*hebrew),
            "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d4\u05d5 "
            "\u05de\u05e9\u05e4\u05d8 \u05d1\u05e2\u05d1\u05e8\u05d9\u05ea \u05e2\u05dc "
            "\u05d4\u05e0\u05d4\u05e8 \u05d5\u05d4\u05d8\u05d7\u05e0\u05d4");
  EXPECT_EQ(hebrew->alignment, ParagraphAlignment::Right);
  for (const WordRun& run : hebrew->runs)
    EXPECT_TRUE(run.rtl);
}

TEST(FlowingPageFixtures, FurnitureTitleFiguresStylesAndSmallPrint) {
  const WordDocument document = convert_fixture("flowing_pages.pdf");
  ASSERT_EQ(document.sections.size(), 6u);

  // 1: the header pieces, the corner number and the footer are framed.
  const WordSection& furniture = document.sections[0];
  EXPECT_EQ(framed_texts(furniture, true),
            (std::vector<std::string>{"Valley Journal", "Spring issue", "7",
                                      "Printed by the valley press"}));
  EXPECT_EQ(unframed(furniture).size(), 3u);
  EXPECT_NEAR(furniture.margin_left, 72, 0.5);
  EXPECT_EQ(furniture.margin_bottom, 4);

  // 2: the title band stays in place, the paragraphs flow.
  EXPECT_EQ(framed_texts(document.sections[1], true),
            (std::vector<std::string>{"ANNUAL REPORT", "Prepared by the valley office"}));
  EXPECT_EQ(unframed(document.sections[1]).size(), 6u);

  // 3: the drawing's shapes, then the two pictures side by side anchored; the
  // labels framed on the drawing; the caption and the paragraphs in the flow
  // with the lone picture inline between them.
  const WordSection& figures = document.sections[2];
  std::vector<std::string> order;
  for (const WordBlock& block : figures.blocks) {
    const WordParagraph& p = paragraph(block);
    if (!p.runs.empty() && p.runs[0].shape()) {
      order.push_back("shapes");
    } else if (!p.runs.empty() && p.runs[0].picture()) {
      order.push_back(p.runs[0].picture()->anchored ? "anchored" : "inline");
    } else if (p.frame) {
      order.push_back("frame " + text_of(p));
    } else if (text_of(p).empty()) {
      order.push_back("space");
    } else {
      order.push_back(text_of(p).substr(0, 10));
    }
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"shapes", "anchored", "anchored", "frame Mill", "frame Weir",
                                      "frame Pass", "space", "Figure 1. ", "The valley", "space",
                                      "Most trave", "inline", "The end of"}));

  // 4: the heading keeps its rule as a border, the drawn bullets become "• ",
  // the highlighted phrase is shaded and the underlined one underlined.
  const std::vector<const WordParagraph*> styled = unframed(document.sections[3]);
  ASSERT_GE(styled.size(), 5u);
  EXPECT_EQ(text_of(*styled[0]), "Before you set out");
  ASSERT_TRUE(styled[0]->bottom_border);
  EXPECT_EQ(styled[0]->bottom_border->color, "000000");
  EXPECT_EQ(text_of(*styled[1]), "\u2022 Bring water and a map");
  EXPECT_EQ(text_of(*styled[3]), "\u2022 Tell someone where you are going");
  bool highlighted = false;
  bool underlined = false;
  for (const WordRun& run : styled[4]->runs) {
    if (run.text() == "check the forecast") highlighted = run.highlight == "FFE600";
    if (run.text() == "carry a coat") underlined = run.underline;
  }
  EXPECT_TRUE(highlighted);
  EXPECT_TRUE(underlined);
  // No shape is drawn for the bullets, the heading's rule, the highlight or
  // the underline.
  for (const WordBlock& block : document.sections[3].blocks) {
    for (const WordRun& run : paragraph(block).runs)
      EXPECT_FALSE(run.shape());
  }

  // 5: small print alone on its page reflows.
  EXPECT_TRUE(framed_texts(document.sections[4], true).empty());
  EXPECT_EQ(unframed(document.sections[4]).size(), 3u);

  // 6: two columns are read one after the other, under the heading.
  std::vector<std::string> texts;
  for (const WordParagraph* p : unframed(document.sections[5]))
    texts.push_back(text_of(*p));
  ASSERT_EQ(texts.size(), 19u);
  EXPECT_EQ(texts[0], "Notice to all walkers in the upper valley");
  EXPECT_EQ(texts[1], "The path above the weir is closed");
  EXPECT_EQ(texts[12], "in the first week of September.");
  EXPECT_EQ(texts[13], "Ford depth: knee high");
  EXPECT_EQ(texts[18], "Phone the warden");
}

} // namespace
} // namespace tolvex
