#include "layout/rulings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/numeric.h"
#include "base/unicode.h"
#include "layout/limits.h"

namespace tolvex {

namespace {

// Pieces whose positions lie this close, and whose extents touch within it,
// are one ruling.
constexpr double kMergeDistance = 6;
// How far a ruling may stop short of one it crosses.
constexpr double kCrossingSlack = 3;

// Width and height of a box, both 0 unless it has area.
double area_width(const Box& box) { return box.has_area() ? box.width() : 0; }
double area_height(const Box& box) { return box.has_area() ? box.height() : 0; }

Ruling horizontal(double y, double x0, double x1) {
  return {.kind = RulingKind::Horizontal, .position = y, .start = x0, .end = x1};
}
Ruling vertical(double x, double y0, double y1) {
  return {.kind = RulingKind::Vertical, .position = x, .start = y0, .end = y1};
}

// The unrotated lines with text, by the centre of their box from the bottom
// up, to find the text that a filled bar lies behind.
class LineCentres {
public:
  explicit LineCentres(std::span<const TextLine> lines) {
    for (const TextLine& line : lines) {
      const double centre = (line.y0 + line.y1) / 2;
      if (std::fabs(line.angle) < kUnrotatedAngle && !std::isnan(centre) && !is_blank(line.text))
        lines_.push_back({centre, &line});
    }
    std::stable_sort(lines_.begin(), lines_.end(),
                     by_total_order([](const Entry& e) { return e.centre; }));
  }

  // Whether the centre of a line lies inside the box's height while the line
  // passes over the box. Past the budget of tests a bar counts as bare.
  bool holds_text(const Box& box) {
    auto it = std::partition_point(lines_.begin(), lines_.end(),
                                   [&](const Entry& e) { return e.centre < box.y0; });
    for (; it != lines_.end() && it->centre <= box.y1; ++it) {
      if (++tests_ > kBudget) return false;
      if (it->line->x1 > box.x0 && it->line->x0 < box.x1) return true;
    }
    return false;
  }

private:
  struct Entry {
    double centre;
    const TextLine* line;
  };
  static constexpr std::size_t kBudget = std::size_t{1} << 24;
  std::vector<Entry> lines_;
  std::size_t tests_ = 0;
};

// A filled bar: a horizontal ruling through the middle of a low, long box, a
// vertical one through a narrow, tall box. A low box behind a line of text is
// the background of a row or cell, not a rule through its text: its top and
// bottom edges are ruled instead, as for a taller band.
void add_bar_ruling(const Box& box, LineCentres& text, std::vector<Ruling>& out) {
  const double w = area_width(box);
  const double h = area_height(box);
  if (h <= 8 && w >= 2 && w >= 3 * std::fmax(h, 0.5)) {
    if (text.holds_text(box)) {
      out.push_back(horizontal(box.y0, box.x0, box.x1));
      out.push_back(horizontal(box.y1, box.x0, box.x1));
    } else {
      out.push_back(horizontal((box.y0 + box.y1) / 2, box.x0, box.x1));
    }
  } else if (w <= 8 && h >= 2 && h >= 3 * std::fmax(w, 0.5)) {
    out.push_back(vertical((box.x0 + box.x1) / 2, box.y0, box.y1));
  }
}

bool is_long_bar(const Box& box) {
  const double w = area_width(box);
  const double h = area_height(box);
  return (h <= 8 && w >= 24 && w >= 3 * std::fmax(h, 1)) ||
         (w <= 8 && h >= 24 && h >= 3 * std::fmax(w, 1));
}

void add_edge_ruling(const PathSegment& p, const PathSegment& q, std::vector<Ruling>& out) {
  const double dx = std::fabs(p.x - q.x);
  const double dy = std::fabs(p.y - q.y);
  if (dx >= 1 && dy <= 0.6) {
    out.push_back(horizontal((p.y + q.y) / 2, std::fmin(p.x, q.x), std::fmax(p.x, q.x)));
  } else if (dx <= 0.6 && dy >= 1) {
    out.push_back(vertical((p.x + q.x) / 2, std::fmin(p.y, q.y), std::fmax(p.y, q.y)));
  }
}

void add_fill_only_rulings(const PaintedPath& path, LineCentres& text, std::vector<Ruling>& out) {
  PointBounds whole;
  std::vector<Box> boxes;
  boxes.reserve(path.subpaths.size());
  for (const Subpath& subpath : path.subpaths) {
    boxes.push_back(subpath_bounds(subpath));
    whole.add(boxes.back());
  }
  // A wide, low filled box (a shaded band) is ruled along both long edges.
  const double w = area_width(whole);
  const double h = area_height(whole);
  if (w >= 200 && h <= 80 && h > 8) {
    out.push_back(horizontal(whole.y0, whole.x0, whole.x1));
    out.push_back(horizontal(whole.y1, whole.x0, whole.x1));
  }
  for (const Box& box : boxes)
    add_bar_ruling(box, text, out);
}

void add_outline_rulings(const PaintedPath& path, std::vector<Ruling>& out) {
  for (const Subpath& subpath : path.subpaths) {
    const std::vector<PathSegment>& segments = subpath.segments;
    if (path.fill && path.stroke && subpath.closed && is_long_bar(subpath_bounds(subpath)))
      continue;
    for (std::size_t i = 1; i < segments.size(); ++i)
      add_edge_ruling(segments[i - 1], segments[i], out);
    if (subpath.closed && segments.size() >= 2)
      add_edge_ruling(segments.back(), segments.front(), out);
  }
}

std::vector<Ruling> merge_kind(std::span<const Ruling> rulings, RulingKind kind) {
  std::vector<Ruling> sorted;
  for (const Ruling& ruling : rulings) {
    if (ruling.kind == kind) sorted.push_back(ruling);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Ruling& a, const Ruling& b) {
    if (total_order_key(a.position) != total_order_key(b.position)) {
      return total_order_less(a.position, b.position);
    }
    return total_order_less(a.start, b.start);
  });
  std::vector<Ruling> merged;
  for (const Ruling& c : sorted) {
    if (!merged.empty()) {
      Ruling& m = merged.back();
      if (std::fabs(c.position - m.position) <= kMergeDistance &&
          m.end + kMergeDistance >= c.start && c.end >= m.start - kMergeDistance) {
        m.start = std::fmin(m.start, c.start);
        m.end = std::fmax(m.end, c.end);
        m.position = (c.position + m.position) / 2;
        continue;
      }
    }
    merged.push_back(c);
  }
  return merged;
}

// Indices of the rulings of one kind with a usable position, sorted by it.
std::vector<std::size_t> sorted_by_position(std::span<const Ruling> rulings, RulingKind kind) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < rulings.size(); ++i) {
    if (rulings[i].kind == kind && !std::isnan(rulings[i].position)) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_less(rulings[a].position, rulings[b].position);
  });
  return order;
}

