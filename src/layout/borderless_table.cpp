#include "layout/borderless_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/alignment.h"
#include "layout/cell_text.h"
#include "layout/limits.h"
#include "layout/ruled_table.h"
#include "layout/segments.h"
#include "layout/work_budget.h"

namespace tolvex {

namespace {

constexpr std::size_t kMaxColumns = 20;
constexpr double kMinTableWidth = 60;
// A value belongs to a column when it lies within this of the column's sides.
constexpr double kColumnSlack = 1;

// ---- Numbers -------------------------------------------------------------------

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// A decimal number with an optional sign, point and exponent, or inf, infinity
// or nan in any case after the sign, and nothing else.
bool parses_as_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view rest = text.substr(i);
  if (equals_ignoring_ascii_case(rest, "inf") || equals_ignoring_ascii_case(rest, "infinity") ||
      equals_ignoring_ascii_case(rest, "nan")) {
    return true;
  }
  std::size_t digits = 0;
  while (i < text.size() && is_ascii_digit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_ascii_digit(text[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_ascii_digit(text[i])) {
      ++i;
      ++exponent_digits;
    }
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

// ---- Columns -------------------------------------------------------------------

// Column boundaries X[0..n], ascending.
struct Columns {
  std::vector<double> x;

  std::size_t count() const { return x.size() - 1; }
  double left() const { return x.front(); }
  double right() const { return x.back(); }
  double width(std::size_t c) const { return x[c + 1] - x[c]; }
  // The first column whose sides, widened by the slack, hold the value.
  std::optional<std::size_t> containing(double v) const {
    for (std::size_t c = 0; c + 1 < x.size(); ++c) {
      if (x[c] - kColumnSlack <= v && v <= x[c + 1] + kColumnSlack) return c;
    }
    return std::nullopt;
  }
  // Whether a boundary other than the rightmost lies well inside the segment.
  bool straddled_by(const LineSegment& segment) const {
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
      if (segment.x0 + 1 < x[i] && x[i] < segment.x1 - 1) return true;
    }
    return false;
  }
};

double segment_centre(const LineSegment& segment) { return (segment.x0 + segment.x1) * 0.5; }
double run_centre(const TextRun& run) { return run.x + run.width * 0.5; }

bool all_runs_numeric(const LineSegment& segment) {
  return std::all_of(segment.runs.begin(), segment.runs.end(),
                     [](const TextRun* run) { return is_numeric_text(run->text); });
}

// A number split over a boundary is judged run by run, anything else as a whole.
bool splits_into_numbers(const LineSegment& segment, const Columns& columns) {
  return columns.straddled_by(segment) && all_runs_numeric(segment);
}

// The element at index n / 2 of the values sorted ascending; not empty.
double upper_median(std::vector<double> values) {
  std::stable_sort(values.begin(), values.end(), total_order_less);
  return values[values.size() / 2];
}

// The boundaries: the span's ends and the shared gaps, sorted, with every value
// within 3 of the last one kept dropped.
std::vector<double> column_boundaries(std::span<const TextLine* const> lines, double left,
                                      double right) {
  std::vector<double> candidates{left};
  const std::vector<double> gaps = column_gaps_from_text(lines, left, right);
  candidates.insert(candidates.end(), gaps.begin(), gaps.end());
  candidates.push_back(right);
  std::stable_sort(candidates.begin(), candidates.end(), total_order_less);
  std::vector<double> kept;
  for (double v : candidates) {
    if (!kept.empty() && v - kept.back() <= 3) continue;
    kept.push_back(v);
  }
  return kept;
}

// Merges narrow columns into a neighbour until none is narrower than 0.35 of
// the median width and at most 20 remain.
void merge_narrow_columns(std::vector<double>& x) {
  while (x.size() >= 4) {
    const std::size_t n = x.size() - 1;
    std::vector<double> widths(n);
    for (std::size_t c = 0; c < n; ++c)
      widths[c] = x[c + 1] - x[c];
    const double median = upper_median(widths);
    std::size_t k = 0;
    for (std::size_t c = 1; c < n; ++c) {
      if (widths[c] < widths[k]) k = c;
    }
    if (n <= kMaxColumns && widths[k] >= 0.35 * median) return;

    std::size_t removed = k; // the boundary on the left of column k
    if (k == 0) {
      removed = 1;
    } else if (k + 1 < n) {
      const double left_merged = widths[k - 1] + widths[k];
      const double right_merged = widths[k] + widths[k + 1];
      if (std::fabs(right_merged - median) < std::fabs(left_merged - median)) removed = k + 1;
    }
    x.erase(x.begin() + static_cast<std::ptrdiff_t>(removed));
  }
}

// ---- Rows ----------------------------------------------------------------------

struct CandidateRow {
  double bottom = 0;
  double top = 0;
  std::vector<std::vector<TextRun>> cells;
  bool has_runs = false;
  double largest_size = 0;

  CandidateRow(std::size_t columns, const TextLine& line)
      : bottom(line.y0), top(line.y1), cells(columns) {}

  void add(std::size_t column, const TextRun& run) {
    cells[column].push_back(run);
    largest_size = has_runs ? std::fmax(largest_size, run.size) : run.size;
    has_runs = true;
  }
  std::size_t filled_cells() const {
    return static_cast<std::size_t>(
        std::count_if(cells.begin(), cells.end(),
                      [](const std::vector<TextRun>& runs) { return !runs.empty(); }));
  }
  double centre() const { return (bottom + top) * 0.5; }
};

std::string cell_text(std::span<const TextRun> runs) {
  return cell_text_of_lines(cell_text_from_runs(runs));
}

bool fits_columns(std::span<const LineSegment> segments, const Columns& columns) {
  if (segments.empty()) return false;
  for (const LineSegment& segment : segments) {
    if (splits_into_numbers(segment, columns)) {
      for (const TextRun* run : segment.runs) {
        const std::optional<std::size_t> c = columns.containing(run_centre(*run));
        if (!c || !(run->width <= 1.4 * columns.width(*c) + 6)) return false;
      }
    } else {
      const std::optional<std::size_t> c = columns.containing(segment_centre(segment));
      if (!c || !(segment.x1 - segment.x0 <= 1.6 * columns.width(*c) + 6)) return false;
    }
  }
  return true;
}

bool lies_in_first_column(std::span<const LineSegment> segments, const Columns& columns) {
  const double lo = columns.left() - 1;
  const double hi = columns.x[1] - 1;
  return std::all_of(segments.begin(), segments.end(), [&](const LineSegment& segment) {
    const double centre = segment_centre(segment);
    return lo <= centre && centre <= hi;
  });
}

// The column of a centre; outside every column, the first one left of the
// table, else the last one.
std::size_t column_or_nearest_end(const Columns& columns, double centre) {
  if (const std::optional<std::size_t> c = columns.containing(centre)) return *c;
  return centre < columns.left() ? 0 : columns.count() - 1;
}

CandidateRow row_from_fitting_line(const TextLine& line, std::span<const LineSegment> segments,
                                   const Columns& columns) {
  CandidateRow row(columns.count(), line);
  for (const LineSegment& segment : segments) {
    if (splits_into_numbers(segment, columns)) {
      for (const TextRun* run : segment.runs)
        row.add(column_or_nearest_end(columns, run_centre(*run)), *run);
    } else {
      const std::size_t c = column_or_nearest_end(columns, segment_centre(segment));
      for (const TextRun* run : segment.runs)
        row.add(c, *run);
    }
  }
  return row;
}

// Each segment whole in the column its left end lies in, else the first one.
CandidateRow row_from_other_line(const TextLine& line, std::span<const LineSegment> segments,
                                 const Columns& columns) {
  CandidateRow row(columns.count(), line);
  for (const LineSegment& segment : segments) {
    const std::size_t c = columns.containing(segment.x0).value_or(0);
    for (const TextRun* run : segment.runs)
      row.add(c, *run);
  }
  return row;
}

// The horizontal rulings that reach across the whole table, by height, so that
// the end test of each line costs a search rather than a pass over the page's
// rules.
class FullWidthRules {
public:
  FullWidthRules(std::span<const Ruling> rulings, double left, double right) {
    for (const Ruling& r : rulings) {
      if (r.start <= left + 2 && r.end >= right - 2 && !std::isnan(r.position)) {
        ys_.push_back(r.position);
      }
    }
    std::stable_sort(ys_.begin(), ys_.end(), total_order_less);
  }
  // Whether one lies at lo <= y <= hi.
  bool any_between(double lo, double hi) const {
    if (std::isnan(lo) || std::isnan(hi)) return false;
    const auto it = std::partition_point(ys_.begin(), ys_.end(), [&](double y) { return y < lo; });
    return it != ys_.end() && *it <= hi;
  }

private:
  std::vector<double> ys_;
};

// Walks the block's lines into rows: lines that fit the columns start rows or,
// when they continue a first-column label, join the row above; a line that
// does not fit becomes a row of its own until a number has been seen, and then
// ends the table, as does a change of size across a rule spanning the table.
std::vector<CandidateRow> collect_rows(std::span<const TextLine* const> lines,
                                       std::span<const std::vector<LineSegment>> segments,
                                       const Columns& columns, std::span<const Ruling> rulings) {
  std::vector<CandidateRow> rows;
  bool numeric_row = false;
  std::optional<FullWidthRules> full_width;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = *lines[i];
    const std::span<const LineSegment> line_segments = segments[i];

    if (!rows.empty() && !rulings.empty()) {
      const CandidateRow& last = rows.back();
      const double s_row = last.has_runs ? last.largest_size : 0;
      const double s = line.size;
      if (std::fabs(s - s_row) > 0.25 * std::fmax(std::fmax(s, s_row), 1)) {
        if (!full_width) full_width.emplace(rulings, columns.left(), columns.right());
        if (full_width->any_between(line.y1 - 0.5, last.bottom + 0.5)) break;
      }
    }

    if (fits_columns(line_segments, columns)) {
      const bool first_column = lies_in_first_column(line_segments, columns);
      if (rows.empty() && first_column) continue;
      if (!rows.empty() && first_column && line_segments.size() == 1) {
        CandidateRow& last = rows.back();
        if (line.y1 > last.bottom - 1 && line.y0 < last.top - 1) {
          last.bottom = std::fmin(last.bottom, line.y0);
          last.top = std::fmax(last.top, line.y1);
          for (const TextRun& run : line.runs)
            last.add(0, run);
          continue;
        }
      }
      CandidateRow row = row_from_fitting_line(line, line_segments, columns);
      if (!numeric_row) {
        for (const std::vector<TextRun>& cell : row.cells) {
          if (is_numeric_text(cell_text(cell))) {
            numeric_row = true;
            break;
          }
        }
      }
      rows.push_back(std::move(row));
      continue;
    }

    if (rows.empty()) continue;
    if (numeric_row) break;
    rows.push_back(row_from_other_line(line, line_segments, columns));
  }
  return rows;
}

// ---- Trimming ------------------------------------------------------------------

// The kept rows of the collection: [first, end).
struct RowRange {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - first; }
};

// Drops title rows from the top and sparse rows from the bottom; nothing when
// fewer than two rows remain.
std::optional<RowRange> trim_rows(const std::vector<CandidateRow>& rows) {
  RowRange range{0, rows.size()};
  while (range.size() > 0) {
    const CandidateRow& row = rows[range.first];
    const std::size_t filled = row.filled_cells();
    if (filled >= 2) break;
    if (filled == 1) {
      const auto cell = std::find_if(row.cells.begin(), row.cells.end(),
                                     [](const std::vector<TextRun>& c) { return !c.empty(); });
      if (code_point_count(trim_white_space(cell_text(*cell))) < 12) break;
    }
    ++range.first;
  }
  if (range.size() < 2) return std::nullopt;
  while (range.size() > 0 && rows[range.end - 1].filled_cells() < 2)
    --range.end;
  if (range.size() < 2) return std::nullopt;
  return range;
}

// Drops the rows above a filled band across the table (a heading bar with
// rows on both sides of it): the table starts below the lowest band top.
std::optional<RowRange> cut_at_bands(const std::vector<CandidateRow>& rows, RowRange range,
                                     std::span<const PaintedPath> paths, double left,
                                     double right) {
  double highest_centre = std::numeric_limits<double>::quiet_NaN();
  double lowest_centre = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t r = range.first; r < range.end; ++r) {
    highest_centre = std::fmax(highest_centre, rows[r].centre());
    lowest_centre = std::fmin(lowest_centre, rows[r].centre());
  }
  bool any_band = false;
  double band_top = 0;
  for (const PaintedPath& path : paths) {
    if (!path.fill) continue;
    for (const Subpath& subpath : path.subpaths) {
      if (subpath.segments.empty()) continue;
      const Box box = subpath_bounds(subpath);
      if (!box.has_area()) continue;
      const double height = box.height();
      if (!(height >= 8 && height <= 80)) continue;
      if (!(std::fmin(box.x1, right) - std::fmax(box.x0, left) >= 0.6 * (right - left))) continue;
      if (!(highest_centre > box.y1 + 1 && lowest_centre < box.y0 - 1)) continue;
      band_top = any_band ? std::fmax(band_top, box.y1) : box.y1;
      any_band = true;
    }
  }
  if (any_band) {
    while (range.size() > 0 && rows[range.first].centre() > band_top + 1)
      ++range.first;
  }
  if (range.size() < 2) return std::nullopt;
  return range;
}

