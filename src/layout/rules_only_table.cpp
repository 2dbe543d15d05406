/*
 * Looks for tables whose rows are parted by horizontal rules and which have no vertical rules to
 * give the columns. Control starts in build_rules_only_tables, which has rule_lines join the
 * rulings into lines, top first, and then cuts that list into runs of neighbours that
 * continues_stack accepts. stack_table puts each run of a fitting length through a chain of tests,
 * from frame to text to columns, and fills cells late, since that step draws on a work budget
 * shared by the whole call. The top-first order and non-empty pieces that rule_lines delivers are
 * preconditions for everything after it.
 */
#include "layout/rules_only_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/alignment.h"
#include "layout/cell_fill.h"
#include "layout/limits.h"
#include "layout/ruled_table.h"
#include "layout/segments.h"
#include "layout/work_budget.h"

namespace tolvex {

namespace {

// Three rules bound two bands, and stack_table accepts no table with fewer than two rows.
constexpr std::size_t kMinStack = 3;
constexpr std::size_t kMaxStack = 40;
constexpr double kMinRowHeight = 6;
constexpr double kMaxRowHeight = 55;
constexpr std::size_t kMaxLinesPerRow = 6;
constexpr double kColumnSlack = 1; // a run's centre may lie this far outside its column

// Needs at least one piece. The pieces are sorted and merged, so the first has the lowest start
// and the last the highest end.
double first_start(const RuleLine& line) { return line.pieces.front().start; }
double last_end(const RuleLine& line) { return line.pieces.back().end; }

// Indices of items sorted by a key, for looking up those whose key lies in a
// range; NaN keys lie in no range.
class KeyIndex {
public:
  explicit KeyIndex(std::vector<double> keys) : keys_(std::move(keys)) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      // NaN keys must stay out of the order, as they would break the binary searches in between().
      if (!std::isnan(keys_[i])) order_.push_back(i);
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return total_order_less(keys_[a], keys_[b]);
    });
  }

  // The items with lo < key < hi (strict) or lo <= key <= hi, ascending by index.
  std::vector<std::size_t> between(double lo, double hi, bool strict) const {
    const auto first = std::partition_point(order_.begin(), order_.end(), [&](std::size_t i) {
      return strict ? keys_[i] <= lo : keys_[i] < lo;
    });
    // Searching from `first` keeps the range valid: when hi < lo, or a bound is NaN, the result is
    // empty.
    const auto last = std::partition_point(first, order_.end(), [&](std::size_t i) {
      return strict ? keys_[i] < hi : keys_[i] <= hi;
    });
    std::vector<std::size_t> out(first, last);
    // Back from key order to input order, so callers see the items as the page lists them.
    std::sort(out.begin(), out.end());
    return out;
  }

private:
  std::vector<double> keys_;
  std::vector<std::size_t> order_;
};

double centre_x(const TextRun& run) { return run.x + run.width / 2; }

// The slack applies on both sides of an inner edge, so neighbouring columns overlap: with an edge
// at 100, a run centred at 100.5 is in both.
bool in_column(const TextRun& run, std::span<const double> xs, std::size_t c) {
  const double cx = centre_x(run);
  return cx >= xs[c] - kColumnSlack && cx <= xs[c + 1] + kColumnSlack;
}

// Whether N continues a stack that ends with P: 6 to 55 below it, with
// extents of similar width that overlap by most of the narrower one.
bool continues_stack(const RuleLine& p, const RuleLine& n) {
  const double gap = std::fabs(p.y - n.y);
  // Written as a negated range so that a NaN gap is refused too; the later tests of this form do
  // the same.
  if (!(gap >= kMinRowHeight && gap <= kMaxRowHeight)) return false;
  const double wp = last_end(p) - first_start(p);
  const double wn = last_end(n) - first_start(n);
  const double narrow = std::fmin(wp, wn);
  const double wide = std::fmax(wp, wn);
  // Also keeps the divisions below away from zero.
  if (!(narrow > 0)) return false;
  const double overlap =
      std::fmax(0, std::fmin(last_end(p), last_end(n)) - std::fmax(first_start(p), first_start(n)));
  // Extents 0..100 and 10..90 give 80/80 and 80/100 and pass; 0..100 and 50..100 fail, since
  // 50/100 is under 0.6.
  return overlap / narrow >= 0.6 && narrow / wide >= 0.6;
}

