/*
 * Turns selection text into page indices in two steps, so the text can be parsed before the page
 * count is known. Parsing stops at the first bad item and returns no ranges; expansion cannot fail
 * and clips instead. With four pages, "1,3-5" parses to {0,0} and {2,4}, then expands to 0, 2, 3.
 */
#include "core/page_range.h"

#include <algorithm>
#include <string>

#include "base/unicode.h"

namespace tolvex {

namespace {

std::string quoted_message(std::string_view before, std::string_view item, std::string_view after) {
  std::string message(before);
  message += item;
  message += after;
  return message;
}

} // namespace

Result<std::uint64_t> parse_page_number(std::string_view bound, std::string_view item) {
  std::string_view digits = trim_white_space(bound);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  auto invalid = [&] {
    return fail(Error::parse(quoted_message("Invalid page number in '", item, "'.")));
  };
  if (digits.empty()) return invalid();
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return invalid();
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently: 1844674407370955161
    // may still take the digit 5, but not 6.
    if (value > (UINT64_MAX - digit) / 10) return invalid();
    value = value * 10 + digit;
  }
  // Callers subtract 1 from the result, which would wrap for zero.
  if (value == 0) {
    return fail(
        Error::parse(quoted_message("Invalid page number 0 in '", item, "' (pages are 1-based).")));
  }
  return value;
}

Result<std::vector<PageRange>> parse_page_ranges(std::string_view text) {
  std::vector<PageRange> ranges;
  std::size_t start = 0;
  // A trailing comma leaves start equal to the size, which substr accepts as a blank item; the
  // next start is past the end.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = trim_white_space(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;

    // Splits at the first hyphen, so "1-2-3" fails on the bound "2-3", and "-5" or "3-" on an
    // empty one.
    const std::size_t hyphen = item.find('-');
    if (hyphen == std::string_view::npos) {
      auto page = parse_page_number(item, item);
      if (!page) return fail(page.error());
      ranges.push_back({*page - 1, *page - 1});
      continue;
    }
    auto first = parse_page_number(item.substr(0, hyphen), item);
    if (!first) return fail(first.error());
    auto last = parse_page_number(item.substr(hyphen + 1), item);
    if (!last) return fail(last.error());
    if (*last < *first) {
      return fail(
          Error::parse(quoted_message("Invalid page range '", item, "': end before start.")));
    }
    ranges.push_back({*first - 1, *last - 1});
  }
  if (ranges.empty()) return fail(Error::parse("Empty page range."));
  return ranges;
}

std::vector<std::size_t> expand_page_ranges(std::span<const PageRange> ranges,
                                            std::uint64_t page_count) {
  std::vector<std::size_t> indices;
  for (const PageRange& range : ranges) {
    // Also keeps page_count - 1 below from wrapping when there are no pages.
    if (range.first >= page_count) continue;
    // Only indices below the page count are visited, however wide the range.
    const std::uint64_t end = std::min(range.last, page_count - 1);
    for (std::uint64_t index = range.first; index <= end; ++index) {
      indices.push_back(static_cast<std::size_t>(index));
    }
  }
  return indices;
}

} // namespace tolvex
