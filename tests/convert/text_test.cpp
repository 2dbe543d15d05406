// The text conversion over files made by real tools (tests/fixtures/text, with
// the scripts that made them).
#include "convert/text.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "convert/extract.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::TempDir;

std::string fixture(const std::string& name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/text/" + name;
}

Document open_fixture(const std::string& name) {
  Result<Document> document = Document::open(fixture(name));
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

std::string read_text(const std::string& path) {
  auto bytes = read_whole_file(path);
  return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
}

// Converts a fixture and gives the written text.
std::string converted(const std::string& name, const TextOptions& options = {},
                      TextReport* report = nullptr) {
  TempDir dir;
  const std::string out = dir.file("out.txt");
  Result<TextReport> result = convert_text(open_fixture(name), out, options, ConvertContext{});
  if (!result) return "<" + result.error().display() + ">";
  if (report) *report = *result;
  return read_text(out);
}

TEST(TextConversion, RecognisedTextOverAScanIsWritten) {
  // tesseract lays the words it recognised over the page image as invisible
  // text: the text conversion writes them, every other reader of the pages
  // (the Word and Excel conversions, the probes) still leaves them out.
  EXPECT_EQ(converted("scan-text-layer.pdf"),
            "Invisible words over a scan\r\nare found by the text search.");
  const std::vector<PageLayout> pages = extract_all_pages(open_fixture("scan-text-layer.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].lines.empty());
  EXPECT_EQ(pages[0].images.size(), 1u);
}

TEST(TextConversion, SymbolFontsReadThroughTheirOwnEncodings) {
  // reportlab writes the standard Symbol and ZapfDingbats fonts without an
  // encoding, and a bullet in Helvetica as code 0x7F of WinAnsiEncoding.
  EXPECT_EQ(converted("reportlab-symbols.pdf"),
            "\u03B1\u03B2\u03B3 \u00D7 \u221E \u2208 \u21D4 \u03A3\u03A0\r\n"
            "\u2713\u2714\u2460\u25A0\u2776\u2794\r\n"
            "a \u2022 bullet");
  // A CFF program's own encoding, with no encoding in the font dictionary.
  EXPECT_EQ(converted("gs-cff-builtin.pdf"), "\u2208 \u21D4 \u221E \u00D7 \u03B1\u03B2\u03B3");
}

TEST(TextConversion, PagesOfRealFilesWithEveryLineEnding) {
  TextReport report;
  EXPECT_EQ(converted("pages.pdf", {}, &report),
            "First page, first line.\r\nFirst page, second line.\r\n\r\n\r\n\r\nThird page.");
  EXPECT_EQ(report.pages, 3u);
  EXPECT_EQ(report.characters, 68u); // every character, line endings included

  const std::string letter = "Minutes of the meeting\r\nThe meeting opened at ten o'clock.\r\n"
                             "Three members sent apologies.\r\n\r\n"
                             "Second page: the budget for 2025 was approved.\r\n\r\n"
                             "Third page: the meeting closed at noon.";
  EXPECT_EQ(converted("letter.pdf"), letter);

  TextOptions options;
  options.line_ending = LineEnding::Lf;
  EXPECT_EQ(converted("pages.pdf", options),
            "First page, first line.\nFirst page, second line.\n\n\n\nThird page.");
  options.line_ending = LineEnding::Cr;
  EXPECT_EQ(converted("pages.pdf", options),
            "First page, first line.\rFirst page, second line.\r\r\r\rThird page.");
  options.line_ending = LineEnding::Crlf;
  options.keep_line_breaks = false;
  EXPECT_EQ(converted("letter.pdf", options),
            "Minutes of the meeting The meeting opened at ten o'clock. Three members sent "
            "apologies.\r\n\r\nSecond page: the budget for 2025 was approved.\r\n\r\n"
            "Third page: the meeting closed at noon.");
}

TEST(TextConversion, RightToLeftParagraphsInReadingOrder) {
  EXPECT_EQ(converted("hebrew.pdf"), "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, "
                                     "\u05D6\u05D5\u05D4\u05D9 \u05E4\u05E1\u05E7\u05D4 "
                                     "\u05D1\u05E2\u05D1\u05E8\u05D9\u05EA.\r\n"
                                     "\u05D2\u05E8\u05E1\u05D4 2.5 \u05E9\u05DC PDF "
                                     "\u05D9\u05E6\u05D0\u05D4 \u05D1\u05E9\u05E0\u05EA 2024.");
  // Every word its own string, no space glyphs: the gaps still part the words.
  EXPECT_EQ(converted("words.pdf"),
            "\u05E9\u05DC\u05D5\u05DD PDF \u05E2\u05D5\u05DC\u05DD 2024 \u05E9\u05E0\u05D4");
  // Vowel signs and points that LibreOffice sets as strings of their own stay
  // on their letters, the words stay whole, and a lam-alef ligature (one glyph
  // for two letters) reads lam, alef.
  EXPECT_EQ(converted("marks.pdf"),
            "\u062D\u064E\u0628\u064A\u0628\u064A habibi\r\n"
            "\u0643\u064E\u062A\u064E\u0628\u064E \u0627\u0644\u0648\u064E\u0644\u064E"
            "\u062F\u064F \u0627\u0644\u062F\u064E\u0651\u0631\u0652\u0633\u064E.\r\n"
            "\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645\u060C "
            "\u0644\u0627 \u0628\u0623\u0633\r\n"
            "\u05D4\u05DE\u05D3\u05D9\u05E0\u05D4 \u05E9\u05DC \u05D9\u05E9\u05E8\u05D0"
            "\u05DC, \u05DE\u05B0\u05D3\u05B4\u05D9\u05E0\u05B8\u05D4");
  EXPECT_EQ(converted("arabic.pdf"),
            "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\u060C "
            "\u0647\u0630\u0647 \u0641\u0642\u0631\u0629 \u0639\u0631\u0628\u064A\u0629.\r\n"
            "\u0627\u0644\u0646\u0633\u062E\u0629 3.14 \u0645\u0646 PDF "
            "\u0635\u062F\u0631\u062A \u0639\u0627\u0645 2024.");
}

TEST(TextConversion, FurnitureRemovedFromThreePagesOrMore) {
  TextOptions options;
  options.remove_marginalia = true;
  TextReport report;
  std::string expected;
  for (int n = 1; n <= 4; ++n) {
    const std::string page = std::to_string(n);
    if (n > 1) expected += "\r\n\r\n";
    expected += "Body text of page " + page + ".\r\nMore text on page " + page +
                ".\r\nThe end of page " + page + ".";
  }
  EXPECT_EQ(converted("furniture.pdf", options, &report), expected);
  // Per page: the header, the page number and three stamps.
  EXPECT_EQ(report.removed_lines, 20u);

  // On two pages header and page numbers stay; the stamps still repeat.
  EXPECT_EQ(converted("furniture-2.pdf", options, &report),
            "Quarterly Report\r\nBody text of page 1.\r\nMore text on page 1.\r\n"
            "The end of page 1.\r\n- 1 -\r\n\r\n"
            "Quarterly Report\r\nBody text of page 2.\r\nMore text on page 2.\r\n"
            "The end of page 2.\r\n- 2 -");
  EXPECT_EQ(report.removed_lines, 6u);

  // Kept when not asked for.
  const std::string kept = converted("furniture.pdf", {}, &report);
  EXPECT_EQ(kept.find("Quarterly Report\r\nBody text of page 1.\r\nDRAFT\r\n"), 0u) << kept;
  EXPECT_EQ(report.removed_lines, 0u);
}

TEST(TextConversion, PageSelection) {
  TextOptions options;
  options.pages = std::vector<PageRange>{{2, 2}, {0, 0}, {2, 2}};
  TextReport report;
  EXPECT_EQ(converted("pages.pdf", options, &report),
            "Third page.\r\n\r\nFirst page, first line.\r\nFirst page, second line.\r\n\r\n"
            "Third page.");
  EXPECT_EQ(report.pages, 3u);
}

TEST(TextConversion, OutputFailuresAndReplacement) {
  TempDir dir;
  const Document document = open_fixture("pages.pdf");
  const std::string missing = dir.file("no such folder") + "/out.txt";
  Result<TextReport> result = convert_text(document, missing, {}, ConvertContext{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "io error: " + missing + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.file("no such folder")));

  // An existing file is replaced whole.
  const std::string fresh = dir.file("fresh.txt");
  ASSERT_TRUE(convert_text(document, fresh, {}, ConvertContext{}));
  const std::string out = dir.write("out.txt", to_bytes(std::string(500, 'x')));
  ASSERT_TRUE(convert_text(document, out, {}, ConvertContext{}));
  EXPECT_EQ(read_text(out), read_text(fresh));

  // Nothing selected: an empty file.
  TextOptions options;
  options.pages = std::vector<PageRange>{{5, 9}};
  Result<TextReport> report = convert_text(document, out, options, ConvertContext{});
  ASSERT_TRUE(report);
  EXPECT_EQ(read_text(out), "");
  EXPECT_EQ(report->pages, 0u);
  EXPECT_EQ(report->characters, 0u);
}

// Sets the token when a given page has been reported.
class CancelAfter final : public ProgressSink {
public:
  CancelAfter(CancelToken& token, std::size_t page) : token_(token), page_(page) {}
  void progress(std::size_t done, std::size_t) override {
    if (done == page_) token_.cancelled.store(true);
  }

private:
  CancelToken& token_;
  std::size_t page_;
};

TEST(TextConversion, CancelledBeforeAPageOrBeforeWriting) {
  const Document document = open_fixture("pages.pdf");
  for (std::size_t page : {0u, 1u, 3u}) {
    TempDir dir;
    const std::string out = dir.file("out.txt");
    CancelToken token;
    token.cancelled.store(page == 0);
    CancelAfter sink(token, page);
    // Set after the last page, the token is seen right before writing.
    Result<TextReport> result = convert_text(document, out, {}, ConvertContext{&sink, &token});
    ASSERT_FALSE(result) << page;
    EXPECT_EQ(result.error(), Error::cancelled());
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

} // namespace
} // namespace tolvex
