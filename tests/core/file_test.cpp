// Opening files: header, cross-reference reading, the catalog test and the
// rebuild of damaged files.
#include "core/file.h"
#include "core/file_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/document.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;

Result<PdfFile> open_bytes(const Bytes& data) { return PdfFile::from_bytes("in.pdf", data); }

PdfFile open_ok(const PdfBuilder& pdf) {
  auto file = open_bytes(pdf.bytes());
  EXPECT_TRUE(file.has_value()) << file.error().display();
  if (!file) throw std::runtime_error("open failed");
  return std::move(*file);
}

std::size_t page_count(const PdfFile& file) { return collect_pages(file).size(); }

std::string info_title(const PdfFile& file) { return document_summary(file, 0, file.path()).title; }

// Catalog, page tree of `pages` pages, Info, in objects 1..(3 + pages).
void write_pages(PdfBuilder& pdf, int pages) {
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i)
    kids += std::to_string(4 + i) + " 0 R ";
  pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  pdf.object(3, "<< /Title (Kept) >>");
  for (int i = 0; i < pages; ++i) {
    pdf.object(static_cast<std::uint32_t>(4 + i), "<< /Type /Page /Parent 2 0 R >>");
  }
}

TEST(PdfFile, HeaderVersionAndLinearizedFlag) {
  struct Case {
    std::string prefix;
    std::string version;
    bool linearized;
  } cases[] = {
      {"%PDF-1.4\n", "1.4", false},
      {"junk\n%PDF-2.0 \n1 0 obj << /Linearized 1 >> endobj\n", "2.0", true},
      {"%PDF-\n", "", false},
      {"no header at all\n", "", false},
      // The header must lie wholly inside the first 1024 bytes.
      {std::string(1020, ' ') + "%PDF-1.5\n", "", false},
      {std::string(1017, ' ') + "%PDF-1.5\n", "1.", false},
  };
  for (const Case& c : cases) {
    PdfBuilder pdf("");
    pdf.raw(c.prefix);
    pdf.one_page("");
    pdf.finish("/Root 1 0 R");
    PdfFile file = open_ok(pdf);
    EXPECT_EQ(file.version(), c.version) << c.prefix.substr(0, 20);
    EXPECT_EQ(file.linearized(), c.linearized) << c.prefix.substr(0, 20);
  }
}

TEST(PdfFile, ExtensionSlotsHoldOneValuePerTypeForTheFile) {
  struct Counter {
    int count = 0;
  };
  struct Names {
    std::vector<std::string> names;
  };
  PdfBuilder pdf;
  pdf.one_page("").finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  const PdfFile& shared = file;
  ++shared.extension<Counter>().count;
  ++shared.extension<Counter>().count;
  shared.extension<Names>().names.push_back("a");
  EXPECT_EQ(shared.extension<Counter>().count, 2);
  EXPECT_EQ(shared.extension<Names>().names.size(), 1u);
  // A moved file keeps its slots.
  const PdfFile moved = std::move(file);
  EXPECT_EQ(moved.extension<Counter>().count, 2);
}

TEST(PdfFile, MissingFileAndTinyFileErrors) {
  auto missing = PdfFile::load("/nonexistent/dir/x.pdf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "io error: PDF file not found: /nonexistent/dir/x.pdf");

  for (std::string_view data : {"", "%PDF-1.", "%PDF-1.7 garbage without objects"}) {
    auto file = open_bytes(to_bytes(data));
    ASSERT_FALSE(file) << data;
    EXPECT_EQ(file.error().display(),
              "parse error: Could not locate the document catalog in in.pdf.");
  }
}

TEST(PdfFile, IncrementalUpdatesNewestDefinitionWins) {
  PdfBuilder pdf;
  write_pages(pdf, 2);
  pdf.object(6, "(old)");
  pdf.finish("/Root 1 0 R /Info 3 0 R");
  pdf.object(4, "<< /Type /Page /Parent 2 0 R /Rotate 90 >>");
  pdf.free(6);
  pdf.object(3, "<< /Title (New) >>");
  pdf.finish("/Root 1 0 R /Info 3 0 R");

  PdfFile file = open_ok(pdf);
  EXPECT_EQ(file_state(file).xref.at(4), XrefEntry::in_use(pdf.offset(4), 0));
  // A free entry in the newer section hides the older definition.
  EXPECT_EQ(file_state(file).xref.at(6).kind, XrefKind::Free);
  EXPECT_TRUE(load_object(file, 6).is_null());
  EXPECT_EQ(collect_pages(file).at(0).rotation, 90);
  EXPECT_EQ(info_title(file), "New");
  EXPECT_FALSE(file.scanned());
}

TEST(PdfFile, PrevChainsThatLoopAreReadOnce) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  const std::uint64_t table = pdf.xref_table();
  // The trailer's Prev points back at its own section.
  pdf.trailer("/Root 1 0 R /Size 5 /Prev " + std::to_string(table), false);
  pdf.startxref();
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(page_count(file), 1u);
  EXPECT_FALSE(file.scanned());
}

