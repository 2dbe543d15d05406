// The token exports and the progress adapter, linked in directly: the adapter is
// only reachable through conversions, so its behaviour is pinned down here.
#include "ffi/cancel.h"

#include "convert/extract.h"
#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace tolvex {
namespace {

// Keeps the user pointer of each call as well, so that a test can check it arrives unchanged.
struct Calls {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, void*>> seen;
};

// The user pointer must be the Calls object given to the sink; it is cast back without a check.
void record_call(std::uint32_t done, std::uint32_t total, void* user) {
  static_cast<Calls*>(user)->seen.emplace_back(done, total, user);
}

TEST(CancelToken, FreshTokenDoesNotCancelAndSetTokenDoes) {
  tolvex_cancel_token* handle = tolvex_cancel_new();
  ASSERT_NE(handle, nullptr);
  HostProgressSink sink(nullptr, nullptr);
  // The context is built once, before the token is set. The second check fails only because the
  // context refers to the token itself and not to a copy of its state.
  ConvertContext context = host_context(sink, handle);
  EXPECT_TRUE(check_cancelled(context).has_value());
  tolvex_cancel_set(handle);
  tolvex_cancel_set(handle); // a second set changes nothing
  auto result = check_cancelled(context);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().display(), "cancelled");
  tolvex_cancel_free(handle);
}

TEST(CancelToken, NullHandlesAreIgnored) {
  tolvex_cancel_set(nullptr);
  tolvex_cancel_free(nullptr);
  HostProgressSink sink(nullptr, nullptr);
  // A context without a token counts as not cancelled.
  EXPECT_TRUE(check_cancelled(host_context(sink, nullptr)).has_value());
}

TEST(ProgressAdapter, CallsTheHostWithLow32BitsAndTheUserPointer) {
  Calls calls;
  HostProgressSink sink(record_call, &calls);
  ConvertContext context = host_context(sink, nullptr);
  report_progress(context, 1, 3);
  // The upper 32 bits are dropped, not clamped: 0x1'0000'0005 arrives as 5, and a total of all
  // ones as 0xFFFF'FFFF.
  report_progress(context, 0x1'0000'0005ULL, 0xFFFF'FFFF'FFFF'FFFFULL);
  ASSERT_EQ(calls.seen.size(), 2u);
  EXPECT_EQ(calls.seen[0], std::make_tuple(1u, 3u, static_cast<void*>(&calls)));
  EXPECT_EQ(calls.seen[1], std::make_tuple(5u, 0xFFFF'FFFFu, static_cast<void*>(&calls)));
}

TEST(ProgressAdapter, NullCallbackWithUserPointerMakesNoCall) {
  Calls calls;
  HostProgressSink sink(nullptr, &calls);
  report_progress(host_context(sink, nullptr), 1, 1);
  EXPECT_TRUE(calls.seen.empty());
}

// What a host's callback sees, and a token it may set from inside the callback.
struct Host {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  tolvex_cancel_token* token = nullptr;
  // Page counts start at 1 in these runs, so the default of 0 matches no call and leaves the token
  // alone.
  std::uint32_t cancel_at = 0;
};

void host_callback(std::uint32_t done, std::uint32_t total, void* user) {
  Host& host = *static_cast<Host*>(user);
  // Recorded before the token is set, so the page that triggers the cancel is still seen.
  host.seen.emplace_back(done, total);
  if (done == host.cancel_at) tolvex_cancel_set(host.token);
}

TEST(ProgressAdapter, ExtractionReportsEachPageAndStopsAtATokenSetFromTheCallback) {
  // Four pages without content, objects 3 to 6, are enough: progress is reported for each page
  // whether or not it has text.
  test::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
  for (std::uint32_t page = 3; page <= 6; ++page) {
    pdf.object(page, "<< /Type /Page /Parent 2 0 R >>");
  }
  pdf.finish("/Root 1 0 R");
  test::TempFile file(pdf.bytes());
  auto document = Document::open(file.path());
  ASSERT_TRUE(document) << document.error().display();
  // Without a selection, all four pages are taken.
  const std::vector<std::size_t> indices = selected_page_indices(*document, std::nullopt);
  ASSERT_EQ(indices.size(), 4u);

  using Seen = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
  {
    Host host;
    HostProgressSink sink(host_callback, &host);
    auto pages = extract_pages(*document, indices, host_context(sink, nullptr));
    ASSERT_TRUE(pages);
    EXPECT_EQ(host.seen, (Seen{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
  }
  {
    Host host;
    host.token = tolvex_cancel_new();
    host.cancel_at = 2;
    HostProgressSink sink(host_callback, &host);
    // The callback sets the token after page 2 and the extraction notices it before page 3. The
    // result is an error, not the two pages already read.
    auto pages = extract_pages(*document, indices, host_context(sink, host.token));
    ASSERT_FALSE(pages);
    EXPECT_EQ(pages.error().display(), "cancelled");
    EXPECT_EQ(host.seen, (Seen{{1, 4}, {2, 4}}));
    // The token stays set for a later extraction.
    HostProgressSink quiet(nullptr, &host);
    // The sink has no callback here, so the failure can only come from the token that is still
    // set.
    EXPECT_FALSE(extract_pages(*document, indices, host_context(quiet, host.token)));
    // Freed only now, because both extractions above read the token through their contexts.
    tolvex_cancel_free(host.token);
  }
  {
    // No callback and no token: the extraction simply runs.
    Host host;
    HostProgressSink sink(nullptr, &host);
    auto pages = extract_pages(*document, indices, host_context(sink, nullptr));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->size(), 4u);
    EXPECT_TRUE(host.seen.empty());
  }
}

} // namespace
} // namespace tolvex
