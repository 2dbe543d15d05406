// Text runs and paths made in memory for the layout suites.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "content/page_content.h"
#include "support/text_runs.h"

namespace tolvex::test {

inline PathSegment move_segment(double x, double y) {
  return {.kind = SegmentKind::Move, .x = x, .y = y};
}
inline PathSegment line_segment(double x, double y) {
  return {.kind = SegmentKind::Line, .x = x, .y = y};
}
inline PathSegment curve_segment(double c1x, double c1y, double c2x, double c2y, double x,
                                 double y) {
  return {
      .kind = SegmentKind::Cubic, .x = x, .y = y, .c1x = c1x, .c1y = c1y, .c2x = c2x, .c2y = c2y};
}

inline PaintedPath painted_path(std::vector<PathSegment> segments, bool closed = false) {
  PaintedPath path;
  path.subpaths.push_back({.segments = std::move(segments), .closed = closed});
  path.fill = true;
  return path;
}

// An outline from (x0, y0) to (x1, y1) drawn with one curve, the way a glyph
// outline of text converted to curves looks.
inline PaintedPath curved_box(double x0, double y0, double x1, double y1) {
  return painted_path(
      {move_segment(x0, y0), curve_segment(x0, y1, x1, y1, x1, y0), line_segment(x0, y0)}, true);
}

} // namespace tolvex::test
