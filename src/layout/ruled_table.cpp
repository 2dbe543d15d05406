/*
 * Turns one connected set of horizontal and vertical rulings into a table with merged cells and
 * fills it with the page's text. build_ruled_table drives it: ruling positions are clustered into
 * column and row lines, candidate_rects and place_rects cut the grid into rectangles that do not
 * overlap, table_runs picks the text runs, and assign_runs gives each run to one rectangle. Inside
 * the grid rows count from the bottom, as y grows upwards; they are turned top-down when the Table
 * is written. The searches over rectangles and runs draw on work budgets, and running out gives no
 * table instead of a partial one.
 */
#include "layout/ruled_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <tuple>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/alignment.h"
#include "layout/bidi.h"
#include "layout/cell_text.h"
#include "layout/limits.h"
#include "layout/work_budget.h"

namespace tolvex {

namespace {

// reaches and the two coverage tests of RuledGrid share this slack and have to agree on when a
// side is closed; changing it in one place alone would let candidates and acceptance contradict
// each other.
constexpr double kSideSlack = 3;  // a ruling may stop this short of a side it closes
constexpr double kSlotSlack = 2;  // a run's centre may lie this far outside its cell
constexpr double kTableSlack = 3; // and this far outside the table
// A run whose centre lies within this distance of another gridded component's box is left to that
// component when only its line's centre would bring it into this table.
constexpr double kOtherGridSlack = 2;

bool text_is_blank(const TableCell& cell) { return is_blank(cell.text); }

// The largest boundary index c1 > c0 for which some extent under the line
// reaches from boundaries[c0] to boundaries[c1] within the slack; c0 when none.
std::vector<std::size_t> reaches(std::span<const RuleExtent> extents,
                                 std::span<const double> boundaries) {
  // For boundaries 0, 50, 100, 150 and one extent from 2 to 98, index 0 reaches 2: the start 2 is
  // within 3 of 0, and 100 - 3 is not beyond 98. Index 3 reaches nothing and keeps 3.
  const std::size_t n = boundaries.size();
  std::vector<std::size_t> reach(n);
  for (std::size_t c0 = 0; c0 < n; ++c0) {
    reach[c0] = c0;
    for (const RuleExtent& e : extents) {
      if (!(e.start <= boundaries[c0] + kSideSlack)) continue;
      // boundaries[c] - slack ascends with c, so the reached boundaries form a
      // prefix.
      const auto it = std::partition_point(boundaries.begin(), boundaries.end(),
                                           [&](double b) { return b - kSideSlack <= e.end; });
      const auto count = static_cast<std::size_t>(it - boundaries.begin());
      // An extent that ends before boundary c0 gives a smaller index; the max keeps the reach from
      // falling below c0, which callers read as "covers nothing".
      if (count > 0) reach[c0] = std::max(reach[c0], count - 1);
    }
  }
  return reach;
}

// Half-open ranges of unit cells: columns c0 up to but not including c1, rows r0 up to r1. The
// same numbers index the bounding lines, so x[c0], x[c1], y[r0] and y[r1] are the sides.
struct Rect {
  std::size_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  std::size_t area() const { return (c1 - c0) * (r1 - r0); }
};

// The candidate rectangles in visiting order (c0, c1, r0, r1 nested); nothing
// when the work budget runs out. reach_h[k][c0] answers row_covered(k, c0, c1)
// as c1 <= reach, reach_v[k][r0] column_covered(k, r0, r1) as r1 <= reach.
std::optional<std::vector<Rect>> candidate_rects(const RuledGrid& grid, WorkBudget& budget) {
  const std::size_t columns = grid.columns();
  const std::size_t rows = grid.rows();
  std::vector<std::vector<std::size_t>> reach_h, reach_v;
  for (const auto& extents : grid.row_extents) {
    // Charged before the work is done; reaches compares each extent with each boundary, and the 1
    // makes a line without extents cost something too.
    if (!budget.spend(extents.size() * grid.x.size() + 1)) return std::nullopt;
    reach_h.push_back(reaches(extents, grid.x));
  }
  for (const auto& extents : grid.column_extents) {
    if (!budget.spend(extents.size() * grid.y.size() + 1)) return std::nullopt;
    reach_v.push_back(reaches(extents, grid.y));
  }

  // Closed unit cells, summed from the bottom-left corner for O(1) tests.
  std::vector<std::size_t> closed_sum((columns + 1) * (rows + 1), 0);
  // sum_at(c, r) counts the closed units in the columns before c and the rows below r. Column 0
  // and row 0 stay zero, so the recurrence needs no special case at the grid's edge.
  auto sum_at = [&](std::size_t c, std::size_t r) -> std::size_t& {
    return closed_sum[c * (rows + 1) + r];
  };
  for (std::size_t c = 0; c < columns; ++c) {
    for (std::size_t r = 0; r < rows; ++r) {
      // A unit is closed when the lines below, above, left and right of it each run along its
      // whole side.
      const bool closed = c + 1 <= reach_h[r][c] && c + 1 <= reach_h[r + 1][c] &&
                          r + 1 <= reach_v[c][r] && r + 1 <= reach_v[c + 1][r];
      sum_at(c + 1, r + 1) = (closed ? 1 : 0) + sum_at(c, r + 1) + sum_at(c + 1, r) - sum_at(c, r);
    }
  }
  // Inclusion and exclusion of four corner sums: the two strips outside the range are taken off
  // and their common corner, removed twice, is added back.
  auto closed_inside = [&](std::size_t c0, std::size_t c1, std::size_t r0, std::size_t r1) {
    return sum_at(c1, r1) + sum_at(c0, r0) - sum_at(c0, r1) - sum_at(c1, r0) > 0;
  };

  // Visited by c0, r0, c1, r1 so that the open and closed tests end each loop
  // early, then put into the order c0, c1, r0, r1.
  std::vector<Rect> out;
  // Example: the bottom row has two units with no line between them, but its outer sides are
  // ruled. From c0 = 0 and r0 = 0, c1 = 1 gives nothing, since reach_v[1][0] is 0; c1 = 2 passes
  // all tests with r1 = 1 and yields one rectangle over both units.
  for (std::size_t c0 = 0; c0 < columns; ++c0) {
    for (std::size_t r0 = 0; r0 < rows; ++r0) {
      // The reach of the interior column lines of the rectangles from c0.
      std::size_t interior_column_reach = 0;
      for (std::size_t c1 = c0 + 1; c1 <= columns; ++c1) {
        if (!budget.spend()) return std::nullopt;
        if (c1 > reach_h[r0][c0]) break; // bottom side open, and for every wider one
        if (c1 >= c0 + 2) {
          // Each rectangle at least two columns wide from this corner contains the corner's own
          // unit, so if that unit is closed no wider one can be a merged cell.
          if (closed_inside(c0, c0 + 1, r0, r0 + 1)) break; // holds a closed unit
          // Line c1 - 1 has just become interior. The maximum over the interior lines is enough,
          // because a single one running from r0 to r1 already splits the rectangle.
          interior_column_reach = std::max(interior_column_reach, reach_v[c1 - 1][r0]);
        }
        // Left and right sides must reach r1; an interior column line that
        // reaches it splits the rectangle.
        const std::size_t last = std::min(reach_v[c0][r0], reach_v[c1][r0]);
        for (std::size_t r1 = r0 + 1; r1 <= last; ++r1) {
          if (!budget.spend()) return std::nullopt;
          // A row line that crosses the full width stays interior for each greater r1, so the loop
          // can end here.
          if (r1 >= r0 + 2 && reach_h[r1 - 1][c0] >= c1) break; // interior row line
          const bool single = c1 == c0 + 1 && r1 == r0 + 1;
          if (!single && closed_inside(c0, c1, r0, r1)) break;
          // Skips and does not stop: a taller rectangle may pass the end of the interior column
          // line, which then no longer splits it.
          if (r1 <= interior_column_reach) continue;
          if (c1 > reach_h[r1][c0]) continue; // top side open
          out.push_back({c0, c1, r0, r1});
        }
      }
    }
  }
  // place_rects sorts by area with a stable sort, so among overlapping candidates of equal area
  // this order decides which one is placed.
  std::sort(out.begin(), out.end(), [](const Rect& a, const Rect& b) {
    return std::tie(a.c0, a.c1, a.r0, a.r1) < std::tie(b.c0, b.c1, b.r0, b.r1);
  });
  return out;
}

// Largest candidates first; a candidate inside a kept one is dropped; the kept
// ones are placed unless they overlap one placed before; every unit cell left
// over becomes a slot of its own (rows from the bottom, columns from the left).
std::optional<std::vector<Rect>> place_rects(std::vector<Rect> candidates, std::size_t columns,
                                             std::size_t rows, WorkBudget& budget) {
  // With the largest first, a rectangle that could contain a later candidate has been looked at
  // before it, so one pass finds the nested ones.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Rect& a, const Rect& b) { return a.area() > b.area(); });
  auto unit = [&](std::size_t c, std::size_t r) { return c * rows + r; };

  // Kept rectangles listed under every unit they cover: a rectangle that holds
  // a candidate covers the candidate's bottom-left unit.
  std::vector<std::vector<std::size_t>> kept_at(columns * rows);
  std::vector<Rect> kept;
  for (const Rect& rect : candidates) {
    const std::vector<std::size_t>& around = kept_at[unit(rect.c0, rect.r0)];
    if (!budget.spend(around.size() + 1)) return std::nullopt;
    const bool inside = std::any_of(around.begin(), around.end(), [&](std::size_t k) {
      const Rect& o = kept[k];
      return o.c0 <= rect.c0 && o.c1 >= rect.c1 && o.r0 <= rect.r0 && o.r1 >= rect.r1;
    });
    if (inside) continue;
    // Listing the rectangle under its units costs time and memory in proportion to its area, so
    // the area is paid for first.
    if (!budget.spend(rect.area())) return std::nullopt;
    for (std::size_t c = rect.c0; c < rect.c1; ++c) {
      for (std::size_t r = rect.r0; r < rect.r1; ++r)
        kept_at[unit(c, r)].push_back(kept.size());
    }
    kept.push_back(rect);
  }

  std::vector<bool> occupied(columns * rows, false);
  std::vector<Rect> placed;
  // Kept rectangles may still overlap without one holding the other. If one covers columns 0 and 1
  // and an equal one columns 1 and 2 of the same row, the first is placed and the second dropped;
  // column 2 then becomes a slot of its own unless another kept rectangle takes it.
  for (const Rect& rect : kept) {
    if (!budget.spend(rect.area())) return std::nullopt;
    bool free = true;
    for (std::size_t c = rect.c0; c < rect.c1 && free; ++c) {
      for (std::size_t r = rect.r0; r < rect.r1 && free; ++r)
        free = !occupied[unit(c, r)];
    }
    if (!free) continue;
    for (std::size_t c = rect.c0; c < rect.c1; ++c) {
      for (std::size_t r = rect.r0; r < rect.r1; ++r)
        occupied[unit(c, r)] = true;
    }
    placed.push_back(rect);
  }
  // After this pass each unit belongs to exactly one rectangle, which assign_runs relies on when
  // it maps units to slots.
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      if (!occupied[unit(c, r)]) placed.push_back({c, c + 1, r, r + 1});
    }
  }
  return placed;
}

