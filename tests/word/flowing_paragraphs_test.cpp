#include "word/flowing_paragraphs.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Margins of 72 on a 612 page: the text runs from 72 to 540, 468 wide.
const TextArea kArea{72, 540, 468, 72, 14};

struct Word {
  std::string text;
  double x = 0;
  double width = 0;
};

// A styled line of the words on the baseline, one span (and run) per word.
StyledLine styled(std::vector<Word> words, double baseline, double size = 12,
                  std::string font = "Times-Roman") {
  StyledLine line;
  line.size = size;
  line.baseline = baseline;
  line.line.size = size;
  line.line.y0 = baseline - 0.25 * size;
  line.line.y1 = baseline + 0.85 * size;
  line.line.x0 = words.front().x;
  line.line.x1 = words.back().x + words.back().width;
  for (const Word& word : words) {
    TextRun run;
    run.text = word.text;
    run.font_name = font;
    run.x = word.x;
    run.y = baseline;
    run.width = word.width;
    run.size = size;
    line.line.runs.push_back(run);
    if (!line.line.text.empty()) line.line.text += ' ';
    line.line.text += word.text;
    StyledSpan span;
    span.run = run;
    line.spans.push_back(span);
  }
  return line;
}

// A line of one span from x0 to x1.
StyledLine span_line(std::string text, double x0, double x1, double baseline, double size = 12,
                     std::string font = "Times-Roman") {
  return styled({{std::move(text), x0, x1 - x0}}, baseline, size, std::move(font));
}

const WordParagraph& only_paragraph(const WordSection& section) {
  EXPECT_EQ(section.blocks.size(), 1u);
  return std::get<ParagraphBlock>(section.blocks.at(0)).paragraph;
}

std::string all_text(const WordParagraph& paragraph) {
  std::string text;
  for (const WordRun& run : paragraph.runs)
    text += run.is_tab() ? std::string("\t") : std::string(run.text());
  return text;
}

WordParagraph emit(const std::vector<StyledLine>& lines, FlowState state = {}) {
  WordSection section;
  std::vector<std::size_t> block;
  for (std::size_t i = 0; i < lines.size(); ++i)
    block.push_back(i);
  emit_paragraphs(section, lines, block, state, kArea, {});
  return only_paragraph(section);
}

TEST(FlowingParagraphs, SingleLineAlignment) {
  // A centred title: indents reduced by the slack max(0.04 tw, 8) = 18.72.
  WordParagraph p = emit({span_line("Title", 206, 406, 700)});
  EXPECT_EQ(p.alignment, ParagraphAlignment::Center);
  EXPECT_NEAR(p.indent_left, 115.28, 1e-9);
  EXPECT_NEAR(p.indent_right, 115.28, 1e-9);
  EXPECT_FALSE(p.first_line_indent);
  // Ending within 3 % of the right edge and indented more than 12 %: Right.
  p = emit({span_line("Signed", 400, 538, 700)});
  EXPECT_EQ(p.alignment, ParagraphAlignment::Right);
  EXPECT_NEAR(p.indent_right, 2, 1e-9);
  EXPECT_EQ(p.indent_left, 0);
  // A short line at the left edge.
  p = emit({span_line("Left", 72, 200, 700)});
  EXPECT_EQ(p.alignment, ParagraphAlignment::Left);
  EXPECT_NEAR(p.indent_right, -11.7, 1e-9);
}

TEST(FlowingParagraphs, BlockAlignmentAndIndents) {
  std::vector<StyledLine> lines;
  for (int i = 0; i < 4; ++i)
    lines.push_back(span_line("full line", 72, 540, 700 - 14.0 * i));
  lines.push_back(span_line("short", 72, 300, 644));
  EXPECT_EQ(emit(lines).alignment, ParagraphAlignment::Justify);
  // A first line 18 in at 12 pt: a first-line indent of 18; 3 in: none.
  lines[0] = span_line("indented", 90, 540, 700);
  WordParagraph p = emit(lines);
  EXPECT_EQ(p.alignment, ParagraphAlignment::Justify);
  ASSERT_TRUE(p.first_line_indent);
  EXPECT_NEAR(*p.first_line_indent, 18, 1e-9);
  EXPECT_EQ(p.indent_left, 0);
  lines[0] = span_line("indented", 75, 540, 700);
  EXPECT_FALSE(emit(lines).first_line_indent);
  // Two centred lines of one heading.
  p = emit({span_line("A heading", 200, 412, 700), span_line("in two lines", 230, 382, 686)});
  EXPECT_EQ(p.alignment, ParagraphAlignment::Center);
}

TEST(FlowingParagraphs, RightIndentForCodeAndContents) {
  std::vector<StyledLine> code = {span_line("int x;", 72, 300, 700, 10, "Courier"),
                                  span_line("int y;", 72, 300, 688, 10, "Courier")};
  EXPECT_NEAR(emit(code).indent_right, -56.16, 1e-9);
  std::vector<StyledLine> mono = {span_line("text", 72, 300, 700, 10, "ABCDEF+DejaVuSansMono")};
  EXPECT_NEAR(emit(mono).indent_right, -56.16, 1e-9);
  std::vector<StyledLine> contents = {span_line("Chapter one ......... 12", 72, 500, 700)};
  EXPECT_NEAR(emit(contents).indent_right, -70.2, 1e-9);
}

