/*
 * Sorts the painted paths of a page into table borders, horizontal rules, white backgrounds, form
 * blanks and drawing shapes for Word. Tests work in page coordinates with y growing upwards; the
 * conversion to a shape turns y over and makes points relative to the shape's corner. Table lines
 * are gathered once into sorted lists, which each path then queries by binary search. Form blanks
 * are found in one pass under fixed work budgets and handed out one by one. Shapes collect in a
 * pending list that merges neighbours of the same look until they are flushed into one paragraph.
 */
#include "word/drawings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/numeric.h"
#include "word/path_box.h"

namespace tolvex {
namespace {

// A merged drawing stays within this many points (3 per cubic segment, 1 per
// other segment); a further shape starts a new one.
constexpr std::uint64_t kMaxShapePoints = 60000;

// Line tests of the label and crossing searches and end-point tests of the
// neighbour search of one page's form blanks. Real forms need a small fraction
// of these; on a hostile page the candidates left when the budget is spent give
// no blank.
constexpr std::uint64_t kBlankLineBudget = std::uint64_t{1} << 25;
constexpr std::uint64_t kBlankNeighbourBudget = std::uint64_t{1} << 25;

// Non-finite values go first, because the binary search in has_value_within needs a properly
// ordered list. Only exactly equal values are merged; close ones stay side by side.
std::vector<double> sorted_finite(std::vector<double> values) {
  std::erase_if(values, [](double v) { return !std::isfinite(v); });
  std::stable_sort(values.begin(), values.end(), total_order_less);
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Positions from the table's rule pieces must match within 0.75 points. Lines worked out from row
// heights are less exact and get the caller's wider tolerance.
bool on_row_line(const TableBorders::Grid& grid, double y, double tolerance) {
  return has_value_within(grid.row_pieces, y, 0.75) ||
         has_value_within(grid.row_lines, y, tolerance);
}

bool on_column_line(const TableBorders::Grid& grid, double x, double tolerance) {
  return has_value_within(grid.column_pieces, x, 0.75) ||
         has_value_within(grid.column_lines, x, tolerance);
}

// The whole box must lie in the grown grid, so a long line that merely passes through a table is
// not taken for its border.
bool claims(const TableBorders::Grid& grid, const Box& box, double tolerance) {
  return box.x0 >= grid.x0 - tolerance && box.x1 <= grid.x1 + tolerance &&
         box.y0 >= grid.y0 - tolerance && box.y1 <= grid.y1 + tolerance;
}

bool is_cubic(const PathSegment& segment) { return segment.kind == SegmentKind::Cubic; }

// Two pairs of values, each within 0.5, the pairs apart.
bool two_pairs(std::array<double, 4> values) {
  // Sorting brings partners together: 10, 110, 110.3, 10.2 becomes 10, 10.2, 110, 110.3, with gaps
  // of 0.2 and 0.3 and the pairs 100 apart. Four nearly equal values fail the last test, so a flat
  // figure does not pass.
  std::stable_sort(values.begin(), values.end(), total_order_less);
  return std::fabs(values[0] - values[1]) <= 0.5 && std::fabs(values[2] - values[3]) <= 0.5 &&
         std::fabs(values[0] - values[2]) > 0.5;
}

bool unrotated(const TextLine& line) { return std::fabs(line.angle) < kUnrotatedAngle; }

// The end points of a path that can be a blank: one open subpath, a move and a
// line.
struct TwoPoints {
  double ax = 0, ay = 0, bx = 0, by = 0;
};

std::optional<TwoPoints> blank_line_points(const PaintedPath& path) {
  if (!path.stroke || path.fill || path.dashed) return std::nullopt;
  // Written as a negation so that a NaN width is refused too.
  if (!(path.line_width <= 2)) return std::nullopt;
  if (path.subpaths.size() != 1) return std::nullopt;
  const Subpath& subpath = path.subpaths.front();
  if (subpath.closed || subpath.segments.size() != 2) return std::nullopt;
  const PathSegment& a = subpath.segments[0];
  const PathSegment& b = subpath.segments[1];
  if (a.kind != SegmentKind::Move || b.kind == SegmentKind::Move || is_cubic(b))
    return std::nullopt;
  return TwoPoints{a.x, a.y, b.x, b.y};
}

struct BlankSpan {
  double x0 = 0, x1 = 0, y = 0;
};

std::optional<BlankSpan> blank_span(const TwoPoints& points) {
  // Also negated against NaN. A stroke from (100, 200) to (220, 200.5) passes with a drop of 0.5
  // and a length of 120, and its blank lies at y 200.25. Direction does not matter, since the ends
  // are put in order below.
  if (!(std::fabs(points.ay - points.by) <= 0.75)) return std::nullopt;
  const double x0 = std::fmin(points.ax, points.bx);
  const double x1 = std::fmax(points.ax, points.bx);
  if (!(x1 - x0 >= 30 && x1 - x0 <= 500)) return std::nullopt;
  return BlankSpan{x0, x1, (points.ay + points.by) / 2};
}

std::uint64_t point_count(const DrawingShape& shape) {
  std::uint64_t count = 0;
  for (const Subpath& subpath : shape.subpaths)
    for (const PathSegment& segment : subpath.segments)
      count += is_cubic(segment) ? 3 : 1;
  return count;
}

void shift_points(DrawingShape& shape, double dx, double dy) {
  // A shape that was not merged comes back from take with a zero shift, and its points stay
  // exactly as they were.
  if (dx == 0 && dy == 0) return;
  for (Subpath& subpath : shape.subpaths) {
    for (PathSegment& segment : subpath.segments) {
      segment.x += dx;
      segment.y += dy;
      if (is_cubic(segment)) {
        segment.c1x += dx;
        segment.c1y += dy;
        segment.c2x += dx;
        segment.c2y += dy;
      }
    }
  }
}

// Text boxes do not merge. Colours are compared even where they are not painted, so two filled
// shapes with different stroke colours stay apart.
bool same_look(const DrawingShape& a, const DrawingShape& b) {
  return !a.text_box && !b.text_box && a.filled == b.filled && a.stroked == b.stroked &&
         a.even_odd == b.even_odd && a.dashed == b.dashed && a.fill_color == b.fill_color &&
         a.stroke_color == b.stroke_color && std::fabs(a.line_width - b.line_width) < 1e-9;
}

// Grid cells of 4 points for the neighbour search of blank end points.
using Cell = std::pair<std::int64_t, std::int64_t>;

// Rounding down keeps cells equally wide across zero: x 9.5 falls in cell 2 and x -1 in cell -1,
// where truncation would put -1 and 1 together. The saturating cast keeps huge coordinates within
// the integer range.
Cell cell_of(double x, double y) {
  return {saturating_cast<std::int64_t>(std::floor(x / 4)),
          saturating_cast<std::int64_t>(std::floor(y / 4))};
}

// One end of a candidate, filed under its cell; a candidate has up to two entries.
struct BlankEnd {
  Cell cell;
  std::size_t candidate = 0; // index into the candidate list
  double x = 0, y = 0;
};

// Marks the candidates that an end point of another path lies within 2 points
// of. Candidates whose answer the budget did not reach count as touching.
std::vector<bool> touching_candidates(std::span<const PaintedPath> paths,
                                      std::span<const FormBlank> candidates,
                                      std::span<const TwoPoints> ends) {
  std::vector<BlankEnd> index;
  index.reserve(2 * candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const TwoPoints& p = ends[i];
    if (std::isfinite(p.ax) && std::isfinite(p.ay))
      index.push_back({cell_of(p.ax, p.ay), i, p.ax, p.ay});
    if (std::isfinite(p.bx) && std::isfinite(p.by))
      index.push_back({cell_of(p.bx, p.by), i, p.bx, p.by});
  }
  std::stable_sort(index.begin(), index.end(),
                   [](const BlankEnd& a, const BlankEnd& b) { return a.cell < b.cell; });
  std::vector<bool> touching(candidates.size(), false);
  // Without candidates there is nothing to touch, and the walk over every segment of the page is
  // saved.
  if (index.empty()) return touching;
  std::uint64_t budget = kBlankNeighbourBudget;
  for (std::size_t j = 0; j < paths.size(); ++j) {
    for (const Subpath& subpath : paths[j].subpaths) {
      // Only the segments' own points are compared, not control points or the stretch between
      // points, so a line crossing the middle of a blank does not count as touching.
      for (const PathSegment& segment : subpath.segments) {
        if (!std::isfinite(segment.x) || !std::isfinite(segment.y)) continue;
        const Cell centre = cell_of(segment.x, segment.y);
        // The reach of 2 points is less than a cell's 4, so a point within reach lies in the same
        // cell or one of its eight neighbours.
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const Cell cell{centre.first + dx, centre.second + dy};
            // The comparison looks at the cell alone, so the zeros in the search key have no
            // effect.
            auto [first, last] = std::equal_range(
                index.begin(), index.end(), BlankEnd{cell, 0, 0, 0},
                [](const BlankEnd& a, const BlankEnd& b) { return a.cell < b.cell; });
            for (auto it = first; it != last; ++it) {
              if (budget == 0) {
                touching.assign(touching.size(), true);
                return touching;
              }
              // Entries skipped just below are paid for as well, so the budget bounds the steps of
              // this loop and not just the distance tests.
              --budget;
              const FormBlank& blank = candidates[it->candidate];
              // A blank's own points lie on its ends, so without the first test each blank would
              // rule itself out.
              if (blank.path_index == j || touching[it->candidate]) continue;
              const double ddx = segment.x - it->x;
              const double ddy = segment.y - it->y;
              // Squared distances are compared, 4 being the square of 2 points.
              if (ddx * ddx + ddy * ddy <= 4) touching[it->candidate] = true;
            }
          }
        }
      }
    }
  }
  return touching;
}

} // namespace

