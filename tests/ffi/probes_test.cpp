// The document and per-page probes, called as a host calls them, and the text
// and character counts they report.
#include <gtest/gtest.h>

#include <string>

#include "ffi/probes.h"
#include "library.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::TempDir;

using ProbeFunction = char*(const char*, const char*);

// A probe's text, released again; "<null>" for a failure.
std::string probe(ProbeFunction* function, const char* path, const char* password = nullptr) {
  char* json = function(path, password);
  // The last error is not read here, so a test can look at it after the probe has returned.
  if (json == nullptr) return "<null>";
  std::string text = json;
  TOLVEX_EXPORT(tolvex_string_free)(json);
  return text;
}

// Pages take the object numbers from 3 upwards and the information dictionary takes 20, so count
// must stay at 17 or below or the numbers would collide. For a count of 2, /Kids becomes "3 0 R 4
// 0 R ".
Bytes pages_pdf(int count) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < count; ++i)
    kids += std::to_string(3 + i) + " 0 R ";
  pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; ++i) {
    pdf.object(static_cast<std::uint32_t>(3 + i), "<< /Type /Page /Parent 2 0 R >>");
  }
  pdf.object(20, "<< /Title (Pages \\\\ \"quoted\") /Producer (tests) >>");
  pdf.finish("/Root 1 0 R /Info 20 0 R");
  return pdf.bytes();
}

// Builds the expected document probe from the summary probe instead of spelling it out, so the two
// must stay equal up to the added member. A document without pages also reports an empty
// first_text rather than failing.
TEST(Probes, DocumentProbeIsTheSummaryWithTheFirstText) {
  TempDir dir;
  for (int count : {0, 2}) {
    const std::string path = dir.write("doc" + std::to_string(count) + ".pdf", pages_pdf(count));
    std::string summary = probe(TOLVEX_EXPORT(tolvex_probe_summary_json), path.c_str());
    ASSERT_EQ(summary.back(), '}');
    // Takes off the closing brace that was just checked, so that one more member can be appended.
    summary.pop_back();
    EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_json), path.c_str()),
              summary + ",\"first_text\":\"\"}");
    // In the JSON the single backslash of the title is doubled and its quotes are escaped. Having
    // no /Author gives an empty string.
    EXPECT_NE(summary.find("\"title\":\"Pages \\\\ \\\"quoted\\\"\",\"author\":\"\""),
              std::string::npos)
        << summary;
  }
}

TEST(Probes, PagesProbeListsEveryPage) {
  TempDir dir;
  const std::string none = dir.write("none.pdf", pages_pdf(0));
  const std::string three = dir.write("three.pdf", pages_pdf(3));
  // A document without pages gives an empty list, not NULL.
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_pages_json), none.c_str()), "{\"pages\":[]}");
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_pages_json), three.c_str(), ""),
            "{\"pages\":[{\"page\":1,\"characters\":0,\"images\":0},"
            "{\"page\":2,\"characters\":0,\"images\":0},"
            "{\"page\":3,\"characters\":0,\"images\":0}]}");
}

// Pictures count when they are placed and decode: not the one clipped away,
// the one without a size or the one whose samples fall short.
TEST(Probes, PagesProbeCountsThePicturesThatDecode) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  // Both pages share these resources, so their counts differ only through what their content
  // streams draw.
  const std::string resources = "/Resources << /XObject << /Im 7 0 R /Bad 8 0 R /Short 9 0 R "
                                "/Jpeg 10 0 R >> /Font << /F1 11 0 R >> >>";
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R " +
                    resources + " >>");
  pdf.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R " +
                    resources + " >>");
  // Page 1 counts 4: /Im twice in the open, /Jpeg, and the inline picture of one grey sample. The
  // third /Im covers 200 to 300 in both directions while the clip ends at 10, so nothing of it
  // shows. /Bad and /Short are drawn but do not count.
  pdf.stream(5, "",
             "q 100 0 0 100 0 0 cm /Im Do Q q 50 0 0 50 300 300 cm /Im Do /Bad Do /Short Do "
             "/Jpeg Do Q q 0 0 10 10 re W n 100 0 0 100 200 200 cm /Im Do Q "
             "q 20 0 0 20 400 400 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x40 EI Q",
             {.flate = true});
  // "Two words" gives 8 characters because the space is left out. The same /Im counts again here,
  // since counts are kept per page.
  pdf.stream(6, "", "BT /F1 12 Tf 72 700 Td (Two words) Tj ET q 9 0 0 9 0 0 cm /Im Do Q");
  // 2 x 2 grey samples of 8 bits need exactly the 4 bytes given.
  pdf.stream(7, "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
             Bytes(4, 0x80), {.flate = true});
  pdf.stream(8, "/Subtype /Image /Width 0 /Height 1 /BitsPerComponent 8", "x");
  // Two RGB samples of 8 bits need 6 bytes, but the stream holds 3.
  pdf.stream(9, "/Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             "abc");
  // The bytes are no real JPEG, yet the picture is part of the 4: for this filter the count does
  // not depend on decoding the samples.
  pdf.stream(10, "/Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
             "data kept as it stands");
  pdf.object(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.finish("/Root 1 0 R");
  TempDir dir;
  const std::string path = dir.write("pictures.pdf", pdf.bytes());
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_pages_json), path.c_str()),
            "{\"pages\":[{\"page\":1,\"characters\":0,\"images\":4},"
            "{\"page\":2,\"characters\":8,\"images\":1}]}");
}

