// A PDF of several pages made in code, for suites that convert whole
// documents: every page shares the resources below and has its own page
// entries and content stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "support/pdf_builder.h"

namespace tolvex::test {

struct PageSource {
  std::string content;      // the content stream, e.g. "BT /F1 12 Tf 72 700 Td (Hi) Tj ET"
  std::string entries = ""; // further page entries, e.g. "/MediaBox [0 0 612 1700] /Rotate 90"
};

// Resources of every page: /F1 is Helvetica; /Bad1 and /Bad2 are images that
// fail to decode (no width); /Im is a 1 x 1 grey picture.
inline Bytes pages_pdf(const std::vector<PageSource>& pages) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i)
    kids += std::to_string(10 + 2 * i) + " 0 R ";
  pdf.object(2,
             "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  pdf.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.stream(4, "/Subtype /Image /Width 0 /Height 1 /BitsPerComponent 8", "x");
  pdf.stream(5, "/Subtype /Image /Width 0 /Height 2 /BitsPerComponent 8", "y");
  pdf.stream(6, "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
             "\x80");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto page = static_cast<std::uint32_t>(10 + 2 * i);
    pdf.object(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) +
                         " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /Bad1 4 0 R "
                         "/Bad2 5 0 R /Im 6 0 R >> >> " +
                         pages[i].entries + " >>");
    pdf.stream(page + 1, "", pages[i].content);
  }
  pdf.finish("/Root 1 0 R");
  return pdf.bytes();
}

// "BT /F1 <size> Tf <x> <y> Td (<text>) Tj ET".
inline std::string text_at(double x, double y, const std::string& text, double size = 12) {
  return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
         " Td (" + text + ") Tj ET ";
}

} // namespace tolvex::test