// ---- Acceptance ----------------------------------------------------------------

bool enough_content_width(std::span<const CandidateRow> rows, double width) {
  std::vector<double> widths;
  for (const CandidateRow& row : rows) {
    bool any = false;
    double lo = 0, hi = 0;
    for (const std::vector<TextRun>& cell : row.cells) {
      for (const TextRun& run : cell) {
        if (is_blank(run.text)) continue;
        lo = any ? std::fmin(lo, run.x) : run.x;
        hi = any ? std::fmax(hi, run.x + run.width) : run.x + run.width;
        any = true;
      }
    }
    if (any && hi - lo > 0) widths.push_back(hi - lo);
  }
  return widths.size() >= 2 && upper_median(std::move(widths)) >= 0.5 * width;
}

// min(end, right) - max(start, left), NaN when an end of the ruling is NaN.
double overlap_with(const Ruling& r, double left, double right) {
  if (std::isnan(r.start) || std::isnan(r.end)) return std::numeric_limits<double>::quiet_NaN();
  return std::fmin(r.end, right) - std::fmax(r.start, left);
}

bool rule_near_text(std::span<const Ruling> rulings, double left, double right, double bottom,
                    double top) {
  return std::any_of(rulings.begin(), rulings.end(), [&](const Ruling& r) {
    return overlap_with(r, left, right) >= 0.5 * (right - left) && r.position >= bottom - 2 &&
           r.position <= top + 48;
  });
}

