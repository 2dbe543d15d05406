// A scanned page (a page image placed by img2pdf) merged with OCR records made
// from tesseract's TSV for that image (tests/fixtures/ocr, made by
// make_fixtures.sh there).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "layout/layout.h"
#include "ocr/page_merge.h"
#include "ocr_test_data.h"
#include "support/fixture_files.h"
#include "support/page_layouts.h"

namespace tolvex {
namespace {

using test::texts_of;

// Reads one JSON fixture and parses it. A parse failure is added as a non-fatal test failure and
// an empty document is returned, so the calling test still runs on and reports its own mismatches.
OcrDocument records(const std::string& name) {
  const Bytes text = testing::fixture_bytes("ocr/" + name);
  auto document = parse_ocr_json(as_chars(text));
  if (!document) {
    ADD_FAILURE() << document.error();
    return {};
  }
  // The move is needed because *document is an lvalue inside the result object. Returning it
  // plainly would copy every page record.
  return std::move(*document);
}

// Sums the characters that are not white space, which is how the merge counts what it took. "North
// 120 4800" adds 5 + 3 + 4 = 12, and the two spaces add nothing.
std::uint64_t visible_chars(const std::vector<std::string>& texts) {
  std::uint64_t count = 0;
  for (const std::string& text : texts)
    count += non_white_space_count(text);
  return count;
}

// Every line as tesseract grouped the words, in its order.
const std::vector<std::string> kRecognisedLines = {
    "Quarterly Report",
    "Sales rose in every region this quarter.",
    "The table below lists the totals.",
    "Region Units Revenue",
    "North 120 4800",
    "South 95 3650",
    "Figure 1: market share",
};

// Pins the starting state that the other tests rely on: before any merge the page has one image,
// no lines, and a size of 612 × 792.
TEST(ScannedPage, IsOnePictureWithoutText) {
  std::vector<PageLayout> pages = test::fixture_pages("ocr/scan.pdf");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].lines.empty());
  ASSERT_EQ(pages[0].images.size(), 1u);
  EXPECT_DOUBLE_EQ(pages[0].width, 612);
  EXPECT_DOUBLE_EQ(pages[0].height, 792);
}

TEST(ScannedPage, TakesTheRecognisedLines) {
  std::vector<PageLayout> pages = test::fixture_pages("ocr/scan.pdf");
  ASSERT_EQ(pages.size(), 1u);
  const OcrDocument ocr = records("scan-lines.json");
  const std::vector<std::size_t> indices{0};
  const OcrMergeCounts counts = apply_ocr_pages(ocr, pages, indices);

  EXPECT_EQ(counts.pages, 1u);
  EXPECT_EQ(counts.characters, visible_chars(kRecognisedLines));
  const PageLayout& page = pages[0];
  EXPECT_EQ(texts_of(page), kRecognisedLines);
  // The scan itself is replaced by what was recognised on it.
  EXPECT_TRUE(page.images.empty());
  EXPECT_TRUE(page.tables.empty());
  EXPECT_DOUBLE_EQ(page.width, 612);
  EXPECT_DOUBLE_EQ(page.height, 792);

  // The merged lines are compared with the records by index, so the count is asserted first. A
  // shorter result would otherwise be read past its end.
  const std::vector<OcrLine>& given = ocr.pages.at(0).lines;
  ASSERT_EQ(page.lines.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    const TextLine& line = page.lines[i];
    SCOPED_TRACE(line.text);
    EXPECT_DOUBLE_EQ(line.x0, given[i].x0);
    // The baseline sits just above the box's bottom, the line's band around it.
    const double baseline = line.runs.at(0).y;
    EXPECT_GT(baseline, given[i].y0);
    EXPECT_LT(baseline, given[i].y1);
    // The band reaches a quarter of the size below the baseline and 0.85 of it above, 1.1 times
    // the size in all. With size 10 and baseline 100 it runs from 97.5 to 108.5, because y grows
    // upwards.
    EXPECT_DOUBLE_EQ(line.y0, baseline - 0.25 * line.size);
    EXPECT_DOUBLE_EQ(line.y1, baseline + 0.85 * line.size);
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_EQ(line.runs[0].text, line.text);
    EXPECT_EQ(line.runs[0].font_name, "Times New Roman");
    // The right edge may go past the recognised box, but it must stay within the page width of
    // 612.
    EXPECT_GE(line.x1, given[i].x1);
    EXPECT_LE(line.x1, 612);
  }
  // The title is set larger than the body lines.
  for (std::size_t i = 1; i < page.lines.size(); ++i)
    EXPECT_GT(page.lines[0].size, page.lines[i].size);
}

