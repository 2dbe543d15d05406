#include "layout/bidi.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// A combining mark or one of the invisible format controls: it belongs to the
// character before it.
bool is_attaching(char32_t c) {
  return is_combining_mark(c) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// Appends the clusters of `text` to `out` as views into the text.
void append_cluster_views(std::string_view text, std::vector<std::string_view>& out) {
  std::size_t start = 0;
  std::size_t pos = 0;
  bool open = false;
  while (pos < text.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point(text, pos);
    if (open && is_attaching(c)) continue;
    if (open) out.push_back(text.substr(start, at - start));
    start = at;
    open = true;
  }
  if (open) out.push_back(text.substr(start));
}

// Gives every neutral the direction of its surroundings: left-to-right only
// between two left-to-right neighbours, right-to-left otherwise (also at either
// end of the text).
void resolve_neutrals(std::vector<Direction>& classes) {
  const std::size_t n = classes.size();
  // The nearest strong class to the right of each position, before resolution.
  std::vector<Direction> next_strong(n, Direction::Neutral);
  for (std::size_t j = n; j-- > 1;) {
    next_strong[j - 1] = classes[j] != Direction::Neutral ? classes[j] : next_strong[j];
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (classes[j] != Direction::Neutral) continue;
    // Positions before j are resolved already, so the one directly before decides.
    const bool left_ltr = j > 0 && classes[j - 1] == Direction::LeftToRight;
    const bool right_ltr = j + 1 < n && next_strong[j] == Direction::LeftToRight;
    classes[j] = left_ltr && right_ltr ? Direction::LeftToRight : Direction::RightToLeft;
  }
}

// The positions of resolved classes in logical order: groups of equal class
// reversed, and the members of every right-to-left group reversed as well.
std::vector<std::size_t> logical_order(const std::vector<Direction>& classes) {
  std::vector<std::size_t> order;
  order.reserve(classes.size());
  std::size_t end = classes.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && classes[start - 1] == classes[end - 1])
      --start;
    if (classes[start] == Direction::RightToLeft) {
      for (std::size_t i = end; i-- > start;)
        order.push_back(i);
    } else {
      for (std::size_t i = start; i < end; ++i)
        order.push_back(i);
    }
    end = start;
  }
  return order;
}

// Text made of combining marks alone.
bool only_marks(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_combining_mark(next_code_point(text, pos))) return false;
  }
  return true;
}

// Appends the text of each run of marks alone to the cluster whose place along
// the line (its run's start, and an equal share of the run's width for each
// cluster before it) lies nearest the marks' own start; clusters of white space
// take no marks. Without such a cluster the marks stand as a cluster of their
// own, after the others.
void attach_mark_runs(const std::vector<const TextRun*>& sorted,
                      const std::vector<std::size_t>& mark_runs, std::vector<std::size_t>& source,
                      std::vector<std::string>& clusters) {
  if (mark_runs.empty()) return;
  std::vector<std::pair<double, std::size_t>> starts;
  starts.reserve(clusters.size());
  for (std::size_t i = 0; i < clusters.size();) {
    const std::size_t run = source[i];
    std::size_t end = i;
    while (end < clusters.size() && source[end] == run)
      ++end;
    const TextRun& from = *sorted[run];
    const double share = from.width / static_cast<double>(end - i);
    for (std::size_t k = i; k < end; ++k) {
      if (!is_blank(clusters[k])) {
        starts.emplace_back(from.x + share * static_cast<double>(k - i), k);
      }
    }
    i = end;
  }
  std::stable_sort(starts.begin(), starts.end(),
                   by_total_order([](const std::pair<double, std::size_t>& s) { return s.first; }));
  for (std::size_t r : mark_runs) {
    const TextRun& marks = *sorted[r];
    auto next = std::lower_bound(starts.begin(), starts.end(), marks.x,
                                 [](const std::pair<double, std::size_t>& s, double x) {
                                   return total_order_key(s.first) < total_order_key(x);
                                 });
    auto nearest = starts.end();
    if (next != starts.end()) nearest = next;
    if (next != starts.begin()) {
      const auto before = std::prev(next);
      if (nearest == starts.end() ||
          !(std::fabs(nearest->first - marks.x) < std::fabs(before->first - marks.x))) {
        nearest = before;
      }
    }
    if (nearest == starts.end()) {
      clusters.push_back(marks.text);
      source.push_back(r);
      continue;
    }
    clusters[nearest->second] += marks.text;
  }
}

bool same_style(const TextRun& a, const TextRun& b) {
  return a.font_name == b.font_name && a.size == b.size && a.y == b.y &&
         a.char_spacing == b.char_spacing && a.horizontal_scale == b.horizontal_scale &&
         a.bold == b.bold && a.italic == b.italic && a.color == b.color;
}

// Copies of the line's runs, in line order, with their cleaned texts and a
// leading space on every run before which line building put one. The spaces are
// read back from the line's text, so they follow the builder's own gap rule: a
// space can only have been inserted after text that ends in a non-space and
// before a cleaned text that starts with one, so at such a point a space in the
// line's text where the run's first character should be is an inserted one.
std::vector<TextRun> runs_with_line_spaces(const TextLine& line) {
  std::vector<TextRun> out;
  out.reserve(line.runs.size());
  const std::string_view text = line.text;
  // Bytes that trimming removed from the front of the built text; inserted
  // spaces never fall inside them, since none goes after white space only.
  std::size_t lead = 0;
  bool lead_done = false;
  std::size_t built = 0; // bytes of the untrimmed built text so far
  bool built_ends_in_space = false;
  for (const TextRun& run : line.runs) {
    std::string cleaned = clean_run_text(run.text);
    if (cleaned.empty()) continue;
    bool space = false;
    if (lead_done && !built_ends_in_space && !starts_with_white_space(cleaned)) {
      const std::size_t at = built - lead;
      space = at < text.size() && text[at] == ' ';
    }
    if (!lead_done) {
      const std::string_view core = trim_white_space(cleaned);
      if (core.empty()) {
        lead += cleaned.size();
      } else {
        lead += static_cast<std::size_t>(core.data() - cleaned.data());
        lead_done = true;
      }
    }
    built += cleaned.size() + (space ? 1 : 0);
    built_ends_in_space = ends_with_white_space(cleaned);
    TextRun copy = run;
    copy.text = space ? " " + cleaned : std::move(cleaned);
    out.push_back(std::move(copy));
  }
  return out;
}

} // namespace

