/*
 * Checks the two steps from typed page ranges to page indices. Parsing turns 1-based text into
 * 0-based ranges that include both ends, without knowing how many pages exist. Expansion then
 * lists the indices in order and cuts them off at the page count it is given.
 */
#include "core/page_range.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

std::vector<PageRange> ranges_of(std::string_view text) {
  auto parsed = parse_page_ranges(text);
  // The message after << is evaluated only when the check fails, so error() is not called on a
  // successful parse.
  EXPECT_TRUE(parsed.has_value()) << text << ": " << parsed.error().display();
  return parsed.value_or(std::vector<PageRange>{});
}

TEST(PageRanges, ItemsAreTrimmedAndKeptInWrittenOrder) {
  // Empty items between commas are skipped, and overlapping ranges are neither merged nor sorted.
  // The largest 64-bit number is accepted and becomes one less, like any other page.
  struct Case {
    std::string_view text;
    std::vector<PageRange> expected;
  } cases[] = {
      {" 2 - 4 ,7,", {{1, 3}, {6, 6}}},
      {"+3", {{2, 2}}},
      {",,5,,1-1, 3-4,1-4", {{4, 4}, {0, 0}, {2, 3}, {0, 3}}},
      {"\xE3\x80\x80"
       "9\t",
       {{8, 8}}}, // ideographic space and TAB are White_Space
      {"18446744073709551615", {{18446744073709551614u, 18446744073709551614u}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ranges_of(c.text), c.expected) << c.text;
}

TEST(PageRanges, FailuresNameTheWholeTrimmedItem) {
  // Messages quote the item as typed but print the number as parsed, so "00-3" reports page 0. One
  // past the 64-bit maximum counts as an invalid number and does not wrap to 0.
  struct Case {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "Empty page range."},
      {" , ,", "Empty page range."},
      {"0", "Invalid page number 0 in '0' (pages are 1-based)."},
      {"2, 00-3", "Invalid page number 0 in '00-3' (pages are 1-based)."},
      {"5-3", "Invalid page range '5-3': end before start."},
      {"1-2-3", "Invalid page number in '1-2-3'."},
      {"-5", "Invalid page number in '-5'."},
      {"1 2", "Invalid page number in '1 2'."},
      {"+", "Invalid page number in '+'."},
      {"3-", "Invalid page number in '3-'."},
      {"18446744073709551616", "Invalid page number in '18446744073709551616'."},
      // The first failing item ends the parse; later items are not looked at.
      {"x, 0", "Invalid page number in 'x'."},
  };
  for (const Case& c : cases) {
    auto parsed = parse_page_ranges(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::Parse);
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

TEST(PageRanges, ExpansionKeepsDuplicatesAndDropsPagesBeyondTheEnd) {
  const std::vector<PageRange> repeated{{2, 3}, {0, 3}, {0, 0}};
  EXPECT_EQ(expand_page_ranges(repeated, 10), (std::vector<std::size_t>{2, 3, 0, 1, 2, 3, 0}));
  // Pages 5 to 9 of a three-page document give an empty list, not an error.
  const std::vector<PageRange> beyond{{5, 9}};
  EXPECT_TRUE(expand_page_ranges(beyond, 3).empty());
  EXPECT_TRUE(expand_page_ranges(repeated, 0).empty());
  // A range up to the largest page number costs no more than the page count.
  const std::vector<PageRange> huge{{1, UINT64_MAX - 1}};
  EXPECT_EQ(expand_page_ranges(huge, 3), (std::vector<std::size_t>{1, 2}));
}

} // namespace
} // namespace tolvex