struct Point {
  double x = 0, y = 0;
};

// The height is taken 0.35 of the size above the baseline: a 10-point run on baseline 100 has its
// centre at 103.5, within its letters and not on a rule drawn just beneath them.
Point run_centre(const TextRun& run) { return {run.x + 0.5 * run.width, run.y + 0.35 * run.size}; }

bool in_box(Point p, const Box& box, double slack) { return box.contains(p.x, p.y, slack); }

// The runs of the lines that belong to the table, in line and run order, and
// the index of each one's line in `line_of`.
std::optional<std::vector<TextRun>>
table_runs(const RuledGrid& grid, std::span<const TextLine> lines, bool select_runs_by_centre,
           std::span<const ComponentBox> other_boxes, WorkBudget& budget,
           std::vector<std::size_t>& line_of) {
  const Box box{grid.x.front(), grid.y.front(), grid.x.back(), grid.y.back()};
  std::vector<TextRun> runs;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const TextLine& line = lines[l];
    const Point centre{(line.x0 + line.x1) / 2, (line.y0 + line.y1) / 2};
    const bool line_inside = in_box(centre, box, kTableSlack);
    for (const TextRun& run : line.runs) {
      bool belongs = false;
      if (!select_runs_by_centre) {
        // In this mode the line's centre decides for the whole line; the run itself need only
        // overlap the table's width, give or take 2 points.
        belongs = line_inside && run.x <= box.x1 + 2 && run.x + run.width >= box.x0 - 2;
      } else {
        // In this mode a run centred in the table belongs wherever its line is centred. A run
        // centred outside is taken only along with its line, and not when another gridded
        // component's box holds its centre.
        const Point c = run_centre(run);
        if (in_box(c, box, kTableSlack)) {
          belongs = true;
        } else if (line_inside) {
          if (!budget.spend(other_boxes.size() + 1)) return std::nullopt;
          belongs =
              std::none_of(other_boxes.begin(), other_boxes.end(), [&](const ComponentBox& b) {
                return b.is_grid && in_box(c, b, kOtherGridSlack);
              });
        }
      }
      if (belongs) {
        // Both lists grow together, so entry i of line_of always describes run i; the caller
        // passes line_of empty.
        runs.push_back(run);
        line_of.push_back(l);
      }
    }
  }
  return runs;
}

