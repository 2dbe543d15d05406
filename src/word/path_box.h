// The box of a painted path as the Word conversion measures it.
#pragma once

#include <optional>

#include "base/geometry.h"
#include "content/page_content.h"

namespace tolvex {

// The smallest box holding every segment end point and every control point of a
// cubic segment whose two coordinates are both finite; nothing when the path has
// no such point.
std::optional<Box> path_box(const PaintedPath& path);

} // namespace tolvex