// The first entry of `order` whose ruling lies at or above `value`.
std::size_t first_at_or_above(std::span<const Ruling> rulings, std::span<const std::size_t> order,
                              double value) {
  const auto it = std::partition_point(order.begin(), order.end(),
                                       [&](std::size_t i) { return rulings[i].position < value; });
  return static_cast<std::size_t>(it - order.begin());
}

bool strikes_through(const Ruling& ruling, const TextRun& run, double s, double longest) {
  if (!(ruling.end - ruling.start <= longest)) return false;
  const double above = ruling.position - run.y;
  if (!(above >= 0.18 * s && above <= 0.55 * s)) return false;
  const double covered = std::fmin(run.x + run.width, ruling.end) - std::fmax(run.x, ruling.start);
  return covered >= 0.5 * run.width;
}

// Marks the horizontal rulings (`order`: their indices by position) that strike
// through a run of an unrotated line.
void mark_strike_throughs(std::span<const Ruling> rulings, std::span<const std::size_t> order,
                          std::span<const TextLine> lines, std::vector<bool>& dropped) {
  std::size_t tests = 0;
  for (const TextLine& line : lines) {
    if (!(std::fabs(line.angle) < kUnrotatedAngle)) continue;
    const double longest = std::fmax(line.x1 - line.x0, 1) * 1.2 + 4;
    for (const TextRun& run : line.runs) {
      const double s = std::fmax(run.size, 1);
      if (!(s >= 6 && run.width >= 3)) continue;
      // The rulings whose position can lie 0.18 s to 0.55 s above the
      // baseline, found by position with a margin for rounding; the exact test
      // decides.
      const double margin = 1e-9 * (std::fabs(run.y) + s);
      const double lo = run.y + 0.18 * s - margin;
      const double hi = run.y + 0.55 * s + margin;
      if (std::isnan(lo) || std::isnan(hi)) continue;
      for (std::size_t k = first_at_or_above(rulings, order, lo);
           k < order.size() && rulings[order[k]].position <= hi; ++k) {
        const std::size_t index = order[k];
        if (dropped[index]) continue;
        if (++tests > kStrikeThroughBudget) return;
        if (strikes_through(rulings[index], run, s, longest)) dropped[index] = true;
      }
    }
  }
}

} // namespace