// How far p lies outside the slot's box, summed over both axes.
double outside_distance(Point p, const RuledGrid& grid, const Rect& rect) {
  // On each axis at most one of the two differences is positive, and inside the slot both give 0.
  // A point 4 left of the slot and 3 above it has distance 7.
  const double dx = std::fmax(std::fmax(grid.x[rect.c0] - p.x, p.x - grid.x[rect.c1]), 0);
  const double dy = std::fmax(std::fmax(grid.y[rect.r0] - p.y, p.y - grid.y[rect.r1]), 0);
  return dx + dy;
}

// The indices c of unit intervals [b[c], b[c + 1]] that hold v within the slack.
std::pair<std::size_t, std::size_t> intervals_near(std::span<const double> b, double v) {
  // Returns a half-open range. With bounds 0, 50, 100 and v = 51 the slack of 2 takes in both
  // intervals and the result is 0 to 2; v = 70 gives 1 to 2. A v far outside on either side gives
  // an empty range.
  const std::size_t n = b.size() - 1;
  const auto lo = std::partition_point(b.begin() + 1, b.end(),
                                       [&](double e) { return !(e >= v - kSlotSlack); });
  const auto hi =
      std::partition_point(b.begin(), b.end() - 1, [&](double s) { return s <= v + kSlotSlack; });
  const auto first = static_cast<std::size_t>(lo - (b.begin() + 1));
  const auto end = static_cast<std::size_t>(hi - b.begin());
  return {std::min(first, n), std::min(end, n)};
}

// The slot of every run: the first slot whose box, grown by 2, holds its
// centre, or else the nearest slot. Nothing when the budget runs out.
std::optional<std::vector<std::size_t>> assign_runs(std::span<const TextRun> runs,
                                                    const RuledGrid& grid,
                                                    const std::vector<Rect>& rects,
                                                    WorkBudget& budget) {
  std::vector<std::size_t> slot_of;
  slot_of.reserve(runs.size());
  const std::size_t rows = grid.rows();
  // The rectangles cover the whole grid, so each initial 0 is overwritten with the index of the
  // slot that owns the unit.
  std::vector<std::size_t> slot_of_unit(grid.columns() * rows, 0);
  for (std::size_t s = 0; s < rects.size(); ++s) {
    for (std::size_t c = rects[s].c0; c < rects[s].c1; ++c) {
      for (std::size_t r = rects[s].r0; r < rects[s].r1; ++r)
        slot_of_unit[c * rows + r] = s;
    }
  }
  for (const TextRun& run : runs) {
    const Point p = run_centre(run);
    std::size_t chosen = rects.size();
    // A slot's grown box holds p exactly when the grown box of one of its unit
    // cells does, so only the units around p are looked at.
    const auto [c_first, c_end] = intervals_near(grid.x, p.x);
    const auto [r_first, r_end] = intervals_near(grid.y, p.y);
    // For a NaN centre intervals_near returns a first index above the end. The loops below then do
    // nothing, and the min keeps this unsigned difference from wrapping to a huge cost.
    if (!budget.spend((c_end - std::min(c_first, c_end)) * (r_end - std::min(r_first, r_end)) +
                      1)) {
      return std::nullopt;
    }
    for (std::size_t c = c_first; c < c_end; ++c) {
      for (std::size_t r = r_first; r < r_end; ++r) {
        if (!in_box(p, {grid.x[c], grid.y[r], grid.x[c + 1], grid.y[r + 1]}, kSlotSlack)) continue;
        // The lowest index wins when a centre lies near a shared line. place_rects lists
        // rectangles by falling area with the single leftover units last, so a merged cell wins
        // over a smaller neighbour.
        chosen = std::min(chosen, slot_of_unit[c * rows + r]);
      }
    }
    // Reached by runs that came in through their line alone, or whose centre lies more than
    // kSlotSlack but no more than kTableSlack outside the grid. The strict comparison below leaves
    // ties with the lower slot.
    if (chosen == rects.size()) {
      if (!budget.spend(rects.size())) return std::nullopt;
      double best = 0;
      for (std::size_t s = 0; s < rects.size(); ++s) {
        const double d = outside_distance(p, grid, rects[s]);
        if (s == 0 || d < best) {
          best = d;
          chosen = s;
        }
      }
    }
    slot_of.push_back(chosen);
  }
  return slot_of;
}

