// Text lines from a page's text runs.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/bidi.h"
#include "layout/layout.h"

namespace tolvex {

namespace {

// ---- Runs painted twice ---------------------------------------------------------

// What two copies of one run share; position, width, explicit spacing and
// underline are not part of it.
struct DuplicateKey {
  std::string_view text;
  std::string_view font;
  std::int64_t size = 0;
  std::int64_t char_spacing = 0;
  std::int64_t horizontal_scale = 0;
  std::int64_t angle = 0;
  bool bold = false;
  bool italic = false;
  Rgb color;

  friend bool operator==(const DuplicateKey&, const DuplicateKey&) = default;
};

std::int64_t hundredths(double value) { return round_ties_away_to<std::int64_t>(value * 100); }

DuplicateKey duplicate_key(const TextRun& run) {
  return {.text = run.text,
          .font = run.font_name,
          .size = hundredths(run.size),
          .char_spacing = hundredths(run.char_spacing),
          .horizontal_scale = hundredths(run.horizontal_scale),
          .angle = hundredths(run.angle),
          .bold = run.bold,
          .italic = run.italic,
          .color = run.color};
}

// Kept runs of one key are filed in square cells of 16 points. Everything
// within the largest tolerance (2) of a run lies in its own cell or the
// neighbour on the nearer side, in each direction, so a run is compared only
// with the kept runs of at most four cells instead of every run of its key. A
// neighbour is looked at only when the run lies within its tolerance and a
// margin of half a point of the border: a kept run beyond the border lies
// further away than that. The answer is the same: "some kept run lies within
// tolerance".
constexpr double kDuplicateCell = 16.0;
constexpr double kBorderMargin = 0.5;

std::uint64_t splitmix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

struct Cell {
  double index = 0;     // floor(coordinate / cell) + 0.0
  double neighbour = 0; // the adjacent cell on the nearer side
  bool border = false;  // the neighbour may hold a run within tolerance
};

Cell cell_of(double coordinate, double tolerance) {
  const double index = std::floor(coordinate / kDuplicateCell) + 0.0;
  const double offset = coordinate - index * kDuplicateCell;
  const bool lower = offset < kDuplicateCell / 2;
  const double gap = lower ? offset : kDuplicateCell - offset;
  return {index, (lower ? index - 1 : index + 1) + 0.0, !(gap > tolerance + kBorderMargin)};
}

constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);

// How far along its own baseline a copy of a run may lie from it and still be
// the same string painted again: less than half its advance (at least 0.5). A
// copy further on is the next glyph of a word set glyph by glyph (the second
// "l" of "ll", the second yod of a Hebrew word), which must stay.
bool within_own_advance(const TextRun& kept, const TextRun& run) {
  const double radians = run.angle * kRadiansPerDegree;
  const double along = std::isfinite(radians) ? (run.x - kept.x) * std::cos(radians) +
                                                    (run.y - kept.y) * std::sin(radians)
                                              : run.x - kept.x;
  return std::fabs(along) < std::fmax(0.5 * std::fabs(run.width), 0.5);
}

// A hash of a run's duplicate key: equal keys hash alike, and keys that differ
// only in their rounded numbers (copies of one text at one place in many sizes
// or spacings) hash apart, so that no cell's chain gathers runs of many keys.
// The font name's hash is kept while consecutive runs share its text.
class DuplicateKeyHasher {
public:
  std::uint64_t operator()(const DuplicateKey& key) {
    if (key.font.data() != font_.data() || key.font.size() != font_.size()) {
      font_ = key.font;
      font_hash_ = std::hash<std::string_view>()(key.font);
    }
    constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ULL;
    std::uint64_t h = (std::hash<std::string_view>()(key.text) ^ font_hash_) * kOdd;
    for (const std::int64_t v : {key.size, key.char_spacing, key.horizontal_scale, key.angle})
      h = splitmix(h ^ static_cast<std::uint64_t>(v));
    const std::uint64_t flags =
        (key.bold ? 1u : 0u) | (key.italic ? 2u : 0u) | (std::uint64_t{key.color.red} << 8) |
        (std::uint64_t{key.color.green} << 16) | (std::uint64_t{key.color.blue} << 24);
    return splitmix(h ^ flags);
  }

private:
  std::string_view font_;
  std::uint64_t font_hash_ = std::hash<std::string_view>()({});
};

// The cells of kept runs: an open-addressing table keyed by a 64-bit hash of
// the key hash and the cell's two indices, each entry holding the last run
// filed there (earlier ones follow through `previous`). Cells whose hashes
// collide share an entry; that only lengthens the walk, which compares the
// positions and keys themselves. The table doubles when half full, so it grows
// with the cells in use, not with the runs. A bit per cell hash, eight times as
// many bits as runs and small enough to stay in the cache, answers most
// lookups of cells where nothing was filed without a probe.
class DuplicateCells {
public:
  explicit DuplicateCells(std::size_t runs)
      : slots_(kFirstSlots), mask_(kFirstSlots - 1),
        filter_(std::bit_ceil(std::max<std::size_t>(runs / 8, 1))),
        filter_shift_(64 - std::countr_zero(filter_.size() * 64)) {}

