// Files whose objects carry one bad token, or whose streams list too many
// filters, still convert with everything the damage does not touch.
#include <string>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "convert/text.h"
#include "core/document.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::TempDir;

std::string text_of(const PdfBuilder& pdf, std::size_t* pages = nullptr) {
  TempDir dir;
  const std::string in = dir.write("in.pdf", pdf.bytes());
  Result<Document> document = Document::open(in);
  if (!document) return "<" + document.error().display() + ">";
  if (pages) *pages = document->pages.size();
  TextOptions options;
  options.line_ending = LineEnding::Lf;
  const std::string out = dir.file("out.txt");
  if (auto done = convert_text(*document, out, options, ConvertContext{}); !done) {
    return "<" + done.error().display() + ">";
  }
  return std::string(as_chars(read_whole_file(out).value()));
}

constexpr const char* kFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 66 ";

// Peers keep an array or dictionary whose one token cannot start a value, and
// read numbers written with an exponent; so does the parser. In a page that
// keeps the page, in /Widths the font and its text, in the catalog the file.
TEST(DamagedObjects, OneBadTokenLosesNothingElse) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit } ] >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792 } ] "
                "/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
  pdf.stream(4, "", "BT /F1 12 Tf 72 700 Td (AB) Tj ET");
  pdf.object(5, std::string(kFont) + "/Widths [500 } 600] >>");
  pdf.object(6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1e3 1E3] "
                "/Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>");
  pdf.stream(7, "", "BT /F1 12 Tf 72 900 Td (BA) Tj ET");
  pdf.finish("/Root 1 0 R");
  std::size_t pages = 0;
  EXPECT_EQ(text_of(pdf, &pages), "AB\n\nBA");
  EXPECT_EQ(pages, 2u);

  TempDir dir;
  Result<Document> document = Document::open(dir.write("in.pdf", pdf.bytes()));
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->pages.at(0).media_box.width(), 612);
  EXPECT_EQ(document->pages.at(1).media_box.height(), 1000);
}

// A chain of more filters than kMaxStreamFilters fails like any broken stream:
// the page goes on with its other content.
TEST(DamagedObjects, OverlongFilterChainFailsAloneAndThePageGoesOn) {
  std::string filters;
  for (int i = 0; i < 201; ++i)
    filters += "/FlateDecode ";
  Bytes data = to_bytes("BT /F1 12 Tf 72 700 Td (BB) Tj ET");
  for (int i = 0; i < 201; ++i)
    data = test::deflate(data);
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                "/Resources << /Font << /F1 5 0 R >> >> /Contents [4 0 R 6 0 R] >>");
  pdf.stream(4, "/Filter [" + filters + "]", data);
  pdf.object(5, std::string(kFont) + "/Widths [500 600] >>");
  pdf.stream(6, "", "BT /F1 12 Tf 72 600 Td (AB) Tj ET");
  pdf.finish("/Root 1 0 R");
  EXPECT_EQ(text_of(pdf), "AB");
}

} // namespace
} // namespace tolvex