// The list must be ascending and free of NaN, as sorted_finite leaves it. For 10 and 20 with a
// tolerance of 0.75, v 19.5 matches the value above it and v 10.5 the one below. A NaN v matches
// nothing.
bool has_value_within(const std::vector<double>& sorted, double v, double tolerance) {
  // The distance grows with the distance on either side of v, so the nearest
  // value on each side decides.
  auto above = std::lower_bound(sorted.begin(), sorted.end(), v);
  if (above != sorted.end() && std::fabs(*above - v) <= tolerance) return true;
  return above != sorted.begin() && std::fabs(*std::prev(above) - v) <= tolerance;
}

TableBorders::TableBorders(std::span<const Table> tables) {
  grids_.reserve(tables.size());
  for (const Table& table : tables) {
    Grid grid{table.x0, table.y0, table.x1, table.y1, {}, {}, {}, {}};
    // Rows are laid from the top down: a top edge at 700 with heights 20 and 30 gives lines at
    // 700, 680 and 650. Columns run from the left edge to the right in the same way, so each list
    // has one more line than there are rows or columns.
    std::vector<double> rows{table.y1};
    double y = table.y1;
    for (double h : table.row_heights) {
      y -= h;
      rows.push_back(y);
    }
    std::vector<double> columns{table.x0};
    double x = table.x0;
    for (double w : table.column_widths) {
      x += w;
      columns.push_back(x);
    }
    // The pieces of all rules go into one list per direction. Which rule a piece came from is
    // lost, and the border test does not ask.
    std::vector<double> row_pieces;
    for (const std::vector<double>& line : table.row_rule_pieces)
      row_pieces.insert(row_pieces.end(), line.begin(), line.end());
    std::vector<double> column_pieces;
    for (const std::vector<double>& line : table.column_rule_pieces)
      column_pieces.insert(column_pieces.end(), line.begin(), line.end());
    grid.row_lines = sorted_finite(std::move(rows));
    grid.column_lines = sorted_finite(std::move(columns));
    grid.row_pieces = sorted_finite(std::move(row_pieces));
    grid.column_pieces = sorted_finite(std::move(column_pieces));
    grids_.push_back(std::move(grid));
  }
}