  static std::uint64_t cell_hash(std::uint64_t key, double cx, double cy) {
    return splitmix(key ^ std::bit_cast<std::uint64_t>(cx) * 0xc2b2ae3d27d4eb4fULL ^
                    std::rotl(std::bit_cast<std::uint64_t>(cy), 32) * 0x165667b19e3779f9ULL);
  }

  // The last run filed under the cell hash, or kNoRun.
  std::size_t find(std::uint64_t h) const {
    if (!filtered(h)) return kNoRun;
    for (std::size_t at = static_cast<std::size_t>(h) & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.last == kNoRun) return kNoRun;
      if (slot.hash == h) return slot.last;
    }
  }

  // Files `run` under the cell hash; gives the run filed there before it, or
  // kNoRun.
  std::size_t file(std::uint64_t h, std::size_t run) {
    const std::size_t bit = filter_bit(h);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    for (std::size_t at = static_cast<std::size_t>(h) & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.last == kNoRun) {
        slot = {h, run};
        if (++used_ * 2 > slots_.size()) grow();
        return kNoRun;
      }
      if (slot.hash == h) return std::exchange(slot.last, run);
    }
  }

private:
  static constexpr std::size_t kFirstSlots = 256;

  struct Slot {
    std::uint64_t hash = 0;
    std::size_t last = kNoRun;
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.last == kNoRun) continue;
      std::size_t at = static_cast<std::size_t>(slot.hash) & mask_;
      while (slots_[at].last != kNoRun)
        at = (at + 1) & mask_;
      slots_[at] = slot;
    }
  }

  // The filter takes the hash's high bits, the slots its low ones.
  std::size_t filter_bit(std::uint64_t h) const {
    return static_cast<std::size_t>(h >> filter_shift_);
  }
  bool filtered(std::uint64_t h) const {
    const std::size_t bit = filter_bit(h);
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
  }

  std::vector<Slot> slots_;
  std::size_t mask_;
  std::size_t used_ = 0;
  std::vector<std::uint64_t> filter_;
  int filter_shift_;
};

// Drops every run that an earlier kept run with the same key lies within
// min(2, max(0.5, size / 4)) of, in both coordinates, and within half its
// advance along the baseline; the rest keep their order.
void drop_duplicate_runs(std::vector<TextRun>& runs) {
  if (runs.size() < 2) return;
  DuplicateCells cells(runs.size());
  DuplicateKeyHasher hasher;
  std::vector<std::size_t> previous(runs.size(), kNoRun);
  std::vector<bool> keep(runs.size(), true);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    // A run at a position that is not finite never lies within tolerance of
    // anything, and nothing lies within tolerance of it.
    if (!std::isfinite(run.x) || !std::isfinite(run.y)) continue;
    const DuplicateKey key = duplicate_key(run);
    const std::uint64_t key_hash = hasher(key);
    // A run of NaN size is only filed, never compared.
    const double tol = std::min(2.0, std::max(0.5, 0.25 * run.size));
    const Cell cx = cell_of(run.x, tol);
    const Cell cy = cell_of(run.y, tol);
    if (!std::isnan(run.size)) {
      auto near = [&](double x_cell, double y_cell) {
        for (std::size_t k = cells.find(DuplicateCells::cell_hash(key_hash, x_cell, y_cell));
             k != kNoRun; k = previous[k]) {
          if (std::fabs(runs[k].x - run.x) <= tol && std::fabs(runs[k].y - run.y) <= tol &&
              within_own_advance(runs[k], run)) {
            if (duplicate_key(runs[k]) == key) return true;
          }
        }
        return false;
      };
      if (near(cx.index, cy.index) || (cx.border && near(cx.neighbour, cy.index)) ||
          (cy.border && near(cx.index, cy.neighbour)) ||
          (cx.border && cy.border && near(cx.neighbour, cy.neighbour))) {
        keep[i] = false;
        continue;
      }
    }
    previous[i] = cells.file(DuplicateCells::cell_hash(key_hash, cx.index, cy.index), i);
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!keep[i]) continue;
    if (out != i) runs[out] = std::move(runs[i]);
    ++out;
  }
  runs.resize(out);
}

