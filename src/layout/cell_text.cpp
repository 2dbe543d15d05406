/*
 * Turns the text runs of one cell into ordered lines of styled pieces, and finds the colour
 * painted under a box. Text is sorted by height, grouped into lines, sorted again along x, and
 * then spaced, trimmed and turned round for right-to-left scripts one line at a time. For fills,
 * one filter turns painted subpaths into shapes and one chooser picks among those offered to it.
 * The direct search offers every shape, while the index first narrows them to a height band around
 * the box's centre. Both offer shapes in paint order, which the chooser needs to settle repeated
 * fills.
 */
#include "layout/cell_text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/bidi.h"
#include "layout/limits.h"

namespace tolvex {

namespace {

// Code points from here on are East Asian scripts, whose runs stand closer
// together without a word space between them.
constexpr char32_t kEastAsianStart = 0x2E80;

char32_t first_code_point(std::string_view text) {
  std::size_t pos = 0;
  return next_code_point(text, pos);
}

// The last code point of a non-empty text; a broken sequence at the end reads
// as U+FFFD.
char32_t last_code_point(std::string_view text) {
  // An empty text would wrap this index round. pieces_of_line skips empty runs, so the line text
  // it passes here holds at least one byte.
  std::size_t start = text.size() - 1;
  // Steps back over UTF-8 continuation bytes, at most three because a sequence has at most four
  // bytes. For C3 A9 the scan starts at A9 and stops at C3.
  while (start > 0 && text.size() - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t pos = start;
  const char32_t c = next_code_point(text, pos);
  // Decoding that stops short of the end means stray bytes follow: for 'A' and a lone 0x80 it ends
  // at 1 of 2 bytes, so the answer is U+FFFD and not 'A'.
  return pos == text.size() ? c : kReplacementCharacter;
}

void trim_front_white_space(std::string& text) {
  std::size_t pos = 0;
  // Stays at the full size when no other character turns up, so a text of nothing but white space
  // is erased whole.
  std::size_t keep_from = text.size();
  while (pos < text.size()) {
    const std::size_t at = pos;
    if (!is_white_space(next_code_point(text, pos))) {
      keep_from = at;
      break;
    }
  }
  text.erase(0, keep_from);
}

// Scans forward, since White_Space characters can take several bytes, and remembers the end of the
// last character to keep. A blank text leaves that at 0 and becomes empty.
void trim_back_white_space(std::string& text) {
  std::size_t pos = 0;
  std::size_t keep_to = 0;
  while (pos < text.size()) {
    if (!is_white_space(next_code_point(text, pos))) keep_to = pos;
  }
  text.resize(keep_to);
}

// The text comes separately because it may have gained a leading space; the position and width
// stay those of the run.
CellRun cell_run_of(const TextRun& run, std::string text) {
  return {.text = std::move(text),
          .font = run.font_name.str(),
          .size = run.size,
          .x = run.x,
          .y = run.y,
          .width = run.width,
          .bold = run.bold,
          .italic = run.italic,
          .underline = run.underline,
          .colour = run.color};
}

// One line of runs, already in order along x, as trimmed pieces; empty when
// nothing but White_Space is left.
std::vector<CellRun> pieces_of_line(std::span<const TextRun* const> runs) {
  std::vector<CellRun> pieces;
  std::string line_text;
  bool have_end = false;
  double previous_end = 0;
  for (const TextRun* run : runs) {
    // An empty run must not move previous_end or reach the code point helpers, which need text.
    if (run->text.empty()) continue;
    std::string text = run->text;
    if (have_end) {
      const double gap = run->x - previous_end;
      const char32_t last = last_code_point(line_text);
      const char32_t first = first_code_point(text);
      // At size 10 a gap must exceed 1.8 between other scripts, but 9 when either neighbour is at
      // or past kEastAsianStart. At size 6 the first figure would be 1.08, so the floor of 1.6
      // applies.
      const double factor = (last >= kEastAsianStart || first >= kEastAsianStart) ? 0.9 : 0.18;
      if (gap > std::fmax(factor * run->size, 1.6) && !is_white_space(last) &&
          !is_white_space(first)) {
        text.insert(text.begin(), ' ');
      }
    }
    line_text += text;
    pieces.push_back(cell_run_of(*run, std::move(text)));
    previous_end = run->x + run->width;
    have_end = true;
  }

  // Blank pieces are removed until one with text leads the line, then the same is done from the
  // back. White space between pieces with text stays.
  while (!pieces.empty()) {
    trim_front_white_space(pieces.front().text);
    if (!pieces.front().text.empty()) break;
    pieces.erase(pieces.begin());
  }
  while (!pieces.empty()) {
    trim_back_white_space(pieces.back().text);
    if (!pieces.back().text.empty()) break;
    pieces.pop_back();
  }

  // One piece with right-to-left text is enough to reverse the whole line, and pieces without any
  // go through the reordering too.
  const bool rtl = std::any_of(pieces.begin(), pieces.end(),
                               [](const CellRun& piece) { return has_rtl(piece.text); });
  if (rtl) {
    std::reverse(pieces.begin(), pieces.end());
    for (CellRun& piece : pieces)
      piece.text = reorder_rtl_text(piece.text);
  }
  return pieces;
}

struct FillCandidate {
  Box box;
  std::uint64_t seq = 0;
  double area = 0;
  Rgb color;
};

// Each edge may differ by up to 1. A NaN edge matches nothing, itself included.
bool same_shape(const Box& a, const Box& b) {
  return std::fabs(a.x0 - b.x0) <= 1 && std::fabs(a.y0 - b.y0) <= 1 &&
         std::fabs(a.x1 - b.x1) <= 1 && std::fabs(a.y1 - b.y1) <= 1;
}

} // namespace

std::vector<std::vector<CellRun>> cell_text_from_runs(std::span<const TextRun> runs) {
  std::vector<const TextRun*> order;
  order.reserve(runs.size());
  for (const TextRun& run : runs)
    order.push_back(&run);
  // Larger y comes first because y grows up the page. The total order keeps the comparison
  // consistent even for NaN, and runs at equal positions keep their given order.
  std::stable_sort(order.begin(), order.end(), [](const TextRun* a, const TextRun* b) {
    if (total_order_key(a->y) != total_order_key(b->y)) return total_order_less(b->y, a->y);
    return total_order_less(a->x, b->x);
  });

  std::vector<std::vector<const TextRun*>> lines;
  for (const TextRun* run : order) {
    if (!lines.empty()) {
      const TextRun* first = lines.back().front();
      // Measured from the line's first run, not its latest, so small drops cannot chain. At size
      // 10 the tolerance is 6: after a run at y 100, one at 95 joins, but one at 92 starts a new
      // line.
      if (std::fabs(run->y - first->y) <= std::fmax(0.6 * first->size, 3)) {
        lines.back().push_back(run);
        continue;
      }
    }
    lines.push_back({run});
  }

  std::vector<std::vector<CellRun>> result;
  for (std::vector<const TextRun*>& line : lines) {
    // Within a line the runs are still ordered by height, so a slightly raised run would come
    // before its left neighbours without this second sort.
    std::stable_sort(line.begin(), line.end(),
                     by_total_order([](const TextRun* r) { return r->x; }));
    std::vector<CellRun> pieces = pieces_of_line(line);
    if (!pieces.empty()) result.push_back(std::move(pieces));
  }
  return result;
}

std::string cell_text_of_lines(std::span<const std::vector<CellRun>> lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    for (const CellRun& piece : lines[i])
      text += piece.text;
  }
  return text;
}

void fill_cell_text(TableCell& cell, std::span<const TextRun> runs) {
  // The lines must be set first, as the plain text is built from them.
  cell.lines = cell_text_from_runs(runs);
  cell.text = cell_text_of_lines(cell.lines);
}

namespace {

// A filled subpath that can lie under a box: a box of at least 4 by 4 points.
std::optional<FillShape> fill_shape(const PaintedPath& path, const Subpath& subpath) {
  if (subpath.segments.empty()) return std::nullopt;
  const Box box = subpath_bounds(subpath);
  // Written so that a NaN edge (a subpath of NaN points only) fails.
  if (!(box.x1 > box.x0 && box.y1 > box.y0)) return std::nullopt;
  const double w = box.x1 - box.x0;
  const double h = box.y1 - box.y0;
  if (!(w >= 4 && h >= 4)) return std::nullopt;
  // The area is that of the bounding box, not of the painted outline. Subpaths of one path share
  // its seq and colour.
  return FillShape{.x0 = box.x0,
                   .y0 = box.y0,
                   .x1 = box.x1,
                   .y1 = box.y1,
                   .seq = path.seq,
                   .area = w * h,
                   .color = path.fill_color};
}

// Picks the fill under one box from the shapes offered in paint order.
class FillChooser {
public:
  FillChooser(double x0, double y0, double x1, double y1) : x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}