// The texts fill enough of the grid, running text does not fill its columns,
// and some column is mostly numbers.
bool plausible_cell_statistics(std::span<const CandidateRow> rows, std::span<const TableCell> cells,
                               const Columns& columns) {
  const std::size_t n = columns.count();
  std::vector<std::size_t> count(n, 0), numeric(n, 0);
  std::size_t non_blank = 0, considered = 0, long_cells = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool dense = rows[r].filled_cells() >= 2;
    for (std::size_t c = 0; c < n; ++c) {
      const TableCell& cell = cells[r * n + c];
      if (is_blank(cell.text)) continue;
      ++count[c];
      ++non_blank;
      if (is_numeric_text(cell.text)) ++numeric[c];
      const double w = columns.width(c);
      if (!dense || !(w > 1)) continue;
      bool any = false;
      double lo = 0, hi = 0;
      std::size_t characters = 0;
      for (const TextRun& run : rows[r].cells[c]) {
        if (is_blank(run.text)) continue;
        lo = any ? std::fmin(lo, run.x) : run.x;
        hi = any ? std::fmax(hi, run.x + run.width) : run.x + run.width;
        characters += code_point_count(run.text);
        any = true;
      }
      if (!any) continue;
      ++considered;
      if (characters >= 20 && (hi - lo) / w >= 0.85) ++long_cells;
    }
  }
  const auto ratio = [](std::size_t a, std::size_t b) {
    return static_cast<double>(a) / static_cast<double>(b);
  };
  if (!(ratio(non_blank, rows.size() * n) >= 0.3)) return false;
  if (considered > 0 && !(ratio(long_cells, considered) < 0.3)) return false;
  for (std::size_t c = 0; c < n; ++c) {
    if (count[c] > 1 && 2 * numeric[c] >= count[c]) return true;
  }
  return false;
}

