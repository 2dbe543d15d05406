// Paths and pictures made in memory for the suites of content and the modules
// above it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"

namespace tolvex::test {

inline PathSegment seg(SegmentKind kind, double x, double y) {
  PathSegment s;
  s.kind = kind;
  s.x = x;
  s.y = y;
  return s;
}

// A subpath through the points in order: a move to the first, lines to the rest.
inline Subpath polyline(std::vector<std::pair<double, double>> points, bool closed) {
  Subpath subpath;
  subpath.closed = closed;
  for (std::size_t i = 0; i < points.size(); ++i)
    subpath.segments.push_back(
        seg(i == 0 ? SegmentKind::Move : SegmentKind::Line, points[i].first, points[i].second));
  return subpath;
}

// A filled rectangle of the colour.
inline PaintedPath filled_rect(double x0, double y0, double x1, double y1, Rgb color = {}) {
  PaintedPath path;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true));
  path.fill = true;
  path.fill_color = color;
  return path;
}

// A straight line stroked `width` wide in the colour.
inline PaintedPath stroked_line(double x0, double y0, double x1, double y1, double width = 1,
                                Rgb color = {}) {
  PaintedPath path;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y1}}, false));
  path.stroke = true;
  path.line_width = width;
  path.stroke_color = color;
  return path;
}

// A picture placed in the box, with no image data.
inline PlacedImage image_at(double x0, double y0, double x1, double y1) {
  PlacedImage image;
  image.x0 = x0;
  image.y0 = y0;
  image.x1 = x1;
  image.y1 = y1;
  return image;
}

} // namespace tolvex::test