  void offer(const FillShape& shape) {
    const Box box{.x0 = shape.x0, .y0 = shape.y0, .x1 = shape.x1, .y1 = shape.y1};
    // A NaN side of the box is open: it takes the shape's own edge, so that side never counts
    // against the shape.
    const double tx0 = std::isnan(x0_) ? box.x0 : x0_;
    const double tx1 = std::isnan(x1_) ? box.x1 : x1_;
    const double ty0 = std::isnan(y0_) ? box.y0 : y0_;
    const double ty1 = std::isnan(y1_) ? box.y1 : y1_;
    const double overlap_x = std::fmin(box.x1, tx1) - std::fmax(box.x0, tx0);
    const double overlap_y = std::fmin(box.y1, ty1) - std::fmax(box.y0, ty0);
    if (!(overlap_x > 0 && overlap_y > 0)) return;
    // A box 100 wide and 20 high needs an overlap of at least 60 by 17. Sides shorter than 1 are
    // measured as 1.
    if (!(overlap_x / std::fmax(tx1 - tx0, 1) >= 0.6)) return;
    if (!(overlap_y / std::fmax(ty1 - ty0, 1) >= 0.85)) return;

    FillCandidate candidate{.box = box, .seq = shape.seq, .area = shape.area, .color = shape.color};
    // Bounds the work of comparing each shape with all kept ones. Once the limit is reached,
    // shapes are kept without merging.
    if (comparisons_ < kFillMergeComparisons) {
      for (FillCandidate& entry : kept_) {
        ++comparisons_;
        if (!same_shape(entry.box, candidate.box)) continue;
        // On equal seq the shape offered later wins, as with two subpaths of one path. The whole
        // entry is replaced, so later shapes are compared with the newer box.
        if (candidate.seq >= entry.seq) entry = candidate;
        return;
      }
    }
    kept_.push_back(candidate);
  }