// Whether the text is a page number: one to four ASCII digits.
std::optional<unsigned> page_number(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty() || t.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : t) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// A table of contents: the last column holds page numbers only (at least
// five, never falling from one row to the next, no heading above them) and is
// the only column of mostly numbers. Entries and their pages are a list, not a
// table.
bool looks_like_contents(std::span<const TableCell> cells, std::size_t rows, std::size_t n) {
  std::size_t pages = 0;
  unsigned last = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const TableCell& cell = cells[r * n + n - 1];
    if (is_blank(cell.text)) continue;
    const std::optional<unsigned> page = page_number(cell.text);
    if (!page || *page < last) return false;
    last = *page;
    ++pages;
  }
  if (pages < 5) return false;
  for (std::size_t c = 0; c + 1 < n; ++c) {
    std::size_t count = 0, numeric = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::string& text = cells[r * n + c].text;
      if (is_blank(text)) continue;
      ++count;
      if (is_numeric_text(text)) ++numeric;
    }
    if (count > 1 && 2 * numeric >= count) return false;
  }
  return true;
}

// ---- Rules at the row boundaries -------------------------------------------------

// Horizontal rulings by height, each with its place in the list and a value
// taken from it, for the searches near one boundary.
struct RuleAtHeight {
  double y = 0;
  std::size_t index = 0;
  double value = 0;
};

