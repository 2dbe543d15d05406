/*
 * Decides which areas of a page keep their drawn layout and which pictures move with the text.
 * find_page_regions runs three searches in a fixed order (grown shape regions, ruled boxes,
 * formulas), handing the later ones the regions gathered so far, so that a box or formula centred
 * in a known region is not reported again. Pictures take a separate path: select_images drops tiny
 * and covered ones, classify_images splits the rest into flowing and anchored, and
 * group_image_rows puts pictures that stand side by side into rows. Pictures are passed on as
 * indices into the image span, so these steps must be given the same span in the same order.
 */
#include "word/flowing_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/numeric.h"
#include "base/unicode.h"
#include "word/flowing_geometry.h"
#include "word/path_box.h"

namespace tolvex {
namespace {

// Rule pairs, side searches and line tests of one page's ruled-box search, and
// the boxes it may find. Real pages need a small fraction of these; a hostile
// page stops being searched once they are spent.
constexpr std::uint64_t kRuledBoxBudget = std::uint64_t{1} << 24;
constexpr std::size_t kMaxRuledBoxes = 4096;

// Keeps the whole box because a region grows by taking the union with it; the flag tells which
// side to measure against the region.
struct ThinPath {
  Box box;
  bool horizontal = false;
};

// Sets `horizontal` only when it returns true. A 2 by 2 dot and a 5 by 5 square both fail, since
// exactly one side must exceed 2.6; a NaN side fails both tests too.
bool thin_in_one_direction(const Box& box, bool& horizontal) {
  const double w = box.width();
  const double h = box.height();
  if (w > 2.6 && h <= 2.6) {
    horizontal = true;
    return true;
  }
  if (w <= 2.6 && h > 2.6) {
    horizontal = false;
    return true;
  }
  return false;
}

Box union_of(const Box& a, const Box& b) {
  return {std::fmin(a.x0, b.x0), std::fmin(a.y0, b.y0), std::fmax(a.x1, b.x1),
          std::fmax(a.y1, b.y1)};
}

// A rule reduced to its centre line: y is the middle of the painted box, so its thickness is lost.
struct HorizontalRule {
  double x0 = 0, x1 = 0, y = 0;
};

struct VerticalRule {
  double x = 0, y0 = 0, y1 = 0;
};

// The positions of `values` sorted by value; every value is finite.
std::vector<std::size_t> order_by(std::span<const double> values) {
  std::vector<std::size_t> order(values.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Stable, so equal values stay in their original order and the result does not depend on the
  // sort's inner workings.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_less(values[a], values[b]);
  });
  return order;
}

// The positions in `order` (sorted by `values`) whose value lies in [low, high].
std::pair<std::size_t, std::size_t> value_range(std::span<const std::size_t> order,
                                                std::span<const double> values, double low,
                                                double high) {
  // Returns a half-open range of places in `order`, not of indices into `values`. With values {5,
  // 1, 3} the order is {1, 2, 0}, and [2, 5] gives places 1 to 3, that is the indices 2 and 0. The
  // second search starts at the first result, so the range is never reversed, only empty.
  auto first = std::lower_bound(order.begin(), order.end(), low,
                                [&](std::size_t i, double v) { return values[i] < v; });
  auto last = std::upper_bound(first, order.end(), high,
                               [&](double v, std::size_t i) { return v < values[i]; });
  return {static_cast<std::size_t>(first - order.begin()),
          static_cast<std::size_t>(last - order.begin())};
}

// The vertical rules sorted by x, for the side searches of the ruled boxes.
class VerticalSides {
public:
  // xs_ runs parallel to rules_, and order_ holds indices into both; none of them changes after
  // construction.
  explicit VerticalSides(std::vector<VerticalRule> rules) : rules_(std::move(rules)) {
    xs_.reserve(rules_.size());
    for (const VerticalRule& rule : rules_)
      xs_.push_back(rule.x);
    order_ = order_by(xs_);
  }

