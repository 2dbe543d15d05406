// The box of a painted path as the Word conversion measures it.
#pragma once

#include <optional>

#include "base/geometry.h"
#include "content/page_content.h"

namespace tolvex {

// An axis-aligned box in page points, y upwards.
using PathBox = Box;

// The smallest box holding every segment end point and every control point of a
// cubic segment whose two coordinates are both finite; nothing when the path has
// no such point.
std::optional<PathBox> path_box(const PaintedPath& path);

} // namespace tolvex
