#include "layout/box_grid_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/alignment.h"
#include "layout/cell_fill.h"
#include "layout/grid_lookup.h"
#include "layout/ruled_table.h"
#include "layout/table_filters.h"

namespace tolvex {

namespace {

constexpr std::size_t kMinBoxes = 6;
constexpr std::size_t kMinRowBoxes = 3;
constexpr double kSame = 1.5;     // box edges this close are the same grid line
constexpr double kEdgeStep = 0.5; // grid lines must advance by more than this
constexpr double kRunSlack = 1;   // a run may lie this far outside its cell

bool same(double a, double b) { return std::fabs(a - b) <= kSame; }

struct Span {
  double x0 = 0, x1 = 0;
};

// Spans looked up by their left end; spans whose ends both lie within 1.5 of
// another's are one span, so few lie near any position.
class SpanIndex {
public:
  // The index of a listed span matching (x0, x1), or nothing.
  std::optional<std::size_t> find(double x0, double x1) const {
    for (auto it = by_start_.lower_bound(x0 - kSame); it != by_start_.end(); ++it) {
      if (!(it->first <= x0 + kSame)) break;
      const Span& s = spans_[it->second];
      if (same(s.x0, x0) && same(s.x1, x1)) return it->second;
    }
    return std::nullopt;
  }
  // Every listed span matching (x0, x1).
  template <class Fn> void for_each_match(double x0, double x1, Fn fn) const {
    for (auto it = by_start_.lower_bound(x0 - kSame); it != by_start_.end(); ++it) {
      if (!(it->first <= x0 + kSame)) break;
      const Span& s = spans_[it->second];
      if (same(s.x0, x0) && same(s.x1, x1)) fn(it->second);
    }
  }
  void add(Span span) {
    by_start_.emplace(span.x0, spans_.size());
    spans_.push_back(span);
  }
  const std::vector<Span>& spans() const { return spans_; }

private:
  std::vector<Span> spans_;
  std::multimap<double, std::size_t> by_start_;
};

// Grid lines from neighbouring bands: the outer edges and the midpoints
// between neighbours, each beyond the one before by more than 0.5 in the
// direction given; nothing otherwise.
std::optional<std::vector<double>> edges_between(const std::vector<Span>& bands, bool descending) {
  std::vector<double> out{bands.front().x0};
  for (std::size_t i = 0; i + 1 < bands.size(); ++i)
    out.push_back((bands[i].x1 + bands[i + 1].x0) / 2);
  out.push_back(bands.back().x1);
  // The closing edge is held to the same step, so that no row or column
  // comes out of zero or negative size.
  for (std::size_t i = 1; i < out.size(); ++i) {
    const bool advances =
        descending ? out[i] < out[i - 1] - kEdgeStep : out[i] > out[i - 1] + kEdgeStep;
    if (!advances) return std::nullopt;
  }
  return out;
}

} // namespace

std::vector<StrokedBox> stroked_boxes(std::span<const PaintedPath> paths) {
  std::vector<StrokedBox> out;
  for (const PaintedPath& path : paths) {
    if (!path.stroke) continue;
    for (const Subpath& subpath : path.subpaths) {
      const std::vector<PathSegment>& segs = subpath.segments;
      if (!subpath.closed || segs.size() < 4 || segs.size() > 6) continue;
      bool straight = true;
      PointBounds box;
      for (std::size_t i = 0; i < segs.size() && straight; ++i) {
        if (segs[i].kind == SegmentKind::Cubic) straight = false;
        const PathSegment& p = segs[i];
        const PathSegment& q = segs[(i + 1) % segs.size()];
        if (!(std::fabs(p.x - q.x) <= 0.5 || std::fabs(p.y - q.y) <= 0.5)) straight = false;
        box.add(p.x, p.y);
      }
      if (!straight) continue;
      const double w = box.width(), h = box.height();
      if (!(w >= 8 && w <= 320 && h >= 6 && h <= 160)) continue;
      out.push_back(box);
    }
  }
  return out;
}

bool dominated_by_existing(std::span<const Table> tables, const Table& candidate) {
  return dominated_by_any(tables, candidate);
}

std::optional<Table> build_box_grid_table(std::span<const PaintedPath> paths,
                                          std::span<const TextLine> lines,
                                          std::span<const Table> existing) {
  std::vector<StrokedBox> boxes = stroked_boxes(paths);
  if (boxes.size() < kMinBoxes) return std::nullopt;
  std::stable_sort(boxes.begin(), boxes.end(), [](const StrokedBox& a, const StrokedBox& b) {
    if (total_order_less(b.y1, a.y1)) return true;
    if (total_order_less(a.y1, b.y1)) return false;
    return total_order_less(a.x0, b.x0);
  });

  // Rows of boxes of one top and bottom. Rows open in descending order of
  // their first box's top, so only the last few can match a later box.
  std::vector<std::vector<StrokedBox>> rows;
  for (const StrokedBox& box : boxes) {
    const auto near = std::partition_point(
        rows.begin(), rows.end(), [&](const auto& row) { return row.front().y1 > box.y1 + kSame; });
    const auto match = std::find_if(near, rows.end(), [&](const auto& row) {
      return same(row.front().y1, box.y1) && same(row.front().y0, box.y0);
    });
    if (match != rows.end()) {
      match->push_back(box);
    } else {
      rows.push_back({box});
    }
  }
  std::erase_if(rows, [](const auto& row) { return row.size() < kMinRowBoxes; });

  SpanIndex spans;
  for (const auto& row : rows) {
    for (const StrokedBox& box : row) {
      if (!spans.find(box.x0, box.x1)) spans.add({box.x0, box.x1});
    }
  }
  if (spans.spans().size() < 3 || rows.size() < 2) return std::nullopt;
  // Column order: by left end, stable.
  std::vector<std::size_t> order(spans.spans().size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_less(spans.spans()[a].x0, spans.spans()[b].x0);
  });
  std::vector<Span> columns;
  columns.reserve(order.size());
  for (std::size_t i : order)
    columns.push_back(spans.spans()[i]);