bool has_rtl(std::string_view text) {
  // Right-to-left characters start at U+0590, whose UTF-8 forms all begin with a
  // byte of at least 0xD6: a text without such a byte has none.
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return static_cast<unsigned char>(c) >= 0xD6; })) {
    return false;
  }
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_rtl_code_point(next_code_point(text, pos))) return true;
  }
  return false;
}

std::vector<std::string> split_clusters(std::string_view text) {
  std::vector<std::string_view> views;
  append_cluster_views(text, views);
  return {views.begin(), views.end()};
}

Direction cluster_direction(std::string_view cluster) {
  Direction direction = Direction::Neutral;
  for (std::size_t pos = 0; pos < cluster.size();) {
    const char32_t c = next_code_point(cluster, pos);
    if (is_attaching(c)) continue;
    if (is_rtl_code_point(c)) {
      if (!is_arabic_indic_digit(c)) return Direction::RightToLeft;
      direction = Direction::LeftToRight;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               (c >= 0xAA && is_alphabetic(c)) || (c >= 0xB2 && is_numeric(c))) {
      direction = Direction::LeftToRight;
    }
  }
  return direction;
}

std::string reorder_rtl_text(std::string_view text) {
  if (!has_rtl(text)) return std::string(text);
  std::vector<std::string_view> clusters;
  append_cluster_views(text, clusters);
  std::vector<Direction> classes;
  classes.reserve(clusters.size());
  for (std::string_view cluster : clusters)
    classes.push_back(cluster_direction(cluster));
  resolve_neutrals(classes);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i : logical_order(classes))
    out += clusters[i];
  return out;
}

std::vector<TextRun> reorder_rtl_runs(std::span<const TextRun* const> runs) {
  std::vector<const TextRun*> sorted;
  sorted.reserve(runs.size());
  for (const TextRun* run : runs) {
    if (run != nullptr && !run->text.empty()) sorted.push_back(run);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   by_total_order([](const TextRun* run) { return run->x; }));

  const bool rtl = std::any_of(sorted.begin(), sorted.end(),
                               [](const TextRun* run) { return has_rtl(run->text); });
  std::vector<TextRun> out;
  if (!rtl) {
    out.reserve(sorted.size());
    for (const TextRun* run : sorted)
      out.push_back(*run);
    return out;
  }

  // One item per cluster, clusters formed run by run: a mark at the start of a
  // run does not join the last cluster of the run before. A run of combining
  // marks alone, which a producer sets over its base glyph, joins the cluster
  // set nearest to it instead.
  std::vector<std::string_view> views;
  std::vector<std::size_t> source;
  std::vector<std::size_t> mark_runs;
  for (std::size_t r = 0; r < sorted.size(); ++r) {
    if (only_marks(sorted[r]->text)) {
      mark_runs.push_back(r);
      continue;
    }
    append_cluster_views(sorted[r]->text, views);
    source.resize(views.size(), r);
  }
  std::vector<std::string> clusters(views.begin(), views.end());
  attach_mark_runs(sorted, mark_runs, source, clusters);
  std::vector<Direction> classes;
  classes.reserve(clusters.size());
  for (std::string_view cluster : clusters)
    classes.push_back(cluster_direction(cluster));
  resolve_neutrals(classes);

  for (std::size_t i : logical_order(classes)) {
    const TextRun& from = *sorted[source[i]];
    if (!out.empty() && same_style(out.back(), from)) {
      out.back().text += clusters[i];
      continue;
    }
    TextRun piece = from;
    piece.text = std::string(clusters[i]);
    out.push_back(std::move(piece));
  }

  if (!out.empty()) {
    std::string& first = out.front().text;
    const std::string_view core = trim_white_space(first);
    first = core.empty() ? std::string()
                         : first.substr(static_cast<std::size_t>(core.data() - first.data()));
    std::string& last = out.back().text;
    const std::string_view last_core = trim_white_space(last);
    last.resize(last_core.empty()
                    ? 0
                    : static_cast<std::size_t>(last_core.data() - last.data()) + last_core.size());
  }
  std::erase_if(out, [](const TextRun& run) { return run.text.empty(); });
  return out;
}

std::vector<TextRun> reorder_rtl_runs(std::span<const TextRun> runs) {
  std::vector<const TextRun*> pointers;
  pointers.reserve(runs.size());
  for (const TextRun& run : runs)
    pointers.push_back(&run);
  return reorder_rtl_runs(std::span<const TextRun* const>(pointers));
}

bool line_has_rtl(const TextLine& line) {
  return std::any_of(line.runs.begin(), line.runs.end(),
                     [](const TextRun& run) { return has_rtl(run.text); });
}

std::string line_text_logical_order(const TextLine& line) {
  if (!line_has_rtl(line)) return line.text;
  const std::vector<TextRun> spaced = runs_with_line_spaces(line);
  std::string out;
  out.reserve(line.text.size());
  for (const TextRun& run : reorder_rtl_runs(std::span<const TextRun>(spaced)))
    out += run.text;
  return out;
}

} // namespace tolvex