// ---- Rows and segments --------------------------------------------------------------

bool is_unrotated(double angle) { return std::fabs(angle) < kUnrotatedAngle; }

// How far a run's baseline may lie from a row's first run: 0.45 of its size,
// at most 6 and at least 2 (6 for a NaN size).
double row_clamp(double size) { return std::fmax(std::fmin(0.45 * size, 6.0), 2.0); }

// Runs are sorted and split through their indices, so that the records
// themselves move only once, into their line.
using RunIndices = std::vector<std::size_t>;

// Sorts `indices` by the float key of each run (stable, total order).
template <class Key>
void sort_by_key(RunIndices& indices, const std::vector<TextRun>& runs, Key key) {
  std::vector<std::pair<std::int64_t, std::size_t>> keyed;
  keyed.reserve(indices.size());
  for (std::size_t index : indices)
    keyed.emplace_back(total_order_key(key(runs[index])), index);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i)
    indices[i] = keyed[i].second;
}

// Splits runs, already sorted by `position`, into rows: a run joins the last row
// when its position lies within row_clamp of that row's first run. Each row is
// a range of `sorted`.
template <class Position>
std::vector<std::span<const std::size_t>> form_rows(std::span<const std::size_t> sorted,
                                                    const std::vector<TextRun>& runs,
                                                    Position position) {
  std::vector<std::span<const std::size_t>> rows;
  double row_start = 0;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const TextRun& run = runs[sorted[i]];
    const double p = position(run);
    if (i > 0 && std::fabs(row_start - p) <= row_clamp(run.size)) continue;
    if (i > 0) rows.push_back(sorted.subspan(begin, i - begin));
    row_start = p;
    begin = i;
  }
  if (!sorted.empty()) rows.push_back(sorted.subspan(begin));
  return rows;
}

std::vector<TextRun> take_runs(std::vector<TextRun>& runs, std::span<const std::size_t> indices) {
  std::vector<TextRun> taken;
  taken.reserve(indices.size());
  for (std::size_t index : indices)
    taken.push_back(std::move(runs[index]));
  return taken;
}

// Rearranges the runs in place so that position i holds what stood at
// `order[i]`; `order` is a permutation of the positions. Following its cycles
// moves each record once and needs no second array of records; positions that
// keep their record are not touched.
void permute_runs(std::vector<TextRun>& runs, const RunIndices& order) {
  std::vector<bool> done(runs.size(), false);
  for (std::size_t start = 0; start < runs.size(); ++start) {
    if (done[start]) continue;
    if (order.at(start) == start) {
      done[start] = true;
      continue;
    }
    TextRun held = std::move(runs[start]);
    std::size_t at = start;
    for (;;) {
      done[at] = true;
      const std::size_t from = order.at(at);
      if (from == start) {
        runs[at] = std::move(held);
        break;
      }
      runs[at] = std::move(runs[from]);
      at = from;
    }
  }
}

// Keeps the runs at `indices`, in that order, in the vector itself, so that a
// page's largest row becomes its line without a second copy of its runs. The
// other runs must have been taken already, so where they go does not matter:
// runs beyond the row's length stay in place unless the row needs them, and
// trade places with the front positions the row does not need.
std::vector<TextRun> keep_runs(std::vector<TextRun> runs, std::span<const std::size_t> indices) {
  const std::size_t kept = indices.size();
  RunIndices order(runs.size());
  std::vector<bool> used(runs.size(), false);
  for (std::size_t i = 0; i < kept; ++i) {
    order[i] = indices[i];
    used.at(indices[i]) = true;
  }
  // As many front positions are not sources as back positions are.
  RunIndices free_front;
  for (std::size_t i = 0; i < kept; ++i) {
    if (!used[i]) free_front.push_back(i);
  }
  for (std::size_t i = kept; i < runs.size(); ++i) {
    if (used[i]) {
      if (free_front.empty()) throw std::logic_error("keep_runs: a run index repeats");
      order[i] = free_front.back();
      free_front.pop_back();
    } else {
      order[i] = i;
    }
  }
  permute_runs(runs, order);
  runs.resize(kept);
  return runs;
}

