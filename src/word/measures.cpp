/*
 * Measures a page for the flowing layout: the size of its body text, whether a text looks like
 * code, and which areas are drawings. For drawings, paths and pictures are filtered into
 * candidates, candidates lying near each other are merged, and clusters that are substantial
 * enough become regions with a margin. next_unaligned_region is a separate step that takes such
 * regions and drops those holding an aligned block of text. Merging and that last step each count
 * down a work budget that starts afresh with every call.
 */
#include "word/measures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "base/numeric.h"
#include "base/unicode.h"
#include "word/flowing_geometry.h"
#include "word/path_box.h"

namespace tolvex {
namespace {

// Box tests of one page's clustering and line tests of one page's region
// filter. Real pages need a small fraction of these; on a hostile page the
// candidates met after the budget is spent are left out of the clusters, and
// the regions not yet tested are kept.
constexpr std::uint64_t kClusterBudget = std::uint64_t{1} << 26;
constexpr std::uint64_t kRegionLineBudget = std::uint64_t{1} << 24;

// Applied to both boxes of a pair, so shapes up to 24 apart are joined.
constexpr double kClusterReach = 12;
// Added by select_shape_clusters and taken off again by holds_aligned_block; the two must agree,
// or text beside a drawing would be judged as text inside it.
constexpr double kRegionMargin = 16;

struct SizeBucket {
  // The first size met for the bucket; later members add weight without shifting it.
  double size = 0;
  std::uint64_t weight = 0;
};

// The channel spread must be at least 80: (200, 120, 120) qualifies, (200, 121, 121) does not.
bool is_bright_saturated(Rgb color) {
  const ColorChannels c = color_channels(color);
  return c.high >= 200 && c.high - c.low > 79;
}

bool has_closed_polygon(const PaintedPath& path) {
  return std::any_of(path.subpaths.begin(), path.subpaths.end(), [](const Subpath& subpath) {
    return subpath.closed && subpath.segments.size() >= 4;
  });
}

// Gives the box of a path that may be part of a drawing. Several size tests are written as
// negations so that a NaN measure is rejected too. A single light grey paint, fill or stroke,
// rules the path out whatever the other paint is.
std::optional<Box> path_candidate(const PaintedPath& path, std::span<const Table> tables,
                                  double width, double area) {
  if (!path.fill && !path.stroke) return std::nullopt;
  const std::optional<Box> box = path_box(path);
  if (!box) return std::nullopt;
  const double w = box->width();
  const double h = box->height();
  if (!(w >= 6 && h >= 6)) return std::nullopt;
  if (!(w * h < 0.5 * area)) return std::nullopt;
  // On a page 600 wide, a band 400 by 50 is left out here, while one 400 by 90 goes on to the
  // later tests.
  if (w > 0.6 * width && h < 80) return std::nullopt;
  if (path.fill && is_light_grey(path.fill_color)) return std::nullopt;
  if (path.stroke && is_light_grey(path.stroke_color)) return std::nullopt;
  if (path.fill && h >= 7 && h < 40 && is_bright_saturated(path.fill_color)) return std::nullopt;
  if (point_in_any_table((box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2, tables, 2))
    return std::nullopt;
  // A path that is only stroked must enclose something; an open line or curve does not count as a
  // shape, whatever its size.
  if (!path.fill && !has_closed_polygon(path)) return std::nullopt;
  return Box{box->x0, box->y0, box->x1, box->y1};
}

// A picture is refused only when it lies wholly in the bottom or top 12 % of the page; one that
// reaches out of the band remains. On a 600 by 800 page the bands end at 96 and 704, and the area
// must be at least 9600 and below 192000.
bool image_candidate(const PlacedImage& image, double height, double area) {
  if (image.y1 <= 0.12 * height || image.y0 >= 0.88 * height) return false;
  const double w = image.x1 - image.x0;
  const double h = image.y1 - image.y0;
  if (w < 30 || h < 30) return false;
  return !(w * h < 0.02 * area || w * h >= 0.4 * area);
}

// Both axes must be within reach: a gap of 24 still touches, a gap of 25 in either direction does
// not. The test is symmetric, so the order of the arguments is free.
bool touches(const Box& a, const Box& b) {
  return a.x0 - kClusterReach <= b.x1 + kClusterReach &&
         b.x0 - kClusterReach <= a.x1 + kClusterReach &&
         a.y0 - kClusterReach <= b.y1 + kClusterReach &&
         b.y0 - kClusterReach <= a.y1 + kClusterReach;
}

// Counts add up because either side may already stand for several shapes, and one picture anywhere
// marks the whole cluster.
void merge_into(ShapeCluster& into, const ShapeCluster& other) {
  into.box.x0 = std::fmin(into.box.x0, other.box.x0);
  into.box.y0 = std::fmin(into.box.y0, other.box.y0);
  into.box.x1 = std::fmax(into.box.x1, other.box.x1);
  into.box.y1 = std::fmax(into.box.y1, other.box.y1);
  into.count += other.count;
  into.from_image = into.from_image || other.from_image;
}

// Each candidate in turn swallows every cluster it touches, searching again from
// the start after each merge since the grown box may reach further.
std::vector<ShapeCluster> cluster_shapes(const std::vector<ShapeCluster>& candidates) {
  std::vector<ShapeCluster> clusters;
  std::uint64_t budget = kClusterBudget;
  for (const ShapeCluster& candidate : candidates) {
    if (budget == 0) break;
    add_to_clusters(
        clusters, candidate, budget,
        [](const ShapeCluster& cluster, const ShapeCluster& item) {
          return touches(cluster.box, item.box);
        },
        merge_into);
  }
  return clusters;
}

struct LineCentre {
  double x = 0;
  double y = 0;
  double x0 = 0;
  double x1 = 0;
};

// Whether the lines whose centres fall in the box form an aligned text block.
// Nothing when the budget ran out before the answer was known.
std::optional<bool> holds_aligned_block(const Box& region, std::span<const LineCentre> by_y,
                                        std::uint64_t& budget) {
  // Undoes the margin so that only text within the drawing itself is judged. A box of 32 or less
  // in either direction is left as it is, since shrinking would empty it or turn it inside out.
  const bool shrink =
      region.x1 - region.x0 > 2 * kRegionMargin && region.y1 - region.y0 > 2 * kRegionMargin;
  const Box inner = shrink ? grown_box(region, -kRegionMargin) : region;
  // The binary search needs `by_y` sorted upwards by centre and free of NaN, which
  // next_unaligned_region ensures.
  auto first = std::lower_bound(by_y.begin(), by_y.end(), inner.y0,
                                [](const LineCentre& c, double y) { return c.y < y; });
  std::vector<LineCentre> held;
  for (auto it = first; it != by_y.end() && it->y <= inner.y1; ++it) {
    // Charged for each line in the height band, including those left or right of the box.
    if (budget == 0) return std::nullopt;
    --budget;
    if (it->x >= inner.x0 && it->x <= inner.x1) held.push_back(*it);
  }
  if (held.size() < 3) return false;
  std::vector<double> lefts;
  lefts.reserve(held.size());
  for (const LineCentre& c : held)
    lefts.push_back(c.x0);
  std::stable_sort(lefts.begin(), lefts.end(), total_order_less);
  // The upper middle for an even number. With left edges 72, 72, 73, 90 and 200 the median is 73,
  // and the first three lie within 4 of it.
  const double median = lefts[lefts.size() / 2];
  const double half_width = std::fmax(inner.x1 - inner.x0, 1) / 2;
  std::size_t aligned = 0;
  std::size_t wide = 0;
  for (const LineCentre& c : held) {
    if (!(std::fabs(c.x0 - median) <= 4)) continue;
    ++aligned;
    if (c.x1 - c.x0 >= half_width) ++wide;
  }
  // Labels in a drawing may share a left edge by chance, so two of the aligned lines must also
  // span half of the inner width.
  return aligned >= 3 && wide >= 2;
}

} // namespace

ColorChannels color_channels(Rgb color) {
  const int r = color.red;
  const int g = color.green;
  const int b = color.blue;
  return {std::min({r, g, b}), std::max({r, g, b})};
}

// White passes as well, so path_candidate also refuses paths filled or stroked in white.
bool is_light_grey(Rgb color) {
  const ColorChannels c = color_channels(color);
  return c.low >= 160 && c.high - c.low < 13;
}

// A median weighted by visible characters, so a few large headings do not shift it. With 200
// characters at 8, 700 at 10 and 100 at 18, the running weight reaches half of 1000 at size 10.
// Without measurable text the answer is 10.
double body_font_size(std::span<const TextLine> lines) {
  std::vector<SizeBucket> buckets;
  for (const TextLine& line : lines) {
    for (const TextRun& run : line.runs) {
      if (run.text.empty()) continue;
      const std::uint64_t count = non_white_space_count(run.text);
      if (count == 0) continue;
      // A size that is not a finite positive number measures nothing.
      if (!(run.size > 0) || !std::isfinite(run.size)) continue;
      // Compared with the bucket's first size: after 10, a run of 10.2 joins it, but 10.4 opens a
      // bucket of its own.
      auto bucket = std::find_if(buckets.begin(), buckets.end(), [&](const SizeBucket& b) {
        return std::fabs(b.size - run.size) < 0.25;
      });
      if (bucket != buckets.end()) {
        bucket->weight += count;
      } else {
        buckets.push_back({run.size, count});
      }
    }
  }
  if (buckets.empty()) return 10;
  std::stable_sort(buckets.begin(), buckets.end(),
                   by_total_order([](const SizeBucket& b) { return b.size; }));
  std::uint64_t total = 0;
  for (const SizeBucket& b : buckets)
    total += b.weight;
  std::uint64_t running = 0;
  for (const SizeBucket& b : buckets) {
    running += b.weight;
    // Doubling avoids rounding an odd total; at exactly half the smaller size wins.
    if (2 * running >= total) return b.size;
  }
  return buckets.back().size;
}

std::vector<Box> collect_shape_regions(std::span<const PaintedPath> paths,
                                       std::span<const Table> tables,
                                       std::span<const PlacedImage> images, double width,
                                       double height) {
  // Kept at 1 or more so that a page without extent does not make the area limits zero or
  // negative.
  const double area = std::fmax(width * height, 1);
  std::vector<ShapeCluster> candidates;
  for (const PaintedPath& path : paths) {
    if (std::optional<Box> box = path_candidate(path, tables, width, area))
      candidates.push_back({*box, 1, false});
  }
  for (const PlacedImage& image : images) {
    if (image_candidate(image, height, area))
      candidates.push_back({Box{image.x0, image.y0, image.x1, image.y1}, 1, true});
  }
  const std::vector<ShapeCluster> clusters = cluster_shapes(candidates);
  return select_shape_clusters(clusters, area);
}

std::vector<Box> select_shape_clusters(std::span<const ShapeCluster> clusters, double page_area) {
  std::vector<Box> regions;
  for (const ShapeCluster& cluster : clusters) {
    // One or two paths alone are no drawing, but a single picture is enough.
    if (cluster.count < 3 && !cluster.from_image) continue;
    const double w = cluster.box.x1 - cluster.box.x0;
    const double h = cluster.box.y1 - cluster.box.y0;
    if (!(w >= 20 && h >= 20 && w * h < 0.9 * page_area)) continue;
    // Grown after the size tests, so the limits apply to the bare cluster, and the region may
    // extend past the page edge.
    regions.push_back(grown_box(cluster.box, kRegionMargin));
  }
  return regions;
}

// Returns every region without an aligned text block, not just one, in their given order.
std::vector<Box> next_unaligned_region(std::span<const Box> regions,
                                       std::span<const TextLine> lines) {
  std::vector<LineCentre> by_y;
  by_y.reserve(lines.size());
  for (const TextLine& line : lines) {
    const LineCentre c{(line.x0 + line.x1) / 2, (line.y0 + line.y1) / 2, line.x0, line.x1};
    // Such a centre would also upset the search by height, which relies on ordered comparisons.
    if (std::isnan(c.x) || std::isnan(c.y)) continue; // inside no box
    by_y.push_back(c);
  }
  std::stable_sort(by_y.begin(), by_y.end(),
                   by_total_order([](const LineCentre& c) { return c.y; }));
  std::vector<Box> kept;
  // Shared by all regions, so a crowded early region leaves less for the later ones.
  std::uint64_t budget = kRegionLineBudget;
  for (const Box& region : regions) {
    const std::optional<bool> aligned = holds_aligned_block(region, by_y, budget);
    // An unknown answer counts as not aligned, which keeps the region.
    if (!aligned.value_or(false)) kept.push_back(region);
  }
  return kept;
}

// One mark anywhere is enough, so a sentence with a semicolon or a web address with "//" counts as
// code. The equals sign needs its spaces: "x = 1" matches, "x=1" does not. An ampersand counts
// only as the first character after trimming.
bool looks_like_code(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty()) return false;
  for (std::string_view mark : {"{", "}", ";", " = ", "=<", "//", "/*", "</"}) {
    if (t.find(mark) != std::string_view::npos) return true;
  }
  return t.front() == '&';
}

} // namespace tolvex
