// The test PDF builder is what many suites trust for exact offsets; these checks
// read its output back by hand.
#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include "core/filters.h"

#include <charconv>
#include <string>

namespace tolvex::test {
namespace {

// Reads the decimal number after the first match of the key at or after the given position,
// skipping spaces. A missing key gives npos, but a key with no digits after it gives 0, because
// from_chars then leaves the value alone.
std::uint64_t number_after(const std::string& text, std::string_view key, std::size_t from = 0) {
  std::size_t at = text.find(key, from);
  if (at == std::string::npos) return PdfBuilder::npos;
  at += key.size();
  while (at < text.size() && text[at] == ' ')
    ++at;
  std::uint64_t value = 0;
  std::from_chars(text.data() + at, text.data() + text.size(), value);
  return value;
}

// The in-use offsets of the classic table at `at`, by object number.
std::map<std::uint32_t, std::uint64_t> table_at(const std::string& text, std::size_t at) {
  std::map<std::uint32_t, std::uint64_t> entries;
  // EXPECT, not ASSERT, since a fatal assertion needs a function returning void; a wrong offset is
  // reported here and parsing still goes on.
  EXPECT_EQ(text.compare(at, 5, "xref\n"), 0);
  std::size_t pos = at + 5;
  while (text.compare(pos, 7, "trailer") != 0) {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    auto r = std::from_chars(text.data() + pos, text.data() + text.size(), first);
    r = std::from_chars(r.ptr + 1, text.data() + text.size(), count);
    pos = static_cast<std::size_t>(r.ptr - text.data()) + 1;
    for (std::uint32_t k = 0; k < count; ++k, pos += 20) {
      std::string line = text.substr(pos, 20);
      EXPECT_EQ(line.substr(18), " \n");
      // The letter follows ten offset digits, a space, five generation digits and a space, so 10 +
      // 1 + 5 + 1 = 17. Free entries are left out of the map, so its size counts in-use objects
      // only.
      if (line[17] == 'n') entries[first + k] = std::stoull(line.substr(0, 10));
    }
  }
  return entries;
}

TEST(PdfBuilder, ClassicTableListsExactOffsets) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.stream(4, "/Subtype /X", "abc", {.flate = true});
  pdf.finish("/Root 1 0 R");
  std::string text = pdf.text();

  ASSERT_EQ(text.rfind("%PDF-1.7\n", 0), 0u);
  std::uint64_t xref = number_after(text, "startxref\n");
  EXPECT_EQ(xref, pdf.last_section());
  auto entries = table_at(text, xref);
  ASSERT_EQ(entries.size(), 3u);
  for (auto [number, offset] : entries) {
    EXPECT_EQ(offset, pdf.offset(number));
    EXPECT_EQ(text.compare(offset, 7, std::to_string(number) + " 0 obj"), 0);
  }
  // Two runs: "0 3" and "4 1".
  EXPECT_NE(text.find("xref\n0 3\n0000000000 65535 f \n"), std::string::npos);
  EXPECT_NE(text.find("\n4 1\n"), std::string::npos);
  // /Size is the highest object number plus one, 4 + 1, and not the number of entries.
  EXPECT_EQ(number_after(text, "/Size"), 5u);
  EXPECT_EQ(text.find("/Prev"), std::string::npos);
  EXPECT_TRUE(text.ends_with("%%EOF\n"));
}

TEST(PdfBuilder, IncrementalUpdateChainsSections) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>").object(2, "(old)");
  std::uint64_t first = pdf.finish("/Root 1 0 R").last_section();
  pdf.object(2, "(new)").free(3);
  pdf.finish("/Root 1 0 R");
  std::string text = pdf.text();

  std::uint64_t second = pdf.last_section();
  // Both searches start at the second section, since the text still holds the first section's
  // startxref and a search from 0 would find that.
  EXPECT_EQ(number_after(text, "startxref\n", second), second);
  EXPECT_EQ(number_after(text, "/Prev", second), first);
  auto entries = table_at(text, second);
  // Only object 2 is in use in this section: object 3 is written as free, and object 1 is reached
  // through /Prev.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[2], pdf.offset(2));
  EXPECT_EQ(text.compare(pdf.offset(2), 15, "2 0 obj\n(new)\ne"), 0);
  EXPECT_NE(text.find("2 2\n", second), std::string::npos);
  EXPECT_NE(text.find("0000000000 00001 f \n", second), std::string::npos);
}

TEST(PdfBuilder, EditsKeepOffsetsTruthful) {
  PdfBuilder pdf;
  pdf.object(1, "<< >>").object(2, "(x)");
  pdf.finish("/Root 1 0 R", {.shift = 3, .offsets = {{2, 7}}});
  std::string written = pdf.text();
  auto entries = table_at(written, pdf.last_section());
  // The shift moves the offset written for object 1, while the explicit value for object 2 is
  // written as given: 7, not 7 + 3. offset() keeps reporting the real positions.
  EXPECT_EQ(entries[1], pdf.offset(1) + 3);
  EXPECT_EQ(entries[2], 7u);

  std::uint64_t before = pdf.offset(2);
  pdf.insert(0, "junk\n");
  EXPECT_EQ(pdf.offset(2), before + 5);
  pdf.replace("2 0 obj", "12 0 obj"); // an edit at the start keeps the position
  EXPECT_EQ(pdf.offset(2), before + 5);
  EXPECT_EQ(pdf.text().compare(pdf.offset(2), 8, "12 0 obj"), 0);
  pdf.erase(0, 5);
  EXPECT_EQ(pdf.offset(2), before);
  pdf.truncate(10);
  EXPECT_EQ(pdf.size(), 10u);
  EXPECT_THROW(pdf.replace("absent", "x"), std::logic_error);
}