std::vector<RuleAtHeight> sorted_by_height(std::vector<RuleAtHeight> rules) {
  std::stable_sort(rules.begin(), rules.end(),
                   by_total_order([](const RuleAtHeight& r) { return r.y; }));
  return rules;
}

// The entries with |y - at| <= reach: a stretch of the list sorted by height.
std::span<const RuleAtHeight> within(std::span<const RuleAtHeight> rules, double at, double reach) {
  if (std::isnan(at)) return {};
  const auto first = std::partition_point(rules.begin(), rules.end(), [&](const RuleAtHeight& r) {
    return r.y < at && at - r.y > reach;
  });
  const auto last = std::partition_point(
      first, rules.end(), [&](const RuleAtHeight& r) { return !(r.y > at && r.y - at > reach); });
  return {first, last};
}

bool is_horizontal(const Ruling& r) { return r.kind == RulingKind::Horizontal; }

std::vector<Ruling> horizontal_rulings(std::span<const Ruling> rulings) {
  std::vector<Ruling> out;
  std::copy_if(rulings.begin(), rulings.end(), std::back_inserter(out), is_horizontal);
  return out;
}

// Rule flags of the boundaries: the rulings within 1.5 cover at least 0.6 of
// the table's width between them.
std::vector<bool> row_rule_flags(std::span<const double> ys, std::span<const Ruling> rulings,
                                 double left, double right) {
  const double width = right - left;
  std::vector<RuleAtHeight> rules;
  for (std::size_t i = 0; i < rulings.size(); ++i) {
    const double overlap = overlap_with(rulings[i], left, right);
    if (overlap > 0 && !std::isnan(rulings[i].position)) {
      rules.push_back({rulings[i].position, i, overlap});
    }
  }
  rules = sorted_by_height(std::move(rules));
  std::vector<bool> flags(ys.size(), false);
  WorkBudget budget{.limit = kBoundaryRuleVisits};
  for (std::size_t i = 0; i < ys.size(); ++i) {
    double sum = 0;
    // Every term is positive, so a sum that reaches the share stays there.
    for (const RuleAtHeight& r : within(rules, ys[i], 1.5)) {
      if (sum / width >= 0.6) break;
      if (!budget.spend()) return flags;
      sum += r.value;
    }
    flags[i] = sum / width >= 0.6;
  }
  return flags;
}

