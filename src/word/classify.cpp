/*
 * Tests page geometry with fixed thresholds, some as fractions of the page size and some as plain
 * page units, and answers yes or no for one kind of layout at a time. The detectors start with
 * cheap rejections on counts and then measure lines, strokes or regions. Column detection is the
 * longest path: it compares line edges, removes text inside figures, then looks for gaps between
 * runs and for a clear vertical gutter. The two grid detectors share one stroke search and one
 * containment test. No state is kept between calls, so the detectors can run in any order.
 */
#include "word/classify.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "base/numeric.h"
#include "base/unicode.h"
#include "word/flow_blocks.h"
#include "word/flowing_geometry.h"
#include "word/measures.h"
#include "word/path_box.h"

namespace tolvex {
namespace {

// Start value for running minima and maxima. A range that received nothing stays at +inf to -inf,
// so its extent is -inf and fails the minimum-size tests without a special case.
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Shared notions --------------------------------------------------------

double line_width(const TextLine& line) { return line.x1 - line.x0; }

// A NaN angle compares false and so counts as rotated.
bool is_unrotated(const TextLine& line) { return std::fabs(line.angle) < kUnrotatedAngle; }

bool is_painted(const PaintedPath& path) { return path.fill || path.stroke; }

// The test is for overlap, not containment. On a page 800 high the band is 80 to 720: a line from
// 70 to 82 counts, one from 70 to 80 does not.
bool in_body_band(const TextLine& line, double height) {
  return line.y1 > 0.1 * height && line.y0 < 0.9 * height;
}

// Lines away from the top and bottom tenth of the page, in order.
std::vector<const TextLine*> collect_body_band_items(std::span<const TextLine> lines,
                                                     double height) {
  // The pointers refer to the caller's lines and stay valid only as long as that storage does.
  std::vector<const TextLine*> band;
  for (const TextLine& line : lines) {
    if (in_body_band(line, height)) band.push_back(&line);
  }
  return band;
}

// The unrotated ones among the band lines.
std::vector<const TextLine*> collect_unrotated_body_items(std::span<const TextLine> lines,
                                                          double height) {
  std::vector<const TextLine*> band;
  for (const TextLine& line : lines) {
    if (is_unrotated(line) && in_body_band(line, height)) band.push_back(&line);
  }
  return band;
}

// Lines that are no table-of-contents line and whose centre lies in none of the
// boxes, in order.
std::vector<TextLine> collect_lines_outside_rects(std::span<const TextLine> lines,
                                                  std::span<const Box> boxes) {
  // Copies are made instead of pointers because wide_run_gaps, split_by_gutter and column_runs
  // take a contiguous span of lines.
  std::vector<TextLine> outside;
  for (const TextLine& line : lines) {
    if (is_toc_line(line.text)) continue;
    const bool in_box = std::any_of(boxes.begin(), boxes.end(),
                                    [&](const Box& box) { return centre_in(line, box); });
    if (!in_box) outside.push_back(line);
  }
  return outside;
}

// The figure regions of a page: shape regions that hold no aligned text block
// of the given lines.
std::vector<Box> figure_regions(std::span<const PaintedPath> paths, std::span<const Table> tables,
                                std::span<const PlacedImage> images,
                                std::span<const TextLine> lines, double width, double height) {
  // The result depends on which lines are passed, since aligned text disqualifies a candidate. The
  // column detector passes its layout lines and the diagram detector its body lines, so the two
  // can get different regions for one page.
  const std::vector<Box> candidates = collect_shape_regions(paths, tables, images, width, height);
  return next_unaligned_region(candidates, lines);
}

// A thin painted path: its box at most 2.6 high and between `min_width` and
// `max_width` wide (inclusive).
std::optional<Box> thin_rule_box(const PaintedPath& path, double min_width, double max_width) {
  if (!is_painted(path)) return std::nullopt;
  const std::optional<Box> box = path_box(path);
  // The comparisons are negated so that a NaN height or width is rejected instead of slipping
  // through.
  if (!box || !(box->height() <= 2.6)) return std::nullopt;
  if (!(box->width() >= min_width && box->width() <= max_width)) return std::nullopt;
  return box;
}

// The lines whose key is a number, sorted by it. A line without a number there
// meets no range test, so it can be left out of the searches.
template <class Key>
std::vector<const TextLine*> sorted_by(std::span<const TextLine* const> lines, Key key) {
  // With NaN keys gone, the plain < used in the callers' lower_bound agrees with the order of this
  // sort, which the binary search needs.
  std::vector<const TextLine*> sorted;
  sorted.reserve(lines.size());
  for (const TextLine* line : lines) {
    if (!std::isnan(key(line))) sorted.push_back(line);
  }
  std::stable_sort(sorted.begin(), sorted.end(), by_total_order(key));
  return sorted;
}

// Counts positions of an arithmetic sweep from `from` while at most `to`, in
// steps of `step`, capped so that no input can make the sweep endless.
std::uint64_t sweep_steps(double from, double to, double step) {
  constexpr std::uint64_t kMaxSteps = 1 << 20;
  // Both ends count as positions: from 150 to 450 in steps of 4 the span is 75, which gives 76
  // positions, the last at 450. The step must be positive.
  const double span = (to - from) / step;
  // Also catches a NaN span and the +inf to -inf range of an empty search, so the caller's loop
  // does not run.
  if (!(span >= 0)) return 0;
  return std::min<std::uint64_t>(saturating_cast<std::uint64_t>(std::floor(span)) + 1, kMaxSteps);
}

// ---- Columns -----------------------------------------------------------------

// One gap between neighbouring runs of a line.
struct RunGap {
  // Right edge of the run on the left and left edge of the run on the right, so start lies below
  // end in the gaps that are kept.
  double start = 0;
  double end = 0;
  double y0 = 0; // the line's bottom
};

// Collects the gaps that could belong to a gutter. With width 600 and size 12, a run ending at 280
// followed by one starting at 300 leaves 20, more than 12, and lies between 90 and 510, so it is
// kept. A gap after a list marker that ends at 80 is dropped as too near the margin.
std::vector<RunGap> wide_run_gaps(std::span<const TextLine> lines, double width) {
  std::vector<RunGap> gaps;
  std::vector<const TextRun*> runs;
  for (const TextLine& line : lines) {
    runs.clear();
    for (const TextRun& run : line.runs) {
      // An empty run would become a neighbour of its own and could cut one wide gap into two
      // narrow ones.
      if (!run.text.empty()) runs.push_back(&run);
    }
    // The gap is measured between neighbours in x, so the runs must be in that order whatever
    // their order in the line. Overlapping runs give a negative gap, which fails the width test.
    std::stable_sort(runs.begin(), runs.end(),
                     by_total_order([](const TextRun* run) { return run->x; }));
    // The gap must exceed the font size, but never less than 9, so that small type does not turn
    // ordinary spacing into gaps. fmax also falls back to 9 when the size is NaN.
    const double least = std::fmax(line.size, 9);
    for (std::size_t i = 1; i < runs.size(); ++i) {
      const double start = runs[i - 1]->x + runs[i - 1]->width;
      const double end = runs[i]->x;
      if (end - start > least && start > 0.15 * width && end < 0.85 * width)
        gaps.push_back({start, end, line.y0});
    }
  }
  return gaps;
}

// Whether a gutter position crosses enough gaps spread far enough down the page.
// The gaps sorted by start feed the positions from left to right; each
// position looks only at the gaps that started before it.
bool gaps_form_gutter(std::vector<RunGap> gaps, std::size_t line_count, double height) {
  std::stable_sort(gaps.begin(), gaps.end(),
                   by_total_order([](const RunGap& g) { return g.start; }));
  double lowest = kInf;
  double highest = -kInf;
  for (const RunGap& gap : gaps) {
    lowest = std::fmin(lowest, gap.start);
    highest = std::fmax(highest, gap.end);
  }
  // One line in eight must supply a gap, with a floor of four: 80 lines need 10 gaps, 39 lines
  // still need 4.
  const std::size_t needed = std::max<std::size_t>(4, line_count / 8);
  const std::uint64_t steps = sweep_steps(lowest, highest, 4);
  for (std::uint64_t k = 0; k < steps; ++k) {
    const double x = lowest + 4 * static_cast<double>(k);
    std::size_t n = 0;
    double y_low = kInf;
    double y_high = -kInf;
    for (const RunGap& gap : gaps) {
      if (!(gap.start + 2 < x)) break; // sorted by start: no later gap starts before x
      // A position must lie more than 2 inside the gap at both ends. This one is skipped and the
      // scan goes on, because ends are not sorted and a later gap may still reach past x.
      if (!(gap.end - 2 > x)) continue;
      ++n;
      y_low = std::fmin(y_low, gap.y0);
      y_high = std::fmax(y_high, gap.y0);
    }
    // The gaps must also be spread vertically: on a page 800 high their line bottoms have to span
    // at least 120, so a few adjacent rows with tabs do not make a gutter.
    if (n >= needed && y_high - y_low >= 0.15 * height) return true;
  }
  return false;
}

// A range of edge positions and of heights that lines share.
struct EdgeCluster {
  // low and high bound the edge positions taken so far, while y0 and y1 bound the combined height
  // of the lines that share them.
  double low = 0;
  double high = 0;
  std::size_t count = 0;
  double y0 = 0;
  double y1 = 0;
};

// Groups lines by left or right edge in one greedy pass, then asks for enough long groups with a
// clear distance between two neighbours. A line joins the first cluster within 6 of its range, and
// the range grows with it: edges 100, 105 and 110 end in one cluster although the outer two are 10
// apart. The outcome can therefore depend on line order.
bool edge_pass(std::span<const TextLine> lines, bool right_edges, double width, double height,
               std::size_t minimum) {
  if (lines.size() < 8) return false;
  std::vector<EdgeCluster> clusters;
  for (const TextLine& line : lines) {
    const double edge = right_edges ? line.x1 : line.x0;
    auto found = std::find_if(clusters.begin(), clusters.end(), [&](const EdgeCluster& c) {
      return edge >= c.low - 6 && edge <= c.high + 6;
    });
    // A NaN edge also lands here and starts a cluster that nothing can join, so it stays at one
    // line and is dropped below.
    if (found == clusters.end()) {
      clusters.push_back({edge, edge, 1, line.y0, line.y1});
      continue;
    }
    found->low = std::fmin(found->low, edge);
    found->high = std::fmax(found->high, edge);
    ++found->count;
    found->y0 = std::fmin(found->y0, line.y0);
    found->y1 = std::fmax(found->y1, line.y1);
  }
  std::vector<double> lows;
  for (const EdgeCluster& c : clusters) {
    // Four lines that together cover a fifth of the page height are needed, which keeps short
    // aligned blocks from counting as a column edge.
    if (c.count >= 4 && c.y1 - c.y0 >= 0.2 * height) lows.push_back(c.low);
  }
  if (lows.size() < minimum) return false;
  std::stable_sort(lows.begin(), lows.end(), total_order_less);
  for (std::size_t i = 1; i < lows.size(); ++i) {
    // One wide step is enough. At width 600 the edges 72, 80 and 320 pass, since 240 exceeds 90,
    // although the first two are only 8 apart.
    if (lows[i] - lows[i - 1] >= 0.15 * width) return true;
  }
  return false;
}

// ---- Grids -------------------------------------------------------------------

// The box spanned by the long thin strokes of a page: from the leftmost to the
// rightmost vertical stroke and from the lowest to the highest horizontal one,
// when it is wide and high enough and some stroke lies inside it.
std::optional<Box> stroke_grid(std::span<const PaintedPath> paths, double width, double height) {
  std::vector<double> rows;    // centre y of the horizontal strokes
  std::vector<double> columns; // centre x of the vertical strokes
  for (const PaintedPath& path : paths) {
    if (!is_painted(path)) continue;
    const std::optional<Box> box = path_box(path);
    if (!box) continue;
    // A long stroke is recognised by the box of its whole path. A rectangle drawn as a single path
    // is both wide and high, so it adds neither a row nor a column.
    if (box->height() <= 1.6 && box->width() >= 0.6 * width) {
      rows.push_back((box->y0 + box->y1) / 2);
    } else if (box->width() <= 1.6 && box->height() >= 0.12 * height) {
      columns.push_back((box->x0 + box->x1) / 2);
    }
  }
  // Two strokes each way are the least that bound a box, and the check also keeps minmax_element
  // from returning end iterators that are dereferenced below.
  if (rows.size() < 2 || columns.size() < 2) return std::nullopt;
  const auto [x_low, x_high] = std::minmax_element(columns.begin(), columns.end());
  const auto [y_low, y_high] = std::minmax_element(rows.begin(), rows.end());
  const Box grid{*x_low, *y_low, *x_high, *y_high};
  // Long rows do not ensure a wide grid, because its width comes from the vertical strokes alone.
  if (!(grid.x1 - grid.x0 >= 0.6 * width && grid.y1 - grid.y0 >= 0.12 * height))
    return std::nullopt;
  // Four outer strokes are just a frame. A stroke must lie more than 2 inside it, so a doubled
  // border with rows at 100 and 101 does not count as interior.
  const bool interior = std::any_of(rows.begin(), rows.end(),
                                    [&](double y) { return y > grid.y0 + 2 && y < grid.y1 - 2; }) ||
                        std::any_of(columns.begin(), columns.end(),
                                    [&](double x) { return x > grid.x0 + 2 && x < grid.x1 - 2; });
  if (!interior) return std::nullopt;
  return grid;
}

// Whether nine tenths of the lines have their centre in the box grown by 2.
bool nine_tenths_inside(std::span<const TextLine* const> lines, const Box& grid) {
  const Box grown{grid.x0 - 2, grid.y0 - 2, grid.x1 + 2, grid.y1 + 2};
  const auto held = std::count_if(lines.begin(), lines.end(),
                                  [&](const TextLine* line) { return centre_in(*line, grown); });
  return 10 * static_cast<std::size_t>(held) >= 9 * lines.size();
}

} // namespace

// Moves a vertical line across the middle half of the page and accepts the first position with
// text blocks side by side. At width 600 it tries 150 to 450 in steps of 4.
bool split_by_gutter(std::span<const TextLine> lines, double width, double height) {
  if (lines.size() < 8) return false;
  const std::uint64_t steps = sweep_steps(0.25 * width, 0.75 * width, 4);
  for (std::uint64_t k = 0; k < steps; ++k) {
    const double x = 0.25 * width + 4 * static_cast<double>(k);
    std::size_t left = 0;
    std::size_t right = 0;
    double left_y0 = kInf, left_y1 = -kInf, right_y0 = kInf, right_y1 = -kInf;
    for (const TextLine& line : lines) {
      if (line.x1 <= x) {
        ++left;
        left_y0 = std::fmin(left_y0, line.y0);
        left_y1 = std::fmax(left_y1, line.y1);
      } else if (line.x0 >= x) {
        ++right;
        right_y0 = std::fmin(right_y0, line.y0);
        right_y1 = std::fmax(right_y1, line.y1);
      }
    }
    // Lines that cross x belong to neither side, and up to four tenths of them are tolerated, such
    // as headings over both columns. Of 20 lines, at least 12 must be clear of x.
    if (left < 4 || right < 4 || (left + right) * 10 < 6 * lines.size()) continue;
    const double e = std::fmin(left_y1 - left_y0, right_y1 - right_y0);
    if (!(e >= 0.15 * height)) continue;
    const double overlap = std::fmin(left_y1, right_y1) - std::fmax(left_y0, right_y0);
    // The sides must share at least half the height of the shorter one. Left text at 500 to 700
    // and right text at 100 to 480 give an overlap of -20, so blocks placed diagonally are not
    // columns.
    if (overlap >= 0.5 * e) return true;
  }
  return false;
}

// Left edges are tried first, then right edges, which finds columns set flush right. `minimum`
// applies to each pass alone; the edges of the two are not added up.
bool column_runs(std::span<const TextLine> lines, double width, double height,
                 std::size_t minimum) {
  return edge_pass(lines, false, width, height, minimum) ||
         edge_pass(lines, true, width, height, minimum);
}

// The stages run from cheap to costly, and the early rejections also protect the later tests from
// pages whose text is aligned for other reasons.
bool page_has_columns(std::span<const TextLine> layout_lines, std::span<const PaintedPath> paths,
                      std::span<const Table> tables, std::span<const PlacedImage> images,
                      double width, double height) {
  if (layout_lines.size() <= 5) return false;
  std::size_t closed_shapes = 0;
  for (const PaintedPath& path : paths) {
    closed_shapes += static_cast<std::size_t>(
        std::count_if(path.subpaths.begin(), path.subpaths.end(), [](const Subpath& subpath) {
          // Closed subpaths are counted whether or not their path is painted.
          return subpath.closed && subpath.segments.size() >= 4;
        }));
  }
  if (layout_lines.size() <= 30 && closed_shapes > 2) return false;
  const auto code = std::count_if(layout_lines.begin(), layout_lines.end(),
                                  [](const TextLine& line) { return looks_like_code(line.text); });
  // Indentation levels in code make aligned left edges that edge_pass could take for columns, so a
  // page at least half code is refused before that test.
  if (2 * static_cast<std::size_t>(code) >= layout_lines.size()) return false;
  // On the full set of lines three edges are required. Text in figures is still included here,
  // which is why the bar is higher than in the last test below.
  if (column_runs(layout_lines, width, height, 3)) return true;

  const std::vector<Box> figures =
      figure_regions(paths, tables, images, layout_lines, width, height);
  const std::vector<TextLine> outside = collect_lines_outside_rects(layout_lines, figures);
  if (outside.size() <= 5) return false;
  std::vector<RunGap> gaps = wide_run_gaps(outside, width);
  // Fewer than four gaps can never meet the floor in gaps_form_gutter. On this path the two-edge
  // test is not tried either.
  if (gaps.size() < 4) return split_by_gutter(outside, width, height);
  // The gaps are moved away and must not be used afterwards; the line count therefore comes from
  // `outside`.
  if (gaps_form_gutter(std::move(gaps), outside.size(), height)) return true;
  return split_by_gutter(outside, width, height) || column_runs(outside, width, height, 2);
}

bool page_looks_like_diagram(std::span<const PaintedPath> paths,
                             std::span<const TextLine> body_lines, std::span<const Table> tables,
                             std::span<const PlacedImage> images, double width, double height) {
  if (body_lines.empty()) return false;
  const auto painted = std::count_if(paths.begin(), paths.end(), is_painted);
  const auto long_lines =
      std::count_if(body_lines.begin(), body_lines.end(),
                    [](const TextLine& line) { return non_white_space_count(line.text) > 25; });
  // First route: many short labels among many painted paths. At most a fifth of the lines may be
  // long, so 20 lines allow 4.
  if (body_lines.size() > 14 && painted >= 20 &&
      5 * static_cast<std::size_t>(long_lines) <= body_lines.size())
    return true;

  const std::vector<Box> figures = figure_regions(paths, tables, images, body_lines, width, height);
  for (const Box& region : figures) {
    // Second route: one figure region that fills more than half of the page height and holds
    // mostly narrow lines.
    if (!(region.y1 - region.y0 >= 0.55 * height)) continue;
    std::size_t held = 0;
    std::size_t wide = 0;
    for (const TextLine& line : body_lines) {
      if (!centre_in(line, region)) continue;
      ++held;
      if (line_width(line) > 0.35 * width) ++wide;
    }
    // Without held > 0 an empty region would pass as 0 <= 0. With 12 lines inside, up to 3 may be
    // wide.
    if (held > 0 && 4 * wide <= held) return true;
  }
  return false;
}

bool page_has_ruled_text(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                         std::span<const Table> tables, std::span<const PlacedImage> images,
                         double width, double height) {
  if (!tables.empty()) return false;
  const std::vector<const TextLine*> band = collect_body_band_items(body_lines, height);
  if (band.size() <= 5) return false;
  // These are the raw shape regions, without the aligned-text filter of figure_regions. The table
  // list is passed empty because the first check has established that there are none.
  const std::vector<Box> regions = collect_shape_regions(paths, {}, images, width, height);

  // The band lines by bottom and by top, so that the lines near a rule are
  // found by a search.
  const std::vector<const TextLine*> by_y0 =
      sorted_by(band, [](const TextLine* line) { return line->y0; });
  const std::vector<const TextLine*> by_y1 =
      sorted_by(band, [](const TextLine* line) { return line->y1; });
  // Whether a line whose `key` lies in [low, high] overlaps x0..x1.
  auto any_overlapping = [](const std::vector<const TextLine*>& sorted, auto key, double low,
                            double high, double x0, double x1) {
    // `key` must be the one `sorted` was ordered by. The search jumps to the first key not below
    // low and the walk stops past high; lines that merely touch x0 or x1 do not overlap.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), low,
                               [&](const TextLine* line, double v) { return key(line) < v; });
    for (; it != sorted.end() && key(*it) <= high; ++it) {
      if ((*it)->x1 > x0 && x1 > (*it)->x0) return true;
    }
    return false;
  };

