/*
 * Turns a text line into spans ready for output, and looks up the coloured box behind a line or
 * run. The box index sorts its boxes by area and spreads them over height bands, so a lookup reads
 * one band plus the boxes that no band could take and stops at the first match. The line builder
 * first settles the median baseline, the size and the outermost runs with visible text, because
 * each span is measured against them. Rules and boxes come from one shared set of page
 * decorations, whose rule index has a search budget that the lines styled with it use up together.
 */
#include "word/styled_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {
namespace {

// Height bands of a box index: enough to keep the boxes met per query near the
// query, few enough that a tall box costs little to enter.
constexpr std::size_t kMaxBands = 256;
// The largest tolerance a query may use; boxes are entered in the bands this
// far beyond their edges.
constexpr double kMaxTolerance = 2;

// Tolerances and area shares of the two shading tests.
constexpr double kLineTolerance = 2;
constexpr double kLineAreaShare = 0.8;
// Must not exceed kMaxTolerance, or each run lookup walks the whole box list instead of one band.
constexpr double kRunTolerance = 1.5;

// Signed: a box with just one pair of edges swapped gets a negative area, sorts to the front and
// fails the positive minimum area both lookups ask for.
double box_area(double x0, double y0, double x1, double y1) { return (x1 - x0) * (y1 - y0); }

} // namespace

ShadedBoxIndex::ShadedBoxIndex(std::span<const ShadedBox> boxes) {
  entries_.reserve(boxes.size());
  for (const ShadedBox& box : boxes) {
    entries_.push_back({box, box_area(box.x0, box.y0, box.x1, box.y1)});
  }
  // Smallest first, so that the first box a query accepts is its answer.
  std::stable_sort(entries_.begin(), entries_.end(),
                   by_total_order([](const Entry& entry) { return entry.area; }));

  // With no box of finite height, low stays above high, no bands are made and every entry goes to
  // the unbanded list.
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  for (const Entry& entry : entries_) {
    const ShadedBox& box = entry.box;
    if (!std::isfinite(box.y0) || !std::isfinite(box.y1)) continue;
    low = std::fmin(low, std::fmin(box.y0, box.y1) - kMaxTolerance);
    high = std::fmax(high, std::fmax(box.y0, box.y1) + kMaxTolerance);
  }
  const double range = high - low;
  const bool banded = low <= high && std::isfinite(range);
  const std::size_t band_count =
      banded ? std::clamp<std::size_t>(entries_.size(), 1, kMaxBands) : 0;
  bands_.resize(band_count);
  band_low_ = banded ? low : 0;
  // Four boxes spanning heights 2 to 98 give low 0, high 100 and four bands of 25. The fallback of
  // 1 keeps band_of from dividing by zero.
  band_height_ = banded && range > 0 ? range / static_cast<double>(band_count) : 1;

  // Entries are visited by ascending area, so each band's list and the unbanded list ascend too,
  // which the merged walk in smallest_around relies on. With the bands of 25 above, a box from 30
  // to 60 is entered from 28 to 62, in bands 1 and 2.
  for (std::size_t e = 0; e < entries_.size(); ++e) {
    const ShadedBox& box = entries_[e].box;
    if (!banded || !std::isfinite(box.y0) || !std::isfinite(box.y1)) {
      unbanded_.push_back(e);
      continue;
    }
    const std::size_t first = band_of(std::fmin(box.y0, box.y1) - kMaxTolerance);
    const std::size_t last = band_of(std::fmax(box.y0, box.y1) + kMaxTolerance);
    for (std::size_t b = first; b <= last; ++b)
      bands_[b].push_back(e);
  }
}

// Needs at least one band. The top edge of the range computes to one past the last band, and the
// clamp brings it back.
std::size_t ShadedBoxIndex::band_of(double y) const {
  const double position = std::floor((y - band_low_) / band_height_);
  const auto band = saturating_cast<std::int64_t>(position);
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(band, 0, static_cast<std::int64_t>(bands_.size()) - 1));
}

std::optional<Rgb> ShadedBoxIndex::smallest_around(double x0, double y0, double x1, double y1,
                                                   double tolerance, double min_area) const {
  auto accepts = [&](const Entry& entry) {
    const ShadedBox& box = entry.box;
    return box.x0 <= x0 + tolerance && box.x1 >= x1 - tolerance && box.y0 <= y0 + tolerance &&
           box.y1 >= y1 - tolerance && entry.area >= min_area;
  };
  // Any box that holds the query reaches its middle height within the
  // tolerance; a query the bands cannot place looks at every box.
  const double middle = (y0 + y1) / 2;
  const bool placed = y0 <= y1 && std::isfinite(middle) && tolerance >= 0 &&
                      tolerance <= kMaxTolerance && !bands_.empty();
  if (!placed) {
    for (const Entry& entry : entries_)
      if (accepts(entry)) return entry.box.color;
    return std::nullopt;
  }

  // A middle beyond the bands falls into the nearest one, which holds every
  // box that could reach it.
  const std::vector<std::size_t>& band = bands_[band_of(middle)];
  // Both lists ascend in entry order: walk them merged, smallest box first.
  std::size_t i = 0;
  // An entry is in a band or in the unbanded list, not both, so the smaller index is always the
  // next smallest box.
  std::size_t j = 0;
  while (i < band.size() || j < unbanded_.size()) {
    std::size_t e;
    if (j >= unbanded_.size() || (i < band.size() && band[i] < unbanded_[j])) {
      e = band[i++];
    } else {
      e = unbanded_[j++];
    }
    if (accepts(entries_[e])) return entries_[e].box.color;
  }
  return std::nullopt;
}

