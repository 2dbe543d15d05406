#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/interpreter.h"
#include "core/document.h"
#include "core/file.h"
#include "font/font_cache.h"
#include "font/program.h"
#include "support/fixture_files.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using testing::fixture_bytes;

// Widths 32..66 of the test font: space 250, A 600, B 700, others 0.
std::string test_widths() {
  std::string widths = "[250";
  for (int code = 33; code < 65; ++code)
    widths += " 0";
  return widths + " 600 700]";
}

// A file whose page resources hold
//   F1  a simple font: space 250, A 600, B 700
//   F2  a composite Identity-H font whose code 0020 is a space 250 wide, DW 600
//   F3  a composite font drawn as outlines (a CFF program, no ToUnicode)
//   F5  a simple font whose code 01 maps to 32 KiB of text
//   F6, Arial-Bold  one font object without BaseFont
//   F7  a simple font whose code 01 is a lam-alef ligature, 02 beh, 03 "fi"
//   G1  ExtGState with ca 1.5 and CA -1; G2 with ca 0.5
// F1 and F4 name the same font object.
class TextShowing : public ::testing::Test {
protected:
  void SetUp() override {
    test::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                  "/Font << /F1 10 0 R /F2 11 0 R /F3 14 0 R /F4 10 0 R /F5 16 0 R /F6 18 0 R "
                  "/Arial-Bold 18 0 R /F7 21 0 R >> "
                  "/ExtGState << /G1 << /ca 1.5 /CA -1 >> /G2 20 0 R >> >> >>");
    pdf.object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 32 /Widths " +
                       test_widths() + " >>");
    pdf.object(11, "<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H "
                   "/ToUnicode 12 0 R /DescendantFonts [13 0 R] >>");
    pdf.stream(12, "", "2 beginbfchar <0020> <0020> <0041> <0041> endbfchar");
    pdf.object(13, "<< /Subtype /CIDFontType2 /DW 600 /W [32 [250]] >>");
    pdf.object(14, "<< /Type /Font /Subtype /Type0 /BaseFont /Outline /Encoding /Identity-H "
                   "/DescendantFonts [<< /Subtype /CIDFontType0 /FontDescriptor "
                   "<< /FontFile3 15 0 R >> >>] >>");
    pdf.stream(15, "/Subtype /CIDFontType0C", fixture_bytes("cff/noto-sans-cjk-jp-subset.cff"));
    // Code 01 of F5 stands for 32 KiB of text.
    pdf.object(16, "<< /Type /Font /Subtype /Type1 /BaseFont /Long /ToUnicode 17 0 R >>");
    std::string target;
    for (int i = 0; i < 16384; ++i)
      target += "0041";
    pdf.stream(17, "", "1 beginbfchar <01> <" + target + "> endbfchar", {.flate = true});
    pdf.object(18, "<< /Type /Font /Subtype /Type1 >>");
    pdf.object(20, "<< /ca 0.5 >>");
    pdf.object(21, "<< /Type /Font /Subtype /Type1 /BaseFont /Naskh /ToUnicode 22 0 R >>");
    pdf.stream(22, "", "3 beginbfchar <01> <06440627> <02> <0628> <03> <00660069> endbfchar");
    pdf.finish("/Root 1 0 R");
    auto opened = PdfFile::from_bytes("text.pdf", pdf.bytes());
    ASSERT_TRUE(opened.has_value());
    file_ = std::make_unique<PdfFile>(std::move(*opened));
    const std::vector<Page> pages = collect_pages(*file_);
    ASSERT_EQ(pages.size(), 1u);
    resources_ = pages[0].resources;
  }

  ContentInterpreter run(std::string_view content, bool keep_invisible_text = false) {
    ContentInterpreter in(file_.get(), resources_);
    in.keep_invisible_text = keep_invisible_text;
    run_content(in, as_bytes(content), 0);
    return in;
  }

  std::unique_ptr<PdfFile> file_;
  Dictionary resources_;
};

