/*
 * Checks the WordprocessingML text that the writer makes from documents built in memory. A
 * document goes through body_of, which writes it, checks the fixed head and tail and returns what
 * lies between; properties_of narrows that to one paragraph's properties. The break tests take
 * their expected section text from sect_pr, so they check where it stands, while
 * SectionPropertiesInTwips pins its wording. A picture is drawn only if its run's address is in
 * the map handed to body_of, so that map is built after the runs are in place.
 */
#include "docx/document_xml.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "base/bytes.h"

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compared literally, namespace order included, so a declaration added or moved in the writer has
// to change here too.
constexpr std::string_view kDocumentStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><w:document "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";

// Start of a paragraph that the writer adds by itself. Its line is exactly 20 twips, one point, so
// it takes next to no height. The text stops inside w:pPr because section properties may follow
// there.
constexpr std::string_view kBreakParagraphStart =
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\" />";

// Cuts both fixed ends off by length, so a document without sections gives an empty string. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::string body_of(const WordDocument& document, const RunPictureMap& runs = {},
                    const std::vector<MediaItem>& media = {}) {
  const std::string xml{as_chars(write_document_xml(document, runs, {}, media))};
  EXPECT_TRUE(xml.starts_with(kDocumentStart)) << xml;
  EXPECT_TRUE(xml.ends_with("</w:body></w:document>")) << xml;
  return xml.substr(kDocumentStart.size(), xml.size() - kDocumentStart.size() -
                                               std::string_view("</w:body></w:document>").size());
}

std::string sect_pr(const WordSection& section) {
  std::string out;
  write_section_properties(out, section);
  return out;
}

// The paragraph properties of a one-paragraph document.
std::string properties_of(const WordParagraph& paragraph) {
  WordDocument document;
  // Stores the paragraph directly instead of through the builders, so negative and NaN values
  // reach the writer without being clamped first.
  std::get<ParagraphBlock>(add_section(document, 10, 10).blocks.emplace_back(ParagraphBlock{}))
      .paragraph = paragraph;
  const std::string body = body_of(document);
  // The first opening and closing tags are the right pair, since there is one paragraph and the
  // only section's properties stand outside it. The 8 below is the length of the closing tag,
  // which stays in the result.
  const auto start = body.find("<w:pPr>");
  if (start == std::string::npos) return {};
  return body.substr(start, body.find("</w:pPr>") + 8 - start);
}

std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) {
    ++n;
  }
  return n;
}

TEST(DocumentXml, DocumentWithoutSectionsHasAnEmptyBody) { EXPECT_EQ(body_of(WordDocument{}), ""); }

// Lengths are in points and a twip is a twentieth of one: 595.3 gives 11906 and a margin of 54
// gives 1080.
TEST(DocumentXml, SectionPropertiesInTwips) {
  WordSection section;
  section.page_width = 595.3;
  section.page_height = 841.9;
  section.margin_top = 72;
  section.margin_right = 54;
  section.margin_bottom = 72;
  section.margin_left = 54;
  EXPECT_EQ(sect_pr(section),
            "<w:sectPr><w:type w:val=\"nextPage\" /><w:pgSz w:w=\"11906\" w:h=\"16838\" />"
            "<w:pgMar w:top=\"1440\" w:right=\"1080\" w:bottom=\"1440\" w:left=\"1080\" "
            "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\" /></w:sectPr>");
  section.page_width = -1;
  section.margin_left = kNaN;
  EXPECT_NE(sect_pr(section).find("<w:pgSz w:w=\"0\" "), std::string::npos);
  EXPECT_NE(sect_pr(section).find("w:left=\"0\" "), std::string::npos);
}

