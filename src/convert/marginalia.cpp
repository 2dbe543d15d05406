/*
 * Finds text that recurs across pages and filters it out of lines. Detection takes two routes:
 * whole lines are counted by normalized text, while single runs are tracked by identity and
 * position. Both reduce their input to comparable keys first, and the later membership tests must
 * build keys the same way, which is why collecting and testing share normalize_text_key,
 * marginal_run_key and tenths. The run filters then use the collected set to decide whether a line
 * is kept, rebuilt or dropped.
 */
#include "convert/marginalia.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// Rounding lets coordinates with small noise compare equal: 72.01 and 72.04 both give 720. Values
// on either side of a rounding edge still differ, as 72.04 gives 720 and 72.06 gives 721.
std::int64_t tenths(double value) { return round_ties_away_to<std::int64_t>(value * 10); }

// The result depends on the order of calls, so the same values fed in another order generally hash
// differently.
void hash_combine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

struct RunIdentityHash {
  std::size_t operator()(const RunIdentity& identity) const {
    std::size_t seed = std::hash<std::string>{}(identity.text);
    hash_combine(seed, std::hash<std::string>{}(identity.font));
    hash_combine(seed, std::hash<std::int64_t>{}(identity.size));
    return seed;
  }
};

// A blank run has no key and so can never match a repeated one.
std::optional<RunKey> run_key_of(const TextRun& run) {
  std::optional<RunIdentity> identity = marginal_run_key(run);
  if (!identity) return std::nullopt;
  return RunKey{std::move(identity->text), std::move(identity->font), identity->size, tenths(run.x),
                tenths(run.y)};
}

bool is_dash(char32_t c) { return c == U'-' || c == 0x2013 || c == 0x2014; }

// Texts of lines that recur on at least max(3, half the pages) pages, counted at
// most once per page; `takes_part` says which lines of page i count.
template <class Filter>
HeaderFooterTexts collect_recurring_texts(std::span<const PageLayout> pages, Filter takes_part) {
  HeaderFooterTexts result;
  if (pages.size() < 3) return result;
  std::unordered_map<std::string, std::size_t> counts;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    seen.clear();
    for (const TextLine& line : pages[i].lines) {
      if (!takes_part(i, line)) continue;
      std::string key = normalize_text_key(line.text);
      // `seen` holds the keys of the current page only, so a text printed twice on one page still
      // adds one to its count.
      if (key.empty() || seen.contains(key)) continue;
      // Counted before the key is moved into `seen`; the other order would count a moved-from
      // string.
      ++counts[key];
      seen.insert(std::move(key));
    }
  }
  // Half is rounded up: 7 pages need 4 occurrences, while 4 pages need 3 because of the lower
  // limit.
  const std::size_t threshold = std::max<std::size_t>(3, pages.size() / 2 + pages.size() % 2);
  for (auto& [key, count] : counts) {
    if (count >= threshold) result.insert(key);
  }
  return result;
}

// Ordered by x, then y. The sorting, duplicate removal and binary search in collect_repeated_runs
// all rely on this order.
struct Position {
  std::int64_t x = 0;
  std::int64_t y = 0;

  friend auto operator<=>(const Position&, const Position&) = default;
};

} // namespace

std::size_t RunKeyHash::operator()(const RunKey& key) const {
  std::size_t seed = std::hash<std::string>{}(key.text);
  hash_combine(seed, std::hash<std::string>{}(key.font));
  hash_combine(seed, std::hash<std::int64_t>{}(key.size));
  hash_combine(seed, std::hash<std::int64_t>{}(key.x));
  hash_combine(seed, std::hash<std::int64_t>{}(key.y));
  return seed;
}

// A space is written only when another word follows, so leading and trailing white space vanish: "
// Page \t 3 " becomes "page 3".
std::string normalize_text_key(std::string_view text) {
  std::string words;
  words.reserve(text.size());
  bool gap = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // next_code_point advances `pos`, so start to pos spans exactly the bytes of one character.
    if (is_white_space(next_code_point(text, pos))) {
      gap = true;
      continue;
    }
    if (gap && !words.empty()) words += ' ';
    gap = false;
    words.append(text.substr(start, pos - start));
  }
  return to_lower_full(words);
}