// A line's text that runs on across a column line and is cut there inside a
// word (a cell's text spilling into the next one, clipped or not) goes whole
// to the cell it starts in (ends in, for right-to-left text), as long as the
// cells it spills into hold nothing else. A cut between words, where a space
// stands, is left as it is: those are two cells' texts.
void keep_spilled_text(std::span<const TextRun> runs, std::span<const std::size_t> line_of,
                       std::span<const TextLine> lines, std::vector<std::size_t>& slot_of,
                       std::size_t slots) {
  // Non-blank runs by line, then from left to right. Blank runs are left out: they keep their
  // slot, and a cell holding nothing else counts as empty.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!is_blank(runs[i].text)) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (line_of[a] != line_of[b]) return line_of[a] < line_of[b];
    return total_order_less(runs[a].x, runs[b].x);
  });
  // in_slot counts the non-blank runs of each slot and is kept up to date as segments move.
  // in_segment is scratch space that settle sets back to zero through `touched`, so a segment
  // costs its own length and not the number of slots.
  std::vector<std::size_t> in_slot(slots, 0), in_segment(slots, 0);
  for (std::size_t i : order)
    ++in_slot[slot_of[i]];
  std::vector<std::size_t> touched;
  auto settle = [&](std::size_t from, std::size_t to) { // one segment: order[from, to)
    bool cut = false;
    for (std::size_t k = from + 1; k < to && !cut; ++k) {
      const TextRun& p = runs[order[k - 1]];
      const TextRun& q = runs[order[k]];
      // A cut inside a word shows as neighbours in different slots, hardly any gap and no white
      // space on either side of it. The gap may be 1.8 points at size 10; at size 8 the floor of
      // 1.6 applies.
      cut = slot_of[order[k - 1]] != slot_of[order[k]] &&
            q.x - (p.x + p.width) <= std::fmax(0.18 * q.size, 1.6) &&
            !ends_with_white_space(p.text) && !starts_with_white_space(q.text);
    }
    if (!cut) return;
    const bool rtl = line_has_rtl(lines[line_of[order[from]]]);
    // The segment is ordered by x, so right-to-left text begins at its last run.
    const std::size_t target = slot_of[order[rtl ? to - 1 : from]];
    touched.clear();
    for (std::size_t k = from; k < to; ++k) {
      if (in_segment[slot_of[order[k]]]++ == 0) touched.push_back(slot_of[order[k]]);
    }
    // Equal counts mean that all runs of the slot come from this segment. With a word cut between
    // slots 2 and 3, the text moves to 2 if slot 3 holds nothing else; one further run in slot 3,
    // from whatever line, leaves everything in place.
    const bool alone = std::all_of(touched.begin(), touched.end(), [&](std::size_t t) {
      return t == target || in_slot[t] == in_segment[t];
    });
    for (std::size_t t : touched)
      in_segment[t] = 0;
    if (!alone) return;
    for (std::size_t k = from; k < to; ++k) {
      // Moving the counts along with the runs lets later segments see the emptied slots as free
      // and the target as fuller.
      --in_slot[slot_of[order[k]]];
      slot_of[order[k]] = target;
      ++in_slot[target];
    }
  };
  std::size_t start = 0;
  double end = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TextRun& run = runs[order[k]];
    const bool same_line = k > start && line_of[order[k]] == line_of[order[start]];
    // A wider gap than this starts a new segment: 9 points for a line of size 10, and never less
    // than 3. Texts of separate columns are thus settled apart even when they share a line.
    const double gap = std::fmax(0.9 * lines[line_of[order[k]]].size, 3.0);
    if (k > start && !(same_line && !(run.x - end > gap))) {
      settle(start, k);
      start = k;
    }
    // The furthest right edge so far, so that a short run lying over a longer one does not open a
    // false gap.
    end = k == start ? run.x + run.width : std::fmax(end, run.x + run.width);
  }
  if (start < order.size()) settle(start, order.size());
}

std::size_t non_blank_line_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t start = 0;
  // The start may equal the size: text ending in a newline then yields one last empty line, which
  // is not counted. "a", an empty line and "b" count as 2.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!is_blank(line)) ++count;
    start = end + 1;
  }
  return count;
}

bool slot_sides_covered(const RuledGrid& grid, const Rect& rect) {
  return grid.row_covered(rect.r0, rect.c0, rect.c1) &&
         grid.row_covered(rect.r1, rect.c0, rect.c1) &&
         grid.column_covered(rect.c0, rect.r0, rect.r1) &&
         grid.column_covered(rect.c1, rect.r0, rect.r1);
}

} // namespace

// One extent has to cover the side by itself, within the slack at both ends; two extents that
// merely meet halfway do not add up. An index outside the grid throws, because of at().
bool RuledGrid::row_covered(std::size_t k, std::size_t c0, std::size_t c1) const {
  const double lo = x.at(c0), hi = x.at(c1);
  for (const RuleExtent& e : row_extents.at(k)) {
    if (e.start <= lo + kSideSlack && e.end >= hi - kSideSlack) return true;
  }
  return false;
}

// The same test for column line k between the row lines r0 and r1.
bool RuledGrid::column_covered(std::size_t k, std::size_t r0, std::size_t r1) const {
  const double lo = y.at(r0), hi = y.at(r1);
  for (const RuleExtent& e : column_extents.at(k)) {
    if (e.start <= lo + kSideSlack && e.end >= hi - kSideSlack) return true;
  }
  return false;
}

// Needs ascending boundaries. With 0 and 10, the value 5 gives 0 and 12 gives 1. An empty list
// also gives 0, which is then no valid index, so callers that use it as one must pass at least one
// boundary.
std::size_t nearest_boundary(std::span<const double> boundaries, double value) {
  if (boundaries.empty()) return 0;
  const auto it = std::partition_point(boundaries.begin(), boundaries.end(),
                                       [&](double b) { return b < value; });
  const auto i = static_cast<std::size_t>(it - boundaries.begin());
  if (i == 0) return 0;
  if (i == boundaries.size()) return i - 1;
  // On equal distances the lower index wins.
  return std::fabs(value - boundaries[i - 1]) <= std::fabs(boundaries[i] - value) ? i - 1 : i;
}