// The last section's properties are a child of the body; those of an earlier section sit inside a
// paragraph that ends it. With break_in_last_paragraph set, the writer uses the section's own last
// paragraph if there is one, and otherwise adds one.
TEST(DocumentXml, SectionBreaks) {
  // A single section ends with the body-level properties whatever its flag.
  WordDocument single;
  WordSection& only = add_section(single, 100, 200);
  only.break_in_last_paragraph = true;
  add_paragraph(only);
  EXPECT_EQ(body_of(single), "<w:p></w:p>" + sect_pr(only));

  // The first section's last paragraph carries its properties.
  WordDocument carried;
  WordSection& first = add_section(carried, 100, 200);
  first.break_in_last_paragraph = true;
  add_paragraph(first);
  add_paragraph(first);
  add_paragraph(add_section(carried, 300, 400));
  // Looked up again by index, so that nothing depends on the reference first surviving the second
  // add_section.
  const WordSection& carrier = carried.sections[0];
  const WordSection& second = carried.sections[1];
  // The first paragraph stays bare. In the second, opening w:pPr for the section also brings the
  // autoSpace elements and default spacing, though the paragraph sets none of them.
  EXPECT_EQ(body_of(carried),
            "<w:p></w:p><w:p><w:pPr><w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />"
            "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\" />" +
                sect_pr(carrier) + "</w:pPr></w:p><w:p></w:p>" + sect_pr(second));

  // A section ending with a table, an empty section and one without the flag get
  // a break paragraph of their own.
  WordDocument separate;
  add_section(separate, 100, 200).break_in_last_paragraph = true;
  add_table(separate.sections.back(), WordTable{});
  add_section(separate, 110, 200).break_in_last_paragraph = true;
  add_paragraph(add_section(separate, 120, 200));
  add_section(separate, 130, 200);
  const WordSection& with_table = separate.sections[0];
  const WordSection& empty = separate.sections[1];
  const WordSection& unflagged = separate.sections[2];
  const WordSection& last = separate.sections[3];
  const std::string body = body_of(separate);
  const std::string breaks = std::string(kBreakParagraphStart);
  // In order: the table, a break for its section, a break for the empty section, the paragraph, a
  // break for the unflagged section, then the last section's properties in the body itself. The
  // page widths differ so that a swapped section would fail the match.
  EXPECT_NE(body.find("</w:tbl>" + breaks + sect_pr(with_table) + "</w:pPr></w:p>" + breaks +
                      sect_pr(empty) + "</w:pPr></w:p><w:p></w:p>" + breaks + sect_pr(unflagged) +
                      "</w:pPr></w:p>" + sect_pr(last)),
            std::string::npos)
      << body;
  EXPECT_TRUE(body.starts_with("<w:tbl>"));

  // The body never ends with a table: an empty line follows it.
  WordDocument table_last;
  add_table(add_section(table_last, 100, 200), WordTable{});
  const std::string ending = body_of(table_last);
  EXPECT_TRUE(
      ending.ends_with("</w:tbl>" + breaks + "</w:pPr></w:p>" + sect_pr(table_last.sections[0])))
      << ending;
}

TEST(DocumentXml, ParagraphPropertiesInOrder) {
  WordParagraph plain;
  EXPECT_EQ(properties_of(plain), "");

  WordParagraph p;
  p.space_after = 6;
  p.line_spacing = 14;
  p.line_rule = LineRule::Exact;
  p.indent_left = 36;
  p.alignment = ParagraphAlignment::Justify;
  EXPECT_EQ(properties_of(p), "<w:pPr><w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />"
                              "<w:spacing w:before=\"0\" w:after=\"120\" w:line=\"280\" "
                              "w:lineRule=\"exact\" /><w:ind w:left=\"720\" /><w:jc "
                              "w:val=\"both\" /></w:pPr>");

  // The children of w:pPr must follow the schema's sequence, so many are set at once and the text
  // is matched whole. Negative values differ by field: frame x and right indent keep their sign
  // (-5 gives -100, -3 gives -60), while tab stop, space before and left indent become 0. The
  // border is in eighths of a point, so 0.5 gives 4. Right alignment is written as left because
  // the sides swap under bidi.
  WordParagraph all;
  all.keep_next = true;
  all.frame = ParagraphFrame{-5, 10, 100, 12};
  all.bottom_border = ParagraphBorder{"a&b", 0.5};
  all.shading = "ffeeDD";
  all.tab_stops = {10, -2};
  all.bidi = true;
  all.space_before = -4;
  all.indent_left = -1;
  all.indent_right = -3;
  all.first_line_indent = 18;
  all.line_spacing = 18;
  all.line_rule = LineRule::AtLeast;
  all.alignment = ParagraphAlignment::Right;
  EXPECT_EQ(properties_of(all),
            "<w:pPr><w:keepNext /><w:framePr w:w=\"2000\" w:h=\"240\" w:hRule=\"exact\" "
            "w:wrap=\"none\" w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"-100\" w:y=\"200\" />"
            "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"a&amp;b\" />"
            "</w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFEEDD\" /><w:tabs>"
            "<w:tab w:val=\"left\" w:pos=\"200\" /><w:tab w:val=\"left\" w:pos=\"0\" /></w:tabs>"
            "<w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" /><w:bidi /><w:spacing "
            "w:before=\"0\" w:after=\"0\" w:line=\"360\" w:lineRule=\"atLeast\" /><w:ind "
            "w:left=\"0\" w:right=\"-60\" w:firstLine=\"360\" /><w:jc w:val=\"left\" /></w:pPr>");
}