// Runs both probes through the same three failures. The second call has a bad password and a path
// that does not exist, and the password error must win, so the arguments are checked before the
// file is opened.
TEST(Probes, FailuresGiveNullAndTheLastError) {
  TempDir dir;
  const std::string missing = dir.file("missing.pdf");
  for (ProbeFunction* function :
       {TOLVEX_EXPORT(tolvex_probe_json), TOLVEX_EXPORT(tolvex_probe_pages_json)}) {
    EXPECT_EQ(probe(function, nullptr), "<null>");
    EXPECT_STREQ(TOLVEX_EXPORT(tolvex_last_error)(), "null string argument");
    EXPECT_EQ(probe(function, missing.c_str(), "\xC3"), "<null>");
    EXPECT_STREQ(TOLVEX_EXPORT(tolvex_last_error)(), "incomplete utf-8 byte sequence from index 0");
    EXPECT_EQ(probe(function, missing.c_str()), "<null>");
    EXPECT_EQ(std::string(TOLVEX_EXPORT(tolvex_last_error)()),
              "io error: PDF file not found: " + missing);
  }
}

TEST(Probes, EncryptedDocumentReportsItselfWithEitherPassword) {
  const std::string dir = std::string(TOLVEX_FIXTURES_DIR) + "/encrypted/";
  // The pairs deduce to two const char pointers whatever the length of the literals, which lets
  // them share one braced list.
  for (auto [name, password] :
       {std::pair{"aes-256-r6-empty-user.pdf", ""}, std::pair{"aes-256-r6.pdf", "user"},
        std::pair{"rc4-128-r3.pdf", "user"}}) {
    const std::string path = dir + name;
    const std::string json = probe(TOLVEX_EXPORT(tolvex_probe_json), path.c_str(), password);
    // The search text spans two members, so it also fixes that first_text comes directly after
    // is_encrypted. The message prints the JSON and the last error, because a failed probe yields
    // only "<null>".
    EXPECT_NE(json.find("\"is_encrypted\":true,\"first_text\":"), std::string::npos)
        << name << ": " << json << " " << TOLVEX_EXPORT(tolvex_last_error)();
  }
}

std::string fixture(const char* name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/layout/" + name;
}

TEST(Probes, RealFilesGiveTheirFirstPageTextAndCounts) {
  const std::string reportlab = fixture("reportlab-lines.pdf");
  // The whole JSON is compared, so the order of the lines counts too. Text standing side by side
  // in two columns is joined into one line with a space, and the lines are separated by escaped
  // line feeds. The path is inserted without escaping, so the fixtures folder must not need any.
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_json), reportlab.c_str()),
            "{\"path\":\"" + reportlab +
                "\",\"version\":\"1.3\",\"pages\":3,\"title\":\"Layout lines\","
                "\"author\":\"tolvex tests\",\"producer\":\"ReportLab PDF Library - "
                "www.reportlab.com\",\"is_encrypted\":false,\"first_text\":\"Quarterly report\\n"
                "Fake bold heading\\nalpha beta tightly\\nLeft column row 1 Right column row 1\\n"
                "Left column row 2 Right column row 2\\nLeft column row 3 Right column row 3\\n"
                "E = mc2\\nsmall print\\nSideways label\\nDiagonal text\\nColumn A\\n"
                "Column B\"}");

  // 15 + 15 + 16 + 3 x 29 + 5 + 10 + 13 + 12 + 7 + 7 on the first page; the
  // scan and the captioned scan hold one picture each.
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_pages_json), reportlab.c_str()),
            "{\"pages\":[{\"page\":1,\"characters\":187,\"images\":0},"
            "{\"page\":2,\"characters\":0,\"images\":1},"
            "{\"page\":3,\"characters\":18,\"images\":1}]}");

  // Characters without white space: 20 + 17 + 10 + 16 + 20 on the ghostscript
  // page; 18 + 25 + 9 + 8 + 6 + 12 on the LibreOffice page.
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_pages_json), fixture("gs-lines.pdf").c_str()),
            "{\"pages\":[{\"page\":1,\"characters\":83,\"images\":0}]}");
  EXPECT_EQ(probe(TOLVEX_EXPORT(tolvex_probe_pages_json), fixture("libreoffice-lines.pdf").c_str()),
            "{\"pages\":[{\"page\":1,\"characters\":78,\"images\":0}]}");
}