std::vector<double> cluster_positions(std::span<const double> values) {
  std::vector<double> sorted(values.begin(), values.end());
  std::stable_sort(sorted.begin(), sorted.end(), total_order_less);
  std::vector<double> clusters;
  for (double v : sorted) {
    // Each value is compared with the running position, which moves halfway towards each value it
    // takes in. 100, 104 and 109 give 102 and 109, since 109 is 7 above 102. Neighbouring results
    // therefore lie more than 6 apart.
    if (!clusters.empty() && v - clusters.back() <= 6) {
      clusters.back() = (v + clusters.back()) / 2;
    } else {
      clusters.push_back(v);
    }
  }
  return clusters;
}

double median_run_size(std::span<const TextRun> runs) {
  if (runs.empty()) return 10;
  std::vector<double> sizes;
  sizes.reserve(runs.size());
  for (const TextRun& run : runs)
    sizes.push_back(run.size);
  std::stable_sort(sizes.begin(), sizes.end(), total_order_less);
  // For an even count this is the upper of the two middle values: 8, 9, 10, 12 gives 10.
  return sizes[sizes.size() / 2];
}

bool vertically_centred_text(std::span<const TextRun> runs, double bottom, double top) {
  bool any = false;
  double text_bottom = 0, text_top = 0;
  for (const TextRun& run : runs) {
    if (is_blank(run.text)) continue;
    // The same band around the baseline as a text line's box: 0.25 of the size below it and 0.85
    // above.
    const double b = run.y - 0.25 * run.size;
    const double t = run.y + 0.85 * run.size;
    text_bottom = any ? std::fmin(text_bottom, b) : b;
    text_top = any ? std::fmax(text_top, t) : t;
    any = true;
  }
  const double h = top - bottom;
  if (!any || !(h > 0)) return false;
  const double above = top - text_top;
  const double below = text_bottom - bottom;
  // Text may stick out by 1 point, and the two margins may differ by 15 percent of the height, at
  // least 1 point. In a cell from 0 to 20, a 10-point run on baseline 7 spans 4.5 to 15.5, leaves
  // 4.5 on both sides and counts as centred.
  return above >= -1 && below >= -1 && std::fabs(above - below) <= std::fmax(0.15 * h, 1);
}

void vertical_centre_vote(std::span<TableCell> cells) {
  std::size_t filled = 0, centred = 0;
  for (const TableCell& cell : cells) {
    if (text_is_blank(cell)) continue;
    ++filled;
    if (cell.vertically_centred) ++centred;
  }
  // A tie counts as centred: one of two filled cells centres both, while one of three centres
  // none. Blank cells neither vote nor change.
  const bool majority = 2 * centred >= filled; // 2k > n - 1
  for (TableCell& cell : cells) {
    if (!text_is_blank(cell)) cell.vertically_centred = majority;
  }
}

// Measures the union of the extents inside [lo, hi], so rules drawn over each other count once.
// Extents 0 to 60, 40 to 100 and 120 to 150 between 0 and 130 give 100 + 10 = 110.
double ruled_length(std::span<const RuleExtent> extents, double lo, double hi) {
  std::vector<RuleExtent> clipped;
  for (RuleExtent e : extents) {
    e.start = std::fmax(e.start, lo);
    e.end = std::fmin(e.end, hi);
    if (e.end > e.start) clipped.push_back(e);
  }
  std::stable_sort(clipped.begin(), clipped.end(),
                   by_total_order([](const RuleExtent& e) { return e.start; }));
  double total = 0;
  bool open = false;
  double start = 0, end = 0;
  for (const RuleExtent& e : clipped) {
    if (open && e.start <= end) {
      end = std::fmax(end, e.end);
      continue;
    }
    // The sort by start makes this enough: once an extent begins past the current stretch, no
    // later one can touch that stretch.
    if (open) total += end - start;
    start = e.start;
    end = e.end;
    open = true;
  }
  if (open) total += end - start;
  return total;
}

// Finds the outermost end of the horizontal rulings on one side and returns it only if rulings on
// at least two different row lines end within 1.5 points of it. Starts at 20, 20.8 and 50 on three
// row lines give a left edge of 20.
std::optional<double> common_ruling_edge(std::span<const Ruling> horizontals,
                                         std::span<const double> row_boundaries, RulingSide side) {
  const bool left = side == RulingSide::Left;
  // fmin and fmax pass over a NaN operand, so the first real end replaces this value; if it is
  // still NaN after the loop there was none.
  double edge = std::numeric_limits<double>::quiet_NaN();
  for (const Ruling& ruling : horizontals)
    edge = left ? std::fmin(edge, ruling.start) : std::fmax(edge, ruling.end);
  if (std::isnan(edge)) return std::nullopt;
  bool have_first = false;
  std::size_t first = 0;
  for (const Ruling& ruling : horizontals) {
    const double end = left ? ruling.start : ruling.end;
    if (!(std::fabs(end - edge) <= 1.5)) continue;
    // Rulings are told apart by row line, so a rule drawn twice or in pieces on one line does not
    // confirm the edge by itself.
    const std::size_t k = nearest_boundary(row_boundaries, ruling.position);
    if (!have_first) {
      first = k;
      have_first = true;
    } else if (k != first) {
      return edge;
    }
  }
  return std::nullopt;
}