TEST(PdfFile, LongPrevChainIsWalkedWithoutRecursion) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  std::uint64_t previous = pdf.xref_table();
  pdf.trailer("/Root 1 0 R /Size 5", false);
  // 100000 empty sections, each naming the one before.
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t here = pdf.size();
    pdf.raw("xref\ntrailer << /Prev " + std::to_string(previous) + " >>\n");
    previous = here;
  }
  pdf.startxref(static_cast<std::int64_t>(previous));
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(page_count(file), 1u);
  EXPECT_FALSE(file.scanned());
}

TEST(PdfFile, HybridStreamFillsOnlyTheGapsOfItsOwnSection) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  pdf.object(7, "(old seven)");
  pdf.object(8, "(old eight)");
  pdf.finish("/Root 1 0 R");
  // The update lists 7 in its classic table and 7 and 8 in its hybrid stream.
  pdf.object(7, "(classic seven)");
  pdf.object_stream(9, {{8, "(stream eight)"}});
  pdf.hybrid_stream(10);
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(*load_object(file, 7).as_string(), to_bytes("classic seven"));
  EXPECT_EQ(*load_object(file, 8).as_string(), to_bytes("stream eight"));
  EXPECT_EQ(file_state(file).xref.at(8), XrefEntry::compressed(9, 0));
}

TEST(PdfFile, CrossReferenceStreamRows) {
  // W [1 2 1] without Index: numbers 0 .. Size - 1.
  PdfBuilder plain;
  write_pages(plain, 1);
  plain.finish_with_xref_stream(5, "/Root 1 0 R", {.offset_width = 2, .generation_width = 1});
  PdfFile file = open_ok(plain);
  EXPECT_EQ(file_state(file).xref.size(), 6u);
  EXPECT_EQ(file_state(file).xref.at(4), XrefEntry::in_use(plain.offset(4), 0));
  EXPECT_TRUE(file.trailer().get("W") != nullptr); // stream keys land in the trailer

  // With a predictor, and offsets 64 bits wide.
  PdfBuilder wide;
  write_pages(wide, 1);
  wide.finish_with_xref_stream(5, "/Root 1 0 R", {.predictor = true, .offset_width = 8});
  EXPECT_EQ(page_count(open_ok(wide)), 1u);
}

TEST(PdfFile, CrossReferenceStreamWithoutTypeFieldAndCutRows) {
  // W [0 2 0]: every row is in use with generation 0. Rows are written by hand;
  // the last row is cut off after one byte and the entries before it stand.
  PdfBuilder pdf;
  write_pages(pdf, 1);
  Bytes rows;
  for (std::uint32_t n = 0; n < 5; ++n) {
    const std::uint64_t at = n == 0 ? 0 : pdf.offset(n);
    rows.push_back(static_cast<std::uint8_t>(at >> 8));
    rows.push_back(static_cast<std::uint8_t>(at & 0xFF));
  }
  rows.push_back(0x01);
  const std::uint64_t xref = pdf.size();
  pdf.stream(5, "/Type /XRef /Size 6 /W [0 2 0] /Root 1 0 R", rows);
  pdf.startxref(static_cast<std::int64_t>(xref));
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(file_state(file).xref.at(0), XrefEntry::in_use(0, 0));
  EXPECT_EQ(file_state(file).xref.at(4), XrefEntry::in_use(pdf.offset(4), 0));
  EXPECT_FALSE(file_state(file).xref.contains(5));
  EXPECT_EQ(page_count(file), 1u);
}