TEST(Probes, FirstTextOfALongPageStopsAtFiveHundredCharacters) {
  // 30 lines of 53 characters; the 500th character, counting the line feeds,
  // is the 14th of line 10, an accented letter.
  std::string text;
  for (int n = 1; n <= 30; ++n) {
    // The leading zero keeps the lines equally long, which the count of 53 relies on. Nine lines
    // with their line feeds make 9 x 54 = 486 characters, and 14 more reach 500.
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    if (n > 1) text += "\n";
    text += number + " Cr\u00e8me br\u00fbl\u00e9e, na\u00efve caf\u00e9: line " + number +
            " of the long page";
  }
  std::size_t end = 0;
  for (std::size_t characters = 0; characters < 500; ++characters) {
    // Steps over one character: its first byte, then any continuation bytes, which have the form
    // 10xxxxxx. An accented letter such as C3 A9 moves end by 2 but counts once.
    do
      ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
  }
  const std::string first = text.substr(0, end);
  // Checks the test's own arithmetic before the export is called, so a slip in the loop is not
  // mistaken for a wrong cut.
  ASSERT_TRUE(first.ends_with("\n10 Cr\u00e8me br\u00fbl\u00e9"));

  const std::string path = fixture("reportlab-long.pdf");
  const std::string json = probe(TOLVEX_EXPORT(tolvex_probe_json), path.c_str());
  std::string quoted = first;
  // Turns each line feed into the two characters JSON uses for it. The search goes on 2 further,
  // just behind the replacement.
  for (std::size_t at = 0; (at = quoted.find('\n', at)) != std::string::npos; at += 2) {
    quoted.replace(at, 1, "\\n");
  }
  // Only the end is compared; the closing quote directly after the prefix shows that nothing
  // follows the 500th character.
  EXPECT_TRUE(json.ends_with(",\"first_text\":\"" + quoted + "\"}")) << json;
}

// Builds a layout that has line texts and nothing else; the other members keep their defaults.
// That is enough for the two functions tested below, which are called directly and not through the
// library.
PageLayout page_of(std::initializer_list<const char*> texts) {
  PageLayout page;
  for (const char* text : texts) {
    TextLine line;
    line.text = text;
    page.lines.push_back(std::move(line));
  }
  return page;
}

TEST(ProbeText, FirstTextIsCutAtFiveHundredCharacters) {
  // Two lines of 300: the LF between them counts, so 199 of the second remain.
  const std::string a(300, 'a');
  const std::string b(300, 'b');
  std::string text = page_text_prefix(page_of({a.c_str(), b.c_str()}), kProbeTextCharacters);
  EXPECT_EQ(text, a + "\n" + std::string(199, 'b'));

  // Multi-byte characters are counted as characters and never cut.
  std::string wide;
  for (int i = 0; i < 600; ++i)
    wide += "\xE4\xB8\xAD"; // U+4E2D
  text = page_text_prefix(page_of({wide.c_str()}), kProbeTextCharacters);
  // 500 characters of three bytes each make 1500 bytes, out of the 1800 put in.
  EXPECT_EQ(text.size(), 1500u);

  // A cut right after a line ends leaves out the LF that would follow.
  const std::string exact(500, 'x');
  EXPECT_EQ(page_text_prefix(page_of({exact.c_str(), "more"}), kProbeTextCharacters), exact);
  // A page below the limit comes back whole, with a line feed between the lines and none after the
  // last.
  EXPECT_EQ(page_text_prefix(page_of({"one", "two"}), kProbeTextCharacters), "one\ntwo");
  EXPECT_EQ(page_text_prefix(page_of({}), kProbeTextCharacters), "");
}

TEST(ProbeText, CharactersLeaveOutWhiteSpace) {
  // What counts as white space goes beyond ASCII: U+00A0, U+3000, U+202F and U+0085 are left out,
  // but the zero-width U+200B counts. So "x", U+00A0, "y" gives 2, and the same with U+200B gives
  // 3. The count is in characters, not bytes: the last case has six bytes and gives 2.
  struct Case {
    const char* text;
    std::uint64_t characters;
  };
  for (Case c : {Case{"   ", 0}, Case{"a b\tc", 3}, Case{"x\xC2\xA0y", 2}, // U+00A0
                 Case{"x\xE2\x80\x8By", 3},                                // U+200B counts
                 Case{"\xE3\x80\x80\xE2\x80\xAF\xC2\x85", 0},              // U+3000 U+202F U+0085
                 Case{"\xE4\xB8\xAD\xE6\x96\x87", 2}}) {
    EXPECT_EQ(page_characters(page_of({c.text})), c.characters) << c.text;
  }
  // Lines add up, 2 + 2 = 4, and the break between them is not counted.
  EXPECT_EQ(page_characters(page_of({"ab", "c d"})), 4u);
}

} // namespace
} // namespace tolvex