  // Whether some vertical rule lies within 3 of x and spans ylo..yhi within 3.
  // The first such rule in path order is the side; only its existence matters.
  bool has_side(double x, double ylo, double yhi, std::uint64_t& budget) const {
    const auto [first, last] = value_range(order_, xs_, x - 3, x + 3);
    for (std::size_t k = first; k < last; ++k) {
      // A spent budget answers "no side", so running out can only lose boxes, not invent them.
      if (budget == 0) return false;
      --budget;
      const VerticalRule& rule = rules_[order_[k]];
      // The rule may fall short by 3 at either end or run past it. For ylo 100 and yhi 200, a rule
      // from 102 to 198 is a side, one from 104 to 198 is not.
      if (rule.y1 >= yhi - 3 && rule.y0 <= ylo + 3) return true;
    }
    return false;
  }

private:
  std::vector<VerticalRule> rules_;
  std::vector<double> xs_;
  std::vector<std::size_t> order_;
};

// The body lines by centre y, for the test that a box holds a line's centre.
class LineCentres {
public:
  // Lines with a NaN centre must stay out: the binary searches in value_range compare with plain
  // <, which needs values that can be ordered.
  explicit LineCentres(std::span<const TextLine> lines) {
    for (const TextLine& line : lines) {
      const double cx = centre_x(line);
      const double cy = centre_y(line);
      if (std::isnan(cx) || std::isnan(cy)) continue; // inside no box
      xs_.push_back(cx);
      ys_.push_back(cy);
    }
    order_ = order_by(ys_);
  }

  // The sorted centres narrow the search to the box's height; x is then tested line by line.
  // Centres on an edge count as inside.
  bool any_inside(const Box& box, std::uint64_t& budget) const {
    const auto [first, last] = value_range(order_, ys_, box.y0, box.y1);
    for (std::size_t k = first; k < last; ++k) {
      if (budget == 0) return false;
      --budget;
      const double x = xs_[order_[k]];
      if (x >= box.x0 && x <= box.x1) return true;
    }
    return false;
  }

private:
  std::vector<double> xs_;
  std::vector<double> ys_;
  std::vector<std::size_t> order_;
};

// Works on code points rather than bytes, because most of the marks take several bytes in UTF-8.
bool holds_any(std::string_view text, std::span<const char32_t> marks) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (std::find(marks.begin(), marks.end(), c) != marks.end()) return true;
  }
  return false;
}

// The plain hyphen and the plus sign are not in this list, so "a = b - c" alone does not make a
// formula. Hyphens count only through is_dash_line.
constexpr char32_t kFormulaSigns[] = {U'|',      U'\u00B1', U'\u00D7', U'\u00F7', U'\u2013',
                                      U'\u2211', U'\u2212', U'\u221A', U'\u2264', U'\u2265'};
constexpr char32_t kDashes[] = {U'-', U'\u2013', U'\u2014', U'\u2212'};
// The second entry is the full-width equals sign of East Asian text.
constexpr char32_t kEquals[] = {U'=', U'\uFF1D'};

// A line of at least four visible characters, three fifths of them dashes.
bool is_dash_line(std::string_view text) {
  std::size_t count = 0;
  std::size_t dashes = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = next_code_point(text, pos);
    if (is_white_space(c)) continue;
    ++count;
    if (std::find(std::begin(kDashes), std::end(kDashes), c) != std::end(kDashes)) ++dashes;
  }
  // Whole-number form of dashes / count >= 0.6, which also avoids dividing by zero. Five visible
  // characters need three dashes (30 >= 30); four need three as well, since two give 20 against
  // 24.
  return count >= 4 && dashes * 10 >= count * 6;
}

// Needs three lines and an equals sign somewhere among them, plus either a sign from kFormulaSigns
// or a line made mostly of dashes, such as a fraction bar typed as text.
bool is_formula_cluster(std::span<const TextLine* const> cluster) {
  if (cluster.size() < 3) return false;
  std::string joined;
  for (const TextLine* line : cluster) {
    if (!joined.empty()) joined += ' ';
    joined += line->text;
  }
  if (!holds_any(joined, kEquals)) return false;
  if (holds_any(joined, kFormulaSigns)) return true;
  return std::any_of(cluster.begin(), cluster.end(),
                     [](const TextLine* line) { return is_dash_line(line->text); });
}

// Each side is clamped at zero before multiplying; otherwise a box reversed in both directions
// would get a positive area from two negative sides.
double box_area(const PlacedImage& image) {
  return std::fmax(image.x1 - image.x0, 0) * std::fmax(image.y1 - image.y0, 0);
}

