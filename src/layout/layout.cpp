// Page assembly: text lines, curves that trace text, pages turned upright.
#include "layout/layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// Where a point of the unrotated page lands on the page turned upright.
struct Upright {
  std::int32_t rotation;
  double width;
  double height;

  void map(double& x, double& y) const {
    const double ox = x;
    const double oy = y;
    switch (rotation) {
    case 90:
      x = oy;
      y = width - ox;
      break;
    case 180:
      x = width - ox;
      y = height - oy;
      break;
    case 270:
      x = height - oy;
      y = ox;
      break;
    default: break;
    }
  }
};

bool turns_upright(std::int32_t rotation) {
  return rotation == 90 || rotation == 180 || rotation == 270;
}

// The lines' text extents as path_traces_text compares them: for each line its
// box and the start and end of each visible run with text at least 1 point
// wide, ordered by start. A line's runs are prepared the first time a box
// overlaps it, so that curves meet only the lines near them. Invisible text
// covers no curve.
class TextExtents {
public:
  explicit TextExtents(std::span<const TextLine> lines)
      : lines_(lines), runs_(lines.size()), prepared_(lines.size(), false) {}

  // Some line overlapping the box (widened by 3 points up and down) has a run
  // starting within 2.5 of its left edge such that the same or a later run ends
  // within 2.5 of its right edge.
  bool traced_by(const Box& box) {
    constexpr double kMargin = 3;
    constexpr double kEdge = 2.5;
    for (std::size_t l = 0; l < lines_.size(); ++l) {
      const TextLine& line = lines_[l];
      if (line.y0 - kMargin > box.y1 || box.y0 > line.y1 + kMargin) continue;
      const std::vector<Extent>& runs = runs_of(l);
      bool end_matches_from_here = false;
      for (std::size_t i = runs.size(); i-- > 0;) {
        const Extent& run = runs[i];
        if (std::fabs(box.x1 - run.end) <= kEdge) end_matches_from_here = true;
        if (end_matches_from_here && std::fabs(box.x0 - run.start) <= kEdge) return true;
      }
    }
    return false;
  }

private:
  struct Extent {
    double start;
    double end;
  };

  const std::vector<Extent>& runs_of(std::size_t l) {
    std::vector<Extent>& runs = runs_[l];
    if (prepared_[l]) return runs;
    prepared_[l] = true;
    for (const TextRun& run : lines_[l].runs) {
      if (!run.invisible && run.width >= 1 && !is_blank(run.text)) {
        runs.push_back({run.x, run.x + run.width});
      }
    }
    std::stable_sort(runs.begin(), runs.end(),
                     by_total_order([](const Extent& e) { return e.start; }));
    return runs;
  }

  std::span<const TextLine> lines_;
  std::vector<std::vector<Extent>> runs_;
  std::vector<bool> prepared_;
};

// The box of a path that could trace text: one with a cubic segment, at least 4
// by 4 points.
std::optional<Box> curved_outline_box(const PaintedPath& path) {
  PointBounds box;
  bool any_curve = false;
  for (const Subpath& subpath : path.subpaths) {
    for (const PathSegment& segment : subpath.segments) {
      box.add(segment.x, segment.y);
      if (segment.kind == SegmentKind::Cubic) {
        any_curve = true;
        box.add(segment.c1x, segment.c1y);
        box.add(segment.c2x, segment.c2y);
      }
    }
  }
  if (!any_curve) return std::nullopt;
  // Bounds without a coordinate on an axis are empty and trace nothing.
  if (box.empty() || box.width() < 4 || box.height() < 4) return std::nullopt;
  return box;
}

} // namespace

bool path_traces_text(const PaintedPath& path, std::span<const TextLine> lines) {
  if (lines.empty()) return false;
  std::optional<Box> box = curved_outline_box(path);
  if (!box) return false;
  TextExtents extents(lines);
  return extents.traced_by(*box);
}

PaintedPath turn_path_upright(PaintedPath path, std::int32_t rotation, double width,
                              double height) {
  if (!turns_upright(rotation)) return path;
  const Upright upright{rotation, width, height};
  for (Subpath& subpath : path.subpaths) {
    for (PathSegment& segment : subpath.segments) {
      upright.map(segment.x, segment.y);
      if (segment.kind == SegmentKind::Cubic) {
        upright.map(segment.c1x, segment.c1y);
        upright.map(segment.c2x, segment.c2y);
      } else {
        if (segment.kind != SegmentKind::Line) segment.kind = SegmentKind::Move;
        segment.c1x = segment.c1y = segment.c2x = segment.c2y = 0;
      }
    }
  }
  return path;
}

PlacedImage turn_image_upright(PlacedImage image, std::int32_t rotation, double width,
                               double height) {
  if (!turns_upright(rotation)) return image;
  const Upright upright{rotation, width, height};
  // Edges no corner lands on (NaN coordinates) stay infinite.
  PointBounds box(Box::inverted());
  for (double x : {image.x0, image.x1}) {
    for (double y : {image.y0, image.y1}) {
      double mx = x;
      double my = y;
      upright.map(mx, my);
      box.add(mx, my);
    }
  }
  image.x0 = box.x0;
  image.y0 = box.y0;
  image.x1 = box.x1;
  image.y1 = box.y1;
  image.page_rotation = rotation;
  return image;
}

PageLayout layout_page(std::vector<TextRun> runs, std::vector<PlacedImage> images,
                       std::vector<PaintedPath> paths, std::uint64_t failed_images, double width,
                       double height, std::int32_t rotation) {
  PageLayout layout;
  layout.lines = group_runs_into_lines(std::move(runs));
  if (!layout.lines.empty()) {
    // The extents are prepared only once some path could trace text: pages
    // whose paths are straight lines alone (rules, table borders) need none.
    std::optional<TextExtents> extents;
    std::erase_if(paths, [&](const PaintedPath& path) {
      std::optional<Box> box = curved_outline_box(path);
      if (!box) return false;
      if (!extents) extents.emplace(layout.lines);
      return extents->traced_by(*box);
    });
  }
  layout.width = width;
  layout.height = height;
  if (turns_upright(rotation) && layout.lines.empty()) {
    for (PlacedImage& image : images) {
      image = turn_image_upright(std::move(image), rotation, width, height);
    }
    for (PaintedPath& path : paths) {
      path = turn_path_upright(std::move(path), rotation, width, height);
    }
    layout.rotation_normalised = true;
    if (rotation != 180) std::swap(layout.width, layout.height);
  }
  layout.images = std::move(images);
  layout.paths = std::move(paths);
  layout.failed_images = failed_images;
  return layout;
}

} // namespace tolvex
