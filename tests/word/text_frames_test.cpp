/*
 * Checks how text lines are cut into pieces and placed on a Word page as framed paragraphs. Lines
 * are built in memory from runs with known positions, so each gap and baseline distance can be
 * worked out from the numbers. The first tests call the splitting functions directly; the later
 * ones append frames to a section and read them back by block index, so blocks from earlier calls
 * in the same test count too.
 */
#include "word/text_frames.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_builders.h"

namespace tolvex {
namespace {

using test::line_of;
using test::text_run;

constexpr double kWidth = 600;
constexpr double kHeight = 800;
const EmbeddedFamilies kNoFamilies;

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const TextLine& line : lines)
    out.push_back(line.text);
  return out;
}

// Throws when the index is past the end or the block is no paragraph, so a wrong block fails the
// test instead of being misread.
const WordParagraph& paragraph_at(const WordSection& section, std::size_t i) {
  return std::get<ParagraphBlock>(section.blocks.at(i)).paragraph;
}

TEST(PreciseSplit, WideGapsCutLinesIntoPieces) {
  // A gap of 10 after "Name:" at size 10: above max(9, 6).
  const TextLine form =
      line_of({text_run("Name:", 100, 500, 30, 10), text_run("Ada", 140, 500, 20, 10),
               text_run("Lovelace", 162, 500, 40, 10)});
  // The gap before "Lovelace" is 162 - 160 = 2, too small for a cut, and turns into a blank in the
  // joined text.
  const std::vector<TextLine> split = split_lines_for_precise_layout(std::vector<TextLine>{form});
  EXPECT_EQ(texts(split), (std::vector<std::string>{"Name:", "Ada Lovelace"}));
  EXPECT_EQ(split[1].x0, 140);
  EXPECT_EQ(split[1].x1, 202);

  // At size 20 a gap of 15 stays below 18 in precise placement but cuts the
  // line at 12 on a flagged flowing page.
  const TextLine large =
      line_of({text_run("Total", 100, 500, 50, 20), text_run("42", 165, 500, 20, 20)});
  EXPECT_EQ(split_line_at_gaps(large, false).size(), 1u);
  const std::vector<TextLineSegment> clamped = split_line_at_gaps(large, true);
  ASSERT_EQ(clamped.size(), 2u);
  EXPECT_EQ(clamped[0].x0, 100);
  EXPECT_EQ(clamped[0].x1, 150);
  EXPECT_EQ(clamped[1].x0, 165);
  EXPECT_EQ(clamped[1].x1, 185);
  EXPECT_EQ(clamped[1].size, 20);
  // A piece points into the runs of its line and owns no copies, so the line must outlive its
  // pieces.
  EXPECT_EQ(clamped[1].runs.at(0), &large.runs[1]);
  EXPECT_EQ(texts(split_lines_for_precise_layout(std::vector<TextLine>{large})),
            (std::vector<std::string>{"Total 42"}));
}

// Measured from the end of "in" the last gap would be 206 - 130 = 76 and would cut the line.
TEST(PreciseSplit, GapsAreMeasuredFromEverythingBefore) {
  TextLine line = line_of({text_run("wide", 100, 500, 100, 10), text_run("in", 120, 500, 10, 10),
                           text_run("after", 206, 500, 20, 10), text_run("", 300, 500, 5, 0)});
  // "in" ends at 130, but the right end stays at 200: the gap before "after" is
  // 6, below the threshold of 9; the empty run takes no part.
  const std::vector<TextLineSegment> segments = split_line_at_gaps(line, false);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].runs.size(), 3u);
  EXPECT_EQ(segments[0].x1, 226);
  // A last piece without width is 1 wide; a piece of size 0 counts as size 10.
  TextLine dot;
  dot.runs = {text_run("a", 50, 500, 0, 0)};
  // The line's own size differs from the expected 10, which shows that the fallback comes from the
  // run of size 0.
  dot.size = 1;
  const std::vector<TextLineSegment> one = split_line_at_gaps(dot, false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].x1, 51);
  EXPECT_EQ(one[0].size, 10);
  dot.runs[0].text.clear();
  EXPECT_TRUE(split_line_at_gaps(dot, false).empty());
}