// Two-column forms: every boundary below the top has an underline that starts
// inside the table and reaches its right edge.
bool underlined_two_column_form(std::size_t columns, std::span<const double> ys,
                                std::span<const Ruling> rulings, double left, double right) {
  if (columns != 2 || ys.size() < 3 || rulings.empty()) return false;
  std::vector<RuleAtHeight> rules;
  for (std::size_t i = 0; i < rulings.size(); ++i) {
    const Ruling& r = rulings[i];
    if (r.start >= left + 8 && r.end >= right - 4 && !std::isnan(r.position)) {
      rules.push_back({r.position, i, 0});
    }
  }
  rules = sorted_by_height(std::move(rules));
  for (std::size_t i = 1; i < ys.size(); ++i) {
    if (within(rules, ys[i], 2).empty()) return false;
  }
  return true;
}

// A rule that runs on past the last column within the table's height widens it.
void extend_to_overshooting_rule(Table& table, std::span<const Ruling> rulings) {
  if (table.column_widths.empty() || !(table.x0 < table.x1)) return;
  const double half = 0.5 * (table.x1 - table.x0);
  double end = table.x1;
  for (const Ruling& r : rulings) {
    if (!(r.position >= table.y0 - 1 && r.position <= table.y1 + 1)) continue;
    if (!(overlap_with(r, table.x0, table.x1) >= half)) continue;
    end = std::fmax(end, r.end);
  }
  if (end > table.x1 + 0.5) {
    table.column_widths.back() += end - table.x1;
    table.x1 = end;
  }
}

// ---- Shading -------------------------------------------------------------------

// The filled subpaths that can lie under a cell of the box (ys in any order),
// each in a path of its own with the colour and paint order of its path. The
// fill search then meets the same shapes in the same order as over the page.
std::vector<PaintedPath> fills_under(std::span<const PaintedPath> paths, double left, double right,
                                     double lowest, double highest) {
  std::vector<PaintedPath> out;
  for (const PaintedPath& path : paths) {
    if (!path.fill) continue;
    PaintedPath kept;
    for (const Subpath& subpath : path.subpaths) {
      if (subpath.segments.empty()) continue;
      const Box box = subpath_bounds(subpath);
      if (!(box.x1 > left && box.x0 < right && box.y1 > lowest && box.y0 < highest)) continue;
      kept.subpaths.push_back(subpath);
    }
    if (kept.subpaths.empty()) continue;
    kept.fill = true;
    kept.seq = path.seq;
    kept.fill_color = path.fill_color;
    out.push_back(std::move(kept));
  }
  return out;
}

} // namespace

// ---- Interfaces ------------------------------------------------------------------

bool is_numeric_text(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed == "-" || trimmed == "\u2013" || trimmed == "\u2014" || trimmed == "\uFF0D") {
    return true;
  }
  std::string s;
  s.reserve(trimmed.size());
  for (std::size_t pos = 0; pos < trimmed.size();) {
    char32_t c = next_code_point(trimmed, pos);
    if (c >= 0xFF10 && c <= 0xFF19) {
      c = U'0' + (c - 0xFF10);
    } else if (c == 0xFF05) {
      c = U'%';
    } else if (c == 0xFF0B) {
      c = U'+';
    } else if (c == 0xFF0C) {
      c = U',';
    } else if (c == 0xFF0D) {
      c = U'-';
    } else if (c == 0xFF0E) {
      c = U'.';
    }
    if (c == U',' || c == U' ') continue;
    append_utf8(s, c);
  }
  std::string_view v = s;
  if (v.size() >= 2 && v.front() == '(' && v.back() == ')') v = v.substr(1, v.size() - 2);
  constexpr std::string_view kOpen = "\uFF08", kClose = "\uFF09";
  if (v.starts_with(kOpen) && v.ends_with(kClose) && v.size() >= kOpen.size() + kClose.size()) {
    v = v.substr(kOpen.size(), v.size() - kOpen.size() - kClose.size());
  }
  while (!v.empty() && v.back() == '%')
    v.remove_suffix(1);
  return !v.empty() && parses_as_number(v);
}