  std::optional<RegionFill> result() const {
    const FillCandidate* chosen = nullptr;
    for (const FillCandidate& entry : kept_) {
      // The strict comparison leaves the earliest kept entry in place when areas are equal.
      if (chosen == nullptr || total_order_less(entry.area, chosen->area)) chosen = &entry;
    }
    if (chosen == nullptr) return std::nullopt;
    const Rgb c = chosen->color;
    // Tested only after the choice, so a white shape inside a larger red one gives no fill instead
    // of the red behind it.
    if (c.red >= 250 && c.green >= 250 && c.blue >= 250) return std::nullopt;
    return RegionFill{.color = c, .x0 = chosen->box.x0, .x1 = chosen->box.x1};
  }

private:
  double x0_, y0_, x1_, y1_;
  std::vector<FillCandidate> kept_;
  std::size_t comparisons_ = 0;
};

std::uint32_t pack_fill(const std::optional<RegionFill>& fill) {
  if (!fill) return 0;
  // The lowest bit marks that a fill exists, so black packs to 1 and stays distinct from none.
  // Pure red gives 1 + 255 * 256 = 65281.
  return 1u | (std::uint32_t{fill->color.red} << 8) | (std::uint32_t{fill->color.green} << 16) |
         (std::uint32_t{fill->color.blue} << 24);
}

// Buckets of the shape index: about four shapes a bucket, at most this many.
constexpr std::size_t kMaxFillBuckets = 256;

} // namespace