// Allows 1 of overhang on each edge. Two pictures with the same box lie inside each other, so the
// caller's order decides which one stays.
bool image_inside(const PlacedImage& inner, const PlacedImage& outer) {
  return inner.x0 >= outer.x0 - 1 && inner.y0 >= outer.y0 - 1 && inner.x1 <= outer.x1 + 1 &&
         inner.y1 <= outer.y1 + 1;
}

} // namespace

std::vector<Box> grown_shape_regions(std::span<const PaintedPath> paths,
                                     std::span<const Table> tables,
                                     std::span<const PlacedImage> images,
                                     std::span<const TextLine> kept_lines, double width,
                                     double height) {
  const std::vector<Box> candidates = collect_shape_regions(paths, tables, images, width, height);
  std::vector<Box> regions = next_unaligned_region(candidates, kept_lines);
  if (regions.empty()) return regions;
  // The paths that may grow a region, in path order.
  std::vector<ThinPath> thin;
  for (const PaintedPath& path : paths) {
    const std::optional<Box> box = path_box(path);
    bool horizontal = false;
    if (!box || !thin_in_one_direction(*box, horizontal)) continue;
    // Rules centred in a table belong to that table and must not stretch a shape region.
    if (point_in_any_table((box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2, tables, 2)) continue;
    thin.push_back({*box, horizontal});
  }
  // One pass in path order, with the region growing as it goes. Later paths are measured against
  // the enlarged region, and a rejected path is not tried again: a region 100 wide accepts a
  // horizontal rule of 50, but once it has grown to 140 it asks for 70. Reordering the paths can
  // therefore change the result.
  for (Box& region : regions) {
    for (const ThinPath& path : thin) {
      const double cx = (path.box.x0 + path.box.x1) / 2;
      const double cy = (path.box.y0 + path.box.y1) / 2;
      if (!region.contains(cx, cy, 24)) continue;
      const bool spans = path.horizontal ? path.box.width() >= 0.5 * (region.x1 - region.x0)
                                         : path.box.height() >= 0.5 * (region.y1 - region.y0);
      if (spans) region = union_of(region, path.box);
    }
  }
  return regions;
}

// Pairs horizontal rules of matching ends, then asks for a vertical rule at both ends and at least
// one body line centred between them. The cheap comparisons come before the searches that spend
// the budget.
std::vector<Box> find_ruled_boxes(std::span<const PaintedPath> paths, std::span<const Table> tables,
                                  std::span<const Box> regions,
                                  std::span<const TextLine> body_lines, double width) {
  std::vector<HorizontalRule> horizontal;
  std::vector<VerticalRule> vertical;
  for (const PaintedPath& path : paths) {
    const std::optional<Box> box = path_box(path);
    if (!box) continue;
    const double cx = (box->x0 + box->x1) / 2;
    const double cy = (box->y0 + box->y1) / 2;
    if (point_in_any_table(cx, cy, tables, 2)) continue;
    // A top or bottom edge must span 15% of the page width, 90 on a page 600 wide, while a side
    // needs a height of only 8. Other paths take no part.
    if (box->width() >= 0.15 * width && box->height() <= 2.6) {
      horizontal.push_back({box->x0, box->x1, cy});
    } else if (box->width() <= 2.6 && box->height() >= 8) {
      vertical.push_back({cx, box->y0, box->y1});
    }
  }
  std::vector<Box> boxes;
  if (horizontal.size() < 2 || vertical.size() < 2) return boxes;

  std::vector<double> lefts;
  lefts.reserve(horizontal.size());
  for (const HorizontalRule& rule : horizontal)
    lefts.push_back(rule.x0);
  const std::vector<std::size_t> by_left = order_by(lefts);
  // `vertical` is moved from here on, so its size has to be checked before this line.
  const VerticalSides sides(std::move(vertical));
  const LineCentres centres(body_lines);

  std::uint64_t budget = kRuledBoxBudget;
  std::vector<std::size_t> partners;
  for (std::size_t i = 0; i < horizontal.size() && budget > 0; ++i) {
    const HorizontalRule& a = horizontal[i];
    // The later rules whose left end lies within 3 of a's, in path order.
    partners.clear();
    const auto [first, last] = value_range(by_left, lefts, a.x0 - 3, a.x0 + 3);
    for (std::size_t k = first; k < last; ++k) {
      // Taking only later rules visits each pair once and keeps a rule from pairing with itself.
      if (by_left[k] > i) partners.push_back(by_left[k]);
    }
    // value_range yields partners by left end. Sorting them back into path order fixes the order
    // of the boxes and which ones are found before a limit stops the search.
    std::sort(partners.begin(), partners.end());
    for (std::size_t j : partners) {
      if (budget == 0) break;
      --budget;
      const HorizontalRule& b = horizontal[j];
      // Written as a negated <= so that a NaN difference is rejected as well; the distance test
      // below does the same.
      if (!(std::fabs(a.x1 - b.x1) <= 3)) continue;
      const double distance = std::fabs(a.y - b.y);
      if (!(distance >= 10 && distance <= 400)) continue;
      const double ylo = std::fmin(a.y, b.y);
      const double yhi = std::fmax(a.y, b.y);
      if (!sides.has_side(a.x0, ylo, yhi, budget)) continue;
      if (!sides.has_side(a.x1, ylo, yhi, budget)) continue;
      // Only the given regions are consulted, not the boxes found in this loop. Three equal rules
      // at y 100, 200 and 300 with full-height sides can thus give three boxes: 100 to 200, 100 to
      // 300 and 200 to 300, each provided it holds a line's centre.
      if (point_in_any((a.x0 + a.x1) / 2, (a.y + b.y) / 2, regions)) continue;
      if (!centres.any_inside({a.x0, ylo, a.x1, yhi}, budget)) continue;
      boxes.push_back({a.x0 - 1, ylo - 1, a.x1 + 1, yhi + 1});
      if (boxes.size() >= kMaxRuledBoxes) return boxes;
    }
  }
  return boxes;
}

// Gathers plain body lines into vertical clusters and keeps those that read like a formula and
// form a small block centred on the page.
std::vector<Box> find_formula_regions(std::span<const TextLine> body_lines,
                                      std::span<const Table> tables, std::span<const Box> regions,
                                      double width) {
  std::vector<const TextLine*> plain;
  for (const TextLine& line : body_lines) {
    if (is_plain_body_line(line, width, tables)) plain.push_back(&line);
  }
  // From the top of the page down.
  std::stable_sort(plain.begin(), plain.end(), [](const TextLine* a, const TextLine* b) {
    return total_order_less(b->y0, a->y0);
  });
  std::vector<Box> formulas;
  auto close_cluster = [&](std::span<const TextLine* const> cluster) {
    if (!is_formula_cluster(cluster)) return;
    Box box = box_of(*cluster.front());
    for (const TextLine* line : cluster) {
      box = {std::fmin(box.x0, line->x0), std::fmin(box.y0, line->y0), std::fmax(box.x1, line->x1),
             std::fmax(box.y1, line->y1)};
    }
    const double cx = (box.x0 + box.x1) / 2;
    const double cy = (box.y0 + box.y1) / 2;
    // On a page 600 wide the block's centre must lie between 240 and 360, and the block may be at
    // most 40 high and 390 wide. This keeps ordinary paragraphs that happen to contain an equals
    // sign out of the result.
    if (!(std::fabs(cx - width / 2) <= 0.1 * width)) return;
    if (!(box.y1 - box.y0 <= 40 && box.x1 - box.x0 <= 0.65 * width)) return;
    if (point_in_any(cx, cy, regions)) return;
    formulas.push_back(grown_box(box, 2));
  };
  std::vector<const TextLine*> cluster;
  for (const TextLine* line : plain) {
    if (!cluster.empty()) {
      const TextLine* last = cluster.back();
      // From the bottom of the previous line to the top of this one; negative when they overlap,
      // which keeps them together. Two lines of size 10 may be 8 apart, while for size 4 the floor
      // of 4 applies instead of 3.2.
      const double gap = last->y0 - line->y1;
      if (!(gap <= std::fmax(0.8 * std::fmax(line->size, last->size), 4))) {
        close_cluster(cluster);
        cluster.clear();
      }
    }
    cluster.push_back(line);
  }
  // The loop closes a cluster only when a further line starts a new one, so the last is closed
  // here.
  if (!cluster.empty()) close_cluster(cluster);
  return formulas;
}

PageRegions find_page_regions(std::span<const PaintedPath> paths, std::span<const Table> tables,
                              std::span<const PlacedImage> images,
                              std::span<const TextLine> body_lines,
                              std::span<const TextLine> kept_lines, double width, double height) {
  PageRegions result;
  result.regions = grown_shape_regions(paths, tables, images, kept_lines, width, height);
  const std::vector<Box> ruled = find_ruled_boxes(paths, tables, result.regions, body_lines, width);
  result.regions.insert(result.regions.end(), ruled.begin(), ruled.end());
  // Must follow the insertion of the ruled boxes, so that a formula centred inside a frame is left
  // to that frame. The formulas end up in both lists of the result.
  result.formulas = find_formula_regions(body_lines, tables, result.regions, width);
  result.regions.insert(result.regions.end(), result.formulas.begin(), result.formulas.end());
  return result;
}

std::vector<std::size_t> select_images(std::span<const PlacedImage> images) {
  std::vector<std::size_t> by_area(images.size());
  for (std::size_t i = 0; i < by_area.size(); ++i)
    by_area[i] = i;
  // Largest first, so a containing picture is already selected when the ones inside it are tested.
  // For equal areas the earlier picture wins.
  std::stable_sort(by_area.begin(), by_area.end(), [&](std::size_t a, std::size_t b) {
    return total_order_less(box_area(images[b]), box_area(images[a]));
  });
  std::vector<std::size_t> selected;
  for (std::size_t i : by_area) {
    const PlacedImage& image = images[i];
    // The area limit goes beyond the side limits: 5 by 5 gives 25 and is dropped, 5 by 6 gives 30
    // and stays.
    if (!(image.x1 - image.x0 >= 5 && image.y1 - image.y0 >= 5 && box_area(image) >= 30)) continue;
    const bool covered = std::any_of(selected.begin(), selected.end(),
                                     [&](std::size_t s) { return image_inside(image, images[s]); });
    if (!covered) selected.push_back(i);
  }
  // Back to index order, which the callers' lists then keep.
  std::sort(selected.begin(), selected.end());
  return selected;
}

ImageClasses classify_images(std::span<const PlacedImage> images,
                             std::span<const TextLine> body_lines,
                             std::span<const Box> kept_regions, double width, double height) {
  ImageClasses classes;
  const std::vector<std::size_t> selected = select_images(images);
  // Without body text there is nothing to flow with, so every selected picture is anchored,
  // including those the size test further down would drop.
  if (body_lines.empty()) {
    classes.anchored = selected;
    return classes;
  }
  const double area = std::fmax(width * height, 1);
  bool mosaic = false;
  // Five or more pictures whose common bounding box covers 35% of the page are taken as one
  // composition, and then none of them flows. The gaps between them count towards that area.
  if (selected.size() >= 5) {
    Box all{images[selected[0]].x0, images[selected[0]].y0, images[selected[0]].x1,
            images[selected[0]].y1};
    for (std::size_t i : selected) {
      all = {std::fmin(all.x0, images[i].x0), std::fmin(all.y0, images[i].y0),
             std::fmax(all.x1, images[i].x1), std::fmax(all.y1, images[i].y1)};
    }
    mosaic = (all.x1 - all.x0) * (all.y1 - all.y0) >= 0.35 * area;
  }
  // Indexed by picture, not by place in `selected`, hence the double lookup in the loops below.
  std::vector<bool> beside(images.size(), false);
  for (std::size_t p = 0; p < selected.size(); ++p) {
    const PlacedImage& a = images[selected[p]];
    for (std::size_t q = p + 1; q < selected.size(); ++q) {
      if (beside[selected[p]] && beside[selected[q]]) continue;
      const PlacedImage& b = images[selected[q]];
      const double lower = std::fmin(a.y1 - a.y0, b.y1 - b.y0);
      if (!(lower > 0)) continue;
      const double overlap = std::fmin(a.y1, b.y1) - std::fmax(a.y0, b.y0);
      // Negative when the pictures overlap sideways, so overlapping pictures count as beside each
      // other too. Both are then anchored, which keeps their relative position.
      const double gap = std::fmax(b.x0 - a.x1, a.x0 - b.x1);
      if (overlap >= 0.5 * lower && gap <= 0.4 * width) {
        beside[selected[p]] = true;
        beside[selected[q]] = true;
      }
    }
  }
  for (std::size_t i : selected) {
    const PlacedImage& image = images[i];
    const bool band = image.y0 >= 0.88 * height || image.y1 <= 0.12 * height;
    // Pictures under 16 on a side go into neither list, unless they lie in the top or bottom 12%
    // of the page, where they are anchored.
    if (!band && (image.x1 - image.x0 < 16 || image.y1 - image.y0 < 16)) continue;
    const double cx = (image.x0 + image.x1) / 2;
    const double cy = (image.y0 + image.y1) / 2;
    const bool in_region = point_in_any(cx, cy, kept_regions);
    const Box box{image.x0, image.y0, image.x1, image.y1};
    std::size_t covered = 0;
    for (const TextLine& line : body_lines) {
      // Counting stops at two, since the test below only asks for fewer than two. One line centred
      // on a picture is tolerated; two mean that text lies over it.
      if (centre_in(line, box) && ++covered >= 2) break;
    }
    const bool flows =
        !mosaic && !beside[i] && !in_region && !band && covered < 2 && box_area(image) < 0.2 * area;
    (flows ? classes.flow : classes.anchored).push_back(i);
  }
  return classes;
}

std::vector<Box> find_reserved_regions(std::span<const Box> regions,
                                       std::span<const Box> kept_regions,
                                       std::span<const PagePoint> centres, double width,
                                       double height, std::span<const PlacedImage> images) {
  std::vector<Box> reserved;
  for (const Box& region : regions) {
    // The helper takes height before width, the reverse of this function's own order; both are
    // doubles, so a swap would compile silently.
    if (is_reserved_region(region, kept_regions, centres, height, width, images))
      reserved.push_back(region);
  }
  return reserved;
}

// Goes through the pictures by top edge, highest first, and adds each to the first row it fits, or
// starts a new one. Members stay in that order, not left to right.
std::vector<std::vector<std::size_t>> group_image_rows(std::span<const std::size_t> flow,
                                                       std::span<const PlacedImage> images) {
  std::vector<std::size_t> order(flow.begin(), flow.end());
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return total_order_less(images[b].y1, images[a].y1);
  });
  struct Row {
    std::vector<std::size_t> members;
    double bottom = 0;
    double top = 0;
  };
  std::vector<Row> rows;
  for (std::size_t i : order) {
    const PlacedImage& image = images[i];
    const double w = image.x1 - image.x0;
    const double h = image.y1 - image.y0;
    // A picture must stay clear of each member sideways, up to 10% of the narrower width or 1, and
    // share 40% of the smaller height with the row as a whole. A picture from 150 to 210 fits a
    // row from 100 to 200: it shares 50 and needs 24.
    auto fits = [&](const Row& row) {
      for (std::size_t m : row.members) {
        const PlacedImage& other = images[m];
        const double overlap = std::fmin(other.x1, image.x1) - std::fmax(other.x0, image.x0);
        const double allowed = std::fmax(0.1 * std::fmin(other.x1 - other.x0, w), 1);
        if (!(overlap <= allowed)) return false;
      }
      const double overlap = std::fmin(row.top, image.y1) - std::fmax(row.bottom, image.y0);
      return overlap >= 0.4 * std::fmin(row.top - row.bottom, h);
    };
    auto row = std::find_if(rows.begin(), rows.end(), fits);
    if (row == rows.end()) {
      rows.push_back({{i}, image.y0, image.y1});
      continue;
    }
    row->members.push_back(i);
    // The row's span widens with each member, so later pictures are compared with the union of
    // heights rather than with the first picture.
    row->bottom = std::fmin(row->bottom, image.y0);
    row->top = std::fmax(row->top, image.y1);
  }
  std::vector<std::vector<std::size_t>> result;
  result.reserve(rows.size());
  for (Row& row : rows)
    result.push_back(std::move(row.members));
  return result;
}

} // namespace tolvex