  std::size_t counted = 0;
  for (const PaintedPath& path : paths) {
    const std::optional<Box> box = thin_rule_box(path, 0.2 * width, 0.9 * width);
    if (!box) continue;
    const double cx = (box->x0 + box->x1) / 2;
    const double cy = (box->y0 + box->y1) / 2;
    // A rule whose centre lies in a shape region is taken as part of a drawing, not as a separator
    // between text rows.
    if (std::any_of(regions.begin(), regions.end(),
                    [&](const Box& region) { return region.contains(cx, cy); }))
      continue;
    // The rule needs text close on both sides: with its centre at 400, one line bottom in 400 to
    // 406 and one line top in 394 to 400, both overlapping it horizontally.
    const bool sits = any_overlapping(
        by_y0, [](const TextLine* line) { return line->y0; }, cy, cy + 6, box->x0, box->x1);
    if (!sits) continue;
    const bool hangs = any_overlapping(
        by_y1, [](const TextLine* line) { return line->y1; }, cy - 6, cy, box->x0, box->x1);
    if (hangs) ++counted;
  }
  if (counted < 3) return false;
  std::size_t narrow = 0;
  for (const TextLine* line : band) {
    // A single line wider than 0.55 of the page rejects the page at once. Those between 0.45 and
    // 0.55 are tolerated but not counted as narrow, and at least four fifths must be.
    if (line_width(*line) > 0.55 * width) return false;
    if (line_width(*line) <= 0.45 * width) ++narrow;
  }
  return 5 * narrow >= 4 * band.size();
}