  // Row bands: the rows that have a box in every column.
  std::vector<Span> bands; // x0 = bottom, x1 = top
  std::vector<std::size_t> seen(columns.size(), 0);
  std::size_t stamp = 0;
  for (const auto& row : rows) {
    ++stamp;
    std::size_t covered = 0;
    for (const StrokedBox& box : row) {
      spans.for_each_match(box.x0, box.x1, [&](std::size_t s) {
        if (seen[s] != stamp) {
          seen[s] = stamp;
          ++covered;
        }
      });
    }
    if (covered < columns.size()) continue;
    const StrokedBox& first = row.front();
    // Bands open in descending order of their tops as well.
    bool listed = false;
    for (std::size_t i = bands.size(); i-- > 0 && bands[i].x1 <= first.y1 + kSame;) {
      if (same(bands[i].x0, first.y0) && same(bands[i].x1, first.y1)) {
        listed = true;
        break;
      }
    }
    if (!listed) bands.push_back({first.y0, first.y1});
  }
  if (bands.size() < 2) return std::nullopt;

  std::optional<std::vector<double>> xs = edges_between(columns, false);
  if (!xs) return std::nullopt;
  std::vector<Span> down; // bands as (top, bottom) pairs for the descending edges
  down.reserve(bands.size());
  for (const Span& band : bands)
    down.push_back({band.x1, band.x0});
  std::optional<std::vector<double>> ys = edges_between(down, true);
  if (!ys) return std::nullopt;

