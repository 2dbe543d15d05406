/*
 * Checks the builder functions that fill a WordDocument: what they clamp, filter or normalise,
 * what they store as given, and which defaults they start from. A section is added first, then
 * paragraphs or tables in it, then runs in a paragraph. Builders hand back a reference into the
 * document, through which the tests chain calls or set further fields. Sizes, tab stops and
 * rotation are brought into range here, while positions, crops, fonts and colours are stored
 * untouched, so code that reads the model still has to cope with NaN and negative values in those.
 */
#include "docx/model.h"

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reference points into the document, so the caller's document must outlive it.
WordParagraph& fresh_paragraph(WordDocument& document) {
  return add_paragraph(add_section(document, 612, 792));
}

TEST(WordModel, TextRunKeepsOnlyCharactersXmlAllows) {
  struct Case {
    std::string input;
    std::string kept; // empty: no run appended
  };
  // Tab, line feed, carriage return and U+007F to U+009F are kept, while other control characters,
  // U+FFFE, U+FFFF and U+1F600 are dropped. U+D7FF and U+E000, the neighbours of the surrogate
  // range, both survive. A byte that is not UTF-8 becomes U+FFFD. Some literals are split because
  // a hex escape would otherwise take the following b as another digit, and the one ending in a
  // zero byte needs its length, or it would stop at three characters.
  const Case cases[] = {
      {"", ""},
      {"\x01\xEF\xBF\xBF\xF0\x9F\x98\x80", ""}, // U+0001, U+FFFF, U+1F600
      {"a\x01"
       "b\tc",
       "ab\tc"},
      {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"}, // é €
      {"\t\n\r \x7F\xC2\x80\xC2\x9F", "\t\n\r \x7F\xC2\x80\xC2\x9F"},
      {"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xEF\xBF\xBE", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"},
      {std::string("\x1F\x0B\x0C\x00", 4), ""},
      // Bytes that are not UTF-8 never reach the run as they are.
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    WordDocument document;
    WordParagraph& paragraph = fresh_paragraph(document);
    add_text_run(paragraph, c.input, 9.5, "Arial", true, false, "FF0000");
    if (c.kept.empty()) {
      EXPECT_TRUE(paragraph.runs.empty());
      continue;
    }
    ASSERT_EQ(paragraph.runs.size(), 1u);
    // Comparing whole runs, starting from the default, also catches a change to a field that the
    // builder should leave alone.
    WordRun expected = default_word_run();
    expected.text_mut() = c.kept;
    expected.size = 9.5;
    expected.font = "Arial";
    expected.color = "FF0000";
    expected.bold = true;
    EXPECT_EQ(paragraph.runs[0], expected);
  }
}

TEST(WordModel, TextRunCopiesFontColourAndSizeUnchanged) {
  WordDocument document;
  WordParagraph& paragraph = fresh_paragraph(document);
  // Neither the size nor the colour is validated: -3 and a text that is no colour are stored as
  // they come.
  add_text_run(paragraph, "x", -3, "", false, true, "not a colour");
  add_text_run(paragraph, "y", kNaN, "Times New Roman", false, false, "abc");
  ASSERT_EQ(paragraph.runs.size(), 2u);
  EXPECT_EQ(paragraph.runs[0].size, -3);
  EXPECT_EQ(paragraph.runs[0].font, "");
  EXPECT_EQ(paragraph.runs[0].color, "not a colour");
  EXPECT_TRUE(paragraph.runs[0].italic);
  EXPECT_TRUE(std::isnan(paragraph.runs[1].size));
  EXPECT_EQ(paragraph.runs[1].text(), "y");
}

TEST(WordModel, FrameParagraphClampsItsSizeAndTakesItsHeightAsLineSpacing) {
  WordDocument document;
  WordSection& section = add_section(document, 612, 792);
  // Width and height are raised to at least 1, and NaN becomes 1 as well. The line spacing comes
  // from the clamped height, so it is 1 here and not NaN. The position is not clamped, as the
  // second frame shows.
  WordParagraph& paragraph = add_frame_paragraph(section, 10, 20, 0.5, kNaN);
  ASSERT_TRUE(paragraph.frame.has_value());
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(*paragraph.frame, (ParagraphFrame{10, 20, 1, 1}));
  EXPECT_EQ(paragraph.line_spacing, 1.0);
  EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
  EXPECT_TRUE(paragraph.runs.empty());

  WordParagraph& wide = add_frame_paragraph(section, kNaN, -4, 300, 14.5);
  EXPECT_TRUE(std::isnan(wide.frame->x));
  EXPECT_EQ(wide.frame->y, -4);
  EXPECT_EQ(wide.frame->width, 300);
  EXPECT_EQ(wide.frame->height, 14.5);
  EXPECT_EQ(wide.line_spacing, 14.5);
}

TEST(WordModel, TabStopsAreNeverNegative) {
  WordDocument document;
  WordParagraph& paragraph = fresh_paragraph(document);
  // Each call returns the paragraph, so the innermost runs first and the stops are stored as 0, 0,
  // 72.5, 72.5. Duplicates are kept. Negative zero equals 0 in a comparison, so only signbit can
  // show that it was stored as positive zero.
  add_tab_stop(add_tab_stop(add_tab_stop(add_tab_stop(paragraph, -5), kNaN), 72.5), 72.5);
  add_tab_stop(paragraph, -0.0);
  ASSERT_EQ(paragraph.tab_stops.size(), 5u);
  EXPECT_EQ(paragraph.tab_stops[0], 0);
  EXPECT_EQ(paragraph.tab_stops[1], 0);
  EXPECT_EQ(paragraph.tab_stops[2], 72.5);
  EXPECT_EQ(paragraph.tab_stops[3], 72.5);
  EXPECT_FALSE(std::signbit(paragraph.tab_stops[4]));
}

TEST(WordModel, PictureRotationIsReducedIntoAFullTurn) {
  struct Case {
    std::int32_t rotation;
    std::int32_t stored;
  };
  // The result lies in 0 to 359. C++ remainders keep the sign of the dividend, so a negative one
  // needs a full turn added: the smallest int32 leaves -128, and -128 + 360 is 232. The largest
  // leaves 127.
  const Case cases[] = {{0, 0},
                        {-90, 270},
                        {450, 90},
                        {-360, 0},
                        {720, 0},
                        {359, 359},
                        {-1, 359},
                        {std::numeric_limits<std::int32_t>::min(), 232},
                        {std::numeric_limits<std::int32_t>::max(), 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    WordDocument document;
    WordParagraph& paragraph = fresh_paragraph(document);
    add_inline_picture(paragraph, {}, false, 10, 10, c.rotation, 0, 0, 0, 0, false, false);
    add_anchored_picture(paragraph, {}, false, 10, 10, 0, 0, c.rotation, 0, 0, 0, 0, false, false);
    EXPECT_EQ(paragraph.runs.at(0).picture()->rotation, c.stored);
    EXPECT_EQ(paragraph.runs.at(1).picture()->rotation, c.stored);
  }
}

TEST(WordModel, InlinePictureClampsItsSizeAndKeepsCropsAndFlips) {
  WordDocument document;
  WordParagraph& paragraph = fresh_paragraph(document);
  // Both sizes, 0.2 and 0, are raised to 1. The four crops come in the order left, top, right,
  // bottom and are stored as given, even when negative or NaN.
  add_inline_picture(paragraph, Bytes{1, 2, 3}, true, 0.2, 0, 90, 0.1, kNaN, -0.5, 0.25, true,
                     false);
  add_inline_picture(paragraph, Bytes{4}, false, kNaN, 40, 0, 0, 0, 0, 0, false, true);
  ASSERT_EQ(paragraph.runs.size(), 2u);

  RunPicture expected;
  expected.data = Bytes{1, 2, 3};
  expected.is_jpeg = true;
  expected.width = 1;
  expected.height = 1;
  expected.rotation = 90;
  expected.crop_left = 0.1;
  expected.crop_right = -0.5;
  expected.crop_bottom = 0.25;
  expected.flip_horizontal = true;
  ASSERT_NE(paragraph.runs[0].picture(), nullptr);
  EXPECT_EQ(paragraph.runs[0].text(), "");
  RunPicture first = *paragraph.runs[0].picture();
  // NaN is not equal to itself, so crop_top is checked alone and then reset on the copy; otherwise
  // the full comparison could not succeed.
  EXPECT_TRUE(std::isnan(first.crop_top));
  first.crop_top = 0;
  EXPECT_EQ(first, expected);
  // With the picture swapped for empty text, the rest of the run must equal the default, so the
  // builder changed nothing but the content.
  WordRun properties_only = paragraph.runs[0];
  properties_only.content = RunText{};
  EXPECT_EQ(properties_only, default_word_run());

  ASSERT_NE(paragraph.runs[1].picture(), nullptr);
  const RunPicture& second = *paragraph.runs[1].picture();
  EXPECT_EQ(second.data, Bytes{4});
  EXPECT_EQ(second.width, 1);
  EXPECT_EQ(second.height, 40);
  EXPECT_TRUE(second.flip_vertical);
  EXPECT_FALSE(second.anchored);
  EXPECT_EQ(second.x, 0);
  EXPECT_EQ(second.y, 0);
}

TEST(WordModel, AnchoredPictureKeepsItsPositionAsGiven) {
  WordDocument document;
  WordParagraph& paragraph = fresh_paragraph(document);
  // Position comes right after the size and before the rotation. Only the size is clamped (0.5
  // becomes 1) and only the rotation reduced (-90 becomes 270).
  add_anchored_picture(paragraph, Bytes{9}, false, 50, 0.5, -12.5, -3, -90, 0, 0.5, 0, 0, false,
                       true);
  add_anchored_picture(paragraph, Bytes{}, true, 5, 5, kNaN, 700, 0, 0, 0, 0, 0, false, false);
  ASSERT_EQ(paragraph.runs.size(), 2u);
  ASSERT_NE(paragraph.runs[0].picture(), nullptr);
  ASSERT_NE(paragraph.runs[1].picture(), nullptr);
  const RunPicture& run = *paragraph.runs[0].picture();
  EXPECT_TRUE(run.anchored);
  EXPECT_EQ(run.x, -12.5);
  EXPECT_EQ(run.y, -3);
  EXPECT_EQ(run.width, 50);
  EXPECT_EQ(run.height, 1);
  EXPECT_EQ(run.rotation, 270);
  EXPECT_EQ(run.crop_top, 0.5);
  EXPECT_TRUE(run.flip_vertical);
  EXPECT_EQ(run.data, Bytes{9});
  EXPECT_TRUE(std::isnan(paragraph.runs[1].picture()->x));
  EXPECT_EQ(paragraph.runs[1].picture()->y, 700);
  EXPECT_TRUE(paragraph.runs[1].picture()->is_jpeg);
}

TEST(WordModel, DefaultsOfRunsAndShapes) {
  WordRun run = default_word_run();
  EXPECT_TRUE(run.is_text());
  EXPECT_EQ(run.text(), "");
  EXPECT_EQ(run.font, "Calibri");
  EXPECT_EQ(run.color, "000000");
  EXPECT_EQ(run.size, 11);
  EXPECT_EQ(run.scale, 1.0);
  EXPECT_EQ(run.spacing, 0);
  EXPECT_EQ(run.baseline_shift, 0);
  EXPECT_FALSE(run.picture() || run.shape() || run.highlight || run.is_tab());
  EXPECT_FALSE(run.bold || run.italic || run.rtl || run.underline || run.strike);
  EXPECT_EQ(run.vertical_align, VerticalTextAlign::None);

  // Both colours are preset, but filled and stroked start as false, so a caller has to switch on
  // what it wants painted.
  DrawingShape shape = default_drawing_shape();
  EXPECT_EQ(shape.fill_color, "000000");
  EXPECT_EQ(shape.stroke_color, "000000");
  EXPECT_EQ(shape.line_width, 1.0);
  EXPECT_TRUE(shape.subpaths.empty());
  EXPECT_TRUE(shape.path_sizes.empty());
  EXPECT_FALSE(shape.text_box.has_value());
  EXPECT_EQ(shape.x, 0);
  EXPECT_EQ(shape.y, 0);
  EXPECT_EQ(shape.width, 0);
  EXPECT_EQ(shape.height, 0);
  EXPECT_FALSE(shape.filled || shape.stroked || shape.even_odd || shape.dashed);
}

TEST(WordModel, SectionAndParagraphDefaults) {
  WordDocument document;
  WordSection& section = add_section(document, 612, 792);
  EXPECT_TRUE(section.blocks.empty());
  EXPECT_EQ(section.page_width, 612);
  EXPECT_EQ(section.page_height, 792);
  EXPECT_EQ(section.margin_left, 0);
  EXPECT_EQ(section.margin_right, 0);
  EXPECT_EQ(section.margin_top, 0);
  EXPECT_EQ(section.margin_bottom, 0);
  EXPECT_FALSE(section.break_in_last_paragraph);

  WordParagraph& paragraph = add_paragraph(section);
  EXPECT_EQ(paragraph, WordParagraph{});
  EXPECT_FALSE(paragraph.frame || paragraph.line_spacing || paragraph.first_line_indent ||
               paragraph.bottom_border || paragraph.shading);
  // The rule is Exact even with no line spacing set, so a caller that sets only the spacing gets
  // an exact line height.
  EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
  EXPECT_EQ(paragraph.alignment, ParagraphAlignment::Left);
  EXPECT_FALSE(paragraph.bidi || paragraph.keep_next);
  EXPECT_TRUE(document.fonts.empty());
}

TEST(WordModel, BuildersAppendInOrderAndReturnWhatTheyAppended) {
  WordDocument document;
  WordSection& first = add_section(document, 612, 792);
  first.margin_left = 36;
  WordParagraph& paragraph = add_paragraph(first);
  // Calls nest from the inside out, giving the runs one, tab, two.
  add_text_run(add_tab_run(add_text_run(paragraph, "one", 11, "Calibri", false, false, "000000")),
               "two", 11, "Calibri", false, false, "000000");
  paragraph.alignment = ParagraphAlignment::Justify;

  DrawingShape shape = default_drawing_shape();
  shape.text_box = ShapeTextBox{{default_word_run()}, 90, true, false};
  shape.width = 40;
  add_shape_run(paragraph, shape);

  WordTable table;
  table.rows = 1;
  table.columns = 2;
  table.column_widths = {100, 200};
  table.cells.push_back(WordTableCell{});
  // The table is stored as it is, with one cell for two columns. Setting floating through the
  // returned reference changes the document but not the local table, which gets the same value
  // before they are compared.
  WordTable& stored = add_table(first, table);
  stored.floating = true;
  add_frame_paragraph(first, 1, 2, 3, 4);

  WordSection& second = add_section(document, 842, 595);
  EXPECT_EQ(second.page_width, 842);

  ASSERT_EQ(document.sections.size(), 2u);
  // Read back from the document rather than through first, to prove that the edits made by
  // reference landed there.
  const WordSection& section = document.sections[0];
  EXPECT_EQ(section.margin_left, 36);
  ASSERT_EQ(section.blocks.size(), 3u);

  const auto* text = std::get_if<ParagraphBlock>(&section.blocks[0]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->paragraph.alignment, ParagraphAlignment::Justify);
  ASSERT_EQ(text->paragraph.runs.size(), 4u);
  EXPECT_EQ(text->paragraph.runs[0].text(), "one");
  EXPECT_TRUE(text->paragraph.runs[1].is_tab());
  EXPECT_EQ(text->paragraph.runs[1].text(), "");
  EXPECT_EQ(text->paragraph.runs[2].text(), "two");
  ASSERT_NE(text->paragraph.runs[3].shape(), nullptr);
  EXPECT_EQ(*text->paragraph.runs[3].shape(), shape);
  EXPECT_FALSE(text->paragraph.runs[3].is_tab());

  const auto* grid = std::get_if<TableBlock>(&section.blocks[1]);
  ASSERT_NE(grid, nullptr);
  table.floating = true;
  EXPECT_EQ(grid->table, table);

  const auto* framed = std::get_if<ParagraphBlock>(&section.blocks[2]);
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(framed->paragraph.frame, (ParagraphFrame{1, 2, 3, 4}));
  EXPECT_TRUE(document.sections[1].blocks.empty());
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST(WordModel, ColourTextIsUpperCaseHexRedFirst) {
  // Each channel takes two digits, so 10 becomes 0A and not a lone A, which would shorten the
  // text.
  EXPECT_EQ(color_text(Rgb{0, 0, 0}), "000000");
  EXPECT_EQ(color_text(Rgb{255, 10, 0xAB}), "FF0AAB");
}

} // namespace
} // namespace tolvex
