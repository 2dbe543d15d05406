#include "layout/page_scale.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "base/numeric.h"

namespace tolvex {

namespace {

// The box of a line, an image or a table.
template <class Boxed> void scale_box(Boxed& item, double factor) {
  item.x0 *= factor;
  item.y0 *= factor;
  item.x1 *= factor;
  item.y1 *= factor;
}

void scale_run(TextRun& run, double factor) {
  run.x *= factor;
  run.y *= factor;
  run.width *= factor;
  run.size *= factor;
  run.char_spacing *= factor;
}

void scale_line(TextLine& line, double factor) {
  scale_box(line, factor);
  line.size *= factor;
  for (TextRun& run : line.runs)
    scale_run(run, factor);
}

// Every point of every segment, whatever its kind: control points of lines and
// moves are carried along so that nothing reads a stale value later.
void scale_path(PaintedPath& path, double factor) {
  path.line_width *= factor;
  for (Subpath& subpath : path.subpaths) {
    for (PathSegment& segment : subpath.segments) {
      segment.x *= factor;
      segment.y *= factor;
      segment.c1x *= factor;
      segment.c1y *= factor;
      segment.c2x *= factor;
      segment.c2y *= factor;
    }
  }
}

void scale_values(std::vector<double>& values, double factor) {
  for (double& value : values)
    value *= factor;
}

void scale_table(Table& table, double factor) {
  scale_box(table, factor);
  table.text_size *= factor;
  scale_values(table.column_widths, factor);
  scale_values(table.row_heights, factor);
  for (std::vector<double>& pieces : table.row_rule_pieces)
    scale_values(pieces, factor);
  for (std::vector<double>& pieces : table.column_rule_pieces)
    scale_values(pieces, factor);
  for (TableCell& cell : table.cells) {
    cell.inset_left *= factor;
    cell.inset_right *= factor;
    for (std::vector<CellRun>& line : cell.lines) {
      for (CellRun& run : line) {
        run.x *= factor;
        run.y *= factor;
        run.width *= factor;
        run.size *= factor;
      }
    }
  }
}

bool within_tolerance(double a, double b) { return std::fabs(a - b) <= kPageSizeTolerance; }

struct SizeCluster {
  double width = 0; // of the page that opened the cluster
  double height = 0;
  std::size_t count = 0;
};

// Clusters by the square of side kPageSizeTolerance their representative lies
// in. Two sizes in one square are within the tolerance of each other, so a
// square holds one representative (sizes that are not numbers aside), and a
// page can only join clusters of the 3 x 3 squares around its own.
class ClusterIndex {
public:
  // The first cluster, in opening order, whose representative is within the
  // tolerance of the size; clusters.size() when there is none.
  std::size_t find(const std::vector<SizeCluster>& clusters, double width, double height) const {
    std::size_t found = clusters.size();
    if (!std::isfinite(width) || !std::isfinite(height)) return found;
    const auto [column, row] = square_of(width, height);
    for (std::int64_t dc = -1; dc <= 1; ++dc) {
      for (std::int64_t dr = -1; dr <= 1; ++dr) {
        const auto it = squares_.find(key(column + dc, row + dr));
        if (it == squares_.end()) continue;
        for (std::size_t index : it->second) {
          const SizeCluster& cluster = clusters[index];
          if (index < found && within_tolerance(width, cluster.width) &&
              within_tolerance(height, cluster.height)) {
            found = index;
          }
        }
      }
    }
    return found;
  }

  // A size that is not finite is never within the tolerance of anything, so
  // its cluster is left out.
  void add(std::size_t index, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    const auto [column, row] = square_of(width, height);
    squares_[key(column, row)].push_back(index);
  }

private:
  // Saturated square numbers, kept well inside the range so that the
  // neighbours of a square never overflow.
  static std::pair<std::int64_t, std::int64_t> square_of(double width, double height) {
    constexpr double kLimit = 1e15;
    return {saturating_cast<std::int64_t>(
                std::floor(clamp_or_low(width / kPageSizeTolerance, -kLimit, kLimit))),
            saturating_cast<std::int64_t>(
                std::floor(clamp_or_low(height / kPageSizeTolerance, -kLimit, kLimit)))};
  }

  struct Key {
    std::int64_t column = 0;
    std::int64_t row = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::int64_t>{}(k.column) * 31 ^ std::hash<std::int64_t>{}(k.row);
    }
  };
  static Key key(std::int64_t column, std::int64_t row) { return {column, row}; }

  std::unordered_map<Key, std::vector<std::size_t>, KeyHash> squares_;
};

} // namespace

void scale_page_items(std::span<TextLine> lines, std::span<PlacedImage> images,
                      std::span<PaintedPath> paths, double factor) {
  for (TextLine& line : lines)
    scale_line(line, factor);
  for (PlacedImage& image : images)
    scale_box(image, factor);
  for (PaintedPath& path : paths)
    scale_path(path, factor);
}

void scale_page_layout(PageLayout& page, double factor) {
  scale_page_items(page.lines, page.images, page.paths, factor);
  for (Table& table : page.tables)
    scale_table(table, factor);
  page.width *= factor;
  page.height *= factor;
}

void downscale_large_pages(std::span<PageLayout> pages) {
  for (PageLayout& page : pages) {
    // A height that is not a number leaves the width as the measure.
    const double longer = page.height > page.width ? page.height : page.width;
    if (longer > kMaxPageSide) scale_page_layout(page, kMaxPageSide / longer);
  }
}

void unify_page_sizes(std::span<PageLayout> pages) {
  if (pages.size() < 2) return;
  std::vector<SizeCluster> clusters;
  ClusterIndex index;
  for (const PageLayout& page : pages) {
    const std::size_t home = index.find(clusters, page.width, page.height);
    if (home < clusters.size()) {
      ++clusters[home].count;
    } else {
      index.add(clusters.size(), page.width, page.height);
      clusters.push_back({page.width, page.height, 1});
    }
  }
  // The most pages; of equal counts the cluster opened last.
  const SizeCluster* chosen = &clusters.front();
  for (const SizeCluster& cluster : clusters) {
    if (cluster.count >= chosen->count) chosen = &cluster;
  }
  for (PageLayout& page : pages) {
    if (within_tolerance(page.width, chosen->width) &&
        within_tolerance(page.height, chosen->height)) {
      page.width = chosen->width;
      page.height = chosen->height;
    }
  }
}

} // namespace tolvex