bool accept_ruled_grid(std::span<const CellSlot> slots, const RuledGrid& grid) {
  const std::size_t columns = grid.columns();
  const std::size_t rows = grid.rows();
  if (columns == 0 || rows == 0) return false;
  std::size_t filled = 0;
  for (const CellSlot& slot : slots) {
    if (!is_blank(cell_text_of_lines(cell_text_from_runs(slot.runs)))) ++filled;
  }

  const double width = grid.x.back() - grid.x.front();
  const double height = grid.y.back() - grid.y.front();
  double ruled_h = 0, ruled_v = 0;
  for (const auto& extents : grid.row_extents)
    ruled_h += ruled_length(extents, grid.x.front(), grid.x.back());
  for (const auto& extents : grid.column_extents)
    ruled_v += ruled_length(extents, grid.y.front(), grid.y.back());
  // Compares the drawn length with that of a fully ruled grid. Three rows of width 200 have four
  // row lines, 800 points in all, of which at least 680 must be drawn; the column lines have to
  // pass the same test.
  const bool complete = ruled_h / (width * static_cast<double>(rows + 1)) >= 0.85 &&
                        ruled_v / (height * static_cast<double>(columns + 1)) >= 0.85;

  // Second way to count as ruled: slots closed on all four sides make up 85 percent of the area.
  // This admits grids with large merged cells, whose missing inner lines lower the share of drawn
  // length above.
  double total = 0, boxed = 0;
  for (const CellSlot& slot : slots) {
    const Rect rect{slot.c0, slot.c1, slot.r0, slot.r1};
    const double area =
        (grid.x.at(slot.c1) - grid.x.at(slot.c0)) * (grid.y.at(slot.r1) - grid.y.at(slot.r0));
    total += area;
    if (slot_sides_covered(grid, rect)) boxed += area;
  }
  const bool ruled = complete || (total > 0 && boxed / total >= 0.85);
  if (ruled) return filled >= 1;
  // A weakly ruled grid must prove itself by its text. The count is set against unit cells and not
  // slots, so merging works against it: 3 rows of 4 columns need 9 filled slots.
  return static_cast<double>(filled) / static_cast<double>(rows * columns) >= 0.75;
}

// Cuts full-width title rows off the top and bottom of a finished table. Here row 0 is the top
// row, and box, cells, heights and rule flags have to shrink together.
void trim_title_rows(Table& table) {
  const std::uint64_t rows = table.rows;
  auto is_title_row = [&](std::uint64_t row) {
    bool full_width_title = false;
    for (const TableCell& cell : table.cells) {
      if (cell.row != row) continue;
      // The title is one cell across all columns and a single row, with more than 5 bytes of text.
      // Any other non-blank cell starting in the row makes it an ordinary row.
      if (!full_width_title && cell.column_span == table.columns && cell.row_span == 1 &&
          cell.text.size() > 5) {
        full_width_title = true;
      } else if (!is_blank(cell.text)) {
        return false;
      }
    }
    return full_width_title;
  };
  std::uint64_t top = 0;
  while (top < rows && is_title_row(top))
    ++top;
  std::uint64_t bottom = 0;
  // Skipped when the top search has taken all rows, so that no row is counted at both ends.
  if (top < rows) {
    while (top + bottom < rows && is_title_row(rows - 1 - bottom))
      ++bottom;
  }
  if ((top == 0 && bottom == 0) || table.row_heights.size() != rows) return;

  for (std::uint64_t i = 0; i < top; ++i)
    table.y1 -= table.row_heights[i];
  for (std::uint64_t i = 0; i < bottom; ++i)
    table.y0 += table.row_heights[rows - 1 - i];
  std::vector<TableCell> kept;
  for (TableCell& cell : table.cells) {
    // With 6 rows and one title at each end, rows 1 to 4 stay and are renumbered 0 to 3.
    if (cell.row >= top && cell.row < rows - bottom) {
      cell.row -= top;
      kept.push_back(std::move(cell));
    }
  }
  table.cells = std::move(kept);
  table.row_heights.erase(table.row_heights.end() - static_cast<std::ptrdiff_t>(bottom),
                          table.row_heights.end());
  table.row_heights.erase(table.row_heights.begin(),
                          table.row_heights.begin() + static_cast<std::ptrdiff_t>(top));
  // There is one rule flag more than there are rows. Dropping one flag per removed top row leaves
  // the rule beneath the last title as the new top rule; with 6 rows and a title at each end, 7
  // flags become 6 here and 5 after the resize.
  const std::size_t drop = std::min<std::size_t>(top, table.row_rules.size());
  table.row_rules.erase(table.row_rules.begin(),
                        table.row_rules.begin() + static_cast<std::ptrdiff_t>(drop));
  const std::uint64_t remaining = rows - top - bottom;
  if (table.row_rules.size() > remaining + 1) table.row_rules.resize(remaining + 1);
  table.rows = remaining;
}