void snap_row_boundaries(std::span<double> boundaries, std::span<const Ruling> rulings, double left,
                         double right) {
  const double width = right - left;
  if (!(width > 0) || rulings.empty()) return;
  std::vector<RuleAtHeight> rules;
  for (std::size_t i = 0; i < rulings.size(); ++i) {
    const Ruling& r = rulings[i];
    if (is_horizontal(r) && !std::isnan(r.position) &&
        overlap_with(r, left, right) >= 0.6 * width) {
      rules.push_back({r.position, i, 0});
    }
  }
  rules = sorted_by_height(std::move(rules));
  // Rules of equal height answer alike; the earliest of each stands for them.
  std::vector<RuleAtHeight> heights;
  for (const RuleAtHeight& r : rules) {
    if (!heights.empty() && heights.back().y == r.y) {
      heights.back().index = std::min(heights.back().index, r.index);
      continue;
    }
    heights.push_back(r);
  }

  WorkBudget budget{.limit = kBoundaryRuleVisits};
  for (double& y : boundaries) {
    const double at = y;
    const RuleAtHeight* best = nullptr;
    double best_distance = 0;
    for (const RuleAtHeight& r : within(heights, at, 6)) {
      if (!budget.spend()) return;
      const double distance = std::fabs(r.y - at);
      if (best == nullptr || distance < best_distance ||
          (distance == best_distance && r.index < best->index)) {
        best = &r;
        best_distance = distance;
      }
    }
    if (best != nullptr) y = best->y;
  }
}