TEST_F(TextShowing, RunAdvancesByTheGlyphWidths) {
  ContentInterpreter in = run("BT /F1 10 Tf (AA) Tj ET");
  ASSERT_EQ(in.output.runs.size(), 1u);
  const TextRun& run = in.output.runs[0];
  EXPECT_EQ(run.text, "AA");
  EXPECT_EQ(run.font_name, "Test");
  EXPECT_EQ(run.x, 0);
  EXPECT_EQ(run.y, 0);
  EXPECT_DOUBLE_EQ(run.width, 12);
  EXPECT_DOUBLE_EQ(run.size, 10);
  EXPECT_EQ(run.angle, 0);
  EXPECT_EQ(run.horizontal_scale, 1);
  EXPECT_FALSE(run.bold || run.italic || run.underline || run.explicit_spacing);
  EXPECT_DOUBLE_EQ(in.text_matrix.e, 12);
}

TEST_F(TextShowing, SpacingAndScaleEnterEveryAdvance) {
  ContentInterpreter in = run("BT /F1 10 Tf 1 Tc 50 Tz (AA) Tj ET");
  ASSERT_EQ(in.output.runs.size(), 1u);
  EXPECT_DOUBLE_EQ(in.output.runs[0].width, 7); // (6 + 1) x 0.5 twice
  EXPECT_DOUBLE_EQ(in.output.runs[0].char_spacing, 0.5);
  EXPECT_DOUBLE_EQ(in.output.runs[0].horizontal_scale, 0.5);
  EXPECT_DOUBLE_EQ(in.text_matrix.e, 7);
}

TEST_F(TextShowing, WordSpacingOnlyForTheOneByteSpace) {
  ContentInterpreter simple = run("BT /F1 10 Tf 2 Tw (A A) Tj ET");
  ASSERT_EQ(simple.output.runs.size(), 1u);
  EXPECT_DOUBLE_EQ(simple.output.runs[0].width, 6 + (2.5 + 2) + 6);

  // The two-byte code 0020 of a composite font takes no word spacing.
  ContentInterpreter composite = run("BT /F2 10 Tf 2 Tw <004100200041> Tj ET");
  ASSERT_EQ(composite.output.runs.size(), 1u);
  EXPECT_EQ(composite.output.runs[0].text, "A A");
  EXPECT_DOUBLE_EQ(composite.output.runs[0].width, 6 + 2.5 + 6);

  // The quote operator sets both spacings first.
  ContentInterpreter quoted = run("BT /F1 10 Tf 20 TL 2 1 (A A) \" ET");
  ASSERT_EQ(quoted.output.runs.size(), 1u);
  EXPECT_DOUBLE_EQ(quoted.output.runs[0].width, 7 + (2.5 + 1 + 2) + 7);
  EXPECT_DOUBLE_EQ(quoted.output.runs[0].y, -20);
}

TEST_F(TextShowing, ArrayNumbersMoveBetweenRuns) {
  ContentInterpreter in = run("BT /F1 10 Tf [(A) -500 (B) /x 250] TJ ET");
  ASSERT_EQ(in.output.runs.size(), 2u);
  EXPECT_EQ(in.output.runs[0].text, "A");
  EXPECT_EQ(in.output.runs[1].text, "B");
  EXPECT_DOUBLE_EQ(in.output.runs[1].x - in.output.runs[0].x, 6 + 5);
  EXPECT_DOUBLE_EQ(in.text_matrix.e, 11 + 7 - 2.5);
}

