// A Word conversion of a scanned page with the OCR records tesseract's output
// gave for it (tests/fixtures/ocr): the package holds the recognised text, the
// table and the figure, and the report counts them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/unicode.h"
#include "convert/context.h"
#include "core/document.h"
#include "ocr/records.h"
#include "support/fixture_files.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"
#include "word/convert_word.h"

namespace tolvex {
namespace {

// Counts characters without white space, the measure the report's character totals are compared
// in, so the expected figures come from the strings themselves.
std::uint64_t visible_chars(const std::vector<std::string>& texts) {
  std::uint64_t count = 0;
  for (const std::string& text : texts)
    count += non_white_space_count(text);
  return count;
}

// The texts of the document part's w:t elements, in order.
std::vector<std::string> document_texts(const std::string& package) {
  auto bytes = read_whole_file(package);
  // ASSERT macros need a function returning void, so this uses EXPECT and returns by hand. The
  // failure stays recorded, and an unreadable package cannot pass as one without text.
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  auto members = test::read_zip(*bytes);
  EXPECT_TRUE(members) << (members ? "" : members.error());
  if (!members) return {};
  std::vector<std::string> texts;
  for (const test::ZipMember& member : *members) {
    if (member.name != "word/document.xml") continue;
    const std::string_view xml = as_chars(member.data);
    // The pattern also hits longer names such as w:tbl or w:tab, so each hit is checked below for
    // a closing bracket or a space after w:t.
    for (std::size_t at = xml.find("<w:t"); at != std::string_view::npos;
         at = xml.find("<w:t", at + 1)) {
      const std::size_t open_end = xml.find('>', at);
      if (xml.substr(at, 5) != "<w:t>" && xml.substr(at, 5) != "<w:t ") continue;
      const std::size_t close = xml.find("</w:t>", open_end);
      // Copied out because xml only views the member's data, which is gone once this function
      // returns. The text stays raw XML, with entities undecoded.
      texts.emplace_back(xml.substr(open_end + 1, close - open_end - 1));
    }
  }
  return texts;
}

TEST(OcrWordConversion, ScannedPageBecomesItsRecognisedTextTableAndFigure) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/ocr/scan.pdf");
  ASSERT_TRUE(document) << document.error().display();
  const Bytes records = testing::fixture_bytes("ocr/scan-full.json");
  auto ocr = parse_ocr_json(as_chars(records));
  ASSERT_TRUE(ocr) << ocr.error();

  const std::vector<std::string> lines = {
      "Quarterly Report", "Sales rose in every region this quarter.",
      "The table below lists the totals.", "Figure 1: market share"};
  const std::vector<std::string> cells = {"Region", "Units", "Revenue", "North", "120",
                                          "4800",   "South", "95",      "3650"};
  test::TempDir dir;
  const std::string out = dir.file("scan.docx");
  Result<WordReport> report = convert_word(*document, out, WordOptions{}, ConvertContext{}, &*ocr);
  ASSERT_TRUE(report) << report.error().display();
  EXPECT_EQ(report->pages, 1u);
  EXPECT_EQ(report->ocr_pages, 1u);
  // Lines and cells both count: 15 + 34 + 28 + 19 = 96 characters in the lines and 41 in the
  // cells, 137 together.
  EXPECT_EQ(report->ocr_characters, visible_chars(lines) + visible_chars(cells));
  EXPECT_EQ(report->characters, report->ocr_characters);
  EXPECT_EQ(report->tables, 1u);
  EXPECT_EQ(report->images, 1u); // the figure; the scan itself is replaced
  EXPECT_FALSE(report->warning);

  // The bar after each text marks where its element ended, which the two loops below rely on.
  std::string joined;
  for (const std::string& text : document_texts(out))
    joined += text + "|";
  for (const std::string& text : lines)
    EXPECT_NE(joined.find(text), std::string::npos) << text << " in " << joined;
  // With the bar in the search, a cell's text must end its element. The lines above are searched
  // without it, so more text may follow them in the same element.
  for (const std::string& text : cells)
    EXPECT_NE(joined.find(text + "|"), std::string::npos) << text << " in " << joined;

  // Without the records the same page is a picture and no text.
  const std::string plain = dir.file("plain.docx");
  Result<WordReport> without = convert_word(*document, plain, WordOptions{}, ConvertContext{});
  ASSERT_TRUE(without) << without.error().display();
  EXPECT_EQ(without->ocr_pages, 0u);
  EXPECT_EQ(without->characters, 0u);
  // The same count as above but another picture: here it is the scan, which nothing replaces.
  EXPECT_EQ(without->images, 1u);
  EXPECT_TRUE(document_texts(plain).empty());
}

} // namespace
} // namespace tolvex
