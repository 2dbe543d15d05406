#include "word/path_box.h"

#include <cmath>

namespace tolvex {

std::optional<PathBox> path_box(const PaintedPath& path) {
  std::optional<PathBox> box;
  auto add = [&box](double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!box) {
      box = PathBox{x, y, x, y};
      return;
    }
    box->x0 = std::fmin(box->x0, x);
    box->y0 = std::fmin(box->y0, y);
    box->x1 = std::fmax(box->x1, x);
    box->y1 = std::fmax(box->y1, y);
  };
  for (const Subpath& subpath : path.subpaths) {
    for (const PathSegment& segment : subpath.segments) {
      add(segment.x, segment.y);
      if (segment.kind == SegmentKind::Cubic) {
        add(segment.c1x, segment.c1y);
        add(segment.c2x, segment.c2y);
      }
    }
  }
  return box;
}

} // namespace tolvex