// Views only, so the owner must outlive it. Each index must be built from its span in the same
// order, because the positions it returns are used as subscripts into that span.
struct StackInput {
  std::span<const Ruling> horizontals;
  const KeyIndex& ruling_index;
  std::span<const TextLine> lines;
  const KeyIndex& line_index; // by centre y
  std::span<const PaintedPath> paths;
};

// The table of one stack of rule lines, top first; nothing when it frames no
// table. False when the shading budget ran out.
bool stack_table(std::span<const RuleLine> stack, const StackInput& in, WorkBudget& fill_budget,
                 std::optional<Table>& out) {
  out.reset();
  const std::size_t k = stack.size();
  const double top = stack.front().y;
  const double bottom = stack.back().y;
  double left = first_start(stack.front()), right = last_end(stack.front());
  double start_lo = left, start_hi = left, end_lo = right, end_hi = right;
  for (const RuleLine& line : stack) {
    left = std::fmin(left, first_start(line));
    right = std::fmax(right, last_end(line));
    start_lo = std::fmin(start_lo, first_start(line));
    start_hi = std::fmax(start_hi, first_start(line));
    end_lo = std::fmin(end_lo, last_end(line));
    end_hi = std::fmax(end_hi, last_end(line));
  }
  if (!(top - bottom >= 18) || !(right - left >= 60)) return true;
  // The rules start and end together and are drawn across nearly all of it.
  if (!(start_hi - start_lo <= 6) || !(end_hi - end_lo <= 6)) return true;
  for (const RuleLine& line : stack) {
    double drawn = 0;
    for (const RuleExtent& piece : line.pieces)
      drawn += piece.end - piece.start;
    // Merged pieces don't overlap, so no stretch counts twice. A frame 200 wide needs 170 drawn on
    // every rule.
    if (!(drawn >= 0.85 * (right - left))) return true;
  }
  for (std::size_t i = 0; i + 1 < k; ++i) {
    const double h = stack[i].y - stack[i + 1].y;
    if (!(h >= kMinRowHeight && h <= kMaxRowHeight)) return true;
  }

  // The lines inside, close under the top rule and above the bottom one.
  std::vector<const TextLine*> box_lines;
  for (std::size_t i : in.line_index.between(bottom + 0.5, top - 0.5, true)) {
    const TextLine& line = in.lines[i];
    const double cx = (line.x0 + line.x1) / 2;
    if (cx >= left - 2 && cx <= right + 2) box_lines.push_back(&line);
  }
  // The cap grows with the stack: up to 7 rules it is 30 lines, with 10 rules it is 40. At least
  // two lines remain, so front() below is valid.
  if (box_lines.size() <= 1 || box_lines.size() > std::max<std::size_t>(30, 4 * k)) return true;
  double text_top = box_lines.front()->y1, text_bottom = box_lines.front()->y0;
  for (const TextLine* line : box_lines) {
    text_top = std::fmax(text_top, line->y1);
    text_bottom = std::fmin(text_bottom, line->y0);
  }
  if (!(top - text_top >= 0 && top - text_top <= 30)) return true;
  if (!(text_bottom - bottom >= 0 && text_bottom - bottom <= 30)) return true;

  // Band b lies between stack[b] and stack[b + 1], with band 0 at the top.
  const std::size_t bands = k - 1;
  std::vector<std::vector<const TextLine*>> band_lines(bands);
  std::size_t bands_with_lines = 0;
  for (std::size_t b = 0; b < bands; ++b) {
    const double band_top = stack[b].y, band_bottom = stack[b + 1].y;
    for (const TextLine* line : box_lines) {
      const double cy = (line->y0 + line->y1) / 2;
      // Goes by the line's centre; a line centred within 0.5 of an inner rule belongs to no band.
      if (cy > band_bottom + 0.5 && cy < band_top - 0.5) band_lines[b].push_back(line);
    }
    if (band_lines[b].size() > kMaxLinesPerRow) return true;
    if (!band_lines[b].empty()) ++bands_with_lines;
  }
  if (bands_with_lines < 2) return true;

  std::vector<TextRun> box_runs;
  for (const TextLine* line : box_lines)
    box_runs.insert(box_runs.end(), line->runs.begin(), line->runs.end());
  const double text_size = std::fmin(10.5, std::fmax(6, median_run_size(box_runs)));
  // Seven bands with lines ask for ceil(4.2) = 5 full rows. The count is taken before sparse
  // bottom bands are left out, so those still raise the demand.
  const std::size_t required_rows = std::max<std::size_t>(
      static_cast<std::size_t>(std::ceil(0.6 * static_cast<double>(bands_with_lines))), 2);

  // Column edges where the rule pieces of several lines end, else where the
  // text shares gaps.
  std::vector<double> interior;
  {
    std::vector<double> ends;
    std::size_t contributing = 0;
    for (const RuleLine& line : stack) {
      // Goes back to the single rulings instead of line.pieces: rule_lines merges touching pieces,
      // which erases the inner ends that mark the column edges.
      const std::vector<std::size_t> near =
          in.ruling_index.between(line.y - 1.5, line.y + 1.5, false);
      if (!near.empty()) ++contributing;
      for (std::size_t i : near) {
        ends.push_back(in.horizontals[i].start);
        ends.push_back(in.horizontals[i].end);
      }
    }
    // Scales with the lines that found rulings: 6 of them give ceil(2.4) = 3, and the value is
    // never below 2.
    const auto minimum = std::max<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(0.4 * static_cast<double>(contributing))), 2);
    for (double mean : cluster_means(ends, minimum)) {
      // Ends within 4 of the frame's sides are the sides themselves, not column edges.
      if (mean > left + 4 && mean < right - 4) interior.push_back(mean);
    }
    if (interior.empty()) interior = column_gaps_from_text(box_lines, left, right);
  }
  std::vector<double> xs;
  {
    std::vector<double> edges = interior;
    edges.push_back(left);
    edges.push_back(right);
    std::stable_sort(edges.begin(), edges.end(), total_order_less);
    for (double e : edges) {
      // Compares with the last edge kept, not the last one seen: of 100, 102 and 104, the second
      // is dropped and the third stays.
      if (xs.empty() || !(std::fabs(e - xs.back()) <= 3)) xs.push_back(e);
    }
  }
  // Two to sixteen columns.
  if (xs.size() < 3 || xs.size() > 17) return true;
  const std::size_t columns = xs.size() - 1;

  // Rows at the bottom with text in fewer than two columns are left out.
  auto columns_with_text = [&](std::size_t b) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      const bool has = std::any_of(band_lines[b].begin(), band_lines[b].end(), [&](auto* line) {
        return std::any_of(line->runs.begin(), line->runs.end(), [&](const TextRun& run) {
          return !is_blank(run.text) && in_column(run, xs, c);
        });
      });
      if (has) ++n;
    }
    return n;
  };
  std::size_t rows = 0;
  // Stops at the lowest band with text in two columns, so sparse bands above it stay as rows:
  // counts of 3, 1, 2, 1 from the top give 3 rows.
  for (std::size_t b = bands; b-- > 0;) {
    if (columns_with_text(b) >= 2) {
      rows = b + 1;
      break;
    }
  }
  if (rows < 2) return true;

  // A row whose text runs on across the column edges (a note or a paragraph
  // between two rules) is cut into pieces of words rather than read in
  // columns: it does not count towards the rows a table needs.
  auto text_crosses_edges = [&](std::size_t b) {
    for (const TextLine* line : band_lines[b]) {
      for (const LineSegment& segment : line_segments(*line)) {
        for (std::size_t c = 1; c < columns; ++c) {
          // With an inner edge at 200, a segment from 150 to 260 crosses it, while one ending at
          // 200.8 does not.
          if (segment.x0 < xs[c] - kColumnSlack && segment.x1 > xs[c] + kColumnSlack) return true;
        }
      }
    }
    return false;
  };

  Table table;
  std::vector<std::vector<TextExtent>> extents(columns);
  std::size_t full_rows = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    std::size_t filled = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      std::vector<TextRun> runs;
      for (const TextLine* line : band_lines[r]) {
        for (const TextRun& run : line->runs) {
          if (in_column(run, xs, c)) runs.push_back(run);
        }
      }
      // Paid before each fill, in proportion to the paths handed over; the extra 1 makes a cell
      // cost something even on a page without paths. Running out discards this unfinished table.
      if (!fill_budget.spend(in.paths.size() + 1)) return false;
      TableCell cell = fill_cell(runs, xs[c], stack[r + 1].y, xs[c + 1], stack[r].y, in.paths);
      cell.row = r;
      cell.column = c;
      // The top row gives no extent here and no vote below, so a heading set differently can't
      // sway its column; it still receives the column's alignment.
      if (r > 0) {
        if (const auto extent = text_extent(runs)) extents[c].push_back(*extent);
      }
      if (!cell.text.empty()) ++filled;
      table.cells.push_back(std::move(cell));
    }
    // A row that fails this keeps its cells in the table; it just doesn't count as full.
    if (filled >= 2 && !text_crosses_edges(r)) ++full_rows;
  }
  if (full_rows < required_rows) return true;

  for (std::size_t c = 0; c < columns; ++c) {
    std::uint8_t code = classify_column(extents[c]);
    // When the extents settle nothing, the non-blank cells below the top row vote with their own
    // alignment. If that is also undecided, the cells keep what they have.
    if (code == kAlignNone) {
      std::vector<std::uint8_t> votes;
      for (const TableCell& cell : table.cells) {
        if (cell.column == c && cell.row > 0 && !is_blank(cell.text))
          votes.push_back(cell.alignment);
      }
      code = majority_alignment(votes);
    }
    if (code == kAlignNone) continue;
    for (TableCell& cell : table.cells) {
      if (cell.column == c) cell.alignment = code;
    }
  }

  // Measured again over the rules in use, 0 to `rows`, because rules under the dropped bottom
  // bands may reach further out.
  table.x0 = first_start(stack[0]);
  table.x1 = last_end(stack[0]);
  for (std::size_t i = 0; i <= rows; ++i) {
    table.x0 = std::fmin(table.x0, first_start(stack[i]));
    table.x1 = std::fmax(table.x1, last_end(stack[i]));
  }
  table.y1 = top;
  table.y0 = stack[rows].y;
  table.rows = rows;
  table.columns = columns;
  for (std::size_t c = 0; c < columns; ++c)
    table.column_widths.push_back(xs[c + 1] - xs[c]);
  for (std::size_t r = 0; r < rows; ++r)
    table.row_heights.push_back(stack[r].y - stack[r + 1].y);
  table.row_rules.assign(rows + 1, true);
  table.column_rules.assign(columns + 1, false);
  table.text_size = text_size;
  out = std::move(table);
  return true;
}

} // namespace