// First the path's form must suit a border, then its place must fit one of the grids. The form
// also sets how far off the place may be.
bool TableBorders::is_border(const PaintedPath& path) const {
  if (grids_.empty()) return false;
  const std::optional<Box> found = path_box(path);
  if (!found) return false;
  const Box& box = *found;
  const double w = box.width();
  const double h = box.height();
  const double m = std::fmin(w, h);
  const bool thin = m <= 6;
  const bool long_side = std::fmax(w, h) >= 20;
  const bool dot = path.fill && w <= 6 && h <= 6;
  const bool rectangle = !path.fill && path_is_rectangle(path);
  double tolerance = 6;
  if (path.fill) {
    // A fill passes when it is thin or a small dot; an area wide in both directions, such as a
    // cell's shading, is not a border.
    if (!(w <= 3 || h <= 3 || (thin && long_side) || dot)) return false;
  } else {
    if (!(w <= 3 || h <= 3 || rectangle || (thin && long_side))) return false;
    // Strokes get 3 points, but a long one whose box is thicker than 0.8 gets 6. A box of 200 by
    // 1.5 is allowed 6, and one of 200 by 0 only 3.
    tolerance = thin && long_side && m > 0.8 ? 6 : 3;
  }
  const double cx = (box.x0 + box.x1) / 2;
  const double cy = (box.y0 + box.y1) / 2;
  return std::any_of(grids_.begin(), grids_.end(), [&](const Grid& grid) {
    if (!claims(grid, box, tolerance)) return false;
    // A dot has no direction, so it must sit where a row line and a column line cross.
    if (dot) return on_row_line(grid, cy, tolerance) && on_column_line(grid, cx, tolerance);
    // An outlined rectangle counts only when all four sides fall on table lines, which admits the
    // frame of one cell as well as of a block of cells.
    if (rectangle)
      return on_row_line(grid, box.y0, tolerance) && on_row_line(grid, box.y1, tolerance) &&
             on_column_line(grid, box.x0, tolerance) && on_column_line(grid, box.x1, tolerance);
    // What is left is judged by its longer direction, with the centre line standing for the whole
    // stroke.
    if (w >= h) return on_row_line(grid, cy, tolerance);
    return on_column_line(grid, cx, tolerance);
  });
}