TEST(DocumentXml, FramedParagraphFromTheBuilder) {
  WordDocument document;
  add_frame_paragraph(add_section(document, 100, 100), -5, 10, 100, 12);
  const std::string body = body_of(document);
  EXPECT_NE(body.find("<w:framePr w:w=\"2000\" w:h=\"240\" w:hRule=\"exact\" w:wrap=\"none\" "
                      "w:vAnchor=\"page\" w:hAnchor=\"page\" w:x=\"-100\" w:y=\"200\" />"),
            std::string::npos);
  EXPECT_NE(body.find("w:line=\"240\" w:lineRule=\"exact\" />"), std::string::npos) << body;
}

// 0.125 and 0.375 points are exact in binary and give 2.5 and 7.5 twips, real ties. Half to even
// makes them 2 and 8, where rounding half up would make 3 and 8.
TEST(DocumentXml, NumbersRoundHalfToEvenAndLimit) {
  struct Case {
    const char* what;
    WordParagraph paragraph;
    std::string_view expected;
  };
  // Starts from a default paragraph, whose line rule is Exact; that is why the exact cases set
  // only the spacing.
  const auto with = [](auto set) {
    WordParagraph p;
    set(p);
    return p;
  };
  // A line height does not fall to 0: 0.01 points is 0.2 twips, which rounds to 0 and is raised to
  // 1, and NaN ends there too. Border widths stay within 2 to 96 eighths, so 0.1 (0.8) becomes 2
  // and 20 (160) becomes 96. A NaN right indent still writes w:right, as 0, whereas an unset one
  // is left out.
  const Case cases[] = {
      {"2.5 twips", with([](auto& p) { p.space_before = 0.125; }), "w:before=\"2\""},
      {"7.5 twips", with([](auto& p) { p.space_before = 0.375; }), "w:before=\"8\""},
      {"NaN space", with([](auto& p) { p.space_after = kNaN; }), "w:after=\"0\""},
      {"auto 18", with([](auto& p) {
         p.line_spacing = 18;
         p.line_rule = LineRule::Auto;
       }),
       "w:line=\"360\" w:lineRule=\"auto\""},
      {"auto tiny", with([](auto& p) {
         p.line_spacing = 0.001;
         p.line_rule = LineRule::Auto;
       }),
       "w:line=\"1\" w:lineRule=\"auto\""},
      {"exact tiny", with([](auto& p) { p.line_spacing = 0.01; }),
       "w:line=\"1\" w:lineRule=\"exact\""},
      {"exact NaN", with([](auto& p) { p.line_spacing = kNaN; }),
       "w:line=\"1\" w:lineRule=\"exact\""},
      {"thin border", with([](auto& p) {
         p.bottom_border = ParagraphBorder{"000000", 0.1};
       }),
       "w:sz=\"2\""},
      {"NaN border", with([](auto& p) {
         p.bottom_border = ParagraphBorder{"000000", kNaN};
       }),
       "w:sz=\"2\""},
      {"thick border", with([](auto& p) {
         p.bottom_border = ParagraphBorder{"000000", 20};
       }),
       "w:sz=\"96\""},
      {"NaN right indent", with([](auto& p) { p.indent_right = kNaN; }),
       "<w:ind w:left=\"0\" w:right=\"0\" />"},
      {"first line only", with([](auto& p) { p.first_line_indent = -3; }),
       "<w:ind w:left=\"0\" w:firstLine=\"0\" />"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(properties_of(c.paragraph).find(c.expected), std::string::npos)
        << c.what << ": " << properties_of(c.paragraph);
  }
}

TEST(DocumentXml, AlignmentValues) {
  // An empty expected text means that no w:jc may appear, as for the default alignment, Left.
  const std::tuple<ParagraphAlignment, bool, std::string_view> cases[] = {
      {ParagraphAlignment::Center, false, "<w:jc w:val=\"center\" />"},
      {ParagraphAlignment::Right, false, "<w:jc w:val=\"right\" />"},
      {ParagraphAlignment::Right, true, "<w:jc w:val=\"left\" />"},
      {ParagraphAlignment::Justify, true, "<w:jc w:val=\"both\" />"},
      {ParagraphAlignment::Distribute, false, "<w:jc w:val=\"distribute\" />"},
      {ParagraphAlignment::Left, true, ""},
  };
  for (auto [alignment, bidi, expected] : cases) {
    WordParagraph p;
    p.alignment = alignment;
    p.bidi = bidi;
    const std::string properties = properties_of(p);
    if (expected.empty()) {
      EXPECT_EQ(properties.find("<w:jc"), std::string::npos);
      // Shows that w:pPr was written at all; an empty string would also pass the check above.
      EXPECT_NE(properties.find("<w:bidi />"), std::string::npos);
    } else {
      EXPECT_NE(properties.find(expected), std::string::npos) << properties;
    }
  }
}

TEST(DocumentXml, RunsAreDispatchedByKind) {
  WordDocument document;
  WordParagraph& p = add_paragraph(add_section(document, 100, 100));
  // In element text only the ampersand and the angle brackets are escaped; both kinds of quote
  // stay as they are.
  add_text_run(p, "a&<>\"'", 11, "Calibri", false, false, "000000");
  add_tab_run(p);
  add_inline_picture(p, {1, 2}, false, 10, 10, 0, 0, 0, 0, 0, false, false); // not registered
  add_inline_picture(p, {3, 4}, true, 10, 10, 0, 0, 0, 0, 0, false, false);

  const std::string body = body_of(document);
  // An unregistered picture has no part to show and writes nothing.
  EXPECT_NE(body.find("<w:t xml:space=\"preserve\">a&amp;&lt;&gt;\"'</w:t></w:r><w:r><w:tab />"
                      "</w:r></w:p>"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("<w:drawing>"), std::string::npos);

  // Registered, the picture is drawn from its media item.
  const RunPictureMap runs{{&p.runs[3], 0}};
  const std::vector<MediaItem> media{{"image1.jpg", {3, 4}, "rId101", 1}};
  const std::string drawn = body_of(document, runs, media);
  EXPECT_EQ(count(drawn, "<w:drawing><wp:inline"), 1u);
  EXPECT_NE(drawn.find("r:embed=\"rId101\""), std::string::npos);
}

TEST(DocumentXml, ShapeIdsCountAcrossSections) {
  WordDocument document;
  WordParagraph& first = add_paragraph(add_section(document, 100, 100));
  add_shape_run(first, default_drawing_shape());
  add_shape_run(first, default_drawing_shape());
  WordSection& second = add_section(document, 100, 100);
  // This paragraph stays empty: ids are used up by shapes, not by paragraphs, and do not start
  // again in a new section.
  add_paragraph(second);
  add_shape_run(add_paragraph(second), default_drawing_shape());
  const std::string body = body_of(document);
  const auto a = body.find("id=\"1000000\"");
  const auto b = body.find("id=\"1000001\"");
  const auto c = body.find("id=\"1000002\"");
  // Only c needs an assert. npos is the largest size_t, so a missing first or second id fails the
  // comparisons below.
  ASSERT_NE(c, std::string::npos) << body;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(body.find("id=\"1000003\""), std::string::npos);
}

TEST(DocumentXml, FloatingObjectsStackInDocumentOrder) {
  // Shapes and anchored pictures across sections get rising relativeHeight
  // values, so every reader draws a later object over an earlier one; an
  // inline picture takes no place in the stack.
  WordDocument document;
  WordParagraph& first = add_paragraph(add_section(document, 100, 100));
  add_shape_run(first, default_drawing_shape());
  add_anchored_picture(first, {1}, false, 10, 10, 5, 5, 0, 0, 0, 0, 0, false, false);
  add_inline_picture(first, {2}, false, 10, 10, 0, 0, 0, 0, 0, false, false);
  WordParagraph& second = add_paragraph(add_section(document, 100, 100));
  add_shape_run(second, default_drawing_shape());
  const RunPictureMap runs{{&first.runs[1], 0}, {&first.runs[2], 1}};
  const std::vector<MediaItem> media{{"image1.png", {1}, "rId101", 1},
                                     {"image2.png", {2}, "rId102", 2}};
  const std::string body = body_of(document, runs, media);
  const auto a = body.find("relativeHeight=\"1\"");
  const auto b = body.find("relativeHeight=\"2\"");
  const auto c = body.find("relativeHeight=\"3\"");
  ASSERT_NE(c, std::string::npos) << body;
  // relativeHeight stands on the element that encloses the object, so each value must come before
  // the id or relationship inside it. The second shape has id 1000001 although two pictures lie
  // between, so pictures take no shape ids.
  EXPECT_LT(a, body.find("<wp:docPr id=\"1000000\""));
  EXPECT_LT(a, b);
  EXPECT_LT(b, body.find("r:embed=\"rId101\""));
  EXPECT_LT(c, body.find("id=\"1000001\""));
  EXPECT_EQ(count(body, "relativeHeight="), 3u);
  EXPECT_EQ(count(body, "<wp:inline"), 1u);
}

} // namespace
} // namespace tolvex