TEST(PdfBuilder, XrefStreamRowsAndObjectStream) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.object_stream(5, {{6, "<< /A 1 >>"}, {7, "(seven)"}}, {.flate = false});
  pdf.finish_with_xref_stream(8, "/Root 1 0 R",
                              {.flate = false, .offset_width = 2, .generation_width = 1});
  std::string text = pdf.text();

  std::uint64_t at = pdf.offset(5);
  EXPECT_EQ(number_after(text, "/N", at), 2u);
  std::uint64_t first = number_after(text, "/First", at);
  std::size_t data = text.find("stream\n", at) + 7;
  // The header pairs each number with an offset relative to /First. Object 7 starts at 11, after
  // the 10 bytes of << /A 1 >> and a newline, and the header itself is 10 bytes long.
  EXPECT_EQ(text.substr(data, first), "6 0 7 11 \n");
  EXPECT_EQ(text.substr(data + first, 19), "<< /A 1 >>\n(seven)\n");

  std::uint64_t xref = number_after(text, "startxref\n");
  EXPECT_EQ(xref, pdf.offset(8));
  EXPECT_NE(text.find("/Type /XRef /Size 9 /W [1 2 1] /Index [0 2 5 4]", xref), std::string::npos);
  std::size_t rows = text.find("stream\n", xref) + 7;
  // Widths 1 + 2 + 1 make 4-byte rows. Index gives objects 0 and 1, then 5 to 8, so row 2 is
  // object 5 and row 5 is the stream itself.
  auto row = [&](int k) { return text.substr(rows + 4 * static_cast<std::size_t>(k), 4); };
  auto u16 = [](std::uint64_t v) {
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
  };
  // The free head's generation 65535 keeps only its low byte in a one-byte field. The length is
  // passed because the literal contains zero bytes.
  EXPECT_EQ(row(0), std::string("\0\0\0\xFF", 4));
  EXPECT_EQ(row(1), "\x01" + u16(pdf.offset(1)) + std::string(1, '\0'));
  EXPECT_EQ(row(2), "\x01" + u16(pdf.offset(5)) + std::string(1, '\0'));
  // Type 2 rows hold the containing stream, 5, and the index within it: object 6 is at 0 and
  // object 7 at 1.
  EXPECT_EQ(row(3), std::string("\x02\0\x05\0", 4));
  EXPECT_EQ(row(4), std::string("\x02\0\x05\x01", 4));
  EXPECT_EQ(row(5), "\x01" + u16(xref) + std::string(1, '\0'));
}

TEST(PdfBuilder, CompressedXrefStreamWithPredictorHoldsTheSameRows) {
  auto rows_of = [](const XrefStreamOptions& options) {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog >>").object(2, "(two)");
    pdf.finish_with_xref_stream(3, "/Root 1 0 R", options);
    std::string text = pdf.text();
    std::size_t start = text.find("stream\n", pdf.offset(3)) + 7;
    std::size_t end = text.find("\nendstream", start);
    Bytes stored = to_bytes(text.substr(start, end - start));
    if (!options.flate) return stored;
    auto inflated = flate_decode(stored);
    EXPECT_TRUE(inflated && inflated->complete);
    return options.predictor ? predictor_decode(inflated->bytes, 12, 1, 8, 7) : inflated->bytes;
  };
  Bytes plain = rows_of({.flate = false});
  ASSERT_EQ(plain.size(), 4u * 7);
  // The rows include the stream's own offset, which is fixed by where the object starts, so
  // compressing its data cannot change them.
  EXPECT_EQ(rows_of({}), plain);
  EXPECT_EQ(rows_of({.predictor = true}), plain);
}

TEST(PdfBuilder, HybridTrailerNamesItsStream) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.object_stream(2, {{3, "(three)"}});
  std::uint64_t stm = pdf.hybrid_stream(4);
  pdf.finish("/Root 1 0 R");
  std::string text = pdf.text();
  EXPECT_EQ(number_after(text, "/XRefStm"), stm);
  auto entries = table_at(text, pdf.last_section());
  EXPECT_EQ(entries.size(), 3u); // 1, 2 and the stream 4; 3 lives in the stream
  EXPECT_EQ(entries[4], stm);
  // The stream is named by /XRefStm alone and must not count as an earlier section.
  EXPECT_EQ(text.find("/Prev", stm), std::string::npos);
}

TEST(PdfBuilder, TempFileHoldsTheBytes) {
  std::string path;
  {
    TempFile file(as_bytes("%PDF-1.7\n"));
    // The path is copied out because the file is removed when its TempFile goes out of scope.
    path = file.path();
    auto read = read_whole_file(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(as_chars(*read), "%PDF-1.7\n");
  }
  EXPECT_FALSE(read_whole_file(path));
}

} // namespace
} // namespace tolvex::test
