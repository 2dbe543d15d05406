// Line segments and column boundaries from text gaps and rule ends.
#include "layout/segments.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// Dots that lead the eye from a label to its value.
bool is_leader_dot(char32_t c) {
  return c == U'.' || c == 0x00B7 || c == 0x2024 || c == 0x2025 || c == 0x2026;
}

// The number of leader dots the text ends with, white space between them not
// counted, carried on from `before` when the text holds nothing else.
std::size_t trailing_dots(std::string_view text, std::size_t before) {
  std::size_t dots = before;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    if (is_leader_dot(c)) {
      ++dots;
    } else if (!is_white_space(c)) {
      dots = 0;
    }
  }
  return dots;
}

bool starts_with_leader_dot(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::size_t pos = 0;
  return !trimmed.empty() && is_leader_dot(next_code_point(trimmed, pos));
}

// A row of at least this many dots ends a segment however close the value
// after it stands.
constexpr std::size_t kLeaderDots = 4;

} // namespace

std::vector<LineSegment> line_segments(const TextLine& line) {
  std::vector<const TextRun*> runs;
  for (const TextRun& run : line.runs)
    if (!is_blank(run.text)) runs.push_back(&run);
  std::stable_sort(runs.begin(), runs.end(),
                   by_total_order([](const TextRun* run) { return run->x; }));

  const double gap = std::fmax(0.9 * line.size, 3.0);
  std::vector<LineSegment> segments;
  std::size_t dots = 0; // leader dots the current segment ends with
  for (const TextRun* run : runs) {
    const double end = run->x + run->width;
    // A run starting inside or just after the current piece joins it, so
    // overlapping text never opens a segment; a run after a row of leader
    // dots starts one of its own.
    if (!segments.empty() && !(run->x - segments.back().x1 > gap)) {
      LineSegment& current = segments.back();
      const bool after_leaders =
          dots >= kLeaderDots && !starts_with_leader_dot(run->text) && run->x >= current.x1 - 0.5;
      if (!after_leaders) {
        current.x1 = std::fmax(current.x1, end);
        current.runs.push_back(run);
        dots = trailing_dots(run->text, dots);
        continue;
      }
    }
    segments.push_back({.x0 = run->x, .x1 = end, .runs = {run}});
    dots = trailing_dots(run->text, 0);
  }
  return segments;
}

std::vector<double> column_gaps_from_text(std::span<const TextLine* const> lines, double left,
                                          double right) {
  if (!std::isfinite(left) || !std::isfinite(right) || !(right - left >= 60)) return {};
  const double span = std::ceil(right - left);
  if (span > 3999) return {};
  const auto w = static_cast<std::size_t>(span);

  struct Gap {
    double from = 0;
    double to = 0;
  };
  std::vector<Gap> gaps;
  std::uint64_t counted = 0;
  for (const TextLine* line : lines) {
    const std::vector<LineSegment> segments = line_segments(*line);
    if (segments.size() < 2) continue;
    ++counted;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      const double from = segments[i].x1;
      const double to = segments[i + 1].x0;
      // Written so that a NaN end fails every test; a kept gap is finite and
      // lies within left + 4 .. right - 4.
      if (to <= right - 4 && from >= left + 4 && to - from >= 6) gaps.push_back({from, to});
    }
  }
  if (counted < 2) return {};

  // Bins of one unit, w + 1 of them; each gap counts in the bins it covers.
  // The counts are kept as differences so the work grows with gaps + bins.
  std::vector<std::int64_t> delta(w + 2, 0);
  for (const Gap& g : gaps) {
    const auto first = static_cast<std::size_t>(std::fmax(std::floor(g.from - left), 0.0));
    const auto end = static_cast<std::size_t>(std::fmin(std::ceil(g.to - left), span + 1));
    if (first >= end) continue;
    ++delta[first];
    --delta[end];
  }

  const auto threshold = static_cast<std::int64_t>(std::max<std::uint64_t>((counted + 1) / 2, 2));
  std::vector<double> positions;
  std::int64_t count = 0;
  std::size_t run_start = 0;
  bool in_run = false;
  // One step past the last bin closes a stretch that reaches the right end.
  for (std::size_t bin = 0; bin <= w + 1; ++bin) {
    bool full = false;
    if (bin <= w) {
      count += delta[bin];
      full = count >= threshold;
    }
    if (full && !in_run) {
      run_start = bin;
      in_run = true;
    } else if (!full && in_run) {
      in_run = false;
      const double position = left + static_cast<double>(run_start + bin) / 2;
      if (position > left + 4 && position < right - 4) positions.push_back(position);
    }
  }
  return positions;
}

std::vector<double> cluster_means(std::span<const double> values, std::uint64_t minimum_count) {
  std::vector<double> sorted(values.begin(), values.end());
  std::stable_sort(sorted.begin(), sorted.end(), total_order_less);

  std::vector<double> means;
  std::size_t start = 0;
  while (start < sorted.size()) {
    std::size_t end = start + 1;
    while (end < sorted.size() && sorted[end] - sorted[end - 1] <= 3)
      ++end;
    if (end - start >= minimum_count) {
      double sum = 0;
      for (std::size_t i = start; i < end; ++i)
        sum += sorted[i];
      means.push_back(sum / static_cast<double>(end - start));
    }
    start = end;
  }
  return means;
}

} // namespace tolvex
