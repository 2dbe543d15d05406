// The page tree, the document summary and page content.
#include "core/document.h"

#include <gtest/gtest.h>

#include <string>

#include "support/open_pdf.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;

using test::open_ok;

// One parent supplies MediaBox, Resources and Rotate, and each of its five kids overrides them
// with a usable or an unusable value. An unusable value must fall back to the parent's, entry by
// entry, so a page can keep its own rotation while inheriting its box.
TEST(PageTree, InheritanceOfBoxResourcesAndRotation) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /MediaBox [0 0 300 300] "
                "/Resources << /Font << >> >> /Rotate 90 >>");
  // The corners come in reverse order, so the box must be normalised to 0 0 612 792. The negative
  // angle wraps into the positive range: -90 + 360 = 270.
  pdf.object(3, "<< /Type /Page /MediaBox [612 792 0 0] /Rotate -90 >>");
  // 450 is reduced by a full turn to 90. Resources is looked up through object 9, which is a
  // string, so the parent's dictionary applies.
  pdf.object(4, "<< /Type /Page /MediaBox [0 0 595] /Rotate 450 /Resources 9 0 R >>");
  pdf.object(5, "<< /Type /Page /MediaBox [0 0 10 8 (x)] /Rotate 90.5 /Resources << >> >>");
  // Object 8 does hold a number, yet the reference is not followed inside the box array, and the
  // whole box is inherited instead of just that one corner.
  pdf.object(6, "<< /Type /Page /Rotate /Ninety /MediaBox [8 0 R 0 10 10] >>");
  // An angle that is not a multiple of 90 is kept as it is.
  pdf.object(7, "<< /Type /Page /Rotate 45 >>");
  pdf.object(8, "100");
  pdf.object(9, "(not a dictionary)");
  pdf.finish("/Root 1 0 R");
  const std::vector<Page> pages = collect_pages(open_ok(pdf));
  // This has to stop the test on a mismatch, because the loop below runs to pages.size() and
  // indexes the five-element expected array.
  ASSERT_EQ(pages.size(), 5u);
  const Dictionary inherited{{"Font", Dictionary()}};
  struct Expected {
    Box box;
    std::int32_t rotation;
    bool own_resources;
  } expected[] = {
      {{0, 0, 612, 792}, 270, false},
      {{0, 0, 300, 300}, 90, false}, // three numbers; a non-dictionary Resources
      {{0, 0, 10, 8}, 90, true},     // further elements are ignored
      {{0, 0, 300, 300}, 90, false}, // a reference is not a number; Rotate not a number
      {{0, 0, 300, 300}, 45, false},
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].index, i);
    EXPECT_EQ(pages[i].object_number, 3 + i);
    EXPECT_EQ(pages[i].media_box, expected[i].box) << i;
    EXPECT_EQ(pages[i].rotation, expected[i].rotation) << i;
    // The parent's Resources has a Font key so that inheriting it can be told apart from a page's
    // own empty dictionary, which replaces it outright.
    EXPECT_EQ(pages[i].resources, expected[i].own_resources ? Dictionary() : inherited) << i;
  }
}

TEST(PageTree, DefaultsWithoutBoxOrRotation) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] >>");
  pdf.object(3, "<< /Type /Page >>");
  pdf.finish("/Root 1 0 R");
  const std::vector<Page> pages = collect_pages(open_ok(pdf));
  ASSERT_EQ(pages.size(), 1u);
  // With no MediaBox on the page or its parent, the box is US Letter in points.
  EXPECT_EQ(pages[0].media_box, (Box{0, 0, 612, 792}));
  EXPECT_EQ(pages[0].rotation, 0);
  EXPECT_EQ(pages[0].resources, Dictionary());
}

TEST(PageTree, PagesThatPointStraightAtAPageAndInlineKids) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Page /MediaBox [0 0 100 100] >>");
  pdf.finish("/Root 1 0 R");
  std::vector<Page> pages = collect_pages(open_ok(pdf));
  ASSERT_EQ(pages.size(), 1u);
  // The page is object 2, but it was reached from the catalog and not through a Kids reference, so
  // no number is recorded for it.
  EXPECT_EQ(pages[0].object_number, std::nullopt);

  PdfBuilder inline_kids;
  inline_kids.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // An untyped node with kids is inner; an untyped one without is a page; a Pages
  // node without kids gives nothing.
  inline_kids.object(2, "<< /Kids [<< /Type /Page >> << /Kids [<< >>] >> << /Type /Pages >>] >>");
  inline_kids.finish("/Root 1 0 R");
  pages = collect_pages(open_ok(inline_kids));
  // The two pages are the typed first kid and the empty dictionary nested in the second.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].object_number, std::nullopt);
}