std::optional<RegionFill> region_fill_color(std::span<const PaintedPath> paths, double x0,
                                            double y0, double x1, double y1) {
  FillChooser chooser(x0, y0, x1, y1);
  for (const PaintedPath& path : paths) {
    if (!path.fill) continue;
    for (const Subpath& subpath : path.subpaths) {
      if (const std::optional<FillShape> shape = fill_shape(path, subpath)) chooser.offer(*shape);
    }
  }
  return chooser.result();
}

// Copies the shapes that pass the same filter as the direct search, so queries do not need the
// paths again.
FillIndex::FillIndex(std::span<const PaintedPath> paths) {
  for (const PaintedPath& path : paths) {
    if (!path.fill) continue;
    for (const Subpath& subpath : path.subpaths) {
      if (std::optional<FillShape> shape = fill_shape(path, subpath)) shapes_.push_back(*shape);
    }
  }
  if (shapes_.empty()) return;
  bottom_ = shapes_.front().y0;
  double top = shapes_.front().y1;
  for (const FillShape& shape : shapes_) {
    bottom_ = std::fmin(bottom_, shape.y0);
    top = std::fmax(top, shape.y1);
  }
  // 3 shapes give one bucket, 100 give 25, and 2000 would give 500 but are held to 256.
  const std::size_t count = std::clamp<std::size_t>(shapes_.size() / 4, 1, kMaxFillBuckets);
  step_ = (top - bottom_) / static_cast<double>(count);
  if (!(step_ > 0) || !std::isfinite(step_)) {
    // All shapes share one height band (or the band is too wide to split).
    buckets_.assign(1, {});
    // Zero tells bucket_of to answer 0 without dividing.
    step_ = 0;
  } else {
    buckets_.assign(count, {});
  }
  // A shape is listed in every band it touches, so a query reads just one. With bottom 0 and bands
  // of 10, a shape from 10 to 35 goes into buckets 1 to 3. Rising indices keep paint order.
  for (std::uint32_t i = 0; i < shapes_.size(); ++i) {
    const std::size_t first = bucket_of(shapes_[i].y0);
    const std::size_t last = bucket_of(shapes_[i].y1);
    for (std::size_t b = first; b <= last; ++b)
      buckets_[b].push_back(i);
  }
}

std::size_t FillIndex::bucket_of(double y) const {
  if (step_ == 0) return 0;
  const double slot = std::floor((y - bottom_) / step_);
  // The topmost edge lands one past the end and is pulled back: with ten bands of 10 from 0, y =
  // 100 gives slot 10 and so bucket 9.
  return std::min(saturating_cast<std::size_t>(slot), buckets_.size() - 1);
}

std::optional<RegionFill> FillIndex::region_fill_color(double x0, double y0, double x1,
                                                       double y1) const {
  FillChooser chooser(x0, y0, x1, y1);
  const double cx = (x0 + x1) / 2;
  const double cy = (y0 + y1) / 2;
  if (!std::isfinite(cx) || !std::isfinite(cy)) {
    // An open or infinite box: every shape is a candidate.
    for (const FillShape& shape : shapes_)
      chooser.offer(shape);
    return chooser.result();
  }
  // A shape covering 0.6 of the box's width and 0.85 of its height covers its
  // centre, so the shapes around the centre are the only candidates.
  if (buckets_.empty() || cy < bottom_) return chooser.result();
  // For a box from 0 to 10, a shape covering 6 of it must start by 4 and end no earlier than 6, so
  // it holds the centre 5. Shapes that pass this test still face the chooser's coverage limits.
  for (std::uint32_t i : buckets_[bucket_of(cy)]) {
    const FillShape& shape = shapes_[i];
    if (shape.x0 <= cx && cx <= shape.x1 && shape.y0 <= cy && cy <= shape.y1) chooser.offer(shape);
  }
  return chooser.result();
}

std::uint32_t FillIndex::region_fill_color_packed(double x0, double y0, double x1,
                                                  double y1) const {
  return pack_fill(region_fill_color(x0, y0, x1, y1));
}

std::uint32_t region_fill_color_packed(std::span<const PaintedPath> paths, double x0, double y0,
                                       double x1, double y1) {
  return pack_fill(region_fill_color(paths, x0, y0, x1, y1));
}

} // namespace tolvex
