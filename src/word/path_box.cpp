#include "word/path_box.h"

#include <cmath>

namespace tolvex {

std::optional<Box> path_box(const PaintedPath& path) {
  PointBounds bounds;
  auto add = [&bounds](double x, double y) {
    if (std::isfinite(x) && std::isfinite(y)) bounds.add(x, y);
  };
  for (const Subpath& subpath : path.subpaths)
    for_each_point(subpath, add);
  // Only finite points count, so empty bounds hold none.
  if (bounds.empty()) return std::nullopt;
  return Box(bounds);
}

} // namespace tolvex
