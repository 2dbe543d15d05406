/*
 * Checks the exact text the writer produces for PDF objects and whole files, and the way pages are
 * copied from source files into an OutputDocument. The first half builds Objects and
 * OutputDocuments by hand and compares their serialized bytes. The second half opens source files
 * through Source, passes PagePair pointers to build_output_document and compares the renumbered
 * objects with literal listings. Those listings fix object numbers and key order, so a change in
 * traversal order fails here even where the resulting PDF would mean the same. The last tests read
 * the output back with PdfFile and look at its pages.
 */
#include "core/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::TempDir;

// Serializes one value on its own, without the "n 0 obj" and "endobj" lines that surround it in a
// file, so tests can compare short literals.
std::string written(const Object& value) {
  Bytes buffer;
  write_stream(buffer, value);
  return std::string(as_chars(buffer));
}

std::string number_text(double value) { return written(Object::number(value)); }

// A negative value that rounds to zero keeps its sign or loses it depending on its size: -1e-7
// gives -0, while -4e-10 and -0.0 give 0.
TEST(Writer, NumbersInPlainDecimalNotation) {
  const double max = std::numeric_limits<double>::max();
  // The exact value of the largest double.
  const std::string max_digits =
      "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
      "632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
      "490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168"
      "738177180919299881250404026184124858368";
  // Values are rounded to six decimals, then trailing zeros and a bare point are dropped: 1.0 /
  // 3.0 gives 0.333333, 0.1 + 0.2 gives 0.3 and 123456789.0000004 gives 123456789. No exponent is
  // used, so 1e21 is spelled out. The literal 9007199254740993.0 is 2^53 + 1, which a double
  // cannot hold; it is already 9007199254740992 before the writer sees it.
  struct Case {
    double value;
    std::string text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {612, "612"},
      {-3, "-3"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.333333"},
      {2.0 / 3.0, "0.666667"},
      {-12.25, "-12.25"},
      {0.1 + 0.2, "0.3"},
      {1e21, "1000000000000000000000"},
      {9007199254740993.0, "9007199254740992"},
      {123456789.0000004, "123456789"},
      {1e-7, "0"},
      {-1e-7, "-0"},
      {4e-10, "0"},
      {-4e-10, "0"},
      {0.0000015, "0.000002"},
      // Neither NaN nor an infinity is PDF syntax: they become 0 and the largest
      // finite value of their sign.
      {std::nan(""), "0"},
      {std::numeric_limits<double>::infinity(), max_digits},
      {-std::numeric_limits<double>::infinity(), "-" + max_digits},
      {max, max_digits},
  };
  for (const Case& c : cases)
    EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(Writer, NamesEscapeWhatANameCannotHold) {
  // Delimiters, the number sign, spaces, NUL and 0x7F become # and two uppercase hex digits, while
  // ~ and ! stay as they are. UTF-8 text whose code point fits in one byte is first reduced to
  // that byte, so C3 A9 gives #E9 rather than #C3#A9. The row with an embedded NUL passes its
  // length of 6, because a plain literal would end at the NUL.
  struct Case {
    std::string name;
    std::string escaped;
  } cases[] = {
      {"Type", "Type"},
      {"A B", "A#20B"},
      {"caf\xC3\xA9", "caf#E9"}, // U+00E9, the name byte 0xE9
      {"\xC2\x80", "#80"},
      {"#%()/<>[]{}", "#23#25#28#29#2F#3C#3E#5B#5D#7B#7D"},
      {std::string("a\0b\x7F~!", 6), "a#00b#7F~!"},
      {"", ""},
      // Not one name byte each: every byte escaped on its own.
      {"\xC4\x80", "#C4#80"},
      {"\xFF", "#FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_name(c.name), c.escaped) << c.name;
    // escape_name returns the text without the leading slash, which is added when the name object
    // is written. An empty name is therefore a lone slash.
    EXPECT_EQ(written(Object::name(c.name)), "/" + c.escaped);
  }
}

TEST(Writer, ObjectSyntax) {
  // Entries are written in the order they were set, not sorted, and keys are escaped like any
  // other name: "My Key" becomes /My#20Key.
  Dictionary dict;
  dict.set("Type", Object::name("Page"));
  dict.set("Kids", Object(Array{Object::reference(3, 7), Object::reference(12, 0)}));
  dict.set("My Key", Object::boolean(false));
  // References are written with generation 0 whatever they hold, so reference(5, 3) gives 5 0 R
  // and reference(3, 7) gives 3 0 R. This matches the object headers, which also carry generation
  // 0. Strings are written as uppercase hexadecimal, so bytes such as 0x28, an opening
  // parenthesis, need no escaping.
  struct Case {
    Object value;
    std::string text;
  } cases[] = {
      {Object::null(), "null"},
      {Object::boolean(true), "true"},
      {Object::boolean(false), "false"},
      {Object::string(""), "<>"},
      {Object::string(Bytes{0x00, 0xAB, 0x7F, 0x28}), "<00AB7F28>"},
      {Object::reference(5, 3), "5 0 R"},
      {Object(Array{}), "[]"},
      {Object(Array{Object::number(1), Object(Array{}), Object::name("N")}), "[1 [] /N]"},
      {Object(Dictionary{}), "<< >>"},
      {Object(dict), "<< /Type /Page /Kids [3 0 R 12 0 R] /My#20Key false >>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(written(c.value), c.text);
}

TEST(Writer, StreamGetsItsTrueLengthLastAndDataAsStored) {
  // Five bytes with a NUL, a non-ASCII byte and a newline, so a writer that stops at a NUL or
  // converts line ends would change the data or its length.
  const Bytes data{'x', 0x00, 0xFF, '\n', 'y'};
  Dictionary dict;
  // The stale Length is a reference and comes first. The output must drop it from that place and
  // end the dictionary with the direct number 5, counted from the data.
  dict.set("Length", Object::reference(9, 0));
  dict.set("Filter", Object(Array{Object::name("ASCIIHexDecode"), Object::name("FlateDecode")}));
  dict.set("DecodeParms",
           Object(Array{Object::null(), Object(Dictionary{{"Predictor", Object::number(12)}})}));
  // The filters are only named, never applied: the data is not valid hexadecimal, yet it must come
  // out unchanged.
  const std::string text = written(Object(Stream(dict, data)));
  EXPECT_EQ(text, "<< /Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 12 "
                  ">>] /Length 5 >>\nstream\n" +
                      std::string(as_chars(data)) + "\nendstream");
  // The newline before endstream is written even after empty data and is not counted in Length,
  // hence two line breaks in a row and a Length of 0.
  EXPECT_EQ(written(Object(Stream())), "<< /Length 0 >>\nstream\n\nendstream");
}

// The catalog and an empty page tree, as a save without pages builds them.
OutputDocument empty_tree() {
  OutputDocument out;
  // The tree takes its number before the catalog because the catalog has to name it. Numbers start
  // at 1, so the tree is object 1 and the catalog object 2.
  const std::uint32_t pages = out.take_number();
  out.objects[pages] = Object(Dictionary{
      {"Type", Object::name("Pages")}, {"Kids", Object(Array{})}, {"Count", Object::number(0)}});
  const std::uint32_t catalog = out.take_number();
  out.objects[catalog] =
      Object(Dictionary{{"Type", Object::name("Catalog")}, {"Pages", Object::reference(pages, 0)}});
  out.root = ObjectRef{catalog, 0};
  return out;
}

TEST(Writer, FileLayout) {
  // The offsets can be checked by hand. The two header lines take 9 and 6 bytes, so object 1
  // starts at 15. It is 52 bytes long, which puts object 2 at 67, and that one's 49 bytes put the
  // table at 116, the number after startxref. Size is 3 because it counts the free entry 0 as
  // well.
  const std::string expected = "%PDF-1.7\n"
                               "%\xE2\xE3\xCF\xD3\n"
                               "1 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                               "2 0 obj\n<< /Type /Catalog /Pages 1 0 R >>\nendobj\n"
                               "xref\n0 3\n"
                               "0000000000 65535 f \n"
                               "0000000015 00000 n \n"
                               "0000000067 00000 n \n"
                               "trailer\n<< /Size 3 /Root 2 0 R >>\n"
                               "startxref\n116\n%%EOF\n";
  EXPECT_EQ(as_chars(serialize_output_document(empty_tree())), expected);

  // Info is optional: the trailer above has no such key, and here it follows Root once the
  // document names an information object. Size rises to 4 with the extra object.
  OutputDocument with_info = empty_tree();
  const std::uint32_t info = with_info.take_number();
  with_info.objects[info] = Object(Dictionary{{"Title", Object::string("T")}});
  with_info.info = ObjectRef{info, 0};
  const std::string text(as_chars(serialize_output_document(with_info)));
  EXPECT_NE(text.find("3 0 obj\n<< /Title <54> >>\nendobj\n"), std::string::npos);
  EXPECT_NE(text.find("trailer\n<< /Size 4 /Root 2 0 R /Info 3 0 R >>\n"), std::string::npos);
}

TEST(Writer, CrossReferenceEntriesPointAtTheirObjects) {
  OutputDocument out = empty_tree();
  // Streams of 0 to 407 bytes, in steps of 37, give the objects uneven lengths, so an offset that
  // is wrong by some fixed amount per object cannot pass unnoticed.
  for (int i = 0; i < 12; ++i) {
    const std::uint32_t number = out.take_number();
    out.objects[number] =
        Object(Stream(Dictionary{}, Bytes(static_cast<std::size_t>(i * 37), 'z')));
  }
  const Bytes file = serialize_output_document(out);
  const std::string text(as_chars(file));
  // Searching from the end finds the last startxref, and the 10 skipped characters are that word
  // and its newline. The number after it is the byte offset of the table.
  const std::size_t startxref = text.rfind("startxref\n");
  const std::size_t xref = std::stoul(text.substr(startxref + 10));
  ASSERT_EQ(text.compare(xref, 5, "xref\n"), 0);
  // The first table entry begins after the subsection line. That line reads "0 15": entry 0 plus
  // the two objects of the empty tree and the twelve streams.
  const std::size_t table = text.find('\n', xref + 5) + 1;
  EXPECT_EQ(text.substr(xref + 5, table - xref - 5), "0 15\n");
  for (std::uint32_t number = 1; number < out.next_number; ++number) {
    // Each entry is exactly 20 bytes, so entry n is found by multiplication, and starting the loop
    // at 1 skips the free entry. The first 10 characters are the offset, the other 10 the
    // generation, the letter n and the line end.
    const std::string entry = text.substr(table + 20 * number, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n");
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    // The length compared is the digits of the number plus the 7 characters of " 0 obj" and its
    // newline. Object 12, for example, compares 9 characters.
    EXPECT_EQ(text.compare(offset, std::to_string(number).size() + 7,
                           std::to_string(number) + " 0 obj\n"),
              0)
        << number;
  }
  // Fifteen entries of 20 bytes end exactly where the trailer begins, so nothing may stand between
  // them.
  EXPECT_EQ(text.compare(table + 20 * 15, 8, "trailer\n"), 0);
}

TEST(Writer, WritesFileCreatingFolders) {
  TempDir dir;
  // Neither a nor a/b exists in the new directory, so the write has to create both levels.
  const std::string path = dir.file("a/b/out.pdf");
  OutputDocument out = empty_tree();
  ASSERT_TRUE(write_output_document(out, path));
  auto back = read_whole_file(path);
  ASSERT_TRUE(back);
  // Serializing the same document a second time must give the same bytes. Anything that varies
  // between calls, such as a time stamp or a random identifier, would break this comparison.
  EXPECT_EQ(*back, serialize_output_document(out));
}

TEST(Writer, FailuresWriteNothing) {
  TempDir dir;
  // Without a catalog there is no file.
  OutputDocument no_catalog = empty_tree();
  // Only the root reference is removed; the catalog object itself is still among the objects. It
  // is the missing reference that makes the save fail.
  no_catalog.root.reset();
  const std::string path = dir.file("out.pdf");
  auto result = write_output_document(no_catalog, path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "unsupported: No catalog was built.");
  EXPECT_FALSE(std::filesystem::exists(path));

  // A target that cannot be replaced keeps what it was, and no temporary file is
  // left behind; the message is the system's text and its error number.
  std::filesystem::create_directories(dir.file("busy/inner"));
  // The target is an existing directory with something inside it, so a file cannot take its place.
  result = write_output_document(empty_tree(), dir.file("busy"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "io error: Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("busy/inner")));
  // The single entry is busy itself. It shows both that no temporary file remains and that the
  // earlier failed save made no out.pdf. The count has to come before the next step, which adds
  // another entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A parent that is a file cannot be created.
  dir.write("plain", as_bytes("x"));
  result = write_output_document(empty_tree(), dir.file("plain/out.pdf"));
  ASSERT_FALSE(result);
  // Only the kind of error and the form of the message are checked here, not the system's wording
  // or number.
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_NE(result.error().message().find(" (os error "), std::string::npos);
}

// ---- Copying pages ----------------------------------------------------------

// An opened source file with its pages.
struct Source {
  PdfFile file;
  std::vector<Page> pages;

  explicit Source(const PdfBuilder& pdf) : Source(PdfFile::from_bytes("in.pdf", pdf.bytes())) {}
  explicit Source(Result<PdfFile> opened) {
    // Throws because the fatal assertions of GoogleTest cannot be used in a constructor. The
    // exception fails the test and shows the reason the file did not open.
    if (!opened) throw std::runtime_error(opened.error().display());
    file = std::move(*opened);
    // The pages are collected from the member, after the move, since the file inside the opened
    // result has been moved from by then.
    pages = collect_pages(file);
  }

  // An index past the last page throws rather than giving a bad pointer.
  PagePair pair(std::size_t index) const { return PagePair{&file, &pages.at(index)}; }
};

OutputDocument build(std::initializer_list<PagePair> pairs) {
  OutputDocument out;
  build_output_document(out, std::vector<PagePair>(pairs));
  return out;
}

// Every object of the output as "n: text", in ascending number.
std::string listing(const OutputDocument& out) {
  std::string text;
  for (const auto& [number, value] : out.objects) {
    text += std::to_string(number) + ": " + written(value) + "\n";
  }
  return text;
}

// Three pages, each with its own content stream; the pages share a font.
PdfBuilder three_pages() {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  // Objects 3 to 5 are the pages and 6 to 8 their contents: for n = 4, the page names stream 7,
  // which holds "(page 2) Tj". The text tells the tests which page a copied stream came from.
  for (std::uint32_t n = 3; n <= 5; ++n) {
    pdf.object(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /Font << "
                  "/F1 9 0 R >> >> /Contents " +
                      std::to_string(n + 3) + " 0 R >>");
    pdf.stream(n + 3, "", "(page " + std::to_string(n - 2) + ") Tj");
  }
  pdf.object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  pdf.object(10, "<< /Title (Three) /Author 11 0 R >>");
  pdf.object(11, "(Someone)");
  pdf.finish("/Root 1 0 R /Info 10 0 R");
  return pdf;
}

TEST(Writer, EmptyPairListGivesTreeAndCatalogOnly) {
  const OutputDocument out = build({});
  EXPECT_EQ(listing(out), "1: << /Type /Pages /Kids [] /Count 0 >>\n"
                          "2: << /Type /Catalog /Pages 1 0 R >>\n");
  EXPECT_EQ(out.next_number, 3u);
  EXPECT_EQ(out.root, (ObjectRef{2, 0}));
  // With no pairs there is no first page, and so no source file to take the information from.
  EXPECT_EQ(out.info, std::nullopt);
}

TEST(Writer, OnePageIsNumberedDepthFirstAndTakesNothingElse) {
  const Source source(three_pages());
  const OutputDocument out = build({source.pair(1)});
  // The page is 1, then its references are numbered in the order they are met: font 2, contents 3.
  // The new tree, the catalog and the information follow. The source's Parent is not followed,
  // since it would lead to the old tree and the other pages; it is replaced by a reference to the
  // new tree, placed last.
  EXPECT_EQ(listing(out),
            "1: << /Type /Page /MediaBox [0 0 200 100] /Resources << /Font << /F1 2 0 R >> >> "
            "/Contents 3 0 R /Parent 4 0 R >>\n"
            "2: << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\n"
            "3: << /Length 11 >>\nstream\n(page 2) Tj\nendstream\n"
            "4: << /Type /Pages /Kids [1 0 R] /Count 1 >>\n"
            "5: << /Type /Catalog /Pages 4 0 R >>\n"
            "6: << /Title <5468726565> /Author 7 0 R >>\n"
            "7: <536F6D656F6E65>\n");
  EXPECT_EQ(out.root, (ObjectRef{5, 0}));
  EXPECT_EQ(out.info, (ObjectRef{6, 0}));
}

TEST(Writer, SelectedPagesInOrderShareWhatTheyHaveInCommon) {
  const Source source(three_pages());
  // Page 3, page 1, page 1 again: three page objects, one font, two contents.
  const OutputDocument out = build({source.pair(2), source.pair(0), source.pair(0)});
  const std::string text = listing(out);
  EXPECT_NE(text.find("1: << /Type /Page /MediaBox [0 0 200 100] /Resources << /Font << /F1 2 0 "
                      "R >> >> /Contents 3 0 R /Parent 7 0 R >>"),
            std::string::npos);
  EXPECT_NE(text.find("4: << /Type /Page /MediaBox [0 0 200 100] /Resources << /Font << /F1 2 0 "
                      "R >> >> /Contents 5 0 R /Parent 7 0 R >>"),
            std::string::npos);
  EXPECT_NE(text.find("6: << /Type /Page /MediaBox [0 0 200 100] /Resources << /Font << /F1 2 0 "
                      "R >> >> /Contents 5 0 R /Parent 7 0 R >>"),
            std::string::npos);
  EXPECT_NE(text.find("7: << /Type /Pages /Kids [1 0 R 4 0 R 6 0 R] /Count 3 >>"),
            std::string::npos);
  EXPECT_EQ(text.find("(page 2)"), std::string::npos);
}

TEST(Writer, SourcesWithTheSameNumbersGetDistinctCopies) {
  const Source first(three_pages());
  const Source second(three_pages());
  // Both files use the same object numbers, so the record of what is already copied must also tell
  // the files apart. Otherwise the second page would be given the first file's font and contents.
  // Here the copies take 1 to 3 and 4 to 6.
  const OutputDocument out = build({first.pair(0), second.pair(0)});
  const std::string text = listing(out);
  EXPECT_NE(text.find("/F1 2 0 R >> >> /Contents 3 0 R"), std::string::npos);
  EXPECT_NE(text.find("/F1 5 0 R >> >> /Contents 6 0 R"), std::string::npos);
  EXPECT_NE(text.find("7: << /Type /Pages /Kids [1 0 R 4 0 R] /Count 2 >>"), std::string::npos);
  // The information comes from the first page's file.
  EXPECT_EQ(out.info, (ObjectRef{9, 0}));
}

TEST(Writer, InheritedAttributesAreWrittenIntoTheCopy) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The values are chosen to need tidying: the MediaBox has its corners swapped and must come out
  // as [0 0 612 792], and -270 plus a full turn of 360 gives 90.
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /MediaBox [612 792 0 0] /CropBox [10 10 "
                "600 780] /Rotate -270 /Resources 5 0 R >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.object(4, "<< /Parent 2 0 R /Resources 6 0 R /Rotate 0 /CropBox [0 0 1 1] >>");
  pdf.object(5, "<< /Font << /F1 7 0 R >> >>");
  pdf.object(6, "<< /ProcSet [/PDF] >>");
  pdf.object(7, "<< /Type /Font >>");
  pdf.finish("/Root 1 0 R");
  const Source source(pdf);
  const OutputDocument out = build({source.pair(0), source.pair(1)});
  // Inherited resources are written directly into the page, so object 5 of the source gets no
  // number and the font becomes 2. The second page keeps its own reference, which is why its
  // resources appear as object 4. Added entries come after those the page already had.
  EXPECT_EQ(written(out.objects.at(1)),
            "<< /Type /Page /Resources << /Font << /F1 2 0 R >> >> /MediaBox [0 0 612 792] "
            "/CropBox [10 10 600 780] /Rotate 90 /Parent 5 0 R >>");
  // Its own resources stay as they are; its own Rotate 0 stays, no Type is
  // needed... but one is added.
  EXPECT_EQ(written(out.objects.at(3)),
            "<< /Resources 4 0 R /Rotate 0 /CropBox [0 0 1 1] /Type /Page /MediaBox [0 0 612 792] "
            "/Parent 5 0 R >>");

  PdfBuilder plain;
  plain.one_page("");
  plain.finish("/Root 1 0 R");
  const Source unrotated(plain);
  const OutputDocument single = build({unrotated.pair(0)});
  const std::string page = written(single.objects.at(1));
  // These two entries must not be written unconditionally: neither may appear on this page.
  EXPECT_EQ(page.find("/Rotate"), std::string::npos) << page;
  EXPECT_EQ(page.find("/CropBox"), std::string::npos) << page;
}

TEST(Writer, ReferencesToPagesLeadToCopiesOrNull) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  // Page 1's links: to itself, to page 2 (dropped) and to page 3 (copied later).
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 7 0 R 8 0 R] >>");
  pdf.object(4, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>");
  pdf.object(5, "<< /Type /Page /Parent 2 0 R /Annots [10 0 R] >>");
  pdf.object(6, "<< /Subtype /Link /P 3 0 R >>");
  pdf.object(7, "<< /Subtype /Link /Dest [4 0 R /Fit] >>");
  pdf.object(8, "<< /Subtype /Link /Dest [5 0 R /Fit] >>");
  pdf.stream(9, "", "(page two only) Tj");
  // Page 3's link back to page 1, and a reference to the tree node.
  pdf.object(10, "<< /Subtype /Link /Dest [3 0 R /Fit] /Tree 2 0 R >>");
  pdf.finish("/Root 1 0 R");
  const Source source(pdf);
  // Page 3 gets its number 5 when the link in object 4 reaches it, ahead of its turn in the list,
  // and the second pair then uses that number. So the choice of pages must be known before copying
  // starts, to tell a page that will be copied from one that becomes null. Both pages gain empty
  // Resources and a default MediaBox, as neither they nor their tree node has any.
  const OutputDocument out = build({source.pair(0), source.pair(2)});
  // The tree node that the last link names is copied as an ordinary object, with
  // null in place of the page that is not copied.
  EXPECT_EQ(listing(out), "1: << /Type /Page /Annots [2 0 R 3 0 R 4 0 R] /Resources << >> "
                          "/MediaBox [0 0 612 792] /Parent 8 0 R >>\n"
                          "2: << /Subtype /Link /P 1 0 R >>\n"
                          "3: << /Subtype /Link /Dest [null /Fit] >>\n"
                          "4: << /Subtype /Link /Dest [5 0 R /Fit] >>\n"
                          "5: << /Type /Page /Annots [6 0 R] /Resources << >> "
                          "/MediaBox [0 0 612 792] /Parent 8 0 R >>\n"
                          "6: << /Subtype /Link /Dest [1 0 R /Fit] /Tree 7 0 R >>\n"
                          "7: << /Type /Pages /Kids [1 0 R null 5 0 R] /Count 3 >>\n"
                          "8: << /Type /Pages /Kids [1 0 R 5 0 R] /Count 2 >>\n"
                          "9: << /Type /Catalog /Pages 8 0 R >>\n");
  EXPECT_EQ(written(out.objects.at(1)).find("page two only"), std::string::npos);
}

TEST(Writer, GraphCopyEdgeCases) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [6 0 R] /Missing 99 0 R >>");
  pdf.stream(4, "/Filter /ASCIIHexDecode /DecodeParms << /Foo 1 >>", "414243>",
             {.length = "5 0 R"});
  pdf.object(5, "7");
  // Two annotations that refer to each other.
  pdf.object(6, "<< /Popup 7 0 R >>");
  pdf.object(7, "<< /Parent 6 0 R /Self 7 0 R >>");
  pdf.finish("/Root 1 0 R");
  const Source source(pdf);
  const OutputDocument out = build({source.pair(0)});
  // The numbers follow the page's keys: contents 2, the length it names 3, annotations 4 and 5,
  // and the missing object 6. The filter and its parameters are kept, and the hexadecimal data is
  // not decoded.
  EXPECT_EQ(listing(out),
            "1: << /Type /Page /Contents 2 0 R /Annots [4 0 R] /Missing 6 0 R /Resources << >> "
            "/MediaBox [0 0 612 792] /Parent 7 0 R >>\n"
            // A direct Length; the number it named is still copied.
            "2: << /Filter /ASCIIHexDecode /DecodeParms << /Foo 1 >> /Length 7 >>\nstream\n"
            "414243>\nendstream\n"
            "3: 7\n"
            "4: << /Popup 5 0 R >>\n"
            "5: << /Parent 4 0 R /Self 5 0 R >>\n"
            // An object that cannot be loaded is null under its own number.
            "6: null\n"
            "7: << /Type /Pages /Kids [1 0 R] /Count 1 >>\n"
            "8: << /Type /Catalog /Pages 7 0 R >>\n");
}

TEST(Writer, LongReferenceChainsAreCopiedInOrder) {
  // Written here rather than with the builder, which is not made for this many
  // objects: a page whose entry starts a chain of arrays, each naming the next.
  constexpr std::uint32_t kLinks = 100000;
  std::string text = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  // Records where each object starts. Numbers must be added in order from 1 without gaps, because
  // the table below gives entry n the nth recorded offset.
  auto add = [&](std::uint32_t number, const std::string& body) {
    offsets.push_back(text.size());
    text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /Chain 4 0 R >>");
  for (std::uint32_t n = 4; n < 4 + kLinks; ++n)
    add(n, "[" + std::to_string(n + 1) + " 0 R]");
  add(4 + kLinks, "(end)");
  const std::size_t xref = text.size();
  // The count is one more than the number of objects because of the free entry 0.
  text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    // Offsets are padded to 10 digits: the first object follows the 9-byte header line, so its
    // entry starts with 0000000009.
    const std::string digits = std::to_string(offset);
    text += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  text += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
          " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  auto file = PdfFile::from_bytes("chain.pdf", to_bytes(text));
  ASSERT_TRUE(file);
  const std::vector<Page> pages = collect_pages(*file);
  ASSERT_EQ(pages.size(), 1u);

  OutputDocument out;
  const PagePair pair{&*file, &pages[0]};
  build_output_document(out, std::span(&pair, 1));
  // The page is 1, the arrays are 2 to kLinks + 1 and the final string is kLinks + 2. The tree and
  // the catalog take the next two, which leaves kLinks + 5 as the next free number.
  ASSERT_EQ(out.next_number, kLinks + 5);
  for (std::uint32_t n = 2; n <= kLinks + 1; ++n) {
    // Each array must name the number right after its own. A fatal assertion stops at the first
    // mismatch instead of reporting thousands.
    ASSERT_EQ(out.objects.at(n), Object(Array{Object::reference(n + 1, 0)})) << n;
  }
  EXPECT_EQ(out.objects.at(kLinks + 2), Object::string("end"));
}

TEST(Writer, OutputReopensWithThePagesAndTheirContent) {
  const Source source(three_pages());
  TempDir dir;
  const std::string path = dir.file("out.pdf");
  // The order is reversed and page 2 left out, so the contents read back show that the selection
  // was followed, not the order of the source.
  OutputDocument out = build({source.pair(2), source.pair(0)});
  ASSERT_TRUE(write_output_document(out, path));
  auto reopened = PdfFile::load(path);
  ASSERT_TRUE(reopened) << reopened.error().display();
  const std::vector<Page> pages = collect_pages(*reopened);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(as_chars(page_content(pages[0], *reopened)), "(page 3) Tj");
  EXPECT_EQ(as_chars(page_content(pages[1], *reopened)), "(page 1) Tj");
  EXPECT_EQ(pages[0].media_box, (Box{0, 0, 200, 100}));
  const DocumentSummary summary = document_summary(*reopened, pages.size(), path);
  EXPECT_EQ(summary.title, "Three");
  // The author is a separate object in the source, so this also shows that references inside the
  // information dictionary were copied and still resolve.
  EXPECT_EQ(summary.author, "Someone");
  EXPECT_EQ(summary.version, "1.7");
  // The table was good: nothing had to be found by scanning.
  EXPECT_FALSE(reopened->scanned());
}

TEST(Writer, EncryptedSourcesAreWrittenDecrypted) {
  // Fixtures made by qpdf from one three-page document (user password "user").
  for (const char* name : {"rc4-40-r2.pdf", "aes-128-r4.pdf", "aes-256-r6.pdf"}) {
    const Source source(
        PdfFile::load(std::string(TOLVEX_FIXTURES_DIR) + "/encrypted/" + name, "user"));
    ASSERT_TRUE(source.file.encrypted()) << name;
    ASSERT_EQ(source.pages.size(), 3u) << name;
    OutputDocument out = build({source.pair(1), source.pair(0)});
    const Bytes bytes = serialize_output_document(out);
    const std::string text(as_chars(bytes));
    // Without an Encrypt entry a reader takes strings and streams as they stand, so both must have
    // been decrypted before they were written.
    EXPECT_EQ(text.find("/Encrypt"), std::string::npos) << name;
    // The title as its decrypted bytes, in hexadecimal.
    EXPECT_NE(text.find("/Title <FEFF0051007500610072007400650072006C0079"), std::string::npos)
        << name;

    // No password is given this time.
    auto reopened = PdfFile::from_bytes("out.pdf", bytes);
    ASSERT_TRUE(reopened) << name;
    EXPECT_FALSE(reopened->encrypted());
    const std::vector<Page> pages = collect_pages(*reopened);
    ASSERT_EQ(pages.size(), 2u);
    // Compares the decoded content, so the check holds however the fixture's streams are stored.
    EXPECT_EQ(as_chars(page_content(pages[0], *reopened)),
              "BT /F1 12 Tf 20 150 Td (Page 2 of the encrypted sample) Tj ET")
        << name;
    EXPECT_EQ(as_chars(page_content(pages[1], *reopened)),
              "BT /F1 12 Tf 20 150 Td (Page 1 of the encrypted sample) Tj ET");
    EXPECT_EQ(document_summary(*reopened, 2, "out.pdf").title,
              "Quarterly r\u00e9sum\u00e9 \u2014 secret");
  }
}

} // namespace
} // namespace tolvex