// Arrays of strings and numbers before TJ are shown from their tokens; others
// are read as operands first. Both ways must show the same.
TEST_F(TextShowing, TextArraysShowAlikeWhateverElseTheyHold) {
  struct Case {
    std::string_view direct;
    std::string_view as_operand; // the same text, read as an operand
  } cases[] = {
      {"[(A) -500 (B) 250] TJ", "[(A) -500 (B) 250 /x] TJ"},
      {"[(A) foo -500 >> (B)] TJ", "[(A) -500 (B) null] TJ"},
      {"[<41> (B\\101)] TJ", "[<41> (B\\101) true] TJ"},
      {"[] TJ (B) Tj", "[/x] TJ (B) Tj"},
      // An array no TJ follows is an operand of its own operator.
      {"[(A)] Tj (B) Tj", "(B) Tj"},
      {"[(A) 5] 0 d (B) Tj", "[5 (A)] 0 d (B) Tj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direct);
    const ContentInterpreter direct = run("BT /F1 10 Tf " + std::string(c.direct) + " ET");
    const ContentInterpreter operand = run("BT /F1 10 Tf " + std::string(c.as_operand) + " ET");
    ASSERT_EQ(direct.output.runs.size(), operand.output.runs.size());
    for (std::size_t i = 0; i < direct.output.runs.size(); ++i) {
      EXPECT_EQ(direct.output.runs[i].text, operand.output.runs[i].text);
      EXPECT_EQ(direct.output.runs[i].x, operand.output.runs[i].x);
    }
    EXPECT_EQ(direct.text_matrix.e, operand.text_matrix.e);
    EXPECT_EQ(direct.state.dashed, operand.state.dashed);
  }
  // Without a font nothing is shown and the numbers do not move the text.
  const ContentInterpreter no_font = run("BT [(A) -500] TJ ET");
  EXPECT_TRUE(no_font.output.runs.empty());
  EXPECT_EQ(no_font.text_matrix.e, 0);
  // An array the content ends inside shows nothing.
  EXPECT_TRUE(run("BT /F1 10 Tf [(A) -500").output.runs.empty());
}

TEST_F(TextShowing, RotatedAndScaledMatrices) {
  struct Case {
    std::string_view setup;
    double angle;
    double size;
    double x, y;
    double width;
  } cases[] = {
      {"0 1 -1 0 100 200 Tm", 90, 10, 100, 200, 12},
      {"-1 0 0 -1 100 200 Tm", 180, 10, 100, 200, 12},
      {"2 0 0 3 0 0 Tm", 0, 30, 0, 0, 24},
      {"1 0 0 1 5 7 Tm 5 Ts", 0, 10, 5, 12, 12}, // the rise lifts the origin
  };
  for (const Case& c : cases) {
    ContentInterpreter in = run("BT /F1 10 Tf " + std::string(c.setup) + " (AA) Tj ET");
    ASSERT_EQ(in.output.runs.size(), 1u) << c.setup;
    const TextRun& run = in.output.runs[0];
    EXPECT_NEAR(run.angle, c.angle, 1e-12) << c.setup;
    EXPECT_NEAR(run.size, c.size, 1e-12) << c.setup;
    EXPECT_NEAR(run.x, c.x, 1e-12) << c.setup;
    EXPECT_NEAR(run.y, c.y, 1e-12) << c.setup;
    EXPECT_NEAR(run.width, c.width, 1e-12) << c.setup;
  }

  // An angle within 0.01 of a whole degree is reported as that degree.
  auto angle_of = [this](double degrees) {
    const double r = degrees / 57.29577951308232;
    const std::string tm = std::to_string(std::cos(r)) + " " + std::to_string(std::sin(r)) + " " +
                           std::to_string(-std::sin(r)) + " " + std::to_string(std::cos(r));
    ContentInterpreter in = run("BT /F1 10 Tf " + tm + " 0 0 Tm (A) Tj ET");
    return in.output.runs.at(0).angle;
  };
  EXPECT_EQ(angle_of(89.995), 90);
  EXPECT_NEAR(angle_of(89.98), 89.98, 1e-4);
  EXPECT_EQ(angle_of(-45.004), -45);

  // The current transformation enters the device values too.
  ContentInterpreter cm = run("2 0 0 2 10 10 cm BT /F1 10 Tf 1 Tc (A) Tj ET");
  ASSERT_EQ(cm.output.runs.size(), 1u);
  EXPECT_DOUBLE_EQ(cm.output.runs[0].size, 20);
  EXPECT_DOUBLE_EQ(cm.output.runs[0].char_spacing, 2);
  EXPECT_DOUBLE_EQ(cm.output.runs[0].width, 14);
  EXPECT_DOUBLE_EQ(cm.output.runs[0].x, 10);
}

TEST_F(TextShowing, ClipBoxDropsGlyphsByTheirAdvanceMidpoint) {
  // A glyph advances 6, so its midpoint lies 3 to the right of its origin.
  ContentInterpreter edge = run("0 0 100 100 re W n BT /F1 10 Tf 97.4 50 Td (A) Tj "
                                "1 0 0 1 97.6 50 Tm (A) Tj ET");
  ASSERT_EQ(edge.output.runs.size(), 1u);
  EXPECT_DOUBLE_EQ(edge.output.runs[0].x, 97.4);

  ContentInterpreter partial = run("0 0 100 100 re W n BT /F1 10 Tf -6 50 Td (ABA) Tj ET");
  ASSERT_EQ(partial.output.runs.size(), 1u);
  EXPECT_EQ(partial.output.runs[0].text, "BA"); // the first A's midpoint lies at -3
  EXPECT_DOUBLE_EQ(partial.output.runs[0].x, 0);
  EXPECT_DOUBLE_EQ(partial.output.runs[0].width, 13);
  EXPECT_DOUBLE_EQ(partial.text_matrix.e, -6 + 19);

  ContentInterpreter outside = run("0 0 100 100 re W n BT /F1 10 Tf 200 50 Td (AB) Tj ET");
  EXPECT_TRUE(outside.output.runs.empty());
  EXPECT_DOUBLE_EQ(outside.text_matrix.e, 213);
}

TEST_F(TextShowing, InvisibleTextMovesButRecordsNothing) {
  for (std::string_view mode : {"3", "7"}) {
    ContentInterpreter in = run("BT /F1 10 Tf " + std::string(mode) +
                                " Tr (AB) Tj /F3 10 Tf "
                                "<0021> Tj ET");
    EXPECT_TRUE(in.output.runs.empty()) << mode;
    EXPECT_TRUE(in.output.paths.empty()) << mode;
    EXPECT_GT(in.text_matrix.e, 13) << mode;
  }
}

TEST_F(TextShowing, InvisibleTextGivesMarkedRunsWhenAsked) {
  // As visible text would be placed, marked invisible; an outline font still
  // paints nothing and has no text. Visible text stays unmarked.
  for (std::string_view mode : {"3", "7"}) {
    ContentInterpreter in = run("BT /F1 10 Tf 100 50 Td " + std::string(mode) +
                                    " Tr (AB) Tj /F3 10 Tf <0021> Tj /F1 10 Tf 0 Tr (A) Tj ET",
                                true);
    ASSERT_EQ(in.output.runs.size(), 2u) << mode;
    const TextRun& hidden = in.output.runs[0];
    EXPECT_EQ(hidden.text, "AB");
    EXPECT_TRUE(hidden.invisible);
    EXPECT_DOUBLE_EQ(hidden.x, 100);
    EXPECT_DOUBLE_EQ(hidden.y, 50);
    EXPECT_DOUBLE_EQ(hidden.width, 13);
    EXPECT_FALSE(hidden.bold);
    EXPECT_FALSE(in.output.runs[1].invisible);
    EXPECT_TRUE(in.output.paths.empty()) << mode;
  }
}

TEST_F(TextShowing, OneGlyphForSeveralRightToLeftLettersGoesInShownOrder) {
  // "بلا" shown left to right: the ligature, then beh. Its letters go into the
  // run as shown (alef, lam), as every other glyph does; a Latin ligature stays.
  ContentInterpreter in = run("BT /F7 10 Tf <010203> Tj ET");
  ASSERT_EQ(in.output.runs.size(), 1u);
  EXPECT_EQ(in.output.runs[0].text, "\u0627\u0644\u0628fi");
}

TEST_F(TextShowing, FillAndStrokeWithAHeavyLineIsBold) {
  struct Case {
    std::string_view setup;
    bool bold;
  } cases[] = {
      {"2 Tr 1 w", true},  {"2 Tr 0.1 w", false}, {"6 Tr 0.12 w", true},
      {"1 Tr 5 w", false}, {"0 Tr 5 w", false},   {"2 Tr 0.1 w 0 2 -2 0 0 0 cm", false},
  };
  for (const Case& c : cases) {
    ContentInterpreter in = run(std::string(c.setup) + " BT /F1 12 Tf (A) Tj ET");
    ASSERT_EQ(in.output.runs.size(), 1u) << c.setup;
    EXPECT_EQ(in.output.runs[0].bold, c.bold) << c.setup;
  }
  // The line width is compared with the device size, which the text matrix scales.
  ContentInterpreter small = run("2 Tr 0.1 w BT /F1 12 Tf 0.5 0 0 0.5 0 0 Tm (A) Tj ET");
  ASSERT_EQ(small.output.runs.size(), 1u);
  EXPECT_TRUE(small.output.runs[0].bold);
}

TEST_F(TextShowing, RunColourIsNotBlendedButOutlinesAre) {
  ContentInterpreter in = run("/G2 gs 0 g BT /F1 10 Tf (A) Tj /F3 10 Tf <0021> Tj ET");
  ASSERT_EQ(in.output.runs.size(), 1u);
  EXPECT_EQ(in.output.runs[0].color, (Rgb{0, 0, 0}));
  ASSERT_EQ(in.output.paths.size(), 1u);
  EXPECT_EQ(in.output.paths[0].fill_color, (Rgb{128, 128, 128}));
}

TEST_F(TextShowing, OutlineFontsPaintOneFilledPathPerString) {
  ContentInterpreter in = run("0 0 1 rg 1 0 0 1 10 0 cm BT /F3 20 Tf 1 Tr 5 w <00210022> Tj "
                              "<0021> Tj ET 0 0 m 1 1 l S");
  EXPECT_TRUE(in.output.runs.empty());
  ASSERT_EQ(in.output.paths.size(), 3u);
  const PaintedPath& path = in.output.paths[0];
  EXPECT_TRUE(path.fill);
  EXPECT_FALSE(path.stroke || path.even_odd || path.dashed);
  EXPECT_EQ(path.line_width, 1.0);
  EXPECT_EQ(path.fill_color, (Rgb{0, 0, 255}));
  EXPECT_EQ(path.stroke_color, (Rgb{0, 0, 0}));
  EXPECT_EQ(path.seq, 1u);
  EXPECT_EQ(in.output.paths[1].seq, 2u);
  EXPECT_EQ(in.output.paths[2].seq, 3u);

  // The outline is the glyph's, scaled by the font size and moved by the ctm.
  const std::shared_ptr<const Font> font = load_font(in, "F3");
  ASSERT_TRUE(font && font->outline_glyphs);
  std::vector<Subpath> glyph;
  ASSERT_TRUE(font->glyph_outline(0x21, glyph));
  const PathSegment& g = glyph.at(0).segments.at(0);
  const PathSegment& d = in.output.paths[0].subpaths.at(0).segments.at(0);
  EXPECT_DOUBLE_EQ(d.x, 10 + g.x * 0.001 * 20);
  EXPECT_DOUBLE_EQ(d.y, g.y * 0.001 * 20);
  EXPECT_EQ(in.output.paths[1].subpaths.size(), glyph.size());
  // Two glyphs of the default width 1000 moved the second string 40 on.
  EXPECT_DOUBLE_EQ(in.output.paths[1].subpaths.at(0).segments.at(0).x, 50 + g.x * 0.001 * 20);
}

TEST_F(TextShowing, ExtGStateClampsOpacities) {
  ContentInterpreter in = run("/G1 gs");
  EXPECT_EQ(in.state.fill_alpha, 1);
  EXPECT_EQ(in.state.stroke_alpha, 0);
  ContentInterpreter other = run("/G2 gs /Missing gs");
  EXPECT_EQ(other.state.fill_alpha, 0.5);
  EXPECT_EQ(other.state.stroke_alpha, 1);
}

TEST_F(TextShowing, MissingFontShowsNothingAndIsRemembered) {
  ContentInterpreter in = run("BT /F9 12 Tf (x) Tj [(x) 100] TJ ET");
  EXPECT_TRUE(in.output.runs.empty());
  EXPECT_EQ(in.text_matrix, Matrix::identity());
  EXPECT_EQ(in.state.font_size, 12);
  ASSERT_TRUE(in.font_cache.contains("F9"));
  EXPECT_EQ(in.font_cache.at("F9"), nullptr);

  // The quote operators still move to the next line.
  ContentInterpreter quote = run("BT /F9 12 Tf 14 TL (x) ' ET");
  EXPECT_EQ(quote.text_matrix.f, -14);
  EXPECT_TRUE(quote.output.runs.empty());

  // Without a font, text before Tf shows nothing either.
  EXPECT_TRUE(run("BT (AB) Tj ET").output.runs.empty());
}

TEST_F(TextShowing, RunTextIsCappedButEveryGlyphAdvances) {
  // 2048 codes of 32 KiB each would make 64 MiB of text.
  std::string content = "BT /F5 1 Tf <";
  for (int i = 0; i < 2048; ++i)
    content += "01";
  ContentInterpreter in = run(content + "> Tj ET");
  ASSERT_EQ(in.output.runs.size(), 1u);
  EXPECT_EQ(in.output.runs[0].text.size(), std::size_t{16} << 20);
  EXPECT_DOUBLE_EQ(in.text_matrix.e, 2048 * 0.5); // missing width 500 each
}

// A page records within kPageRecordBytes: a run (its record and any text
// beyond the inline buffer) or a path that would pass what is left is left out,
// while a smaller record after it may still fit.
TEST_F(TextShowing, PageRecordBudgetLeavesOutWhatPassesIt) {
  ContentInterpreter in(file_.get(), resources_);
  in.record_bytes_left = 3 * sizeof(TextRun) + 10;
  run_content(in, as_bytes("BT /F1 10 Tf (A) Tj (AB) Tj (B) Tj (A) Tj ET 0 0 m 9 9 l S"), 0);
  ASSERT_EQ(in.output.runs.size(), 3u);
  EXPECT_EQ(in.output.runs[2].text, "B");
  EXPECT_TRUE(in.output.paths.empty());
  EXPECT_EQ(in.record_bytes_left, 10u);
  EXPECT_EQ(in.output.paint_seq, 0u); // a refused path takes no number
  // Runs of one font share one copy of its name.
  EXPECT_EQ(in.output.runs[0].font_name.data(), in.output.runs[2].font_name.data());

  // A long text pays for its buffer; the short run after it still fits.
  ContentInterpreter long_text(file_.get(), resources_);
  long_text.record_bytes_left = sizeof(TextRun) + 1000;
  run_content(long_text, as_bytes("BT /F5 10 Tf <01> Tj /F1 10 Tf (A) Tj ET"), 0);
  ASSERT_EQ(long_text.output.runs.size(), 1u);
  EXPECT_EQ(long_text.output.runs[0].text, "A");

  // Paths pay for their records, subpaths and segments.
  ContentInterpreter paths(file_.get(), resources_);
  paths.record_bytes_left = sizeof(PaintedPath) + 4 * sizeof(PathSegment) + 2 * sizeof(Subpath);
  run_content(paths, as_bytes("0 0 m 1 1 l S 0 0 m 1 1 l 2 2 l 3 3 l 4 4 l S"), 0);
  ASSERT_EQ(paths.output.paths.size(), 1u);
  EXPECT_EQ(paths.output.paths[0].seq, 1u);
}

TEST_F(TextShowing, FontObjectsAreBuiltOncePerFile) {
  ContentInterpreter first = run("BT /F1 10 Tf (A) Tj /F4 10 Tf (B) Tj ET");
  ContentInterpreter second = run("BT /F1 10 Tf (A) Tj ET");
  const auto f1 = first.font_cache.at("F1");
  const auto f4 = first.font_cache.at("F4");
  ASSERT_TRUE(f1 && f4);
  // Another content scope on the same file gets the very same record.
  EXPECT_EQ(second.font_cache.at("F1"), f1);
  // The same object under another name is a record of its own name.
  EXPECT_NE(f4, f1);
  EXPECT_EQ(f4->resource_name, "F4");
  EXPECT_EQ(f1->resource_name, "F1");
  EXPECT_EQ(f4->base_font, "Test");
  EXPECT_EQ(font_records(*file_).object_count(), 1u);

  // An outline font's program is shared between the records too.
  ContentInterpreter a = run("BT /F3 10 Tf ET");
  ContentInterpreter b = run("BT /F3 10 Tf ET");
  EXPECT_EQ(a.font_cache.at("F3")->cff, b.font_cache.at("F3")->cff);
}

TEST_F(TextShowing, FontWithoutBaseFontIsNamedAfterEachResourceName) {
  // The name gives the base font, and with it the style and the width estimate.
  ContentInterpreter in = run("BT /F6 10 Tf (A) Tj /Arial-Bold 10 Tf (A) Tj ET");
  ASSERT_EQ(in.output.runs.size(), 2u);
  EXPECT_EQ(in.output.runs[0].font_name, "F6");
  EXPECT_FALSE(in.output.runs[0].bold);
  EXPECT_DOUBLE_EQ(in.output.runs[0].width, 5); // the missing width
  EXPECT_EQ(in.output.runs[1].font_name, "Arial-Bold");
  EXPECT_TRUE(in.output.runs[1].bold);
  EXPECT_DOUBLE_EQ(in.output.runs[1].width, 7.22); // Helvetica-Bold A
  // The same in the opposite order, in another scope of the same file.
  ContentInterpreter other = run("BT /Arial-Bold 10 Tf (A) Tj /F6 10 Tf (A) Tj ET");
  ASSERT_EQ(other.output.runs.size(), 2u);
  EXPECT_EQ(other.output.runs[0].font_name, "Arial-Bold");
  EXPECT_EQ(other.output.runs[1].font_name, "F6");
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

// 500 pages, each with resources of its own that name one embedded TrueType
// font object: the font is built once and every page shares its program bytes.
TEST(TextFonts, PagesShareOneEmbeddedProgram) {
  constexpr int kPages = 500;
  test::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < kPages; ++i)
    kids += std::to_string(100 + i) + " 0 R ";
  pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  pdf.object(10, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 65 "
                 "/Widths [684] /FontDescriptor 11 0 R >>");
  pdf.object(11, "<< /Type /FontDescriptor /FontName /DejaVuSans /FontFile2 12 0 R >>");
  // A small sfnt program made large by padding after its tables.
  Bytes program = fixture_bytes("sfnt/dejavu_sans.ttf");
  program.resize(program.size() + (std::size_t{8} << 20));
  pdf.stream(12, "", program, {.flate = true});
  pdf.stream(13, "", "BT /F1 12 Tf (A) Tj ET");
  for (int i = 0; i < kPages; ++i) {
    pdf.object(static_cast<std::uint32_t>(100 + i),
               "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /Resources << /Font << /F1 10 0 R "
               ">> >> >>");
  }
  pdf.finish("/Root 1 0 R");
  auto file = PdfFile::from_bytes("pages.pdf", pdf.bytes());
  ASSERT_TRUE(file.has_value());
  const std::vector<Page> pages = collect_pages(*file);
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages));

  std::vector<EmbeddedFont> kept; // as the page results keep them
  for (const Page& page : pages) {
    ContentInterpreter in(&*file, page.resources);
    run_content(in, page_content(page, *file), 0);
    ASSERT_EQ(in.output.runs.size(), 1u);
    const std::shared_ptr<const Font>& font = in.font_cache.at("F1");
    ASSERT_TRUE(font && font->embedded);
    kept.push_back(*font->embedded);
  }
  EXPECT_EQ(font_records(*file).object_count(), 1u);
  EXPECT_EQ(kept.front().program.get(), program);
  for (const EmbeddedFont& font : kept)
    EXPECT_TRUE(font.program.shares_with(kept.front().program));
}

} // namespace
} // namespace tolvex