// Cuts a run that carries the text of several cells, at white space lying close to an inner column
// line. If `tags` is given it needs one entry per run; each piece inherits the entry of its run,
// so both lists stay in step.
void split_runs_at_column_lines(std::vector<TextRun>& runs, std::span<const double> xs,
                                std::vector<std::size_t>* tags) {
  if (xs.size() < 3) return;
  // The outermost lines are left out: beyond them there is no cell to cut text for.
  const std::span<const double> inner = xs.subspan(1, xs.size() - 2);
  std::vector<TextRun> out;
  out.reserve(runs.size());
  std::vector<std::size_t> out_tags;
  std::size_t index = 0;
  auto keep = [&](TextRun&& run) {
    if (tags) out_tags.push_back(tags->at(index));
    out.push_back(std::move(run));
  };
  std::vector<std::size_t> offsets; // byte offset of each character, and the end
  std::vector<bool> white;
  for (; index < runs.size(); ++index) {
    TextRun& run = runs[index];
    // A column line counts only if it lies more than 2 points inside the run at both ends; text
    // that barely touches a line stays whole.
    const double left = run.x + kSlotSlack;
    const double right = run.x + run.width - kSlotSlack;
    const auto first =
        std::partition_point(inner.begin(), inner.end(), [&](double x) { return !(x > left); });
    if (first == inner.end() || !(*first < right) || !(std::fabs(run.angle) < kUnrotatedAngle)) {
      keep(std::move(run));
      continue;
    }
    offsets.clear();
    white.clear();
    for (std::size_t pos = 0; pos < run.text.size();) {
      offsets.push_back(pos);
      white.push_back(is_white_space(next_code_point(run.text, pos)));
    }
    offsets.push_back(run.text.size());
    const std::size_t n = white.size();
    // Character positions are estimated from the average width. The max avoids a division by zero
    // for a run without text.
    const double advance = run.width / static_cast<double>(std::max<std::size_t>(n, 1));
    // The stretches of white space inside the text, as character ranges
    // [from, to), and those where a line falls.
    std::vector<std::pair<std::size_t, std::size_t>> stretches, cuts;
    // Starts at 1 and accepts a stretch only if a character follows it, so leading and trailing
    // white space never cuts and no piece comes out empty.
    for (std::size_t i = 1; i < n; ++i) {
      if (!white[i] || white[i - 1]) continue;
      std::size_t j = i;
      while (j < n && white[j])
        ++j;
      if (j < n) stretches.emplace_back(i, j);
      i = j;
    }
    // A stretch catches lines up to one average character beyond either end. "12 34" at x = 100
    // with width 50 has an advance of 10; its space catches lines from 110 to 140. A line at 128
    // gives "12" at 100 and "34" at 130, each 20 wide, and the space is dropped.
    auto reach_end = [&](const std::pair<std::size_t, std::size_t>& s) {
      return run.x + static_cast<double>(s.second + 1) * advance;
    };
    for (auto line = first; line != inner.end() && *line < right; ++line) {
      const auto s = std::partition_point(stretches.begin(), stretches.end(),
                                          [&](const auto& st) { return reach_end(st) < *line; });
      // No stretch extends as far as this line, and the remaining lines lie further right still.
      if (s == stretches.end()) break;
      if (!(*line >= run.x + static_cast<double>(s->first - 1) * advance)) continue;
      // Two lines falling on one stretch cut it once. Lines and stretches both ascend, so
      // comparing with the last cut is enough.
      if (cuts.empty() || cuts.back().first != s->first) cuts.push_back(*s);
    }
    if (cuts.empty()) {
      keep(std::move(run));
      continue;
    }
    std::size_t start = 0;
    auto piece = [&](std::size_t from, std::size_t to) {
      TextRun part = run;
      part.text = run.text.substr(offsets[from], offsets[to] - offsets[from]);
      part.x = run.x + static_cast<double>(from) * advance;
      part.width = static_cast<double>(to - from) * advance;
      keep(std::move(part));
    };
    for (const auto& [from, to] : cuts) {
      piece(start, from);
      start = to;
    }
    piece(start, n);
  }
  runs = std::move(out);
  if (tags) *tags = std::move(out_tags);
}