TEST(PdfFile, CrossReferenceStreamWithoutReadableRowsIsNoSection) {
  // An update whose cross-reference stream has no rows to read contributes no
  // trailer keys and does not lead on to its Prev, so the file is rebuilt by
  // scanning.
  struct Case {
    std::string entries;
    std::string data;
  } cases[] = {
      {"/W [1 2]", std::string(3, '\0')},
      {"/W 7", std::string(3, '\0')},
      {"/W [0 0 0]", std::string(3, '\0')},
      {"/W [1 2 0] /Filter /FlateDecode", "not deflate data"},
  };
  for (const Case& c : cases) {
    PdfBuilder pdf;
    write_pages(pdf, 1);
    pdf.finish("/Root 1 0 R");
    const std::int64_t previous = static_cast<std::int64_t>(pdf.last_section());
    const std::uint64_t xref = pdf.size();
    pdf.stream(10, "/Type /XRef /Size 11 " + c.entries + " /Prev " + std::to_string(previous),
               c.data);
    pdf.startxref(static_cast<std::int64_t>(xref));
    PdfFile file = open_ok(pdf);
    EXPECT_TRUE(file.scanned()) << c.entries;
    EXPECT_EQ(page_count(file), 1u) << c.entries;
  }

  // Rows that stop short of the subsections still make a section.
  PdfBuilder short_rows;
  write_pages(short_rows, 1);
  short_rows.finish("/Root 1 0 R");
  const std::int64_t previous = static_cast<std::int64_t>(short_rows.last_section());
  const std::uint64_t xref = short_rows.size();
  short_rows.stream(10, "/Type /XRef /Size 11 /W [1 2 0] /Prev " + std::to_string(previous),
                    std::string(2, '\0'));
  short_rows.startxref(static_cast<std::int64_t>(xref));
  PdfFile file = open_ok(short_rows);
  EXPECT_FALSE(file.scanned());
  EXPECT_EQ(page_count(file), 1u);
}

TEST(PdfFile, GarbledCrossReferenceStreamLeadsToARebuild) {
  // Rows decoded wrongly: the catalog's row reads right, the page tree's has an
  // entry type no writer uses. The file is rebuilt, so the page is found.
  PdfBuilder pdf;
  write_pages(pdf, 1);
  Bytes rows = {0,
                0,
                0,
                1,
                static_cast<std::uint8_t>(pdf.offset(1) >> 8),
                static_cast<std::uint8_t>(pdf.offset(1) & 0xFF)};
  for (int n = 2; n < 6; ++n)
    rows.insert(rows.end(), {0x55, 0x12, 0x34});
  const std::uint64_t xref = pdf.size();
  pdf.stream(5, "/Type /XRef /Size 6 /W [1 2 0] /Root 1 0 R", rows);
  pdf.startxref(static_cast<std::int64_t>(xref));
  PdfFile file = open_ok(pdf);
  EXPECT_TRUE(file.scanned());
  EXPECT_EQ(page_count(file), 1u);
}

TEST(PdfFile, SubsectionThatAnnouncesTooManyEntriesKeepsItsTrailer) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  pdf.finish("/Root 1 0 R /Info 3 0 R");
  // "0 5" would cover 0..4, but "0 6" is written and the table holds only 5 rows.
  pdf.replace("xref\n0 5\n", "xref\n0 6\n");
  PdfFile file = open_ok(pdf);
  EXPECT_FALSE(file.scanned());
  EXPECT_EQ(info_title(file), "Kept");
  EXPECT_EQ(page_count(file), 1u);
}

TEST(PdfFile, LastStartxrefIsUsed) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  pdf.finish("/Root 1 0 R");
  pdf.object(3, "<< /Title (Update) >>");
  pdf.finish("/Root 1 0 R /Info 3 0 R");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(info_title(file), "Update");
  EXPECT_FALSE(file.scanned());
}

// ---- Repair -------------------------------------------------------------------------

enum class Damage {
  None,
  ShiftedOffsets,
  StartxrefOutOfRange,
  NoStartxrefNumber,
  XrefCutOff,
  JunkPrepended
};

Bytes damaged_file(bool object_streams, Damage damage) {
  PdfBuilder pdf;
  if (object_streams) {
    pdf.object_stream(10, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                           {2, "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>"},
                           {3, "<< /Title (Kept) >>"},
                           {4, "<< /Type /Page /Parent 2 0 R >>"},
                           {5, "<< /Type /Page /Parent 2 0 R >>"}});
    pdf.object(6, "<< /Type /Page /Parent 2 0 R >>");
    pdf.finish_with_xref_stream(11, "/Root 1 0 R /Info 3 0 R");
  } else {
    write_pages(pdf, 3);
    pdf.finish("/Root 1 0 R /Info 3 0 R");
  }
  switch (damage) {
  case Damage::None: break;
  case Damage::ShiftedOffsets: pdf.insert(pdf.find("\n") + 1, "% junk junk junk\n"); break;
  case Damage::StartxrefOutOfRange: {
    const std::uint64_t at = pdf.rfind("startxref");
    pdf.truncate(at);
    pdf.startxref(99999999);
    break;
  }
  case Damage::NoStartxrefNumber: {
    const std::uint64_t at = pdf.rfind("startxref");
    pdf.truncate(at);
    pdf.raw("startxref\n%%EOF\n");
    break;
  }
  case Damage::XrefCutOff:
    pdf.truncate(object_streams ? pdf.offset(11) : pdf.rfind("\nxref\n") + 1);
    break;
  case Damage::JunkPrepended: pdf.insert(0, "garbage before the header\n"); break;
  }
  return pdf.bytes();
}