std::optional<RunIdentity> marginal_run_key(const TextRun& run) {
  std::string text = normalize_text_key(run.text);
  if (text.empty()) return std::nullopt;
  return RunIdentity{std::move(text), to_lower_full(run.font_name), tenths(run.size)};
}

bool is_repeated_run(const TextRun& run, const RepeatedRuns& repeated) {
  if (repeated.empty()) return false;
  const std::optional<RunKey> key = run_key_of(run);
  return key && repeated.contains(*key);
}

bool line_has_repeated_run(const TextLine& line, const RepeatedRuns& repeated) {
  if (repeated.empty()) return false;
  return std::any_of(line.runs.begin(), line.runs.end(),
                     [&](const TextRun& run) { return is_repeated_run(run, repeated); });
}

std::optional<TextRun> next_run_outside_repeated(RunCursor& cursor, const RepeatedRuns& repeated) {
  while (cursor.next < cursor.runs.size()) {
    // The cursor moves on before the test, so the next call resumes after the run returned here.
    const TextRun& run = cursor.runs[cursor.next++];
    if (!is_repeated_run(run, repeated)) return run;
  }
  return std::nullopt;
}

std::optional<TextLine> line_without_repeated_runs(const TextLine& line,
                                                   const RepeatedRuns& repeated) {
  std::vector<TextRun> kept;
  RunCursor cursor{line.runs};
  while (std::optional<TextRun> run = next_run_outside_repeated(cursor, repeated)) {
    kept.push_back(std::move(*run));
  }
  return build_text_line(std::move(kept));
}

bool is_page_number_line(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::u32string chars;
  for (std::size_t pos = 0; pos < trimmed.size();)
    chars += next_code_point(trimmed, pos);
  // Three characters are the least that can hold two separate dashes and a digit. This also keeps
  // front() and back() from being called on an empty string.
  if (chars.size() < 3 || !is_dash(chars.front()) || !is_dash(chars.back())) return false;
  bool digit = false;
  // Only the characters between the two dashes are checked. White space may stand anywhere among
  // the digits, and only 0 to 9 count as digits.
  for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c >= U'0' && c <= U'9') {
      digit = true;
    } else if (!is_white_space(c)) {
      return false;
    }
  }
  return digit;
}

bool pages_have_page_numbers(std::span<const PageLayout> pages) {
  std::size_t numbered = 0;
  for (const PageLayout& page : pages) {
    if (std::any_of(page.lines.begin(), page.lines.end(),
                    [](const TextLine& line) { return is_page_number_line(line.text); })) {
      ++numbered;
    }
  }
  // Of 7 pages, 5 with a number are enough (the limit is 4.2) and 4 are not.
  return numbered >= 2 && static_cast<double>(numbered) >= 0.6 * static_cast<double>(pages.size());
}

HeaderFooterTexts collect_header_footer_texts(std::span<const PageLayout> pages,
                                              std::span<const double> heights) {
  // The filter below indexes `heights` by page, so a shorter span would be read past its end.
  // Extra heights are ignored.
  if (heights.size() < pages.size()) {
    throw std::invalid_argument("collect_header_footer_texts: one height per page is needed");
  }
  return collect_recurring_texts(pages, [&](std::size_t i, const TextLine& line) {
    const double h = heights[i];
    // The line must lie wholly inside a band: at height 800 it ends at 120 or less, or starts at
    // 680 or more.
    return line.y1 <= 0.15 * h || line.y0 >= 0.85 * h;
  });
}

HeaderFooterTexts collect_repeated_line_texts(std::span<const PageLayout> pages) {
  return collect_recurring_texts(pages, [](std::size_t, const TextLine&) { return true; });
}

