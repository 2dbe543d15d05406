/*
 * Checks the two calls made through a conversion's context: without a token or sink both do
 * nothing, a set token turns check_cancelled into a Cancelled error, and report_progress hands its
 * counts to the sink as given.
 */
#include "convert/context.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tolvex {
namespace {

class RecordingSink final : public ProgressSink {
public:
  void progress(std::size_t done, std::size_t total) override { calls.emplace_back(done, total); }
  std::vector<std::pair<std::size_t, std::size_t>> calls;
};

TEST(ConvertContext, EmptyContextNeverCancelsAndReportsNowhere) {
  ConvertContext context;
  EXPECT_TRUE(check_cancelled(context).has_value());
  report_progress(context, 1, 2); // must not crash
}

TEST(ConvertContext, SetTokenCancelsEveryLaterTest) {
  CancelToken token;
  ConvertContext context{.cancel = &token};
  EXPECT_TRUE(check_cancelled(context).has_value());
  token.cancelled.store(true);
  // Checking must not clear the token, so the second pass has to fail just like the first.
  for (int i = 0; i < 2; ++i) {
    auto result = check_cancelled(context);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
    EXPECT_EQ(result.error().display(), "cancelled");
  }
}

TEST(ConvertContext, ProgressGoesToTheSinkUnchanged) {
  RecordingSink sink;
  ConvertContext context{.progress = &sink};
  report_progress(context, 1, 3);
  // Both counts need more than 32 bits; narrowed to 32 on the way they would arrive as 2 and 3.
  report_progress(context, 0x1'0000'0002ULL, 0x1'0000'0003ULL);
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_EQ(sink.calls[0], std::make_pair(std::size_t{1}, std::size_t{3}));
  EXPECT_EQ(sink.calls[1],
            std::make_pair(std::size_t{0x1'0000'0002ULL}, std::size_t{0x1'0000'0003ULL}));
}

} // namespace
} // namespace tolvex
