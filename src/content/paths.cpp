// Path construction, painting and clipping. The current path is built in device
// space; painting records it whole (nothing is clipped geometrically) and
// clipping reduces to a clip box and the last clipping path.
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "content/interpreter.h"

namespace tolvex {

namespace {

// Points pass through the matrix as they are added, so a later change of the matrix leaves the
// points already in the path where they are.
DevicePoint to_device(const ContentInterpreter& in, double x, double y) {
  DevicePoint p;
  in.state.ctm.apply(x, y, p.x, p.y);
  return p;
}

// Moves count as well as lines and curves. Callers test before adding, and a line or curve that
// must first open a subpath adds two segments, so a path can end one over the limit.
bool path_full(const ContentInterpreter& in) { return in.path_segments >= kMaxPathSegments; }

// The pointer goes into in.path, so it holds only until a subpath is added or removed.
Subpath* open_subpath(ContentInterpreter& in) {
  if (!in.current_subpath || *in.current_subpath >= in.path.size()) return nullptr;
  return &in.path[*in.current_subpath];
}

// An open subpath that holds only its move is removed.
void drop_lone_move(ContentInterpreter& in) {
  Subpath* open = open_subpath(in);
  if (!open || open->closed || open->segments.size() >= 2) return;
  // The dropped move gives its place back, so a long row of moves with nothing drawn between them
  // does not use up the limit.
  in.path_segments -= open->segments.size();
  in.path.erase(in.path.begin() + static_cast<std::ptrdiff_t>(*in.current_subpath));
  in.current_subpath.reset();
}

void start_subpath(ContentInterpreter& in, DevicePoint p) {
  Subpath subpath;
  subpath.segments.push_back(PathSegment{SegmentKind::Move, p.x, p.y, 0, 0, 0, 0});
  in.path.push_back(std::move(subpath));
  ++in.path_segments;
  in.current_subpath = in.path.size() - 1;
  in.current_point = in.subpath_start = p;
}

// Needs an open subpath, which callers get from ensure_subpath first: the index is used without a
// test for none.
void append_segment(ContentInterpreter& in, const PathSegment& segment) {
  in.path.at(*in.current_subpath).segments.push_back(segment);
  ++in.path_segments;
  in.current_point = {segment.x, segment.y};
}

} // namespace

// With nothing open, the new subpath starts at the point passed in, so even a line without a move
// before it lands in a subpath headed by one.
void ensure_subpath(ContentInterpreter& in, DevicePoint point) {
  if (open_subpath(in)) return;
  start_subpath(in, point);
}

// The lone move goes before the limit is tested, so a new move can still replace it when the path
// is full.
void move_to(ContentInterpreter& in, double x, double y) {
  drop_lone_move(in);
  if (path_full(in)) return;
  start_subpath(in, to_device(in, x, y));
}

void line_to(ContentInterpreter& in, double x, double y) {
  if (path_full(in)) return;
  DevicePoint p = to_device(in, x, y);
  ensure_subpath(in, p);
  append_segment(in, PathSegment{SegmentKind::Line, p.x, p.y, 0, 0, 0, 0});
}

void curve_to(ContentInterpreter& in, double x1, double y1, double x2, double y2, double x3,
              double y3) {
  if (path_full(in)) return;
  DevicePoint p = to_device(in, x3, y3);
  DevicePoint c1 = to_device(in, x1, y1);
  DevicePoint c2 = to_device(in, x2, y2);
  ensure_subpath(in, p);
  append_segment(in, PathSegment{SegmentKind::Cubic, p.x, p.y, c1.x, c1.y, c2.x, c2.y});
}

// c1 comes in device space, as in.current_point is kept, so only the other two points go through
// the matrix.
void curve_to_v(ContentInterpreter& in, DevicePoint c1, double x2, double y2, double x3,
                double y3) {
  if (path_full(in)) return;
  DevicePoint p = to_device(in, x3, y3);
  DevicePoint c2 = to_device(in, x2, y2);
  ensure_subpath(in, p);
  append_segment(in, PathSegment{SegmentKind::Cubic, p.x, p.y, c1.x, c1.y, c2.x, c2.y});
}

// Closing sets a flag and adds no segment. Clearing the index makes the next line or curve open a
// subpath of its own.
void close_subpath(ContentInterpreter& in) {
  Subpath* open = open_subpath(in);
  if (!open) return;
  open->closed = true;
  in.current_point = in.subpath_start;
  in.current_subpath.reset();
}

// Negative sizes are turned round before the matrix applies: x = 10 with width -4 gives x0 = 6 and
// x1 = 10. A NaN sum leaves both edges of that axis at the given corner.
void append_rectangle(ContentInterpreter& in, double x, double y, double width, double height) {
  double x0 = x, x1 = x, y0 = y, y1 = y;
  if (!std::isnan(x + width)) {
    x0 = std::min(x, x + width);
    x1 = std::max(x, x + width);
  }
  if (!std::isnan(y + height)) {
    y0 = std::min(y, y + height);
    y1 = std::max(y, y + height);
  }
  move_to(in, x0, y0);
  line_to(in, x1, y0);
  line_to(in, x1, y1);
  line_to(in, x0, y1);
  close_subpath(in);
}

// The root of the determinant averages the scales of both axes: scaling by 2 and 8 gives 16, so a
// width of 1 becomes 4. A zero or NaN determinant leaves the width unscaled.
double device_line_width(const GraphicsState& state) {
  const double det = state.ctm.determinant();
  const double factor = (det != 0 && !std::isnan(det)) ? std::sqrt(std::fabs(det)) : 1.0;
  return state.line_width * factor;
}

// Black at alpha 0.5 gives 255 - 127.5 = 127.5, which rounds to 128.
Rgb blend_towards_white(Rgb color, double alpha) {
  if (alpha >= 1) return color;
  const double a = alpha > 0 ? alpha : 0; // NaN gives 0
  auto blend = [a](std::uint8_t c) {
    double value = round_ties_away(255.0 - (255.0 - c) * a);
    return static_cast<std::uint8_t>(clamp_or_low(value, 0, 255));
  };
  return {blend(color.red), blend(color.green), blend(color.blue)};
}

// Takes the whole amount or nothing. Testing before subtracting keeps the unsigned budget from
// wrapping round.
bool take_record_bytes(ContentInterpreter& in, std::uint64_t bytes) {
  if (bytes > in.record_bytes_left) return false;
  in.record_bytes_left -= bytes;
  return true;
}

// Text short enough to sit inside the string object costs nothing here, as sizeof already covers
// it; longer text costs its capacity and the terminator.
std::uint64_t heap_bytes(const std::string& text) {
  static const std::size_t inline_capacity = std::string().capacity();
  return text.capacity() > inline_capacity ? text.capacity() + 1 : 0;
}

// Both budgets are tested before either is charged, so a refused path costs nothing and gets no
// sequence number. A single rectangle takes 4 + (4 + 1) = 9 units.
bool record_painted_path(ContentInterpreter& in, PaintedPath path) {
  std::erase_if(path.subpaths, [](const Subpath& s) { return s.segments.empty(); });
  if (path.subpaths.empty()) return false;
  std::uint64_t units = 4;
  for (const Subpath& subpath : path.subpaths) {
    units += subpath.segments.size() + 1;
  }
  if (units > in.paint_units_left) return false;
  std::uint64_t bytes = sizeof(PaintedPath) + path.subpaths.capacity() * sizeof(Subpath);
  for (const Subpath& subpath : path.subpaths) {
    bytes += subpath.segments.capacity() * sizeof(PathSegment);
  }
  if (!take_record_bytes(in, bytes)) return false;
  in.paint_units_left -= units;
  // The number advances even when paths are not kept, so the numbering does not depend on
  // keep_paths.
  path.seq = ++in.output.paint_seq;
  if (in.keep_paths) in.output.paths.push_back(std::move(path));
  return true;
}

// Painting comes before end_path, so a pending clip does not affect the path that sets it.
// end_path runs even when there is nothing to paint, which still applies the clip and resets the
// path.
void paint_path(ContentInterpreter& in, bool fill, bool stroke, bool even_odd, bool close) {
  if (close) {
    close_subpath(in);
  } else {
    drop_lone_move(in);
  }
  in.current_subpath.reset();

  if ((fill || stroke) && !in.path.empty()) {
    const GraphicsState& gs = in.state;
    PaintedPath painted;
    painted.line_width = device_line_width(gs);
    painted.fill = fill;
    painted.stroke = stroke;
    painted.even_odd = even_odd;
    painted.dashed = gs.dashed;
    painted.fill_color = blend_towards_white(gs.fill_color, gs.fill_alpha);
    painted.stroke_color = blend_towards_white(gs.stroke_color, gs.stroke_alpha);
    // A pending clip still needs the path; otherwise it can be handed over.
    if (in.clip_pending) {
      painted.subpaths = in.path;
    } else {
      painted.subpaths = std::move(in.path);
      in.path.clear();
    }
    record_painted_path(in, std::move(painted));
  }
  end_path(in);
}

// Only notes the box; the clip box changes in end_path. An empty path leaves the clip as it was.
void set_clip(ContentInterpreter& in) {
  if (in.path.empty()) return;
  PointBounds box;
  bool any_segment = false;
  for (const Subpath& subpath : in.path) {
    any_segment = any_segment || !subpath.segments.empty();
    for_each_point(subpath, [&box](double x, double y) { box.add(x, y); });
  }
  if (!any_segment) return;
  in.pending_clip_box = box;
  in.clip_pending = true;
}

void end_path(ContentInterpreter& in) {
  if (in.clip_pending) {
    in.clip_pending = false;
    // A NaN edge of the pending box leaves the old edge; an empty intersection
    // stays as computed.
    in.state.clip_box = in.state.clip_box.intersect(in.pending_clip_box);
    if (!in.path.empty()) {
      // The box narrows with each clip, but the path is replaced by the latest one. Being shared
      // and const, it can be held by several states without copying.
      in.state.clip_path = std::make_shared<const std::vector<Subpath>>(std::move(in.path));
    }
  }
  in.path.clear();
  in.path_segments = 0;
  in.current_subpath.reset();
  in.current_point = in.subpath_start = DevicePoint{};
}

} // namespace tolvex