bool page_has_framed_regions(std::span<const PaintedPath> paths,
                             std::span<const TextLine> body_lines, std::span<const Table> tables,
                             double width, double height) {
  if (!tables.empty()) return false;
  const std::vector<const TextLine*> band = collect_unrotated_body_items(body_lines, height);
  if (band.size() < 6) return false;
  const auto wide = std::count_if(band.begin(), band.end(), [&](const TextLine* line) {
    return line_width(*line) > 0.55 * width;
  });
  // Exactly half of the lines may be wide; one more rejects the page.
  if (band.size() < 2 * static_cast<std::size_t>(wide)) return false;

  // The lines by bottom: a rule at y can only meet lines whose bottom lies
  // at most 10 below it and whose top at most 2 above it.
  const std::vector<const TextLine*> by_y0 =
      sorted_by(band, [](const TextLine* line) { return line->y0; });
  // Height of the tallest line, used below to bound how far down the search for a rule has to
  // begin.
  double tallest = 0;
  for (const TextLine* line : band)
    tallest = std::fmax(tallest, line->y1 - line->y0);

  std::size_t matched = 0;
  std::size_t dashed = 0;
  for (const PaintedPath& path : paths) {
    const std::optional<Box> box = thin_rule_box(path, 0.2 * width, 0.95 * width);
    if (!box) continue;
    // Dashed rules count even when no text matches them, since they have a threshold of their own
    // at the end.
    if (path.dashed) ++dashed;
    const double y = box->y0;
    const double rw = box->width();
    auto matches = [&](const TextLine& line) {
      if (!(y >= line.y0 - 10 && y <= line.y1 + 2)) return false;
      // Two placements match. This one is a narrow label at the left end: for a rule from 100 to
      // 500 it must end by 160. The other is text just above the rule and inset from its ends: it
      // starts at 140 or later, ends by 498 and has its bottom 0 to 6 above.
      if (line_width(line) <= 0.4 * width && line.x1 <= box->x0 + 0.15 * rw) return true;
      const double above = line.y0 - y;
      return line.x0 >= box->x0 + 0.1 * rw && line.x1 <= box->x1 - 2 && above >= 0 && above <= 6;
    };
    // y <= y1 + 2 with y1 <= y0 + tallest bounds y0 from below; a line of a
    // height that is not finite is looked at whatever its bottom.
    const double low = std::isfinite(tallest) ? y - 2 - tallest : -kInf;
    // With y = 300 and a tallest line of 14 the search starts at 284. A line from 284 to 298 still
    // meets y <= y1 + 2 there, and nothing lower can.
    auto it = std::lower_bound(by_y0.begin(), by_y0.end(), low,
                               [](const TextLine* line, double v) { return line->y0 < v; });
    bool found = false;
    for (; it != by_y0.end() && !found; ++it) {
      if ((*it)->y0 > y + 10) break;
      found = matches(**it);
    }
    if (found) ++matched;
  }
  return matched >= 3 || dashed >= 4;
}