std::vector<RuleLine> rule_lines(std::span<const Ruling> rulings) {
  std::vector<Ruling> sorted;
  for (const Ruling& r : rulings) {
    if (r.kind == RulingKind::Horizontal) sorted.push_back(r);
  }
  // Sorting by position, then start, lets the loop below compare a ruling with the latest line
  // alone.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Ruling& a, const Ruling& b) {
    if (total_order_less(a.position, b.position)) return true;
    if (total_order_less(b.position, a.position)) return false;
    return total_order_less(a.start, b.start);
  });
  std::vector<RuleLine> out;
  for (const Ruling& r : sorted) {
    if (!out.empty()) {
      RuleLine& g = out.back();
      if (std::fabs(r.position - g.y) <= 2 && r.start <= g.pieces.back().end + 2 &&
          r.end >= g.pieces.front().start - 2) {
        const auto n = static_cast<double>(g.pieces.size());
        // A running mean, so the line's y shifts as pieces join: 100 and 101 give 100.5, and then
        // 102.4 still joins. It needs the count of pieces averaged so far, which is why merging
        // waits until grouping is done.
        g.y = (r.position + n * g.y) / (n + 1);
        g.pieces.push_back({r.start, r.end});
        continue;
      }
    }
    out.push_back({r.position, {{r.start, r.end}}});
  }
  for (RuleLine& line : out) {
    std::stable_sort(line.pieces.begin(), line.pieces.end(),
                     [](const RuleExtent& a, const RuleExtent& b) {
                       if (total_order_less(a.start, b.start)) return true;
                       if (total_order_less(b.start, a.start)) return false;
                       return total_order_less(a.end, b.end);
                     });
    std::vector<RuleExtent> merged;
    for (const RuleExtent& piece : line.pieces) {
      if (!merged.empty() && piece.start <= merged.back().end + 1) {
        // A piece may lie inside the one before it: 0..100 followed by 20..50 must keep the end at
        // 100.
        merged.back().end = std::fmax(merged.back().end, piece.end);
      } else {
        merged.push_back(piece);
      }
    }
    line.pieces = std::move(merged);
  }
  // The arguments are swapped to sort by falling y, which puts the top line first.
  std::stable_sort(out.begin(), out.end(),
                   [](const RuleLine& a, const RuleLine& b) { return total_order_less(b.y, a.y); });
  return out;
}

