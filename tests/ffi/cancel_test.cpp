// The token exports and the progress adapter, linked in directly: the adapter is
// only reachable through conversions, so its behaviour is pinned down here.
#include "ffi/cancel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace tolvex {
namespace {

struct Calls {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, void*>> seen;
};

void record_call(std::uint32_t done, std::uint32_t total, void* user) {
  static_cast<Calls*>(user)->seen.emplace_back(done, total, user);
}

TEST(CancelToken, FreshTokenDoesNotCancelAndSetTokenDoes) {
  tolvex_cancel_token* handle = tolvex_cancel_new();
  ASSERT_NE(handle, nullptr);
  HostProgressSink sink(nullptr, nullptr);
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
  EXPECT_TRUE(check_cancelled(host_context(sink, nullptr)).has_value());
}

TEST(ProgressAdapter, CallsTheHostWithLow32BitsAndTheUserPointer) {
  Calls calls;
  HostProgressSink sink(record_call, &calls);
  ConvertContext context = host_context(sink, nullptr);
  report_progress(context, 1, 3);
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

} // namespace
} // namespace tolvex