std::optional<Table> detect_borderless_tables(std::span<const TextLine* const> block,
                                              std::span<const Ruling> all_rulings,
                                              std::span<const PaintedPath> paths) {
  std::vector<const TextLine*> lines;
  for (const TextLine* line : block)
    if (line != nullptr) lines.push_back(line);
  if (lines.size() < 3) return std::nullopt;
  const std::vector<Ruling> rulings = horizontal_rulings(all_rulings);

  // Columns: the span of the lines cut into pieces, then the boundaries of the
  // gaps they share.
  std::vector<std::vector<LineSegment>> segments;
  segments.reserve(lines.size());
  bool any_split = false;
  double left = 0, right = 0;
  for (const TextLine* line : lines) {
    segments.push_back(line_segments(*line));
    const std::vector<LineSegment>& s = segments.back();
    if (s.size() < 2) continue;
    left = any_split ? std::fmin(left, s.front().x0) : s.front().x0;
    right = any_split ? std::fmax(right, s.back().x1) : s.back().x1;
    any_split = true;
  }
  if (!any_split || !(right - left >= kMinTableWidth)) return std::nullopt;

  Columns columns{column_boundaries(lines, left, right)};
  merge_narrow_columns(columns.x);
  if (columns.x.size() < 3 || columns.count() > kMaxColumns) return std::nullopt;
  const std::size_t n = columns.count();
  const double width = right - left;

  std::vector<CandidateRow> collected = collect_rows(lines, segments, columns, rulings);
  if (collected.size() < 2) return std::nullopt;
  std::optional<RowRange> range = trim_rows(collected);
  if (range) range = cut_at_bands(collected, *range, paths, left, right);
  if (!range) return std::nullopt;
  std::vector<CandidateRow> rows(
      std::make_move_iterator(collected.begin() + static_cast<std::ptrdiff_t>(range->first)),
      std::make_move_iterator(collected.begin() + static_cast<std::ptrdiff_t>(range->end)));
  collected.clear();

  // Acceptance.
  std::size_t dense_rows = 0, first_filled = 0;
  double top = std::numeric_limits<double>::quiet_NaN();
  double bottom = std::numeric_limits<double>::quiet_NaN();
  for (const CandidateRow& row : rows) {
    if (row.filled_cells() >= 2) ++dense_rows;
    if (!row.cells[0].empty()) ++first_filled;
    top = std::fmax(top, row.top);
    bottom = std::fmin(bottom, row.bottom);
  }
  if (dense_rows < 2) return std::nullopt;
  if (!(static_cast<double>(first_filled) / static_cast<double>(rows.size()) >= 0.6)) {
    return std::nullopt;
  }
  if (!enough_content_width(rows, width)) return std::nullopt;
  if (!(top - bottom >= 18)) return std::nullopt;
  if (!rule_near_text(rulings, left, right, bottom, top)) return std::nullopt;

  Table table;
  table.cells.reserve(rows.size() * n);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      TableCell cell;
      fill_cell_text(cell, rows[r].cells[c]);
      cell.row = r;
      cell.column = c;
      table.cells.push_back(std::move(cell));
    }
  }
  if (!plausible_cell_statistics(rows, table.cells, columns)) return std::nullopt;
  if (looks_like_contents(table.cells, rows.size(), n)) return std::nullopt;

  // Row boundaries halfway between neighbouring rows, moved onto rules nearby.
  std::vector<double> ys{top};
  for (std::size_t r = 0; r + 1 < rows.size(); ++r)
    ys.push_back((rows[r].bottom + rows[r + 1].top) * 0.5);
  ys.push_back(bottom);
  snap_row_boundaries(ys, rulings, left, right);

  std::vector<std::uint8_t> column_codes(n);
  for (std::size_t c = 0; c < n; ++c) {
    std::vector<TextExtent> extents;
    std::vector<AlignmentVoter> voters;
    for (const CandidateRow& row : rows) {
      const std::vector<TextRun>& runs = row.cells[c];
      if (const auto extent = text_extent(runs); extent && extent->x1 > extent->x0) {
        extents.push_back(*extent);
      }
      voters.push_back({runs, columns.x[c], columns.x[c + 1]});
    }
    column_codes[c] = column_alignment(extents, voters);
  }

  bool any_nan_boundary = false;
  double lowest = ys.front(), highest = ys.front();
  for (double y : ys) {
    any_nan_boundary = any_nan_boundary || std::isnan(y);
    lowest = std::fmin(lowest, y);
    highest = std::fmax(highest, y);
  }
  // A NaN side makes the fill search measure against the shape itself, so
  // only a box with known sides narrows the shapes down.
  std::vector<PaintedPath> fills_inside;
  if (!any_nan_boundary) fills_inside = fills_under(paths, left, right, lowest, highest);
  const std::span<const PaintedPath> fills = any_nan_boundary ? paths : fills_inside;
  std::size_t fill_shapes = 0;
  for (const PaintedPath& path : fills)
    if (path.fill) fill_shapes += path.subpaths.size();
  const bool look_for_shading =
      fill_shapes > 0 &&
      fill_shapes <= kShadingTests / std::max<std::size_t>(table.cells.size(), 1);

  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < n; ++c) {
      TableCell& cell = table.cells[r * n + c];
      const std::vector<TextRun>& runs = rows[r].cells[c];
      const double x0 = columns.x[c], x1 = columns.x[c + 1];
      if (const std::optional<TextExtent> extent = text_extent(runs)) {
        const double w = std::fmax(x1 - x0, 0);
        cell.inset_left = std::fmin(std::fmax(extent->x0 - x0, 0), w);
        cell.inset_right = std::fmin(std::fmax(x1 - extent->x1, 0), w);
      }
      if (look_for_shading) {
        if (const auto fill = region_fill_color(fills, x0, ys[r + 1], x1, ys[r])) {
          cell.shading = fill->color;
        }
      }
      cell.alignment =
          column_codes[c] != kAlignNone ? column_codes[c] : cell_alignment(runs, x0, x1);
      if (!is_blank(cell.text)) {
        cell.vertically_centred = vertically_centred_text(runs, ys[r + 1], ys[r]);
      }
    }
  }
  vertical_centre_vote(table.cells);

  for (std::size_t c = 0; c < n; ++c)
    table.column_widths.push_back(columns.width(c));
  for (std::size_t r = 0; r < rows.size(); ++r)
    table.row_heights.push_back(ys[r] - ys[r + 1]);
  table.row_rules = row_rule_flags(ys, rulings, left, right);
  table.column_rules.assign(n + 1, false);
  table.x0 = left;
  table.x1 = right;
  table.y0 = bottom;
  table.y1 = top;
  table.rows = rows.size();
  table.columns = n;

  std::vector<TextRun> all_runs;
  for (CandidateRow& row : rows) {
    for (std::vector<TextRun>& cell : row.cells)
      std::move(cell.begin(), cell.end(), std::back_inserter(all_runs));
  }
  table.text_size = std::fmin(10.5, std::fmax(6, median_run_size(all_runs)));
  table.underlined_fields = underlined_two_column_form(n, ys, rulings, left, right);
  extend_to_overshooting_rule(table, rulings);
  return table;
}

} // namespace tolvex