// Works in two passes. The first records, per identity, its positions on each page and the number
// of pages where it fills a line by itself; the second keeps identities found on every page in
// both respects and intersects their positions.
RepeatedRuns collect_repeated_runs(std::span<const PageLayout> pages) {
  RepeatedRuns result;
  if (pages.size() < 2) return result;

  // Identities are numbered in the order first met; everything per page works on
  // those numbers.
  std::unordered_map<RunIdentity, std::size_t, RunIdentityHash> ids;
  // Points at the map's own keys, which stay in place when an unordered_map rehashes. Entries must
  // not be erased from `ids` while these pointers are used.
  std::vector<const RunIdentity*> identities;
  struct Seen {
    std::vector<std::vector<Position>> page_positions; // one sorted set per page it is on
    std::size_t uniform_pages = 0;
  };
  std::vector<Seen> seen;

  std::vector<std::pair<std::size_t, Position>> placed;
  std::vector<std::size_t> uniform;
  std::vector<std::optional<std::size_t>> line_ids;
  for (const PageLayout& page : pages) {
    placed.clear();
    uniform.clear();
    for (const TextLine& line : page.lines) {
      line_ids.clear();
      for (const TextRun& run : line.runs) {
        std::optional<RunIdentity> identity = marginal_run_key(run);
        if (!identity) {
          line_ids.emplace_back();
          continue;
        }
        // The new number is the current size of `identities`. `ids`, `identities` and `seen` grow
        // together, so one number serves as index into both vectors.
        auto [it, added] = ids.try_emplace(std::move(*identity), identities.size());
        if (added) {
          identities.push_back(&it->first);
          seen.emplace_back();
        }
        line_ids.emplace_back(it->second);
        placed.emplace_back(it->second, Position{tenths(run.x), tenths(run.y)});
      }
      std::optional<std::size_t> first;
      bool same = true;
      for (const std::optional<std::size_t>& id : line_ids) {
        // Blank runs do not spoil a line: A, blank, A is uniform, whereas A, B is not. A line of
        // blank runs alone yields no identity.
        if (!id) continue;
        if (!first) {
          first = id;
        } else if (*id != *first) {
          same = false;
          break;
        }
      }
      if (first && same) uniform.push_back(*first);
    }

    std::sort(uniform.begin(), uniform.end());
    // An identity filling several lines of one page must count that page once, since the total is
    // compared with the number of pages.
    uniform.erase(std::unique(uniform.begin(), uniform.end()), uniform.end());
    for (std::size_t id : uniform)
      ++seen[id].uniform_pages;

    // Sorting by number, then position, puts each identity's places side by side and already in
    // order, as the binary search below requires.
    std::sort(placed.begin(), placed.end());
    placed.erase(std::unique(placed.begin(), placed.end()), placed.end());
    for (std::size_t i = 0; i < placed.size();) {
      const std::size_t id = placed[i].first;
      std::vector<Position>& set = seen[id].page_positions.emplace_back();
      for (; i < placed.size() && placed[i].first == id; ++i)
        set.push_back(placed[i].second);
    }
  }

  for (std::size_t id = 0; id < seen.size(); ++id) {
    const Seen& s = seen[id];
    // An identity gets one position set per page it occurs on, so a full count of sets means it is
    // on every page.
    if (s.page_positions.size() != pages.size() || s.uniform_pages != pages.size()) continue;
    std::vector<Position> common;
    // A place common to all pages must be on the first one, so its set supplies all the
    // candidates.
    for (const Position& p : s.page_positions.front()) {
      const bool everywhere = std::all_of(s.page_positions.begin() + 1, s.page_positions.end(),
                                          [&](const std::vector<Position>& set) {
                                            return std::binary_search(set.begin(), set.end(), p);
                                          });
      if (everywhere) common.push_back(p);
    }
    // If page one has places A, B, C, D and page two has A, B, C, three are common and the
    // identity qualifies; D gets no key.
    if (common.size() < 3) continue;
    const RunIdentity& identity = *identities[id];
    for (const Position& p : common) {
      result.insert(RunKey{identity.text, identity.font, identity.size, p.x, p.y});
    }
  }
  return result;
}

std::vector<TextLine> collect_unrotated_lines(std::span<const TextLine> lines) {
  std::vector<TextLine> out;
  for (const TextLine& line : lines) {
    // The limit is exclusive on both sides: -0.5 is kept, 1 and -1 are not.
    if (std::fabs(line.angle) < 1) out.push_back(line);
  }
  return out;
}

} // namespace tolvex