  // A filled band just above the grid and as wide as it is a header row.
  std::optional<Box> header;
  Rgb header_colour;
  const double grid_left = xs->front(), grid_right = xs->back(), grid_top = ys->front();
  for (const PaintedPath& path : paths) {
    if (!path.fill || path.stroke) continue;
    for (const Subpath& subpath : path.subpaths) {
      if (subpath.segments.empty()) continue;
      const Box b = subpath_bounds(subpath);
      if (!b.has_area()) continue;
      if (!(b.x1 >= grid_right - 4 && b.x0 <= grid_left + 4 &&
            b.x1 - b.x0 <= (grid_right - grid_left) + 16 && b.y1 - b.y0 >= 8 &&
            b.y0 >= grid_top - 1 && b.y0 <= grid_top + 12)) {
        continue;
      }
      if (!header || header->y1 - b.y0 >= 0.5) {
        header = b;
        header_colour = path.fill_color;
      }
    }
  }
  if (header) {
    ys->front() = (ys->front() + header->y0) / 2;
    ys->insert(ys->begin(), header->y1);
  }

  // The non-blank runs of the lines over the grid, each to the first row and
  // column that hold it.
  const std::size_t row_count = ys->size() - 1;
  const std::size_t column_count = xs->size() - 1;
  std::vector<double> negated_ys;
  for (double y : *ys)
    negated_ys.push_back(-y);
  std::vector<std::vector<TextRun>> grid(row_count * column_count);
  std::vector<TextRun> collected;
  for (const TextLine& line : lines) {
    const double cx = (line.x0 + line.x1) / 2, cy = (line.y0 + line.y1) / 2;
    if (!(cx >= xs->front() - 3 && cx <= xs->back() + 3 && cy >= ys->back() - 3 &&
          cy <= ys->front() + 3)) {
      continue;
    }
    for (const TextRun& run : line.runs) {
      if (is_blank(run.text)) continue;
      collected.push_back(run);
      const auto r = first_interval_holding(negated_ys, -(run.y + 0.35 * run.size), kRunSlack);
      const auto c = first_interval_holding(*xs, run.x + run.width / 2, kRunSlack);
      if (r && c) grid[*r * column_count + *c].push_back(run);
    }
  }

  Table table;
  std::vector<std::vector<TextExtent>> extents(column_count);
  for (std::size_t r = 0; r < row_count; ++r) {
    for (std::size_t c = 0; c < column_count; ++c) {
      const std::vector<TextRun>& runs = grid[r * column_count + c];
      std::optional<Rgb> shading;
      if (header && r == 0) shading = header_colour;
      TableCell cell = fill_cell(runs, (*xs)[c], (*xs)[c + 1], shading);
      cell.row = r;
      cell.column = c;
      cell.vertically_centred = vertically_centred_text(runs, (*ys)[r + 1], (*ys)[r]);
      if (const auto extent = text_extent(runs)) extents[c].push_back(*extent);
      table.cells.push_back(std::move(cell));
    }
  }
  for (std::size_t c = 0; c < column_count; ++c) {
    std::uint8_t code = classify_column(extents[c]);
    if (code == kAlignNone) {
      std::vector<std::uint8_t> votes;
      for (const TableCell& cell : table.cells) {
        if (cell.column == c && !is_blank(cell.text)) votes.push_back(cell.alignment);
      }
      code = majority_alignment(votes);
    }
    if (code == kAlignNone) continue;
    for (TableCell& cell : table.cells) {
      if (cell.column == c) cell.alignment = code;
    }
  }
  vertical_centre_vote(table.cells);

  table.x0 = xs->front();
  table.y0 = ys->back();
  table.x1 = xs->back();
  table.y1 = ys->front();
  table.rows = row_count;
  table.columns = column_count;
  for (std::size_t c = 0; c < column_count; ++c)
    table.column_widths.push_back((*xs)[c + 1] - (*xs)[c]);
  for (std::size_t r = 0; r < row_count; ++r)
    table.row_heights.push_back((*ys)[r] - (*ys)[r + 1]);
  table.row_rules.assign(row_count + 1, true);
  table.column_rules.assign(column_count + 1, true);
  table.text_size = std::fmin(10.5, std::fmax(6, median_run_size(collected)));
  if (dominated_by_existing(existing, table)) return std::nullopt;
  return table;
}

} // namespace tolvex