std::optional<Table> build_ruled_table(std::span<const Ruling> rulings,
                                       std::span<const TextLine> lines,
                                       std::span<const PaintedPath> paths,
                                       bool select_runs_by_centre,
                                       std::span<const ComponentBox> other_boxes) {
  std::vector<Ruling> horizontals, verticals;
  for (const Ruling& ruling : rulings)
    (ruling.kind == RulingKind::Horizontal ? horizontals : verticals).push_back(ruling);
  if (horizontals.size() < 2 || verticals.size() < 2) return std::nullopt;

  RuledGrid grid;
  {
    std::vector<double> xs, ys;
    for (const Ruling& v : verticals)
      xs.push_back(v.position);
    for (const Ruling& h : horizontals)
      ys.push_back(h.position);
    grid.x = cluster_positions(xs);
    grid.y = cluster_positions(ys);
  }
  // At least two columns and two rows are required, so a plain frame around text is no table.
  // Lines opened from row ends are added later and do not count towards this.
  if (grid.x.size() < 3 || grid.y.size() < 3) return std::nullopt;

  // Rows ruled further out than the outermost column line open a column there.
  bool added_left = false, added_right = false;
  // If the leftmost column line is at 100 and rules on two row lines start at 60, a column from 60
  // to 100 is added. This has to come before the extents are sized and filled, as it shifts the
  // column indices by one.
  if (const auto e = common_ruling_edge(horizontals, grid.y, RulingSide::Left);
      e && *e <= grid.x.front() - 8) {
    grid.x.insert(grid.x.begin(), *e);
    added_left = true;
  }
  if (const auto e = common_ruling_edge(horizontals, grid.y, RulingSide::Right);
      e && *e >= grid.x.back() + 8) {
    grid.x.push_back(*e);
    added_right = true;
  }

  const double width = grid.x.back() - grid.x.front();
  const double height = grid.y.back() - grid.y.front();
  // Written so that NaN sizes fail too.
  if (!(width >= 60) || !(height >= 18)) return std::nullopt;
  const std::size_t columns = grid.columns();
  const std::size_t rows = grid.rows();
  // Checked before any list with one entry per unit cell is allocated.
  if (columns * rows > kMaxGridUnits) return std::nullopt;

  grid.row_extents.resize(grid.y.size());
  grid.column_extents.resize(grid.x.size());
  std::vector<std::vector<double>> row_pieces(grid.y.size()), column_pieces(grid.x.size());
  for (const Ruling& h : horizontals) {
    // Clustering has moved the lines, so each ruling is filed under the nearest one. The pieces
    // keep the positions at which the rulings were drawn.
    const std::size_t k = nearest_boundary(grid.y, h.position);
    grid.row_extents[k].push_back({h.start, h.end});
    row_pieces[k].push_back(h.position);
  }
  for (const Ruling& v : verticals) {
    const std::size_t k = nearest_boundary(grid.x, v.position);
    grid.column_extents[k].push_back({v.start, v.end});
    column_pieces[k].push_back(v.position);
  }
  // Lines opened from row ends were drawn by no vertical ruling.
  if (added_left) column_pieces.front().clear();
  if (added_right) column_pieces.back().clear();

  // The limit grows with the component: 40 rulings allow 41 * 8192 = 335872 steps, while very
  // large components stop at kMaxGridSteps.
  WorkBudget budget{.limit = std::min(kMaxGridSteps, kGridStepsPerRuling * (rulings.size() + 1))};
  std::optional<std::vector<Rect>> candidates = candidate_rects(grid, budget);
  // Without a single rectangle closed on all four sides the rulings form no cells.
  if (!candidates || candidates->empty()) return std::nullopt;
  std::optional<std::vector<Rect>> placed =
      place_rects(std::move(*candidates), columns, rows, budget);
  if (!placed) return std::nullopt;

  WorkBudget run_budget{.limit = kGridRunSteps};
  std::vector<std::size_t> line_of;
  std::optional<std::vector<TextRun>> runs =
      table_runs(grid, lines, select_runs_by_centre, other_boxes, run_budget, line_of);
  if (!runs) return std::nullopt;
  // Has to precede assign_runs, which gives a run to one slot as a whole; only separate pieces can
  // reach separate cells. line_of goes along as the tags because keep_spilled_text needs each
  // piece's line.
  split_runs_at_column_lines(*runs, grid.x, &line_of);
  std::optional<std::vector<std::size_t>> slot_of = assign_runs(*runs, grid, *placed, run_budget);
  if (!slot_of) return std::nullopt;
  keep_spilled_text(*runs, line_of, lines, *slot_of, placed->size());
  std::vector<CellSlot> slots;
  slots.reserve(placed->size());
  for (const Rect& rect : *placed)
    slots.push_back({rect.c0, rect.c1, rect.r0, rect.r1, {}});
  for (std::size_t i = 0; i < runs->size(); ++i)
    slots[(*slot_of)[i]].runs.push_back((*runs)[i]);

  if (!accept_ruled_grid(slots, grid)) return std::nullopt;

  // Alignment per column from the slots that start in it, each measured across
  // its own span.
  std::vector<std::vector<TextExtent>> extents(columns);
  std::vector<std::vector<AlignmentVoter>> voters(columns);
  for (const CellSlot& slot : slots) {
    // Text without width says nothing about an edge, so it adds no extent, though its slot still
    // becomes a voter below.
    if (const auto extent = text_extent(slot.runs); extent && extent->x1 > extent->x0) {
      extents[slot.c0].push_back(*extent);
    }
    voters[slot.c0].push_back({slot.runs, grid.x[slot.c0], grid.x[slot.c1]});
  }
  std::vector<std::uint8_t> column_codes(columns);
  for (std::size_t c = 0; c < columns; ++c)
    column_codes[c] = column_alignment(extents[c], voters[c]);

  Table table;
  table.cells.reserve(slots.size());
  for (const CellSlot& slot : slots) {
    TableCell cell;
    fill_cell_text(cell, slot.runs);
    // Turns the row count round: in a grid of 5 rows, a slot from r0 = 3 to r1 = 5 starts at table
    // row 0 and spans 2.
    cell.row = rows - slot.r1;
    cell.column = slot.c0;
    cell.row_span = slot.r1 - slot.r0;
    cell.column_span = slot.c1 - slot.c0;
    const double left = grid.x[slot.c0], right = grid.x[slot.c1];
    if (const auto extent = text_extent(slot.runs)) {
      const double w = std::fmax(right - left, 0);
      // Text sticking out of the cell gives an inset of 0, and no inset exceeds the cell's width.
      cell.inset_left = std::fmin(std::fmax(extent->x0 - left, 0), w);
      cell.inset_right = std::fmin(std::fmax(right - extent->x1, 0), w);
    }
    if (const auto fill = region_fill_color(paths, left, grid.y[slot.r0], right, grid.y[slot.r1])) {
      cell.shading = fill->color;
    }
    // The column's common alignment comes first; the cell's own text decides only where the column
    // has none.
    cell.alignment = column_codes[slot.c0] != kAlignNone ? column_codes[slot.c0]
                                                         : cell_alignment(slot.runs, left, right);
    cell.vertically_centred = vertically_centred_text(slot.runs, grid.y[slot.r0], grid.y[slot.r1]);
    table.cells.push_back(std::move(cell));
  }
  // Runs after all cells have their own flag, since the majority replaces the flag of each filled
  // cell.
  vertical_centre_vote(table.cells);

  for (std::size_t c = 0; c < columns; ++c)
    table.column_widths.push_back(grid.x[c + 1] - grid.x[c]);
  for (std::size_t r = rows; r-- > 0;)
    table.row_heights.push_back(grid.y[r + 1] - grid.y[r]);

  // Cells full of text are a page of prose framed by lines, not a table.
  std::size_t filled = 0, text_lines = 0;
  for (const TableCell& cell : table.cells) {
    if (is_blank(cell.text)) continue;
    ++filled;
    text_lines += non_blank_line_count(cell.text);
  }
  // The limit is an average over the filled cells: 4 cells with 24 lines are rejected, with 23
  // they average 5.75 and pass.
  if (filled > 0 && static_cast<double>(text_lines) / static_cast<double>(filled) >= 6) {
    return std::nullopt;
  }

  table.row_rules.assign(rows + 1, false);
  for (std::size_t k = 0; k <= rows; ++k) {
    // The index is turned round so that flag 0 is the top rule. A line counts as ruled when its
    // extents cover 80 percent of the table's width, with gaps allowed.
    table.row_rules[rows - k] =
        ruled_length(grid.row_extents[k], grid.x.front(), grid.x.back()) / std::fmax(width, 1) >=
        0.8;
  }
  table.column_rules.assign(columns + 1, false);
  for (std::size_t k = 0; k <= columns; ++k) {
    table.column_rules[k] = ruled_length(grid.column_extents[k], grid.y.front(), grid.y.back()) /
                                std::fmax(height, 1) >=
                            0.8;
  }
  table.column_rule_pieces = std::move(column_pieces);
  table.row_rule_pieces = std::move(row_pieces);

  // The median is held between 6 and 10.5, so a table set in 12 points reports 10.5.
  table.text_size = std::fmin(10.5, std::fmax(6, median_run_size(*runs)));
  table.x0 = grid.x.front();
  table.y0 = grid.y.front();
  table.x1 = grid.x.back();
  table.y1 = grid.y.back();
  table.rows = rows;
  table.columns = columns;
  // Comes last because it adjusts the box, cells, row heights, rule flags and row count, which
  // must all be set by then.
  trim_title_rows(table);
  return table;
}

} // namespace tolvex