std::vector<Ruling> ruling_candidates(std::span<const PaintedPath> paths,
                                      std::span<const TextLine> lines) {
  LineCentres text(lines);
  std::vector<Ruling> out;
  for (const PaintedPath& path : paths) {
    if (path.fill && !path.stroke) {
      add_fill_only_rulings(path, text, out);
    } else {
      add_outline_rulings(path, out);
    }
  }
  return out;
}

void drop_strike_through_rulings(std::vector<Ruling>& rulings, std::span<const TextLine> lines) {
  const std::vector<std::size_t> order = sorted_by_position(rulings, RulingKind::Horizontal);
  if (order.empty()) return;
  std::vector<bool> dropped(rulings.size(), false);
  mark_strike_throughs(rulings, order, lines, dropped);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rulings.size(); ++i) {
    if (!dropped[i]) rulings[kept++] = rulings[i];
  }
  rulings.resize(kept);
}

std::vector<Ruling> merge_collinear_rulings(std::span<const Ruling> rulings) {
  std::vector<Ruling> out = merge_kind(rulings, RulingKind::Horizontal);
  std::vector<Ruling> verticals = merge_kind(rulings, RulingKind::Vertical);
  out.insert(out.end(), verticals.begin(), verticals.end());
  return out;
}

std::vector<Ruling> find_page_rulings(std::span<const PaintedPath> paths,
                                      std::span<const TextLine> lines) {
  std::vector<Ruling> candidates = ruling_candidates(paths, lines);
  drop_strike_through_rulings(candidates, lines);
  return merge_collinear_rulings(candidates);
}

std::size_t union_find_root(std::vector<std::size_t>& parent, std::size_t index) {
  std::size_t root = index;
  std::size_t steps = 0;
  while (parent.at(root) != root) {
    root = parent.at(root);
    if (++steps > parent.size()) throw std::logic_error("union_find_root: cycle in the forest");
  }
  while (parent.at(index) != root) {
    const std::size_t next = parent[index];
    parent[index] = root;
    index = next;
  }
  return root;
}

std::vector<RulingComponent> group_rulings(std::span<const Ruling> rulings) {
  const std::size_t n = rulings.size();
  std::vector<std::size_t> parent(n);
  for (std::size_t i = 0; i < n; ++i)
    parent[i] = i;

  // Which rulings form one set does not depend on the order in which crossing
  // pairs are joined, so the vertical rulings are searched by position instead
  // of testing every pair.
  const std::vector<std::size_t> verticals = sorted_by_position(rulings, RulingKind::Vertical);
  std::size_t tests = 0;
  for (std::size_t i = 0; i < n && tests <= kCrossingBudget; ++i) {
    const Ruling& h = rulings[i];
    if (h.kind != RulingKind::Horizontal) continue;
    const double left = h.start - kCrossingSlack;
    const double right = h.end + kCrossingSlack;
    if (std::isnan(left) || std::isnan(right)) continue;
    for (std::size_t k = first_at_or_above(rulings, verticals, left);
         k < verticals.size() && rulings[verticals[k]].position <= right; ++k) {
      if (++tests > kCrossingBudget) break;
      const std::size_t j = verticals[k];
      const Ruling& v = rulings[j];
      if (!(h.position >= v.start - kCrossingSlack && h.position <= v.end + kCrossingSlack)) {
        continue;
      }
      const std::size_t a = union_find_root(parent, std::min(i, j));
      const std::size_t b = union_find_root(parent, std::max(i, j));
      if (a != b) parent[b] = a;
    }
  }

  std::vector<RulingComponent> components;
  std::vector<std::size_t> component_of_root(n, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t root = union_find_root(parent, i);
    if (component_of_root[root] == n) {
      component_of_root[root] = components.size();
      components.emplace_back();
    }
    components[component_of_root[root]].rulings.push_back(rulings[i]);
  }
  const std::vector<ComponentBox> boxes = component_boxes(components);
  for (std::size_t c = 0; c < components.size(); ++c) {
    static_cast<ComponentBox&>(components[c]) = boxes[c];
  }
  return components;
}

std::vector<ComponentBox> component_boxes(std::span<const RulingComponent> components) {
  std::vector<ComponentBox> boxes;
  boxes.reserve(components.size());
  for (const RulingComponent& component : components) {
    PointBounds box;
    std::size_t horizontals = 0;
    std::size_t verticals = 0;
    for (const Ruling& ruling : component.rulings) {
      if (ruling.kind == RulingKind::Horizontal) {
        ++horizontals;
        box.add(ruling.start, ruling.position);
        box.add(ruling.end, ruling.position);
      } else {
        ++verticals;
        box.add(ruling.position, ruling.start);
        box.add(ruling.position, ruling.end);
      }
    }
    boxes.push_back({box, horizontals >= 2 && verticals >= 2});
  }
  return boxes;
}

} // namespace tolvex