TEST(FlowingParagraphs, ExactLineSpacing) {
  WordParagraph p = emit({span_line("one", 72, 540, 700), span_line("two", 72, 540, 686),
                          span_line("three", 72, 540, 672)});
  EXPECT_EQ(p.line_rule, LineRule::Exact);
  ASSERT_TRUE(p.line_spacing);
  EXPECT_NEAR(*p.line_spacing, 13.3, 1e-9);
  p = emit({span_line("one", 72, 540, 700), span_line("two", 72, 540, 640)});
  EXPECT_NEAR(*p.line_spacing, 36.48, 1e-9);
  // One line: 1.2 times its size, at 0.95.
  p = emit({span_line("one", 72, 540, 700)});
  EXPECT_NEAR(*p.line_spacing, 13.68, 1e-9);
}

TEST(FlowingParagraphs, SpaceBeforeAndState) {
  // After a table whose bottom lies 10 above the line's bottom.
  const StyledLine line = span_line("after", 72, 300, 700);
  FlowState state;
  state.previous_bottom = line.line.y0 + 10;
  WordParagraph p = emit({line}, state);
  EXPECT_NEAR(p.space_before, 4.96, 1e-9);
  // After text: previous baseline - baseline - previous gap.
  state = {};
  state.previous_baseline = 730;
  state.previous_gap = 14;
  state.last_was_text = true;
  p = emit({line}, state);
  EXPECT_NEAR(p.space_before, 0.8 * 16, 1e-9);
  // The state records the block; an empty block changes nothing.
  WordSection section;
  const std::vector<StyledLine> lines = {line, span_line("next", 72, 300, 686)};
  const std::vector<std::size_t> block = {0, 1};
  FlowState after;
  emit_paragraphs(section, lines, block, after, kArea, {});
  EXPECT_EQ(after.previous_baseline, 686);
  EXPECT_NEAR(*after.previous_gap, 14, 1e-9);
  EXPECT_EQ(after.previous_bottom, lines[1].line.y0);
  EXPECT_TRUE(after.last_was_text);
  const FlowState kept = after;
  emit_paragraphs(section, lines, {}, after, kArea, {});
  EXPECT_EQ(after, kept);
  EXPECT_EQ(section.blocks.size(), 1u);
  const std::vector<std::size_t> bad = {2};
  EXPECT_THROW(emit_paragraphs(section, lines, bad, after, kArea, {}), std::out_of_range);
}

TEST(FlowingParagraphs, LinesJoinWithWordSpaces) {
  EXPECT_EQ(
      all_text(emit({span_line("the river", 72, 540, 700), span_line("ran past", 72, 300, 686)})),
      "the river ran past");
  EXPECT_EQ(
      all_text(emit({span_line("inter-", 72, 540, 700), span_line("national", 72, 300, 686)})),
      "inter-national");
  EXPECT_EQ(all_text(emit({span_line("河流", 72, 540, 700), span_line("磨坊", 72, 300, 686)})),
            "河流磨坊");
  // Words of one line shown as separate strings get a space at a gap.
  EXPECT_EQ(all_text(emit({styled({{"mill", 72, 30}, {"stone", 106, 40}}, 700)})), "mill stone");
  // Runs of one format merge.
  EXPECT_EQ(emit({styled({{"mill", 72, 30}, {"stone", 106, 40}}, 700)}).runs.size(), 1u);
}

TEST(FlowingParagraphs, OneLineGapsBecomeTabs) {
  WordParagraph p = emit({styled({{"Name", 100, 40}, {"Value", 300, 40}}, 700)});
  EXPECT_EQ(all_text(p), "Name\tValue");
  EXPECT_EQ(p.tab_stops, (std::vector<double>{228}));
  EXPECT_EQ(p.alignment, ParagraphAlignment::Left);
  EXPECT_NEAR(p.indent_left, 28, 1e-9);
  EXPECT_NEAR(p.indent_right, -18.72, 1e-9);
  EXPECT_FALSE(p.first_line_indent);
}

TEST(FlowingParagraphs, RightToLeftBlock) {
  // The Hebrew line is shown in visual order, one span per word.
  StyledLine hebrew = styled({{"םלוע", 400, 30}, {"םולש", 440, 30}}, 686);
  std::vector<StyledLine> lines = {span_line("Latin first", 72, 540, 700), hebrew};
  WordParagraph p = emit(lines);
  EXPECT_TRUE(p.bidi);
  EXPECT_EQ(p.alignment, ParagraphAlignment::Right);
  EXPECT_EQ(p.indent_left, 0);
  EXPECT_EQ(p.indent_right, 0);
  ASSERT_FALSE(p.runs.empty());
  for (const WordRun& run : p.runs)
    EXPECT_TRUE(run.rtl);
  // Logical order: the spans from the right, each in reading order; the
  // second line starts with a space, and so does a word after a gap.
  EXPECT_EQ(all_text(p), "Latin first שלום עולם");
  // One Hebrew line of two rows: the second row is joined after a space.
  p = emit({styled({{"םולש", 440, 30}}, 700), styled({{"םלוע", 440, 30}}, 686)});
  EXPECT_EQ(all_text(p), "שלום עולם");
}

TEST(FlowingParagraphs, DecorationsBordersAndShading) {
  StyledLine line = span_line("boxed", 72, 300, 700);
  line.spans[0].underline = true;
  line.spans[0].highlight = Rgb{255, 230, 0};
  line.spans[0].baseline_shift = 3;
  line.background = Rgb{200, 220, 255};
  line.border = ParagraphBorder{"112233", 1.5};
  WordParagraph p = emit({line});
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_TRUE(p.runs[0].underline);
  EXPECT_EQ(p.runs[0].highlight, "FFE600");
  EXPECT_EQ(p.runs[0].baseline_shift, 3);
  EXPECT_EQ(p.shading, "C8DCFF");
  EXPECT_EQ(p.bottom_border, (ParagraphBorder{"112233", 1.5}));
  // Two lines on the background: no shading.
  EXPECT_FALSE(emit({line, span_line("more", 72, 300, 686)}).shading);
}

} // namespace
} // namespace tolvex
