// Page selections: the text a host passes ("1,3-5") and its expansion into page
// indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tolvex {

// One item of a page selection: zero-based, inclusive, first <= last.
struct PageRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;

  friend bool operator==(const PageRange&, const PageRange&) = default;
};

// Parses comma-separated items, each a 1-based page number or "first-last".
// Blank items are skipped; the ranges keep the order written and are neither
// sorted, merged nor checked against a page count. Failures are Parse errors.
Result<std::vector<PageRange>> parse_page_ranges(std::string_view text);

// One bound of an item: an optional '+' and decimal digits, at least 1. `item`
// is the whole trimmed item, shown in the messages.
Result<std::uint64_t> parse_page_number(std::string_view bound, std::string_view item);

// The zero-based indices of the ranges in order, duplicates kept, dropping
// those at or beyond `page_count`.
std::vector<std::size_t> expand_page_ranges(std::span<const PageRange> ranges,
                                            std::uint64_t page_count);

} // namespace tolvex