TEST(ScannedPage, TakesTheTableAndThePicture) {
  std::vector<PageLayout> pages = test::fixture_pages("ocr/scan.pdf");
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::size_t> indices{0};
  const OcrMergeCounts counts = apply_ocr_pages(records("scan-full.json"), pages, indices);

  const std::vector<std::string> lines = {kRecognisedLines[0], kRecognisedLines[1],
                                          kRecognisedLines[2], kRecognisedLines[6]};
  const std::vector<std::string> cells = {"Region", "Units", "Revenue", "North", "120",
                                          "4800",   "South", "95",      "3650"};
  EXPECT_EQ(counts.pages, 1u);
  // Lines and cells both count. That is 96 + 41 = 137 characters, the same total as when the rows
  // were read as lines, since the spaces between the cells never counted.
  EXPECT_EQ(counts.characters, visible_chars(lines) + visible_chars(cells));
  const PageLayout& page = pages[0];
  EXPECT_EQ(texts_of(page), lines);

  ASSERT_EQ(page.tables.size(), 1u);
  const Table& table = page.tables[0];
  EXPECT_TRUE(table.from_ocr);
  EXPECT_EQ(table.rows, 3u);
  EXPECT_EQ(table.columns, 3u);
  EXPECT_EQ(table.column_widths, (std::vector<double>{144, 120, 144}));
  EXPECT_DOUBLE_EQ(table.x0, 72);
  EXPECT_DOUBLE_EQ(table.y1, 566.4);
  ASSERT_EQ(table.cells.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(table.cells[i].text, cells[i]);
    // Cells come row by row. Index 5, "4800", is at row 5 / 3 = 1 and column 5 % 3 = 2.
    EXPECT_EQ(table.cells[i].row, i / 3);
    EXPECT_EQ(table.cells[i].column, i % 3);
  }

  // The full-page scan is gone and only the figure is left. Its 300 pixels span 432 - 288 = 144
  // units of page width.
  ASSERT_EQ(page.images.size(), 1u);
  const PlacedImage& figure = page.images[0];
  EXPECT_EQ(figure.image.kind, ImageKind::Png);
  EXPECT_EQ(figure.image.width, 300u);
  EXPECT_EQ(figure.image.height, 300u);
  EXPECT_DOUBLE_EQ(figure.x0, 288);
  EXPECT_DOUBLE_EQ(figure.x1, 432);
  EXPECT_EQ(figure.seq, 1'000'000'000u);
}

TEST(ScannedPage, RecordsForAnotherPageLeaveItAlone) {
  std::vector<PageLayout> pages = test::fixture_pages("ocr/scan.pdf");
  ASSERT_EQ(pages.size(), 1u);
  OcrDocument ocr = records("scan-lines.json");
  // Moving the only record to another page number leaves nothing that matches index 0. Both counts
  // must then be zero, and the scan must stay, since it gives way only to recognised content.
  ocr.pages.at(0).page = 2;
  const std::vector<std::size_t> indices{0};
  const OcrMergeCounts counts = apply_ocr_pages(ocr, pages, indices);
  EXPECT_EQ(counts.pages, 0u);
  EXPECT_EQ(counts.characters, 0u);
  EXPECT_TRUE(pages[0].lines.empty());
  EXPECT_EQ(pages[0].images.size(), 1u);
}

} // namespace
} // namespace tolvex