// Stable sort of runs by a float key (total order) through their indices: no
// buffer of records, and none of the work when they are in order already.
template <class Key> void sort_runs(std::vector<TextRun>& runs, Key key) {
  const auto less = by_total_order(key);
  if (std::is_sorted(runs.begin(), runs.end(), less)) return;
  RunIndices order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  sort_by_key(order, runs, key);
  permute_runs(runs, order);
}

// ---- Line text ------------------------------------------------------------------------

// Combining marks alone: a mark that its producer set on its own, over the
// glyph before it.
bool only_combining_marks(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_combining_mark(next_code_point(text, pos))) return false;
  }
  return true;
}

// The text of runs ordered along the line: a space goes in where a run starts
// more than `gap` after the previous run with text ended. `start(run)` is the
// run's position along the line. A run of combining marks alone belongs to the
// glyph it is set over: no space goes in before it, and the next gap is still
// measured from the end of the run before it.
template <class Start>
std::string line_text(const std::vector<TextRun>& runs, double gap, Start start) {
  std::string text;
  std::string cleaned; // one buffer for every run's cleaned text
  std::optional<double> prev_end;
  for (const TextRun& run : runs) {
    cleaned.clear();
    append_clean_run_text(cleaned, run.text);
    if (cleaned.empty()) continue;
    const double at = start(run);
    const bool marks = prev_end && only_combining_marks(cleaned);
    if (prev_end && !marks && !text.empty() && !ends_with_white_space(text) &&
        !starts_with_white_space(cleaned) && at - *prev_end > gap) {
      text.push_back(' ');
    }
    text += cleaned;
    if (!marks) prev_end = at + run.width;
  }
  return std::string(trim_white_space(text));
}

double largest_size(const std::vector<TextRun>& runs) {
  double largest = 0;
  for (const TextRun& run : runs)
    largest = std::fmax(largest, run.size);
  return largest;
}

} // namespace

std::string clean_run_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_clean_run_text(out, text);
  return out;
}

void append_clean_run_text(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x09 || byte == 0x0A || byte == 0x0D) {
      out.push_back(' ');
    } else if (byte < 0x20 || byte == 0x7F) {
      // removed
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i; // U+0080..U+009F
    } else {
      out.push_back(text[i]);
    }
  }
}

std::optional<TextLine> build_horizontal_line(std::vector<TextRun> runs) {
  sort_runs(runs, [](const TextRun& r) { return r.x; });
  const double g = largest_size(runs);
  std::string text =
      line_text(runs, std::max(0.18 * g, 1.0), [](const TextRun& run) { return run.x; });
  if (text.empty()) return std::nullopt;

  TextLine line;
  line.text = std::move(text);
  line.size = std::max(g, 1.0);
  const double baseline = runs.front().y;
  double x0 = runs.front().x;
  for (const TextRun& run : runs)
    x0 = std::fmin(x0, run.x);
  double right = -std::numeric_limits<double>::infinity();
  for (const TextRun& run : runs)
    right = std::fmax(right, run.x + run.width);
  line.x0 = x0;
  line.x1 = std::fmax(right, x0 + 1);
  line.y0 = baseline - 0.25 * line.size;
  line.y1 = baseline + 0.85 * line.size;
  line.angle = 0;
  line.runs = std::move(runs);
  return line;
}

std::optional<TextLine> build_rotated_line(std::vector<TextRun> runs, double angle, double cos,
                                           double sin) {
  auto along = [cos, sin](const TextRun& run) { return run.x * cos + run.y * sin; };
  sort_runs(runs, along);
  const double t = std::fmax(1.0, largest_size(runs));
  std::string text = line_text(runs, std::max(0.18 * t, 1.0), along);
  if (text.empty()) return std::nullopt;

  // u = (cos, sin) runs along the line, n = (-sin, cos) towards the top of the text.
  // Edges no corner lands on (NaN coordinates) stay infinite.
  PointBounds box(Box::inverted());
  for (const TextRun& run : runs) {
    for (double w : {0.0, run.width}) {
      for (double h : {-0.25 * t, 0.85 * t}) {
        box.add(run.x + w * cos - h * sin, run.y + w * sin + h * cos);
      }
    }
  }
  TextLine line;
  line.text = std::move(text);
  line.x0 = box.x0;
  line.y0 = box.y0;
  line.x1 = std::fmax(box.x1, box.x0 + 1);
  line.y1 = std::fmax(box.y1, box.y0 + 1);
  line.size = t;
  line.angle = angle;
  line.runs = std::move(runs);
  return line;
}