std::vector<Table> build_rules_only_tables(std::span<const Ruling> rulings,
                                           std::span<const TextLine> lines,
                                           std::span<const PaintedPath> paths) {
  std::vector<Ruling> horizontals;
  for (const Ruling& r : rulings) {
    if (r.kind == RulingKind::Horizontal) horizontals.push_back(r);
  }
  const std::vector<RuleLine> all_lines = rule_lines(horizontals);

  std::vector<double> ruling_ys, line_ys;
  for (const Ruling& r : horizontals)
    ruling_ys.push_back(r.position);
  for (const TextLine& line : lines)
    line_ys.push_back((line.y0 + line.y1) / 2);
  const KeyIndex ruling_index(std::move(ruling_ys));
  const KeyIndex line_index(std::move(line_ys));
  const StackInput input{horizontals, ruling_index, lines, line_index, paths};

  std::vector<Table> tables;
  // One budget for all stacks, so the total filling work is bounded however many there are.
  WorkBudget fill_budget{.limit = kRulesOnlyFillSteps};
  std::size_t first = 0;
  while (first < all_lines.size()) {
    std::size_t end = first + 1;
    // Takes the longest run it can, and stacks never share a line. For aligned lines at 700, 680,
    // 660, 500 and 480, the first three form a stack and the last two are too few.
    while (end < all_lines.size() && continues_stack(all_lines[end - 1], all_lines[end]))
      ++end;
    const std::size_t k = end - first;
    if (k >= kMinStack && k <= kMaxStack) {
      std::optional<Table> table;
      const std::span<const RuleLine> stack(all_lines.data() + first, k);
      // Tables found before the budget ran out are still returned.
      if (!stack_table(stack, input, fill_budget, table)) break;
      if (table) tables.push_back(std::move(*table));
    }
    // Moves past the whole run even when it gave no table; no shorter part of it is tried.
    first = end;
  }
  return tables;
}

} // namespace tolvex