TEST(PageTree, RepeatedKidsAndCyclesAreTakenOnce) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Object 3 is listed twice and the node lists itself. Node 4 below names its parent and itself
  // around page 5, so skipping a repeated node must not end the walk over the remaining kids.
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R 2 0 R] >>");
  pdf.object(3, "<< /Type /Page >>");
  pdf.object(4, "<< /Type /Pages /Kids [2 0 R 5 0 R 4 0 R] >>");
  pdf.object(5, "<< /Type /Page >>");
  pdf.finish("/Root 1 0 R");
  const std::vector<Page> pages = collect_pages(open_ok(pdf));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].object_number, 3u);
  EXPECT_EQ(pages[1].object_number, 5u);
}

TEST(PageTree, ObjectsReachedAgainThroughOtherReferencesAreTakenOnce) {
  // A Kids array whose direct kids name it again: without taking it once, the
  // walk doubles at every level down to the depth limit.
  PdfBuilder shared;
  shared.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  shared.object(2, "<< /Type /Pages /Kids 3 0 R >>");
  // The first two kids lead back to this same array and must add nothing, which leaves the single
  // page at the end.
  shared.object(3, "[<< /Type /Pages /Kids 3 0 R >> << /Kids 3 0 R >> << /Type /Page >>]");
  shared.finish("/Root 1 0 R");
  EXPECT_EQ(collect_pages(open_ok(shared)).size(), 1u);

  // Chains of references that end at one node (5) and at one Kids array (32).
  PdfBuilder chains;
  chains.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Kids 10 and 11 both resolve to node 5, while 20 and 21 are distinct nodes whose Kids both
  // resolve to array 32. Repeats must therefore be recognised by the object where a chain ends,
  // not by the number first written in the reference.
  chains.object(2, "<< /Type /Pages /Kids [10 0 R 11 0 R 20 0 R 21 0 R] >>");
  chains.object(5, "<< /Type /Pages /Kids [<< /Type /Page /Rotate 90 >>] >>");
  chains.object(10, "5 0 R");
  chains.object(11, "5 0 R");
  chains.object(20, "<< /Type /Pages /Kids 30 0 R >>");
  chains.object(21, "<< /Type /Pages /Kids 31 0 R >>");
  chains.object(30, "32 0 R");
  chains.object(31, "32 0 R");
  chains.object(32, "[<< /Type /Page /Rotate 180 >>]");
  chains.finish("/Root 1 0 R");
  const std::vector<Page> pages = collect_pages(open_ok(chains));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].rotation, 90);
  EXPECT_EQ(pages[1].rotation, 180);
}

TEST(PageTree, NodesDeeperThanSixtyFourLevelsAreIgnored) {
  // Node n (object 10 + n) holds a page (object 1000 + n) and node n + 1; the root
  // is node 0 at depth 0, so its page is at depth 1.
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 10 0 R >>");
  // More levels than the limit of 64, so that the cut shows: without it, 70 pages would be found.
  // Node objects take numbers 10 to 79 and page objects 1000 to 1069, so the two ranges do not
  // collide.
  constexpr int kLevels = 70;
  for (int n = 0; n < kLevels; ++n) {
    pdf.object(static_cast<std::uint32_t>(10 + n), "<< /Type /Pages /Kids [" +
                                                       std::to_string(1000 + n) + " 0 R " +
                                                       std::to_string(11 + n) + " 0 R] >>");
    pdf.object(static_cast<std::uint32_t>(1000 + n), "<< /Type /Page >>");
  }
  pdf.finish("/Root 1 0 R");
  // Pages of nodes 0..63 sit at depths 1..64.
  EXPECT_EQ(collect_pages(open_ok(pdf)).size(), 64u);
}

TEST(PageTree, BrokenTreesGiveNoPagesWithoutFailing) {
  // Pages is absent, refers to an undefined object, or is a string. Opening must still succeed,
  // since open_ok comes before the empty page list.
  for (std::string catalog : {"<< /Type /Catalog >>", "<< /Type /Catalog /Pages 7 0 R >>",
                              "<< /Type /Catalog /Pages (x) >>"}) {
    PdfBuilder pdf;
    pdf.object(1, catalog);
    pdf.finish("/Root 1 0 R");
    EXPECT_TRUE(collect_pages(open_ok(pdf)).empty()) << catalog;
  }
}

TEST(Summary, InformationTextsAndFlags) {
  PdfBuilder pdf;
  pdf.one_page("");
  pdf.object(5, "(Ann)");
  // FEFF marks UTF-16BE, so 0054 0069 reads as "Ti". Author is reached through a reference, and
  // Keywords is a name, which gives an empty text. The \x8D escape ends only because q is not a
  // hexadecimal digit; a letter from a to f there would be swallowed by it.
  pdf.object(6, "<< /Title <FEFF00540069> /Author 5 0 R /Subject (\x8Dq\x8E) /Keywords /NotAString "
                "/Creator (c) /Producer (p) /CreationDate (D:2020) /ModDate (D:2021) >>");
  pdf.finish("/Root 1 0 R /Info 6 0 R");
  PdfFile file = open_ok(pdf);
  // The path and page count are passed in and returned unchanged: the count of 7 is reported
  // although the file was built with one page.
  const DocumentSummary summary = document_summary(file, 7, "given/path.pdf");
  EXPECT_EQ(summary.path, "given/path.pdf");
  EXPECT_EQ(summary.version, "1.7");
  EXPECT_EQ(summary.title, "Ti");
  EXPECT_EQ(summary.author, "Ann");
  EXPECT_EQ(summary.subject, "\xE2\x80\x9Cq\xE2\x80\x9D"); // PDFDocEncoding quotes
  EXPECT_EQ(summary.keywords, "");
  EXPECT_EQ(summary.creator, "c");
  EXPECT_EQ(summary.producer, "p");
  EXPECT_EQ(summary.creation_date, "D:2020");
  EXPECT_EQ(summary.mod_date, "D:2021");
  EXPECT_EQ(summary.page_count, 7u);
  EXPECT_FALSE(summary.encrypted);
  EXPECT_FALSE(summary.linearized);

  PdfBuilder no_info;
  no_info.one_page("");
  no_info.finish("/Root 1 0 R /Info 3 0 R"); // Info names a page: not an error
  EXPECT_EQ(document_summary(open_ok(no_info), 1, "x").title, "");
}