std::optional<TextLine> build_text_line(std::vector<TextRun> runs) {
  if (!runs.empty() && std::fabs(runs.front().angle) >= kUnrotatedAngle) {
    const double angle = runs.front().angle;
    const double radians = angle * kRadiansPerDegree;
    return build_rotated_line(std::move(runs), angle, std::cos(radians), std::sin(radians));
  }
  return build_horizontal_line(std::move(runs));
}

std::vector<TextLine> group_runs_into_lines(std::vector<TextRun> runs) {
  drop_duplicate_runs(runs);
  std::erase_if(runs, [](const TextRun& run) { return run.text.empty(); });

  RunIndices horizontal;
  RunIndices rotated;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    (is_unrotated(runs[i].angle) ? horizontal : rotated).push_back(i);
  }

  std::vector<TextLine> lines;

  // Horizontal rows from the top of the page down (y descending, then x
  // ascending); a row is never split, so all runs on one baseline band form one
  // line, across columns.
  {
    struct Keyed {
      std::int64_t y;
      std::int64_t x;
      std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(horizontal.size());
    for (std::size_t index : horizontal) {
      keyed.push_back({total_order_key(runs[index].y), total_order_key(runs[index].x), index});
    }
    const auto before = [](const Keyed& a, const Keyed& b) {
      if (a.y != b.y) return a.y > b.y;
      return a.x < b.x;
    };
    // Content often runs from the top down and left to right already.
    if (!std::is_sorted(keyed.begin(), keyed.end(), before)) {
      std::stable_sort(keyed.begin(), keyed.end(), before);
    }
    for (std::size_t i = 0; i < keyed.size(); ++i)
      horizontal[i] = keyed[i].index;
  }
  // The largest row keeps the page's vector of runs and is built last, once
  // every other run has been taken out, so that no page holds its runs twice.
  const std::vector<std::span<const std::size_t>> rows =
      form_rows(horizontal, runs, [](const TextRun& r) { return r.y; });
  std::size_t largest_row = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() > rows[largest_row].size()) largest_row = r;
  }
  std::vector<std::optional<TextLine>> row_lines(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r != largest_row) row_lines[r] = build_horizontal_line(take_runs(runs, rows[r]));
  }
  std::vector<TextLine> rotated_lines;

  // Rotated runs: groups of runs in content order whose angles lie within 2
  // degrees of the group's first run.
  std::vector<RunIndices> groups;
  double group_angle = 0;
  for (std::size_t index : rotated) {
    const double angle = runs[index].angle;
    if (groups.empty() || !(std::fabs(angle - group_angle) <= 2)) {
      group_angle = angle;
      groups.emplace_back();
    }
    groups.back().push_back(index);
  }

  for (RunIndices& group : groups) {
    const double a = runs[group.front()].angle;
    const double c = std::cos(a * kRadiansPerDegree);
    const double s = std::sin(a * kRadiansPerDegree);
    // p grows towards the top of the rotated text, q along it; rows come out
    // from the bottom of the rotated text up.
    auto across = [c, s](const TextRun& r) { return r.y * c - r.x * s; };
    auto along = [c, s](const TextRun& r) { return r.x * c + r.y * s; };
    sort_by_key(group, runs, across);
    for (std::span<const std::size_t> range : form_rows(group, runs, across)) {
      RunIndices row(range.begin(), range.end());
      sort_by_key(row, runs, along);
      RunIndices segment;
      double reach = -std::numeric_limits<double>::infinity();
      auto close = [&] {
        if (segment.empty()) return;
        if (auto line = build_rotated_line(take_runs(runs, segment), a, c, s)) {
          rotated_lines.push_back(std::move(*line));
        }
        segment.clear();
      };
      for (std::size_t index : row) {
        const TextRun& run = runs[index];
        const double q = along(run);
        if (q - reach > std::fmax(0.9 * run.size, 6.0)) close();
        reach = std::fmax(reach, q + run.width);
        segment.push_back(index);
      }
      close();
    }
  }

  if (!rows.empty()) {
    row_lines[largest_row] = build_horizontal_line(keep_runs(std::move(runs), rows[largest_row]));
  }
  lines.reserve(rows.size() + rotated_lines.size());
  for (std::optional<TextLine>& line : row_lines) {
    if (line) lines.push_back(std::move(*line));
  }
  for (TextLine& line : rotated_lines)
    lines.push_back(std::move(line));
  return lines;
}

} // namespace tolvex