// Reports tables that stand side by side, not tables whose areas intersect: a pair sharing some x
// range is skipped. Heights 100 to 300 and 180 to 500 overlap by 120, at least half of the shorter
// 200, so that pair counts.
bool tables_overlap(std::span<const Table> tables) {
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const Table& a = tables[i];
    for (std::size_t j = i + 1; j < tables.size(); ++j) {
      const Table& b = tables[j];
      if (!(a.x0 >= b.x1 || b.x0 >= a.x1)) continue;
      const double lower = std::fmin(a.y1 - a.y0, b.y1 - b.y0);
      // A table without height would pass the test below as 0 >= 0 when it lies level with the
      // other.
      if (!(lower > 0)) continue;
      const double overlap = std::fmin(a.y1, b.y1) - std::fmax(a.y0, b.y0);
      if (overlap >= 0.5 * lower) return true;
    }
  }
  return false;
}

// Combines four signs: little text, a few images, at least two enlarged lines and at least five
// small shapes.
bool page_looks_like_poster(std::span<const TextLine> body_lines, std::span<const Table> tables,
                            std::span<const PaintedPath> paths,
                            std::span<const PlacedImage> images) {
  if (body_lines.empty() || body_lines.size() > 60 || !tables.empty()) return false;
  if (images.empty() || images.size() > 8) return false;
  const double body = body_font_size(body_lines);
  if (!(body > 0)) return false;
  // Size is judged against the page's own body size: with a body of 10, a line counts above 12.5.
  const auto large = std::count_if(body_lines.begin(), body_lines.end(),
                                   [&](const TextLine& line) { return line.size > 1.25 * body; });
  if (large < 2) return false;
  std::size_t marks = 0;
  for (const PaintedPath& path : paths) {
    const std::optional<Box> box = path_box(path);
    // Marks are counted by box size alone, painted or not.
    if (box && box->width() <= 20 && box->height() <= 20) ++marks;
  }
  return marks > 4;
}