// Sorts the tables' lines anew on each call. Loops over many paths should keep one TableBorders
// instead, as collect_horizontal_rules does.
bool path_is_table_border(const PaintedPath& path, std::span<const Table> tables) {
  if (tables.empty()) return false;
  return TableBorders(tables).is_border(path);
}

bool path_is_rectangle(const PaintedPath& path) {
  if (path.fill || path.subpaths.size() != 1) return false;
  const Subpath& subpath = path.subpaths.front();
  if (!subpath.closed) return false;
  const std::vector<PathSegment>& s = subpath.segments;
  if (std::any_of(s.begin(), s.end(), is_cubic)) return false;
  // A fifth point is accepted only when it returns to the first within 0.5 points. With four
  // points the closed flag alone supplies the last side.
  if (s.size() == 5) {
    if (!(std::fabs(s[4].x - s[0].x) <= 0.5 && std::fabs(s[4].y - s[0].y) <= 0.5)) return false;
  } else if (s.size() != 4) {
    return false;
  }
  // The x values and the y values must each form two pairs, which rules out slanted four-sided
  // figures.
  return two_pairs({s[0].x, s[1].x, s[2].x, s[3].x}) && two_pairs({s[0].y, s[1].y, s[2].y, s[3].y});
}

std::vector<RuleSegment> collect_horizontal_rules(std::span<const PaintedPath> paths,
                                                  std::span<const Table> tables, double max_length,
                                                  double max_thickness) {
  const TableBorders borders(tables);
  std::vector<RuleSegment> rules;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PaintedPath& path = paths[i];
    if (path.subpaths.empty()) continue;
    const std::optional<Box> box = path_box(path);
    if (!box) continue;
    const double w = box->width();
    const double h = box->height();
    // The box is measured, not the drawing command, so a thin filled bar qualifies just like a
    // stroked line. Anything narrower than 3 points is passed over.
    if (!(w >= 3 && w <= max_length && h <= max_thickness)) continue;
    if (borders.is_border(path)) continue;
    // The rule keeps the index of its path. Its thickness is the larger of line width and box
    // height, at least 0.25: a filled bar 1.5 high with line width 0 gives 1.5.
    rules.push_back({box->x0, box->x1, (box->y0 + box->y1) / 2, i,
                     std::fmax(std::fmax(path.line_width, h), 0.25),
                     path.fill ? path.fill_color : path.stroke_color});
  }
  return rules;
}

