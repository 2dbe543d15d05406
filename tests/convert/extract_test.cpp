/*
 * Runs page extraction over a small PDF built in memory, written to a temporary file and opened
 * again for each test. Page selections are first turned into a list of zero-based indices, which
 * extract_pages then lays out in that order. The width of the filled rectangle tells which page a
 * layout came from, and the recording sink shows how many steps were reported. The cancellation
 * tests use the sink's hook to set the token between two pages, so they depend on reports arriving
 * during the extraction and not after it.
 */
#include "convert/extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using Calls = std::vector<std::pair<std::size_t, std::size_t>>;

// Records each report and runs a hook after it (a host setting its token from
// inside the callback).
class RecordingSink final : public ProgressSink {
public:
  void progress(std::size_t done, std::size_t total) override {
    calls.emplace_back(done, total);
    // The report is stored before the hook runs, so a report whose hook sets the token is still
    // counted in calls.
    if (after) after(done);
  }
  Calls calls;
  std::function<void(std::size_t)> after;
};

// Three pages; page n fills a rectangle n x 10 points wide, so every layout
// shows which page it came from. The third page is 600 x 800 and turned a
// quarter, with no text.
class ThreePages : public ::testing::Test {
protected:
  void SetUp() override {
    test::PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    pdf.object(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
    pdf.object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Rotate 90 "
                  "/Contents 8 0 R >>");
    pdf.stream(6, "", "0 0 10 10 re f");
    pdf.stream(7, "", "0 0 20 10 re f");
    pdf.stream(8, "", "0 0 30 10 re f");
    pdf.finish("/Root 1 0 R");
    file_.emplace(pdf.bytes());
    auto opened = Document::open(file_->path());
    // A fatal failure in SetUp keeps gtest from running the test body, so document() does not
    // dereference an empty optional.
    ASSERT_TRUE(opened) << opened.error().display();
    document_.emplace(std::move(*opened));
  }

  const Document& document() const { return *document_; }

  // The rectangle's longer side (the third page's is turned upright).
  static double rectangle_width(const PageLayout& page) {
    // The bounds start inverted and far outside the page, so the first point replaces all four.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const PathSegment& s : page.paths.at(0).subpaths.at(0).segments) {
      x0 = std::min(x0, s.x);
      y0 = std::min(y0, s.y);
      x1 = std::max(x1, s.x);
      y1 = std::max(y1, s.y);
    }
    return std::max(x1 - x0, y1 - y0);
  }

  // Declared before document_ and so destroyed after it: the temporary file object outlasts the
  // Document opened from its path.
  std::optional<test::TempFile> file_;
  std::optional<Document> document_;
};

TEST_F(ThreePages, EveryPageWithoutSelection) {
  const std::vector<std::size_t> indices = selected_page_indices(document(), std::nullopt);
  EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 2}));
  RecordingSink sink;
  auto pages = extract_pages(document(), indices, {.progress = &sink});
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ(rectangle_width((*pages)[0]), 10);
  EXPECT_EQ(rectangle_width((*pages)[2]), 30);
  EXPECT_EQ(sink.calls, (Calls{{1, 3}, {2, 3}, {3, 3}}));

  // The quarter-turned page without text comes out upright, from the unrotated
  // media box size.
  const PageLayout& turned = (*pages)[2];
  EXPECT_TRUE(turned.rotation_normalised);
  // The media box is 600 x 800 and /Rotate is 90, so the two sides change places.
  EXPECT_EQ(turned.width, 800);
  EXPECT_EQ(turned.height, 600);
  EXPECT_FALSE((*pages)[0].rotation_normalised);
  // Neither the first page nor its parent names a /MediaBox, so 612 is the default width.
  EXPECT_EQ((*pages)[0].width, 612);

  EXPECT_EQ(extract_all_pages(document()).size(), 3u);
}

TEST_F(ThreePages, SelectionOrderAndRepeatsAreKept) {
  // "2-3,2"
  auto indices = selected_page_indices(document(), std::vector<PageRange>{{1, 2}, {1, 1}});
  // Range bounds are zero-based and inclusive: {1, 2} gives 1 and 2, then {1, 1} gives 1 again,
  // without sorting or merging.
  EXPECT_EQ(indices, (std::vector<std::size_t>{1, 2, 1}));
  RecordingSink sink;
  auto pages = extract_pages(document(), indices, {.progress = &sink});
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ(rectangle_width((*pages)[0]), 20);
  EXPECT_EQ(rectangle_width((*pages)[1]), 30);
  EXPECT_EQ(rectangle_width((*pages)[2]), 20);
  EXPECT_EQ(sink.calls, (Calls{{1, 3}, {2, 3}, {3, 3}}));

  // Ranges beyond the last page select nothing.
  indices = selected_page_indices(document(), std::vector<PageRange>{{3, 5}, {9, 9}});
  EXPECT_TRUE(indices.empty());
  RecordingSink none;
  pages = extract_pages(document(), indices, {.progress = &none});
  ASSERT_TRUE(pages);
  EXPECT_TRUE(pages->empty());
  EXPECT_TRUE(none.calls.empty());
}

TEST_F(ThreePages, IndexBeyondTheLastPageIsSkippedButCounted) {
  const std::vector<std::size_t> indices = {0, 7, 1};
  RecordingSink sink;
  auto pages = extract_pages(document(), indices, {.progress = &sink});
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 2u);
  // Index 7 uses up step 2 without a report, so the count jumps from 1 to 3 while the total stays
  // at the three requested indices.
  EXPECT_EQ(sink.calls, (Calls{{1, 3}, {3, 3}}));
}

TEST_F(ThreePages, TokenSetBeforehandCancelsBeforeAnyPage) {
  CancelToken token;
  token.cancelled = true;
  RecordingSink sink;
  auto pages = extract_pages(document(), std::vector<std::size_t>{0, 1, 2},
                             {.progress = &sink, .cancel = &token});
  ASSERT_FALSE(pages);
  EXPECT_EQ(pages.error().display(), "cancelled");
  // No report at all means the token is tested before the first page, not just between pages.
  EXPECT_TRUE(sink.calls.empty());
}

TEST_F(ThreePages, TokenSetFromTheCallbackStopsAtTheNextPage) {
  for (std::size_t set_after : {1u, 2u, 3u}) {
    CancelToken token;
    RecordingSink sink;
    sink.after = [&](std::size_t done) {
      if (done == set_after) token.cancelled = true;
    };
    auto pages = extract_pages(document(), std::vector<std::size_t>{0, 1, 2},
                               {.progress = &sink, .cancel = &token});
    // With set_after 1, page one is reported, its hook sets the token, and the test ahead of page
    // two ends the run with one call. The pages already laid out are not returned, since the
    // result is then an error.
    EXPECT_EQ(sink.calls.size(), set_after);
    if (set_after == 3) {
      // Nothing is tested after the last page.
      ASSERT_TRUE(pages);
      EXPECT_EQ(pages->size(), 3u);
    } else {
      ASSERT_FALSE(pages);
      EXPECT_EQ(pages.error().kind(), ErrorKind::Cancelled);
    }
  }
}

} // namespace
} // namespace tolvex
