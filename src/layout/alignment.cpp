/*
 * Decides the alignment of table text from positions alone. A column is first judged by how
 * closely the left ends, right ends and centres of its cells line up. When none of them stands
 * out, each cell with visible text votes by the gaps between that text and its boundaries, and a
 * clear majority decides. The result can still be no decision, which the caller has to handle.
 */
#include "layout/alignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// Within this distance of the column's median an end or centre lines up.
constexpr double kLineUpTolerance = 2.5;

// Keeps an alignment code with its spread, so that sorting by spread also ranks the codes.
struct Spread {
  std::uint8_t code = kAlignNone;
  double spread = 0;
};

// The share of the values within the tolerance of their upper median, and their
// spread; sorts the values.
void measure(std::vector<double>& values, double& ratio, double& spread) {
  std::stable_sort(values.begin(), values.end(), total_order_less);
  // For 10, 11, 50 and 52 the median is 50, the ratio 2 / 4 and the spread 42. The list must not
  // be empty, or at() throws.
  const double median = values.at(values.size() / 2);
  std::size_t near = 0;
  for (double v : values) {
    if (std::fabs(v - median) <= kLineUpTolerance) ++near;
  }
  ratio = static_cast<double>(near) / static_cast<double>(values.size());
  spread = values.back() - values.front();
}

} // namespace

std::optional<TextExtent> text_extent(std::span<const TextRun> runs) {
  std::optional<TextExtent> extent;
  for (const TextRun& run : runs) {
    if (is_blank(run.text)) continue;
    const double end = run.x + run.width;
    if (!extent) {
      extent = TextExtent{run.x, end};
    } else {
      extent->x0 = std::fmin(extent->x0, run.x);
      extent->x1 = std::fmax(extent->x1, end);
    }
  }
  return extent;
}

std::uint8_t classify_column(std::span<const TextExtent> extents) {
  const std::size_t n = extents.size();
  if (n < 2) return kAlignNone;
  std::vector<double> lefts, rights, centres;
  lefts.reserve(n);
  rights.reserve(n);
  centres.reserve(n);
  for (const TextExtent& e : extents) {
    lefts.push_back(e.x0);
    rights.push_back(e.x1);
    centres.push_back((e.x0 + e.x1) * 0.5);
  }
  double l = 0, r = 0, c = 0;
  double l_spread = 0, r_spread = 0, c_spread = 0;
  measure(lefts, l, l_spread);
  measure(rights, r, r_spread);
  measure(centres, c, c_spread);

  // The winner must lead both others by a margin: cells of equal width line up in all three ways,
  // so none wins here.
  if (r >= 0.75 && r > l + 0.05 && r > c + 0.05) return kAlignRight;
  if (l >= 0.75 && l > r + 0.05 && l > c + 0.05) return kAlignLeft;
  if (c >= 0.75 && c > l + 0.05 && c > r + 0.05) return kAlignCentre;

  std::array<Spread, 3> spreads{
      {{kAlignLeft, l_spread}, {kAlignRight, r_spread}, {kAlignCentre, c_spread}}};
  std::stable_sort(spreads.begin(), spreads.end(), [](const Spread& a, const Spread& b) {
    return total_order_less(a.spread, b.spread);
  });
  // Settles close cases by spread: with 0.5, 2 and 2.4 every ratio is 1, but 2 exceeds 0.5 + 1, so
  // the first code wins.
  if (spreads[0].spread <= 3 && spreads[1].spread > spreads[0].spread + 1) return spreads[0].code;
  return kAlignNone;
}

std::uint8_t cell_alignment(std::span<const TextRun> runs, double left, double right) {
  const double w = right - left;
  // Written as a negation so that a NaN width also ends here.
  if (!(w > 0)) return kAlignLeft;
  const std::optional<TextExtent> extent = text_extent(runs);
  if (!extent) return kAlignLeft;
  // Text that sticks out past a boundary counts as a gap of 0.
  const double gap_left = std::fmax(extent->x0 - left, 0);
  const double gap_right = std::fmax(right - extent->x1, 0);
  // In a cell 100 wide, text from 20 to 76 leaves gaps of 20 and 24 and is centred; text from 40
  // to 96 leaves 40 and 4 and is right-aligned below.
  if (gap_right > 0.08 * w && gap_left > 0.08 * w && std::fabs(gap_left - gap_right) <= 0.06 * w) {
    return kAlignCentre;
  }
  if (gap_right <= 0.06 * w && gap_left > 0.12 * w) return kAlignRight;
  return kAlignLeft;
}

std::uint8_t majority_alignment(std::span<const std::uint8_t> votes) {
  std::size_t l = 0, c = 0, r = 0;
  for (std::uint8_t vote : votes) {
    if (vote == kAlignLeft)
      ++l;
    else if (vote == kAlignCentre)
      ++c;
    else if (vote == kAlignRight)
      ++r;
  }
  const std::size_t v = l + c + r;
  // Whole numbers keep the limit exact: 3 of 5 votes compare 30 with 30 and pass.
  if (v == 0 || std::max({l, c, r}) * 10 < v * 6) return kAlignNone;
  if (r >= std::max(l, c)) return kAlignRight;
  if (c >= l) return kAlignCentre;
  return kAlignLeft;
}

std::uint8_t column_alignment(std::span<const TextExtent> extents,
                              std::span<const AlignmentVoter> voters) {
  const std::uint8_t classified = classify_column(extents);
  if (classified != kAlignNone) return classified;
  std::vector<std::uint8_t> votes;
  for (const AlignmentVoter& voter : voters) {
    // cell_alignment answers left for a cell without visible text, so blank cells are skipped to
    // keep them from swaying the vote.
    if (!text_extent(voter.runs)) continue;
    votes.push_back(cell_alignment(voter.runs, voter.left, voter.right));
  }
  return majority_alignment(votes);
}

} // namespace tolvex