PathIndexSet white_background_rects(std::span<const PaintedPath> paths, double width,
                                    double height) {
  // The floor of 1 keeps a page of zero or NaN area from giving a limit that every white fill
  // would meet.
  const double page_area = std::fmax(width * height, 1);
  PathIndexSet backgrounds;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PaintedPath& path = paths[i];
    if (!path.fill) continue;
    const Rgb c = path.fill_color;
    if (c.red < 245 || c.green < 245 || c.blue < 245) continue;
    const std::optional<Box> box = path_box(path);
    // On a page of 600 by 800 the box must cover 384000 square points, for example 600 by 640. The
    // index refers to the paths as given, so it holds only for that same list.
    if (box && box->width() * box->height() >= 0.8 * page_area) backgrounds.insert(i);
  }
  return backgrounds;
}

// Returns the first match in list order, not the nearest. The pointer leads into the caller's
// lines and lasts no longer than they do.
const TextLine* find_label_before_rule(std::span<const TextLine> lines, double x0, double y) {
  for (const TextLine& line : lines) {
    if (!unrotated(line)) continue;
    // The label may end up to 16 points before the rule or run 1 point into it.
    if (!(line.x1 <= x0 + 1 && x0 - line.x1 <= 16)) continue;
    // The rule must lie near the label's foot: for a box from 100 to 112 and size 10, y may run
    // from 94 to 109. A line through the upper part of the text is refused.
    if (line.y0 - 6 <= y && y <= line.y1 - 0.3 * line.size) return &line;
  }
  return nullptr;
}

// The 2 points left off at each end let a label overlap the rule's start, as
// find_label_before_rule allows, without counting as text across it.
bool text_crosses_rule(std::span<const TextLine> lines, double x0, double x1, double y) {
  return std::any_of(lines.begin(), lines.end(), [&](const TextLine& line) {
    return unrotated(line) && line.x1 > x0 + 2 && line.x0 < x1 - 2 && line.y0 - 1 <= y &&
           y <= line.y1 + 1;
  });
}

std::optional<FormBlank> detect_form_blank_rule(std::span<const TextLine> lines,
                                                std::size_t path_index, const PaintedPath& path) {
  const std::optional<TwoPoints> points = blank_line_points(path);
  if (!points) return std::nullopt;
  const std::optional<BlankSpan> span = blank_span(*points);
  if (!span) return std::nullopt;
  const TextLine* label = find_label_before_rule(lines, span->x0, span->y);
  if (label == nullptr || text_crosses_rule(lines, span->x0, span->x1, span->y))
    return std::nullopt;
  // The size comes from the label, held between 6 and 40, since the stroke itself says nothing
  // about the text that belongs on it.
  return FormBlank{
      path_index,      span->x0,         span->x1, span->y, clamp_or_low(label->size, 6, 40),
      path.line_width, path.stroke_color};
}

