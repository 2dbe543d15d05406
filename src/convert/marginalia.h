// Page furniture: what a document repeats on its pages without being part of the
// running text (running headers and footers, page numbers, stamps printed at the
// same places on every page). Everything here is a pure function of the
// extracted pages or of one line or run; the results are sets that are only
// asked for membership.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"

namespace tolvex {

// The text cut at White_Space into words, joined with single spaces and
// lower-cased with the full Unicode mapping. Blank text gives the empty key.
std::string normalize_text_key(std::string_view text);

// What makes two runs the same furniture item apart from their place: the text
// key (never empty), the lower-cased font name and the size in tenths.
struct RunIdentity {
  std::string text;
  std::string font;
  std::int64_t size = 0;

  friend bool operator==(const RunIdentity&, const RunIdentity&) = default;
};

// A run identity at one place: x and y in tenths of a point.
struct RunKey {
  std::string text;
  std::string font;
  std::int64_t size = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;

  friend bool operator==(const RunKey&, const RunKey&) = default;
};

struct RunKeyHash {
  std::size_t operator()(const RunKey& key) const;
};

using RepeatedRuns = std::unordered_set<RunKey, RunKeyHash>;
// Text keys of lines found to be furniture.
using HeaderFooterTexts = std::unordered_set<std::string>;

// Absent when the run's text is blank.
std::optional<RunIdentity> marginal_run_key(const TextRun& run);

bool is_repeated_run(const TextRun& run, const RepeatedRuns& repeated);
bool line_has_repeated_run(const TextLine& line, const RepeatedRuns& repeated);

// A position in a line's runs.
struct RunCursor {
  std::span<const TextRun> runs;
  std::size_t next = 0;
};
// Moves past repeated runs and returns a copy of the next run that is not one,
// or nothing at the end. Driven to the end it gives the line without furniture.
std::optional<TextRun> next_run_outside_repeated(RunCursor& cursor, const RepeatedRuns& repeated);

// The line rebuilt from its runs that are not repeated, spaced anew; nothing
// when no text is left.
std::optional<TextLine> line_without_repeated_runs(const TextLine& line,
                                                   const RepeatedRuns& repeated);

// A line such as "- 3 -" or "–12–": a dash, spaces and at least one digit, a dash.
bool is_page_number_line(std::string_view text);
// True when at least two pages, and at least 60 % of them, carry a page-number line.
bool pages_have_page_numbers(std::span<const PageLayout> pages);

// Texts of lines in the top or bottom 15 % of their page (by `heights`, one per
// page) that recur on at least max(3, half the pages) pages; nothing for fewer
// than 3 pages.
HeaderFooterTexts collect_header_footer_texts(std::span<const PageLayout> pages,
                                              std::span<const double> heights);
// The same over every line, wherever it stands.
HeaderFooterTexts collect_repeated_line_texts(std::span<const PageLayout> pages);
// Runs that every page carries with the same text, font and size at three or
// more identical places, each alone on some line of every page; nothing for
// fewer than 2 pages.
RepeatedRuns collect_repeated_runs(std::span<const PageLayout> pages);

// Copies of the lines whose angle is below 1 degree in magnitude, in order.
std::vector<TextLine> collect_unrotated_lines(std::span<const TextLine> lines);

} // namespace tolvex