// The limit at size 10 is 1.5, so a rise of 3 cuts the superscript off although there is no gap
// before it. The higher baseline comes first in the result.
TEST(PreciseSplit, BaselineGroupsBecomeLinesOfTheirOwn) {
  // A superscript of size 6 raised 3 points: more than 15 % of 10 away.
  const TextLine raised =
      line_of({text_run("E = mc", 100, 500, 40, 10), text_run("2", 140, 503, 4, 6)});
  EXPECT_EQ(texts(split_lines_for_precise_layout(std::vector<TextLine>{raised})),
            (std::vector<std::string>{"2", "E = mc"}));
  // Within 0.5 point runs of any size stay together.
  const TextLine close =
      line_of({text_run("tiny", 100, 500, 10, 1), text_run("print", 111, 500.5, 10, 1)});
  EXPECT_EQ(split_lines_for_precise_layout(std::vector<TextLine>{close}).size(), 1u);
  // Large type stays together up to 2 points.
  const TextLine large =
      line_of({text_run("Big", 100, 500, 40, 30), text_run("Type", 141, 498.1, 60, 30)});
  EXPECT_EQ(split_lines_for_precise_layout(std::vector<TextLine>{large}).size(), 1u);
}

// The gap of 70 and the baseline step of 5 would each cut a plain line. The turned line gets Latin
// letters so that its angle alone keeps it whole.
TEST(PreciseSplit, RotatedAndRightToLeftLinesStayWhole) {
  TextLine rtl = line_of({text_run("שלום", 100, 500, 30, 10), text_run("עולם", 200, 505, 30, 10)});
  TextLine turned = rtl;
  turned.runs[0].text = "a";
  turned.runs[1].text = "b";
  turned.angle = 90;
  const std::vector<TextLine> out =
      split_lines_for_precise_layout(std::vector<TextLine>{rtl, turned});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].runs.size(), 2u);
  EXPECT_EQ(out[1].angle, 90);
}

TEST(TextFrames, LeftToRightFramesStartAtTheirPieceAndStayOnThePage) {
  struct Case {
    double x, width;
    double frame_x, frame_width;
  };
  // The widths fit the larger of 15 % more and 12 points more than the text: 100 gives 115, 40
  // gives 52 rather than 46. They are capped at the page width, as 700 shows, and the start is
  // held between 0 and kWidth - 1.
  const std::vector<Case> cases = {
      {100, 100, 100, 115},  {100, 40, 100, 52},        {-20, 40, 0, 52},
      {10, 700, 10, kWidth}, {650, 10, kWidth - 1, 22},
  };
  for (const Case& c : cases) {
    WordSection section;
    emit_text_block_frame(section, line_of({text_run("Text", c.x, 500, c.width, 10)}), kWidth,
                          kHeight, true, kNoFamilies, 0, false, std::span<const RuleSegment>());
    ASSERT_EQ(section.blocks.size(), 1u);
    const WordParagraph& paragraph = paragraph_at(section, 0);
    ASSERT_TRUE(paragraph.frame);
    EXPECT_EQ(paragraph.frame->x, c.frame_x) << c.x << " " << c.width;
    EXPECT_DOUBLE_EQ(paragraph.frame->width, c.frame_width) << c.x << " " << c.width;
    // The line's box is 497.5 .. 508.5: 14 high with the 3 points added.
    EXPECT_DOUBLE_EQ(paragraph.frame->height, 14);
    // Frames are measured down from the top of the page, text up from its bottom, hence 800 -
    // 508.5 = 291.5.
    EXPECT_DOUBLE_EQ(paragraph.frame->y, kHeight - 508.5);
    EXPECT_DOUBLE_EQ(*paragraph.line_spacing, 11.5);
    EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
    EXPECT_FALSE(paragraph.bidi);
    ASSERT_FALSE(paragraph.runs.empty());
    EXPECT_EQ(paragraph.runs.back().text(), "Text");
  }
}

// The first box reaches up to 806.5, which would put the frame at -6.5. The second would start at
// 796.5 and end at 810.5, so it moves up until its 14 points fit.
TEST(TextFrames, FramesAboveOrBelowThePageAreMovedOntoIt) {
  WordSection section;
  emit_text_block_frame(section, line_of({text_run("Top", 100, 798, 20, 10)}), kWidth, kHeight,
                        true, kNoFamilies, 0, false, std::span<const RuleSegment>());
  emit_text_block_frame(section, line_of({text_run("Low", 100, -5, 20, 10)}), kWidth, kHeight, true,
                        kNoFamilies, 0, false, std::span<const RuleSegment>());
  EXPECT_EQ(paragraph_at(section, 0).frame->y, 0);
  EXPECT_DOUBLE_EQ(paragraph_at(section, 1).frame->y, kHeight - 14);
}