FormBlankScan::FormBlankScan(std::span<const PaintedPath> paths, const PathIndexSet& skip,
                             std::span<const Table> tables, std::span<const TextLine> lines) {
  const TableBorders borders(tables);
  std::vector<FormBlank> candidates;
  std::vector<TwoPoints> ends;
  // The label search and the crossing search each read every line at most once; the extra 1 gives
  // a page without lines a cost too. With 1000 lines a path costs 2001, which leaves room for
  // 16768 searches.
  const std::uint64_t cost = 2 * static_cast<std::uint64_t>(lines.size()) + 1;
  std::uint64_t budget = kBlankLineBudget;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const PaintedPath& path = paths[i];
    if (skip.contains(i)) continue;
    // Only a blank's shape is worth the searches below.
    const std::optional<TwoPoints> points = blank_line_points(path);
    if (!points || !blank_span(*points)) continue;
    if (borders.is_border(path)) continue;
    // Stops the search for good, but candidates found so far go on to the neighbour test.
    if (budget < cost) break;
    budget -= cost;
    if (std::optional<FormBlank> blank = detect_form_blank_rule(lines, i, path)) {
      candidates.push_back(*blank);
      ends.push_back(*points);
    }
  }
  // All paths are passed, skipped ones and table borders included, so a blank whose end meets any
  // of them is dropped.
  const std::vector<bool> touching = touching_candidates(paths, candidates, ends);
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (!touching[k]) blanks_.push_back(candidates[k]);
  }
}

// Hands out each blank once, in path order, and returns nothing from then on.
std::optional<FormBlank> FormBlankScan::next() {
  if (position_ >= blanks_.size()) return std::nullopt;
  return blanks_[position_++];
}

std::optional<FormBlank> next_form_blank_rule(FormBlankScan& scan) { return scan.next(); }

std::optional<DrawingShape> path_to_drawing_shape(const PaintedPath& path, double width,
                                                  double height) {
  if (path.subpaths.empty()) return std::nullopt;
  const std::optional<Box> found = path_box(path);
  if (!found) return std::nullopt;
  const Box& box = *found;
  // Drops paths lying more than 2 points outside the page; those partly on it are kept whole.
  if (box.x1 < -2 || box.y1 < -2 || box.x0 > width + 2 || box.y0 > height + 2) return std::nullopt;

  // Half the stroke plus half a point, so the outline fits inside the shape. It also gives flat
  // paths a height: a level line of width 1 gets a pad of 1 and a shape 2 points high.
  const double pad = path.stroke ? std::fmax(path.line_width, 0.5) / 2 + 0.5 : 0.5;
  DrawingShape shape = default_drawing_shape();
  const double grown_width = box.x1 - box.x0 + 2 * pad;
  shape.width = std::fmax(grown_width, 0.75);
  shape.height = std::fmax(box.y1 - box.y0 + 2 * pad, 0.75);
  shape.x = grown_width < 0.75 ? (box.x0 + box.x1) / 2 - 0.375 : box.x0 - pad;
  // From here y is measured down from the top of the page. With a page height of 800, a box top at
  // 700 and a pad of 1, top is 701 and the shape starts at y 99.
  const double top = box.y1 + pad;
  shape.y = height - top;
  shape.fill_color = color_text(path.fill_color);
  shape.stroke_color = color_text(path.stroke_color);
  shape.filled = path.fill;
  shape.stroked = path.stroke;
  shape.even_odd = path.even_odd;
  shape.dashed = path.dashed;
  shape.line_width = path.line_width > 0 ? path.line_width : 0.5;

  // Points become relative to the shape's corner and are held inside its box. A NaN coordinate
  // ends up at 0, because fmax returns its other argument.
  auto map_x = [&](double x) { return std::fmin(std::fmax(x - shape.x, 0), shape.width); };
  auto map_y = [&](double y) { return std::fmin(std::fmax(top - y, 0), shape.height); };
  for (const Subpath& subpath : path.subpaths) {
    // Empty subpaths are left out; when no other remains, the result below is nothing instead of
    // an empty shape.
    if (subpath.segments.empty()) continue;
    Subpath& out = shape.subpaths.emplace_back();
    out.closed = subpath.closed;
    out.segments.reserve(subpath.segments.size());
    for (const PathSegment& segment : subpath.segments) {
      PathSegment mapped;
      mapped.kind = segment.kind == SegmentKind::Cubic  ? SegmentKind::Cubic
                    : segment.kind == SegmentKind::Move ? SegmentKind::Move
                                                        : SegmentKind::Line;
      mapped.x = map_x(segment.x);
      mapped.y = map_y(segment.y);
      if (mapped.kind == SegmentKind::Cubic) {
        mapped.c1x = map_x(segment.c1x);
        mapped.c1y = map_y(segment.c1y);
        mapped.c2x = map_x(segment.c2x);
        mapped.c2y = map_y(segment.c2y);
      }
      out.segments.push_back(mapped);
    }
  }
  if (shape.subpaths.empty()) return std::nullopt;
  // One source path made all these subpaths. Merging appends to this list, so a merged shape still
  // tells which subpaths belonged together.
  shape.path_sizes = {shape.subpaths.size()};
  return shape;
}