// Blank lines take part in both the count and the nine-tenths test here, unlike in
// page_has_line_grid, and the grid is found from its strokes, not from filled cells.
bool page_has_filled_grid(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                          std::span<const Table> tables, double width, double height) {
  if (!tables.empty() || body_lines.size() < 4) return false;
  const std::optional<Box> grid = stroke_grid(paths, width, height);
  if (!grid) return false;
  std::vector<const TextLine*> lines;
  lines.reserve(body_lines.size());
  for (const TextLine& line : body_lines)
    lines.push_back(&line);
  return nine_tenths_inside(lines, *grid);
}

// Tables do not rule this detector out. Blank lines are removed before the minimum of four is
// checked, so stray blanks outside the grid cannot spoil the result.
bool page_has_line_grid(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                        double width, double height) {
  const std::optional<Box> grid = stroke_grid(paths, width, height);
  if (!grid) return false;
  std::vector<const TextLine*> lines;
  for (const TextLine& line : body_lines) {
    if (!is_blank(line.text)) lines.push_back(&line);
  }
  if (lines.size() < 4) return false;
  return nine_tenths_inside(lines, *grid);
}

bool page_looks_like_title(std::span<const TextLine> body_lines, std::span<const Table> tables,
                           double width, double height) {
  if (!tables.empty()) return false;
  const std::vector<const TextLine*> band = collect_unrotated_body_items(body_lines, height);
  if (band.empty() || band.size() > 14) return false;
  // The body size is taken from all body lines, while the tests below look only at the unrotated
  // lines in the band.
  const double body = body_font_size(body_lines);
  if (!(body > 0)) return false;
  // At width 600 a line centre may lie from 252 to 348.
  auto centred = [&](const TextLine* line) {
    return std::fabs(centre_x(*line) - width / 2) <= 0.08 * width;
  };
  // With one line there is little to compare its size with, so an absolute minimum replaces the
  // ratio to the body size.
  if (band.size() == 1) return centred(band.front()) && band.front()->size >= 16;
  const bool large = std::any_of(band.begin(), band.end(),
                                 [&](const TextLine* line) { return line->size >= 1.6 * body; });
  if (!large) return false;
  const auto count = std::count_if(band.begin(), band.end(), centred);
  // Three quarters must be centred: 3 of 4 lines, or 4 of 5.
  return 4 * static_cast<std::size_t>(count) >= 3 * band.size();
}

bool page_has_mostly_dashed_paths(std::span<const PaintedPath> paths,
                                  std::span<const TextLine> body_lines,
                                  std::span<const Table> tables) {
  if (!tables.empty()) return false;
  std::size_t painted = 0;
  std::size_t dashed = 0;
  for (const PaintedPath& path : paths) {
    if (!is_painted(path)) continue;
    ++painted;
    if (path.dashed) ++dashed;
  }
  // Below ten painted paths the share of dashed ones says too little, and with none at all the
  // ratio below would hold as 0 >= 0.
  if (painted < 10) return false;
  const auto texts = std::count_if(body_lines.begin(), body_lines.end(),
                                   [](const TextLine& line) { return !is_blank(line.text); });
  // Four fifths must be dashed: of 12 painted paths 10 are enough and 9 are not. The three
  // non-blank lines may stand anywhere on the page, since no band is applied.
  return 10 * dashed >= 8 * painted && texts >= 3;
}

} // namespace tolvex
