#include "layout/fallback_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/alignment.h"
#include "layout/borderless_table.h"
#include "layout/cell_fill.h"
#include "layout/cell_text.h"
#include "layout/grid_lookup.h"
#include "layout/limits.h"
#include "layout/ruled_table.h"
#include "layout/segments.h"
#include "layout/work_budget.h"

namespace tolvex {

namespace {

constexpr double kNear = 1.5;        // a ruling this close to a position lies on it
constexpr double kFullWidthNear = 3; // a frame rule this close to the top or bottom
constexpr double kSideRuled = 0.6;   // share of the height a ruled side edge covers
constexpr double kWellRuled = 0.8;   // share of the height a well-ruled column line covers
constexpr double kProtrusion = 6;    // text may reach this far past a ruled side
constexpr double kColumnSlack = 1;   // a run's centre may lie this far outside its column
constexpr std::size_t kMaxLinesPerCell = 5;

// The rulings of one kind, looked up by position. NaN positions lie near
// nothing and are left out.
class RulingIndex {
public:
  explicit RulingIndex(std::span<const Ruling> rulings) : rulings_(rulings) {
    for (std::size_t i = 0; i < rulings.size(); ++i) {
      if (!std::isnan(rulings[i].position)) order_.push_back(i);
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return total_order_less(rulings_[a].position, rulings_[b].position);
    });
  }

  // The rulings whose position lies within `slack` of v, in the order given.
  std::vector<const Ruling*> near(double v, double slack) const {
    const auto lo = std::partition_point(order_.begin(), order_.end(), [&](std::size_t i) {
      return rulings_[i].position < v - slack;
    });
    const auto hi = std::partition_point(
        lo, order_.end(), [&](std::size_t i) { return rulings_[i].position <= v + slack; });
    std::vector<std::size_t> found(lo, hi);
    std::sort(found.begin(), found.end());
    std::vector<const Ruling*> out;
    out.reserve(found.size());
    for (std::size_t i : found) {
      // The bounds above are loose for infinite v.
      if (std::fabs(rulings_[i].position - v) <= slack) out.push_back(&rulings_[i]);
    }
    return out;
  }

private:
  std::span<const Ruling> rulings_;
  std::vector<std::size_t> order_;
};

// The length of the union of the rulings' extents within bottom..top.
double vertical_ruled_length(const std::vector<const Ruling*>& near, double bottom, double top) {
  std::vector<RuleExtent> extents;
  extents.reserve(near.size());
  for (const Ruling* r : near)
    extents.push_back({r->start, r->end});
  return ruled_length(extents, bottom, top);
}

// The summed overlap of the rulings' extents with lo..hi; overlapping rulings
// count twice.
double summed_overlap(const std::vector<const Ruling*>& near, double lo, double hi) {
  double sum = 0;
  for (const Ruling* r : near)
    sum += std::fmax(std::fmin(r->end, hi) - std::fmax(r->start, lo), 0);
  return sum;
}

// Horizontal rulings drawn at (within 1.5 of) the same start and end, at least
// twice: the widest such span, the later one on equal widths.
struct SpanGroup {
  double start = 0, end = 0;
  std::size_t members = 0;
};

struct Band {
  double bottom = 0, top = 0;
  std::vector<const TextLine*> lines;
  std::vector<bool> numbers; // per column: a line of the band holds a number there
  std::vector<std::vector<LineSegment>> segments; // of each line
};

double centre_y(const TextLine& line) { return (line.y0 + line.y1) / 2; }

// The column of a run's centre x: the first whose boundaries hold it within the
// slack; else the first column left of the table and the last one elsewhere.
std::size_t column_of(std::span<const double> boundaries, double x) {
  if (const auto c = first_interval_holding(boundaries, x, kColumnSlack)) return *c;
  return x < boundaries.front() ? 0 : boundaries.size() - 2;
}

// Per column, whether the line's non-blank runs whose centre falls in it (as
// the grid places them) read together as a number.
std::vector<bool> numeric_columns(const TextLine& line, std::span<const double> boundaries,
                                  double left, double right) {
  const std::size_t columns = boundaries.size() - 1;
  std::vector<std::string> texts(columns);
  for (const TextRun& run : line.runs) {
    if (is_blank(run.text)) continue;
    const double cx = run.x + run.width / 2;
    if (cx < left - kProtrusion || cx > right + kProtrusion) continue;
    texts[column_of(boundaries, cx)] += run.text;
  }
  std::vector<bool> numbers(columns);
  for (std::size_t c = 0; c < columns; ++c)
    numbers[c] = !texts[c].empty() && is_numeric_text(texts[c]);
  return numbers;
}

bool shares_true(const std::vector<bool>& a, const std::vector<bool>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] && b[i]) return true;
  }
  return false;
}