StyledLine build_styled_line(const TextLine& line, double body_size,
                             std::span<const RuleSegment> rules, std::span<const ShadedBox> boxes) {
  return build_styled_line(line, body_size, PageDecorations(rules, boxes));
}

StyledLine build_styled_line(const TextLine& line, double body_size,
                             const PageDecorations& decorations) {
  StyledLine styled;
  styled.line = line;

  if (line.runs.empty()) {
    styled.baseline = line.y0;
  } else {
    std::vector<double> baselines;
    baselines.reserve(line.runs.size());
    for (const TextRun& run : line.runs)
      baselines.push_back(run.y);
    std::stable_sort(baselines.begin(), baselines.end(), total_order_less);
    // With an even count this is the upper of the two middle values: baselines 100 and 103 give
    // 103.
    styled.baseline = baselines[baselines.size() / 2];
  }
  styled.size = std::fmax(line.size, 1);

  std::optional<std::size_t> first_non_blank;
  std::optional<std::size_t> last_non_blank;
  // Both stay empty when all runs are blank, and build_styled_span then neither drops nor trims by
  // position.
  for (std::size_t i = 0; i < line.runs.size(); ++i) {
    if (is_blank(line.runs[i].text)) continue;
    if (!first_non_blank) first_non_blank = i;
    last_non_blank = i;
  }

  const StyledLineContext context{
      .baseline = styled.baseline,
      .size = styled.size,
      .decoration_limit = std::fmax(line.x1 - line.x0, 1) * 1.2 + 4,
      .decorations = decorations,
  };
  for (std::size_t i = 0; i < line.runs.size(); ++i) {
    if (auto span = build_styled_span(line.runs[i], i, first_non_blank, last_non_blank, context))
      styled.spans.push_back(std::move(*span));
  }

  const double line_area = box_area(line.x0, line.y0, line.x1, line.y1);
  styled.background = decorations.boxes.smallest_around(
      line.x0, line.y0, line.x1, line.y1, kLineTolerance, kLineAreaShare * std::fmax(line_area, 1));
  styled.large = styled.size > 1.15 * body_size;
  return styled;
}

std::optional<StyledSpan> build_styled_span(const TextRun& run, std::size_t index,
                                            std::optional<std::size_t> first_non_blank,
                                            std::optional<std::size_t> last_non_blank,
                                            const StyledLineContext& context) {
  if (first_non_blank && index < *first_non_blank) return std::nullopt;
  if (last_non_blank && index > *last_non_blank) return std::nullopt;

  std::string_view text = run.text;
  if (first_non_blank && index == *first_non_blank) {
    // The offset arithmetic needs the trimmed view to point into the same text. A line's only
    // visible run passes both trims: " Total " becomes "Total ", then "Total".
    const std::string_view trimmed = trim_white_space(text);
    text = text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
  }
  if (last_non_blank && index == *last_non_blank) {
    const std::string_view trimmed = trim_white_space(text);
    text = text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
  }
  if (text.empty()) return std::nullopt;

  StyledSpan span;
  span.run = run;
  span.run.text = std::string(text);

  const RuleDecorations found = detect_rule_decorations(
      run.x, run.width, run.y, run.size, context.decorations.rules, context.decoration_limit);
  span.underline = found.underline;
  span.strike = found.strike;

  const double s = context.size;
  const double shift = run.y - context.baseline;
  // Both tests must hold, so a full-size run off the baseline gets no shift. At line size 12, a
  // run of size 8 lying 5 higher passes (8 <= 11.4, 5 > 2.16) and keeps a shift of 5.
  if (run.size <= 0.95 * s && std::fabs(shift) > 0.18 * s) span.baseline_shift = shift;

  const double bx0 = run.x;
  const double bx1 = run.x + run.width;
  // The height follows the line's size, not the run's: at size 12 and baseline 100 the box spans
  // 97 to 110.2. The edges may miss by the tolerance, but the shading box must have at least this
  // full area.
  const double by0 = run.y - 0.25 * s;
  const double by1 = run.y + 0.85 * s;
  span.highlight = context.decorations.boxes.smallest_around(
      bx0, by0, bx1, by1, kRunTolerance, std::fmax(box_area(bx0, by0, bx1, by1), 1));
  return span;
}

} // namespace tolvex