TEST(Summary, DocumentOpenFromDiskAndProbeSummary) {
  PdfBuilder pdf;
  pdf.one_page("");
  pdf.object(5, "<< /Title (T) /Author (A) /Producer (P) >>");
  pdf.finish("/Root 1 0 R /Info 5 0 R");
  test::TempFile temp(pdf.bytes());
  auto document = Document::open(temp.path());
  ASSERT_TRUE(document) << document.error().display();
  EXPECT_EQ(document->path, temp.path());
  EXPECT_EQ(document->pages.size(), 1u);
  auto probe = load_probe_summary(temp.path(), "");
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->path, temp.path());
  EXPECT_EQ(probe->title, "T");
  EXPECT_EQ(probe->author, "A");
  EXPECT_EQ(probe->producer, "P");
  // No count is passed in here, unlike with document_summary, so this one has to come from the
  // file itself.
  EXPECT_EQ(probe->page_count, 1u);
}

TEST(PageContent, ArraysJoinStreamsWithLineFeeds) {
  PdfBuilder pdf;
  pdf.one_page("q Q");
  // The data does not match its declared filter, so decoding this stream fails.
  pdf.stream(5, "/Filter /FlateDecode", "not zlib data");
  pdf.stream(6, "", "BT ET", {.flate = true});
  pdf.object(7, "<< /Type /Page /Contents [5 0 R 6 0 R (not a stream) 99 0 R] >>");
  pdf.object(8, "<< /Type /Page /Contents 5 0 R >>");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  const std::vector<Page> pages = collect_pages(file);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(page_content(pages[0], file), to_bytes("q Q")); // one stream, no LF
  // Objects 7 and 8 are not linked into the page tree, so collect_pages does not return them. A
  // Page with just its dictionary filled in is enough for page_content.
  auto page_of = [&](std::uint32_t number) {
    Page page;
    page.dictionary = *load_object(file, number).as_dict();
    return page;
  };
  // The undecodable first stream still adds its LF.
  EXPECT_EQ(page_content(page_of(7), file), to_bytes("\nBT ET\n"));
  // A lone stream that cannot be decoded gives nothing at all, not even the LF it would add inside
  // an array.
  EXPECT_TRUE(page_content(page_of(8), file).empty());
}

TEST(PageContent, LongArraysAreHeldToTheLimit) {
  PdfBuilder pdf;
  pdf.one_page("q Q");
  pdf.stream(5, "", "abc", {.flate = true});
  pdf.stream(6, "", std::string(2000, 'x'));
  std::string contents;
  for (int i = 0; i < 300; ++i)
    contents += "5 0 R ";
  pdf.object(7, "<< /Type /Page /Contents [" + contents + "] >>");
  pdf.object(8, "<< /Type /Page /Contents [5 0 R 6 0 R 5 0 R] >>");
  pdf.finish("/Root 1 0 R");
  PdfFile file = open_ok(pdf);
  auto page_of = [&](std::uint32_t number) {
    Page page;
    page.dictionary = *load_object(file, number).as_dict();
    return page;
  };
  // Each "abc" costs 4 bytes with its LF, so 1000 / 4 = 250 of the 300 entries fill the limit
  // exactly, and the other 50 add nothing.
  std::string expected;
  for (int i = 0; i < 250; ++i)
    expected += "abc\n";
  EXPECT_EQ(page_content(page_of(7), file, 1000), to_bytes(expected));
  // After 250 entries 2 bytes are left, too few for "abc", so the next two streams add one LF each
  // and the limit is reached.
  EXPECT_EQ(page_content(page_of(7), file, 1002), to_bytes(expected + "\n\n"));
  // A stream too large for the room left adds only its LF; later ones still fit.
  EXPECT_EQ(page_content(page_of(8), file, 1000), to_bytes("abc\n\nabc\n"));
  // Under the default limit all three streams fit: 4 + 2001 + 4 = 2009 bytes.
  EXPECT_EQ(page_content(page_of(8), file).size(), 2009u);
}

} // namespace
} // namespace tolvex