// Whether some segment of the band's lines runs across the column line at x.
bool crossed_by_text(std::span<const std::vector<LineSegment>> segments, double x) {
  for (const std::vector<LineSegment>& line : segments) {
    for (const LineSegment& segment : line) {
      if (segment.x0 < x - kColumnSlack && segment.x1 > x + kColumnSlack) return true;
    }
  }
  return false;
}

std::size_t char_count(std::span<const TextRun> runs) {
  std::size_t n = 0;
  for (const TextRun& run : runs)
    n += code_point_count(run.text);
  return n;
}

} // namespace

std::optional<Table> build_ruled_table_fallback(std::span<const Ruling> rulings,
                                                std::span<const TextLine> lines,
                                                std::span<const PaintedPath> paths,
                                                std::span<const ComponentBox> other_boxes,
                                                bool word_output) {
  std::vector<Ruling> horizontals, verticals;
  for (const Ruling& ruling : rulings)
    (ruling.kind == RulingKind::Horizontal ? horizontals : verticals).push_back(ruling);
  if (horizontals.empty() || verticals.size() < 2) return std::nullopt;
  WorkBudget budget{
      .limit = std::min(kMaxFallbackSteps, kFallbackStepsPerRuling * (rulings.size() + 1))};

  // Columns and side edges from the vertical rulings, widened to a span that
  // horizontal rules repeat.
  std::vector<double> column_lines;
  {
    std::vector<double> xs;
    xs.reserve(verticals.size());
    for (const Ruling& v : verticals)
      xs.push_back(v.position);
    column_lines = cluster_positions(xs);
  }
  if (column_lines.size() < 2) return std::nullopt;
  double left = column_lines.front();
  double right = column_lines.back();
  {
    std::vector<SpanGroup> groups;
    for (const Ruling& h : horizontals) {
      if (!budget.spend(groups.size() + 1)) return std::nullopt;
      const auto it = std::find_if(groups.begin(), groups.end(), [&](const SpanGroup& g) {
        return std::fabs(h.start - g.start) <= kNear && std::fabs(h.end - g.end) <= kNear;
      });
      if (it != groups.end()) {
        ++it->members;
      } else {
        groups.push_back({h.start, h.end, 1});
      }
    }
    // Members lie within 1.5 of finite ends, so the lengths compared are numbers.
    const SpanGroup* widest = nullptr;
    for (const SpanGroup& g : groups) {
      if (g.members >= 2 && (!widest || g.end - g.start >= widest->end - widest->start)) {
        widest = &g;
      }
    }
    if (widest) {
      if (widest->start < left - 2) left = widest->start;
      if (widest->end > right + 2) right = widest->end;
    }
  }
  if (!(right - left >= 60)) return std::nullopt;
  std::vector<double> xb{left};
  for (double v : column_lines) {
    if (v > left + 2 && v < right - 2) xb.push_back(v);
  }
  xb.push_back(right);
  if (xb.size() < 3) return std::nullopt;
  const std::size_t columns = xb.size() - 1;

  // Top and bottom from the horizontal rules, reaching as far as the column
  // lines do.
  double bottom = 0, top = 0;
  {
    std::vector<double> ys;
    ys.reserve(horizontals.size());
    for (const Ruling& h : horizontals)
      ys.push_back(h.position);
    const std::vector<double> row_lines = cluster_positions(ys);
    if (row_lines.empty()) return std::nullopt;
    bottom = row_lines.front();
    top = row_lines.back();
  }
  for (const Ruling& v : verticals) {
    bottom = std::fmin(bottom, v.start);
    top = std::fmax(top, v.end);
  }
  const double height = top - bottom;
  if (!(height >= 18)) return std::nullopt;

  const RulingIndex horizontal_index(horizontals);
  const RulingIndex vertical_index(verticals);
  std::vector<std::vector<const Ruling*>> verticals_at(xb.size());
  std::vector<double> column_ruled(xb.size());
  for (std::size_t k = 0; k < xb.size(); ++k) {
    verticals_at[k] = vertical_index.near(xb[k], kNear);
    column_ruled[k] = vertical_ruled_length(verticals_at[k], bottom, top);
  }
  const bool left_ruled = column_ruled.front() >= kSideRuled * height;
  const bool right_ruled = column_ruled.back() >= kSideRuled * height;
  if (!left_ruled || !right_ruled) {
    // An open side needs the frame's top and bottom rules across the width.
    auto full_width_rule_near = [&](double y) {
      const std::vector<const Ruling*> near = horizontal_index.near(y, kFullWidthNear);
      return std::any_of(near.begin(), near.end(), [&](const Ruling* h) {
        return h->start <= left + kNear && h->end >= right - kNear;
      });
    };
    if (!full_width_rule_near(bottom) || !full_width_rule_near(top)) return std::nullopt;
  }

  std::vector<const TextLine*> table_lines;
  for (const TextLine& line : lines) {
    if (!(std::fabs(line.angle) < 1)) continue;
    const double cy = centre_y(line);
    if (line.x1 >= left - 2 && line.x0 <= right + 2 && cy >= bottom - 0.5 && cy <= top + 0.5) {
      table_lines.push_back(&line);
    }
  }
  if (table_lines.size() < 2) return std::nullopt;

  // Text past a ruled side belongs to something else, unless another grid
  // holds it.
  for (const TextLine* line : table_lines) {
    const double cy = centre_y(*line);
    for (const TextRun& run : line->runs) {
      if (is_blank(run.text)) continue;
      const bool protrudes = (run.x < left - kProtrusion && left_ruled) ||
                             (run.x + run.width > right + kProtrusion && right_ruled);
      if (!protrudes) continue;
      if (!budget.spend(other_boxes.size() + 1)) return std::nullopt;
      const double cx = run.x + run.width / 2;
      const bool held =
          std::any_of(other_boxes.begin(), other_boxes.end(),
                      [&](const ComponentBox& b) { return b.is_grid && b.contains(cx, cy, 2); });
      if (!held) return std::nullopt;
    }
  }

  // Rows: bands of lines that touch or overlap vertically, from the top down.
  // Lines set tightly stay apart where sharing a row would misread them: two
  // lines that both hold a number in one column (a row has one value per
  // column), or a line whose text runs across a column line that is drawn
  // beside the other lines (a heading over the columns that rules divide).
  std::vector<const TextLine*> by_top = table_lines;
  std::stable_sort(by_top.begin(), by_top.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_less(b->y0, a->y0);
  });
  auto drawn_across = [&](std::size_t k, double b0, double b1) {
    return summed_overlap(verticals_at[k], b0, b1) >= kSideRuled * std::fmax(b1 - b0, 1);
  };
  std::vector<Band> bands;
  for (const TextLine* line : by_top) {
    if (!budget.spend(line->runs.size() + columns)) return std::nullopt;
    std::vector<bool> numbers = numeric_columns(*line, xb, left, right);
    std::vector<LineSegment> segments = line_segments(*line);
    bool joins = !bands.empty() && line->y0 <= bands.back().top + 1 &&
                 line->y1 >= bands.back().bottom - 1 && !shares_true(bands.back().numbers, numbers);
    if (joins) {
      const Band& band = bands.back();
      for (std::size_t k = 1; joins && k + 1 < xb.size(); ++k) {
        if (!budget.spend(verticals_at[k].size() + band.lines.size() + 1)) return std::nullopt;
        const bool in_band = drawn_across(k, band.bottom, band.top);
        const bool at_line = drawn_across(k, line->y0, line->y1);
        if (in_band == at_line) continue;
        const bool cut = in_band ? crossed_by_text(std::span(&segments, 1), xb[k])
                                 : crossed_by_text(band.segments, xb[k]);
        joins = !cut;
      }
    }
    if (joins) {
      Band& band = bands.back();
      band.bottom = std::fmin(band.bottom, line->y0);
      band.top = std::fmax(band.top, line->y1);
      band.lines.push_back(line);
      band.segments.push_back(std::move(segments));
      for (std::size_t c = 0; c < columns; ++c)
        band.numbers[c] = band.numbers[c] || numbers[c];
    } else {
      bands.push_back({line->y0, line->y1, {line}, std::move(numbers), {std::move(segments)}});
    }
  }
  if (bands.size() < 2 || columns < 2) return std::nullopt;
  const std::size_t rows = bands.size();
  if (rows > kMaxGridUnits / columns) return std::nullopt;

  std::vector<double> yb{top};
  for (std::size_t i = 0; i + 1 < rows; ++i)
    yb.push_back((bands[i].bottom + bands[i + 1].top) / 2);
  yb.push_back(bottom);

  // Which column lines are drawn across each row's text.
  std::vector<std::vector<bool>> ruled_in_row(rows, std::vector<bool>(xb.size(), true));
  for (std::size_t r = 0; r < rows; ++r) {
    const double b0 = bands[r].bottom, b1 = bands[r].top;
    const double h = std::fmax(b1 - b0, 1);
    for (std::size_t k = 1; k + 1 < xb.size(); ++k) {
      if (!budget.spend(verticals_at[k].size() + 1)) return std::nullopt;
      ruled_in_row[r][k] = summed_overlap(verticals_at[k], b0, b1) >= kSideRuled * h;
    }
  }

  // The non-blank runs of every row, each in the column of its centre.
  std::vector<std::vector<TextRun>> grid(rows * columns);
  auto grid_cell = [&](std::size_t r, std::size_t c) -> std::vector<TextRun>& {
    return grid[r * columns + c];
  };
  std::vector<TextRun> all_runs;
  std::vector<TextRun> line_runs;
  for (std::size_t r = 0; r < rows; ++r) {
    for (const TextLine* line : bands[r].lines) {
      all_runs.insert(all_runs.end(), line->runs.begin(), line->runs.end());
      line_runs = line->runs;
      split_runs_at_column_lines(line_runs, xb);
      for (const TextRun& run : line_runs) {
        if (is_blank(run.text)) continue;
        const double cx = run.x + run.width / 2;
        if (cx < left - kProtrusion || cx > right + kProtrusion) continue;
        grid_cell(r, column_of(xb, cx)).push_back(run);
      }
    }
  }

  // Acceptance: enough of the grid filled, by short texts, in no tall cell.
  std::size_t filled = 0, measured = 0, long_cells = 0, text_columns = 0, full_rows = 0;
  bool tall_cell = false;
  {
    std::vector<bool> column_has_text(columns, false);
    for (std::size_t r = 0; r < rows; ++r) {
      std::size_t filled_in_row = 0;
      for (std::size_t c = 0; c < columns; ++c) {
        const std::vector<TextRun>& runs = grid_cell(r, c);
        const std::vector<std::vector<CellRun>> cell_lines = cell_text_from_runs(runs);
        if (cell_lines.size() > kMaxLinesPerCell) tall_cell = true;
        if (is_blank(cell_text_of_lines(cell_lines))) continue;
        ++filled;
        ++filled_in_row;
        column_has_text[c] = true;
        const double width = xb[c + 1] - xb[c];
        if (!(width > 1)) continue;
        ++measured;
        const std::optional<TextExtent> extent = text_extent(runs);
        if (char_count(runs) > 19 && extent && extent->x1 - extent->x0 >= 0.85 * width) {
          ++long_cells;
        }
      }
      if (filled_in_row >= 2) ++full_rows;
    }
    text_columns =
        static_cast<std::size_t>(std::count(column_has_text.begin(), column_has_text.end(), true));
  }
  const auto well_ruled =
      static_cast<std::size_t>(std::count_if(column_ruled.begin(), column_ruled.end(),
                                             [&](double l) { return l >= kWellRuled * height; }));
  const bool wide_grid = word_output && columns >= 4 && text_columns >= 3 && well_ruled >= columns;
  if (!wide_grid) {
    if (filled < 2 || static_cast<double>(filled) / static_cast<double>(rows * columns) < 0.25) {
      return std::nullopt;
    }
    if (full_rows < 3) return std::nullopt;
    if (measured > 0 && !(static_cast<double>(long_cells) / static_cast<double>(measured) < 0.5)) {
      return std::nullopt;
    }
  }
  if (tall_cell) return std::nullopt;

  Table table;
  table.text_size = std::fmin(10.5, std::fmax(6, median_run_size(all_runs)));

  // Alignment per column from its cells, each measured between the column's
  // own boundaries.
  std::vector<std::uint8_t> column_codes(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    std::vector<TextExtent> extents;
    std::vector<AlignmentVoter> voters;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::vector<TextRun>& runs = grid_cell(r, c);
      if (const auto extent = text_extent(runs); extent && extent->x1 > extent->x0) {
        extents.push_back(*extent);
      }
      voters.push_back({runs, xb[c], xb[c + 1]});
    }
    column_codes[c] = column_alignment(extents, voters);
  }

  // Cells: within a row, a cell runs on to the next column line drawn across
  // it, or to an undrawn one that the row's text stands apart at with a number
  // on either side (the values of two columns, which one cell would merge).
  WorkBudget fill_budget{.limit = kFallbackFillSteps};
  auto number_in = [&](std::size_t r, std::size_t k) {
    std::string text;
    for (const TextRun& run : grid_cell(r, k))
      text += run.text;
    return is_numeric_text(text);
  };
  // Whether the nearest text left of column line m (back to column `from`) and
  // the nearest right of it (up to column `to`) are both numbers.
  auto numbers_apart = [&](std::size_t r, std::size_t from, std::size_t m, std::size_t to) {
    std::size_t l = m;
    while (l > from && grid_cell(r, l - 1).empty())
      --l;
    std::size_t k = m;
    while (k < to && grid_cell(r, k).empty())
      ++k;
    return l > from && k < to && number_in(r, l - 1) && number_in(r, k);
  };
  std::vector<std::size_t> next_drawn(columns + 1);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<std::vector<LineSegment>>& segments = bands[r].segments;
    // The first column line after m drawn across the row, or the right edge.
    next_drawn[columns] = columns;
    for (std::size_t m = columns; m-- > 1;)
      next_drawn[m] = m + 1 < columns && !ruled_in_row[r][m + 1] ? next_drawn[m + 1] : m + 1;
    for (std::size_t c = 0; c < columns;) {
      std::size_t m = c + 1;
      while (m < columns && !ruled_in_row[r][m]) {
        if (!fill_budget.spend(bands[r].lines.size() + columns)) return std::nullopt;
        if (numbers_apart(r, c, m, next_drawn[m]) && !crossed_by_text(segments, xb[m])) break;
        ++m;
      }
      std::vector<TextRun> runs;
      for (std::size_t k = c; k < m; ++k)
        runs.insert(runs.end(), grid_cell(r, k).begin(), grid_cell(r, k).end());
      if (!fill_budget.spend(paths.size() + 1)) return std::nullopt;
      TableCell cell = fill_cell(runs, xb[c], yb[r + 1], xb[m], yb[r], paths);
      if (m == c + 1 && column_codes[c] != kAlignNone) cell.alignment = column_codes[c];
      cell.vertically_centred = vertically_centred_text(runs, yb[r + 1], yb[r]);
      cell.row = r;
      cell.column = c;
      cell.row_span = 1;
      cell.column_span = m - c;
      table.cells.push_back(std::move(cell));
      c = m;
    }
  }
  vertical_centre_vote(table.cells);

  const double width = right - left;
  for (double y : yb) {
    table.row_rules.push_back(
        summed_overlap(horizontal_index.near(y, kNear), left, right) / width >= kSideRuled);
  }
  for (double length : column_ruled)
    table.column_rules.push_back(length / height >= kSideRuled);
  for (std::size_t c = 0; c < columns; ++c)
    table.column_widths.push_back(xb[c + 1] - xb[c]);
  for (std::size_t r = 0; r < rows; ++r)
    table.row_heights.push_back(yb[r] - yb[r + 1]);
  table.x0 = left;
  table.y0 = bottom;
  table.x1 = right;
  table.y1 = top;
  table.rows = rows;
  table.columns = columns;
  return table;
}

} // namespace tolvex