TEST(Repair, DamagedFilesOpenWithAllTheirPages) {
  const Damage damages[] = {Damage::None,
                            Damage::ShiftedOffsets,
                            Damage::StartxrefOutOfRange,
                            Damage::NoStartxrefNumber,
                            Damage::XrefCutOff,
                            Damage::JunkPrepended};
  for (bool object_streams : {false, true}) {
    for (Damage damage : damages) {
      const std::string label = std::string(object_streams ? "object streams" : "classic") +
                                " damage " + std::to_string(static_cast<int>(damage));
      auto file = open_bytes(damaged_file(object_streams, damage));
      ASSERT_TRUE(file) << label << ": " << file.error().display();
      EXPECT_EQ(page_count(*file), 3u) << label;
      EXPECT_EQ(file->scanned(), damage != Damage::None) << label;
      // A classic trailer that survives keeps Info; a cut-off one takes it along.
      const bool info_survives = !(damage == Damage::XrefCutOff);
      EXPECT_EQ(info_title(*file), info_survives ? "Kept" : "") << label;
    }
  }
}

TEST(Repair, LastHeaderOfANumberInTheFileWins) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  pdf.finish("/Root 1 0 R /Info 3 0 R");
  pdf.object(3, "<< /Title (Second) >>");
  pdf.object(4, "<< /Type /Page /Parent 2 0 R /Rotate 180 >>");
  pdf.finish("/Root 1 0 R /Info 3 0 R");
  pdf.startxref(5); // a later, broken startxref
  PdfFile file = open_ok(pdf);
  ASSERT_TRUE(file.scanned());
  EXPECT_EQ(info_title(file), "Second");
  EXPECT_EQ(collect_pages(file).at(0).rotation, 180);
}

TEST(Repair, TrailerKeepsInfoAndIdWhenTheCatalogIsSearchedFor) {
  PdfBuilder pdf;
  write_pages(pdf, 1);
  // Root names an object that does not exist; the catalog must be searched for.
  pdf.finish("/Root 9 0 R /Info 3 0 R /ID [(a) (b)]");
  PdfFile file = open_ok(pdf);
  EXPECT_TRUE(file.scanned());
  EXPECT_EQ(*file.trailer().get("Root"), Object::reference(1, 0));
  EXPECT_EQ(info_title(file), "Kept");
  EXPECT_TRUE(file.trailer().get("ID") != nullptr);
  EXPECT_EQ(page_count(file), 1u);
}

TEST(Repair, EncryptEntrySurvivesTheRepair) {
  // An encrypted file that needs repair must still be decrypted: it is never
  // opened as if it were plain. A handler the library cannot serve is refused.
  PdfBuilder pdf;
  write_pages(pdf, 1);
  pdf.object(20, "<< /Filter /NoSuchHandler >>");
  pdf.finish("/Root 1 0 R /Encrypt 20 0 R");
  pdf.startxref(5); // the first attempt reads no cross-reference data
  auto file = open_bytes(pdf.bytes());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().display(), "unsupported: unsupported security handler: NoSuchHandler");
}

TEST(Repair, UsesTheEntriesOfAScanMadeDuringTheFirstAttempt) {
  // Root names a number missing from the table, so the first attempt scans the
  // file on demand and still finds no catalog; the rebuild uses that scan.
  PdfBuilder pdf;
  write_pages(pdf, 2);
  pdf.finish("/Root 9 0 R");
  PdfFile file = open_ok(pdf);
  EXPECT_EQ(page_count(file), 2u);
}

TEST(Repair, ManyTrailersWithManyKeysMergeInLinearTime) {
  // 3000 trailers of 10 distinct keys each: merging each into a copy of all the
  // keys before it took tens of seconds. The merged trailer is written once per
  // walk of the cross-references and once for the rebuild.
  std::string text = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages << /Kids [] >> >> endobj\n";
  for (int i = 0; i < 3000; ++i) {
    text += "trailer <<";
    for (int j = 0; j < 10; ++j)
      text += " /K" + std::to_string(i) + "_" + std::to_string(j) + " 1";
    text += " /Root 1 0 R >>\n";
  }
  auto file = open_bytes(to_bytes(text));
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_EQ(file->trailer().size(), 30001u);
  EXPECT_LE(file_state(*file).trailer_entries_written, 2 * 30001u);
}

