// The box of a painted path as the Word conversion measures it.
#pragma once

#include <optional>

#include "content/page_content.h"

namespace tolvex {

// An axis-aligned box in page points, y upwards.
struct PathBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

// The smallest box holding every segment end point and every control point of a
// cubic segment whose two coordinates are both finite; nothing when the path has
// no such point.
std::optional<PathBox> path_box(const PaintedPath& path);

} // namespace tolvex
