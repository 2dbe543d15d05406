// Measures of a page that the Word conversion's page classification and its
// flowing builder share: the body font size, the regions that figures and
// decorative shapes occupy, the regions among them that hold no aligned text
// block, and whether a line reads like program code. Pure functions of their
// inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace tolvex {

// Shapes that lie close together, gathered by collect_shape_regions.
struct ShapeCluster {
  Box box;
  std::uint64_t count = 1; // shapes merged into it
  bool from_image = false; // some member is a picture
};

// Adds `item` to `clusters` after merging into it every cluster it joins: each
// merge (`merge(item, cluster)`) takes that cluster out and starts the search
// again, since the grown item may reach further. Every `joins(cluster, item)`
// test spends one unit of `budget`; once it is spent the item is added as it
// stands.
template <class T, class Joins, class Merge>
void add_to_clusters(std::vector<T>& clusters, T item, std::uint64_t& budget, Joins joins,
                     Merge merge) {
  bool merged = true;
  while (merged && budget > 0) {
    merged = false;
    for (std::size_t i = 0; i < clusters.size() && budget > 0; ++i) {
      --budget;
      if (!joins(clusters[i], item)) continue;
      merge(item, clusters[i]);
      clusters[i] = std::move(clusters.back());
      clusters.pop_back();
      merged = true;
      break;
    }
  }
  clusters.push_back(std::move(item));
}

// The smallest and the largest channel of a colour.
struct ColorChannels {
  int low = 0;
  int high = 0;
};
ColorChannels color_channels(Rgb color);

// Light grey or white: the smallest channel at least 160 and all channels
// within 13 of each other.
bool is_light_grey(Rgb color);

// The font size that carries at least half of the page's characters, counted
// from the smallest size up; runs whose sizes differ by less than 0.25 count as
// one size (the first met). 10 when no run carries a character.
double body_font_size(std::span<const TextLine> lines);

// The regions of figures and drawings: coloured or outlined shapes and
// mid-sized pictures outside tables, clustered when they lie within 24 points
// of each other, each region a cluster of at least three shapes or one with a
// picture, grown by 16 points.
std::vector<Box> collect_shape_regions(std::span<const PaintedPath> paths,
                                       std::span<const Table> tables,
                                       std::span<const PlacedImage> images, double width,
                                       double height);

// The clusters that count as figures (see collect_shape_regions), in order, as
// regions grown by 16 points. `page_area` is the page's area, at least 1.
std::vector<Box> select_shape_clusters(std::span<const ShapeCluster> clusters, double page_area);

// The regions, in their order, that do not hold a block of at least three
// left-aligned lines of which two span at least half the region's inner width.
std::vector<Box> next_unaligned_region(std::span<const Box> regions,
                                       std::span<const TextLine> lines);

// Whether a line of text reads like program code: braces, semicolons, an
// assignment with blanks around it, comment or closing-tag openers, or a leading
// ampersand.
bool looks_like_code(std::string_view text);

} // namespace tolvex