void PendingShapes::push(DrawingShape shape) {
  const std::uint64_t points = point_count(shape);
  if (!entries_.empty()) {
    Entry& last = entries_.back();
    // Only the newest entry is considered, because joining an older one would move the shape past
    // those painted in between. The point limit is checked on the sum before anything is changed.
    if (same_look(last.shape, shape) && last.points + points <= kMaxShapePoints) {
      // The new points move from the new corner onto the origin of the merge.
      shift_points(shape, shape.x - last.origin_x, shape.y - last.origin_y);
      DrawingShape& into = last.shape;
      // A shape without path sizes counts as one path holding all its subpaths. This must happen
      // before the new subpaths are added, or the count would include them.
      if (into.path_sizes.empty()) into.path_sizes.push_back(into.subpaths.size());
      if (shape.path_sizes.empty()) shape.path_sizes.push_back(shape.subpaths.size());
      into.path_sizes.insert(into.path_sizes.end(), shape.path_sizes.begin(),
                             shape.path_sizes.end());
      into.subpaths.insert(into.subpaths.end(), std::make_move_iterator(shape.subpaths.begin()),
                           std::make_move_iterator(shape.subpaths.end()));
      // A NaN corner of the new shape keeps the pending one's.
      const double mx = std::fmin(into.x, shape.x);
      const double my = std::fmin(into.y, shape.y);
      // Right and bottom edges are worked out while the old corner is still in place; width and
      // height then follow from the new corner.
      const double right = std::fmax(into.x + into.width, shape.x + shape.width);
      const double bottom = std::fmax(into.y + into.height, shape.y + shape.height);
      into.x = mx;
      into.y = my;
      into.width = right - mx;
      into.height = bottom - my;
      last.points += points;
      return;
    }
  }
  // The first corner is kept as the origin. Later merges may move the shape's corner, but the
  // points stay relative to this origin until take corrects them once, which saves shifting the
  // whole shape at every merge.
  const double x = shape.x;
  const double y = shape.y;
  entries_.push_back({std::move(shape), x, y, points});
}

std::vector<DrawingShape> PendingShapes::take() {
  std::vector<DrawingShape> shapes;
  shapes.reserve(entries_.size());
  for (Entry& entry : entries_) {
    // With a first shape at x 100 and a second at x 80, push moved the new points by -20 and the
    // corner to 80. The shift of 20 here puts the first shape's points at 20 and the second's back
    // where they were.
    shift_points(entry.shape, entry.origin_x - entry.shape.x, entry.origin_y - entry.shape.y);
    shapes.push_back(std::move(entry.shape));
  }
  // The moved-out entries are discarded, so the list can be filled again.
  entries_.clear();
  return shapes;
}

void push_drawing_shape(PendingShapes& pending, DrawingShape shape) {
  pending.push(std::move(shape));
}

void flush_pending_shapes(WordSection& section, PendingShapes& pending) {
  // Without pending shapes no empty paragraph is added to the section.
  if (pending.empty()) return;
  WordParagraph& paragraph = add_paragraph(section);
  // Word needs a paragraph to hold the shapes. An exact, tiny line height and no space around it
  // keep that paragraph from pushing the page's text down.
  paragraph.line_spacing = 0.05;
  paragraph.line_rule = LineRule::Exact;
  paragraph.space_before = 0;
  paragraph.space_after = 0;
  // The shapes are added in the order they were painted.
  for (DrawingShape& shape : pending.take())
    add_shape_run(paragraph, std::move(shape));
}

} // namespace tolvex