TEST(Repair, CatalogWithoutTypeIsAcceptedThroughTheTrailer) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.finish("/Root 1 0 R");
  EXPECT_EQ(page_count(open_ok(pdf)), 1u);
}

// ---- Objects that never end ------------------------------------------------------

// The bytes that the loaded objects hold as string or stream data.
std::uint64_t held_bytes(const PdfFile& file) {
  std::uint64_t held = 0;
  for (const auto& [number, object] : file_state(file).object_cache) {
    if (const Bytes* bytes = object.as_string()) held += bytes->size();
    if (const Stream* stream = object.as_stream()) held += stream->bytes().size();
  }
  return held;
}

// What the parses of a file that is read a few times over may read at most: the
// allowance, one parse that starts within it and runs to the end, and a few
// passes of parses held to their own objects. Without the bound they read about
// a file's size per object.
std::uint64_t reading_bound(const PdfFile& file) {
  return (kParseReadFactor + 4) * file_state(file).data.size() + kParseReadSlack;
}

// A catalog without pages, then `count` objects 3, 4, … made by `body`, with a
// well-formed object 2 (a string) after the first tenth of them. There is no
// cross-reference data, so the file is rebuilt, which loads every object.
std::string never_ending_objects(int count, const std::function<std::string(int)>& body) {
  std::string text = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages << /Kids [] >> >> endobj\n";
  for (int k = 0; k < count; ++k) {
    if (k == count / 10) text += "2 0 obj (fine) endobj\n";
    text += std::to_string(3 + k) + " 0 obj " + body(k);
  }
  return text;
}

TEST(Repair, ObjectsThatNeverEndAreReadOnlyUpToTheNext) {
  // Read alone, each of these objects runs to the end of the file; read one after
  // the other, they must cost a few passes over the file, not one pass each.
  constexpr int kCount = 3000;
  struct Shape {
    const char* name;
    std::function<std::string(int)> body;
  };
  const Shape shapes[] = {
      {"literal string", [](int) { return "(\n"; }},
      {"hexadecimal string", [](int) { return "<\n"; }},
      {"dictionary", [](int) { return "<< /Key\n"; }},
      {"comment without a line end", [](int) { return "% "; }},
      {"stream without endstream", [](int) { return "<< >> stream\n"; }},
      {"trailer dictionaries", [](int) { return "1 endobj trailer << /Size 1\n"; }},
  };
  for (const Shape& shape : shapes) {
    auto file = open_bytes(to_bytes(never_ending_objects(kCount, shape.body)));
    ASSERT_TRUE(file) << shape.name << ": " << file.error().display();
    for (std::uint32_t number = 3; number < 3 + kCount; ++number)
      (void)load_object(*file, number);
    EXPECT_LE(file_state(*file).parsed_bytes, reading_bound(*file)) << shape.name;
    EXPECT_LE(held_bytes(*file), reading_bound(*file)) << shape.name;
    // A well-formed object read after the allowance is spent is still whole.
    const Object fine = load_object(*file, 2);
    ASSERT_NE(fine.as_string(), nullptr) << shape.name;
    EXPECT_EQ(*fine.as_string(), to_bytes("fine")) << shape.name;
  }
}

TEST(Repair, StreamsWhoseLengthsShareOneEndAreReadOnlyUpToTheNext) {
  // Every Length reaches the one endstream at the end of the file: each stream
  // would hold the rest of the file.
  constexpr int kCount = 3000;
  std::string text = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages << /Kids [] >> >> endobj\n";
  std::vector<std::size_t> lengths;
  for (int k = 0; k < kCount; ++k) {
    text += std::to_string(3 + k) + " 0 obj << /Length ";
    lengths.push_back(text.size());
    text += "0000000000 >> stream\n";
  }
  const std::size_t end = text.size();
  for (std::size_t at : lengths) {
    const std::string length = std::to_string(end - (at + 21));
    text.replace(at + 10 - length.size(), length.size(), length);
  }
  text += "\nendstream\nendobj\n";
  auto file = open_bytes(to_bytes(text));
  ASSERT_TRUE(file) << file.error().display();
  for (std::uint32_t number = 3; number < 3 + kCount; ++number)
    (void)load_object(*file, number);
  EXPECT_LE(held_bytes(*file), reading_bound(*file));
  // The last of them, with no object after it, is still read whole.
  const Object last_object = load_object(*file, 2 + kCount);
  const Stream* last = last_object.as_stream();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->bytes().size(), end - (lengths.back() + 21));
}

} // namespace
} // namespace tolvex