TEST(TextFrames, OnePiecePerGapAndTabsFromThePieceStart) {
  WordSection section;
  // Size 20: gaps above 18 always cut; 12 .. 18 only on a flagged flowing page.
  const TextLine line =
      line_of({text_run("Item", 100, 500, 40, 20), text_run("Price", 155, 500, 50, 20)});
  // The gap is 155 - 140 = 15. The argument after the page height is true for precise placement,
  // which keeps one piece with a tab at 155 - 100 = 55; false cuts at 12 and adds two frames,
  // blocks 1 and 2.
  emit_text_block_frame(section, line, kWidth, kHeight, true, kNoFamilies, 0, false,
                        std::span<const RuleSegment>());
  ASSERT_EQ(section.blocks.size(), 1u);
  const WordParagraph& whole = paragraph_at(section, 0);
  EXPECT_EQ(whole.tab_stops, std::vector<double>{55}); // word spaces not allowed
  emit_text_block_frame(section, line, kWidth, kHeight, false, kNoFamilies, 0, false,
                        std::span<const RuleSegment>());
  ASSERT_EQ(section.blocks.size(), 3u);
  EXPECT_EQ(paragraph_at(section, 2).frame->x, 155);
  EXPECT_TRUE(paragraph_at(section, 2).tab_stops.empty());
}

// Every gap here is 3 points at size 12, so the difference between blank and tab comes from the
// flag before the rules and from the row of dots, not from the distances.
TEST(TextFrames, WordSpacesOnlyOffACommonRightEdgeAndOutsideContentsLines) {
  const TextLine line =
      line_of({text_run("two", 100, 500, 20, 12), text_run("words", 123, 500, 30, 12)});
  WordSection section;
  emit_text_block_frame(section, line, kWidth, kHeight, true, kNoFamilies, 0, true,
                        std::span<const RuleSegment>());
  const WordParagraph& spaced = paragraph_at(section, 0);
  ASSERT_EQ(spaced.runs.size(), 3u);
  EXPECT_EQ(spaced.runs[1].text(), " ");
  emit_text_block_frame(section, line, kWidth, kHeight, true, kNoFamilies, 0, false,
                        std::span<const RuleSegment>());
  EXPECT_TRUE(paragraph_at(section, 1).runs[1].is_tab());
  // A contents line never gets word spaces.
  const TextLine contents =
      line_of({text_run("Intro", 100, 500, 25, 12), text_run("........", 128, 500, 40, 12),
               text_run("12", 171, 500, 10, 12)});
  emit_text_block_frame(section, contents, kWidth, kHeight, true, kNoFamilies, 0, true,
                        std::span<const RuleSegment>());
  for (const WordRun& run : paragraph_at(section, 2).runs)
    EXPECT_NE(run.text(), " ");
}

// The run holds its letters in the order they are drawn, and the paragraph must give them in
// reading order. The frame is 2 wider than the text and grows to the left: 298 + 102 = 400, the
// right end of the run. The piece is 100 wide in both calls; a measure of 200 aligns it right,
// while 120, much closer to its width, spreads it out.
TEST(TextFrames, RightToLeftPiecesEndAtTheirRightEnd) {
  const TextLine line = line_of({text_run("םולש", 300, 500, 100, 10)});
  WordSection section;
  emit_text_block_frame(section, line, kWidth, kHeight, true, kNoFamilies, 200, false,
                        std::span<const RuleSegment>());
  emit_text_block_frame(section, line, kWidth, kHeight, true, kNoFamilies, 120, false,
                        std::span<const RuleSegment>());
  const WordParagraph& right = paragraph_at(section, 0);
  EXPECT_TRUE(right.bidi);
  EXPECT_EQ(right.alignment, ParagraphAlignment::Right);
  EXPECT_EQ(right.frame->width, 102);
  EXPECT_EQ(right.frame->x, 298);
  ASSERT_EQ(right.runs.size(), 1u);
  EXPECT_TRUE(right.runs[0].rtl);
  EXPECT_EQ(right.runs[0].text(), "שלום");
  EXPECT_EQ(paragraph_at(section, 1).alignment, ParagraphAlignment::Distribute);
}

TEST(TextFrames, RulesUnderAPieceUnderlineIt) {
  const TextLine line = line_of({text_run("Signed", 100, 500, 40, 10)});
  // The rule lies 1 below the baseline and runs exactly as far as the text.
  const std::vector<RuleSegment> rules = {{100, 140, 499, 0, 0.5, {}}};
  WordSection section;
  emit_text_block_frame(section, line, kWidth, kHeight, true, kNoFamilies, 0, false, rules);
  EXPECT_TRUE(paragraph_at(section, 0).runs.back().underline);
}

} // namespace
} // namespace tolvex
