// Plain geometric values shared by fonts, images, content and layout.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tolvex {

// An affine transformation a b c d e f in PDF order: (x, y) maps to
// (a x + c y + e, b x + d y + f).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static constexpr Matrix identity() { return {}; }
  static constexpr Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Matrix scaling(double x, double y) { return {x, 0, 0, y, 0, 0}; }

  // this × other: applies this first, then other.
  constexpr Matrix then(const Matrix& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
  }
  constexpr void apply(double x, double y, double& out_x, double& out_y) const {
    out_x = a * x + c * y + e;
    out_y = b * x + d * y + f;
  }
  constexpr double determinant() const { return a * d - b * c; }

  friend constexpr bool operator==(const Matrix&, const Matrix&) = default;
};

// A colour as three 8-bit channels.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

enum class SegmentKind : std::uint8_t { Move = 0, Line = 1, Cubic = 2 };

// One path segment: its end point and, for a cubic curve, its two control points.
struct PathSegment {
  SegmentKind kind = SegmentKind::Move;
  double x = 0, y = 0;
  double c1x = 0, c1y = 0, c2x = 0, c2y = 0;

  friend constexpr bool operator==(const PathSegment&, const PathSegment&) = default;
};

// A list of segments starting with a move; `closed` joins the last point back to
// the first.
struct Subpath {
  std::vector<PathSegment> segments;
  bool closed = false;

  friend bool operator==(const Subpath&, const Subpath&) = default;
};

// An axis-aligned rectangle from (x0, y0) to (x1, y1), in the space its holder
// names. Every box follows one rule: it is empty unless x0 <= x1 and y0 <= y1,
// so a NaN edge makes it empty; a box with equal edges holds a line or a point.
struct Box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  // The box with corners (ax, ay) and (bx, by) in any order; a NaN coordinate
  // gives way to the other corner's.
  static Box from_corners(double ax, double ay, double bx, double by) {
    return {std::fmin(ax, bx), std::fmin(ay, by), std::fmax(ax, bx), std::fmax(ay, by)};
  }
  // Every point: a clip that clips nothing.
  static constexpr Box unbounded() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {-inf, -inf, inf, inf};
  }
  // No edge known: what PointBounds starts from.
  static constexpr Box unknown() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, nan};
  }
  // Empty, and widened to exactly a point by the first point added: the start of
  // bounds whose edges are infinite when no coordinate counts.
  static constexpr Box inverted() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, -inf, -inf};
  }

  constexpr double width() const { return x1 - x0; }
  constexpr double height() const { return y1 - y0; }
  constexpr bool empty() const { return !(x0 <= x1 && y0 <= y1); }
  // Wider and higher than nothing: x0 < x1 and y0 < y1.
  constexpr bool has_area() const { return x0 < x1 && y0 < y1; }
  // Whether (x, y) lies in the box widened by `slack` on every side, edges
  // included; a NaN coordinate lies outside.
  constexpr bool contains(double x, double y, double slack = 0) const {
    return x >= x0 - slack && x <= x1 + slack && y >= y0 - slack && y <= y1 + slack;
  }
  // The part shared with `other`, empty when they do not meet; a NaN edge of
  // either box gives way to the other's.
  Box intersect(const Box& other) const {
    return {std::fmax(x0, other.x0), std::fmax(y0, other.y0), std::fmin(x1, other.x1),
            std::fmin(y1, other.y1)};
  }

  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// The box around the points added to it. A NaN coordinate is left out, and an
// edge stays where it started (NaN by default) until a coordinate counts, so
// bounds of nothing are empty.
struct PointBounds : Box {
  constexpr PointBounds() : Box(unknown()) {}
  constexpr explicit PointBounds(const Box& start) : Box(start) {}

  void add(double x, double y) {
    x0 = std::fmin(x0, x);
    x1 = std::fmax(x1, x);
    y0 = std::fmin(y0, y);
    y1 = std::fmax(y1, y);
  }
  void add(const Box& box) {
    add(box.x0, box.y0);
    add(box.x1, box.y1);
  }
};

// Calls fn(x, y) for every end point of the subpath's segments and the two
// control points of each curve, in segment order.
template <class Fn> void for_each_point(const Subpath& subpath, Fn&& fn) {
  for (const PathSegment& segment : subpath.segments) {
    fn(segment.x, segment.y);
    if (segment.kind == SegmentKind::Cubic) {
      fn(segment.c1x, segment.c1y);
      fn(segment.c2x, segment.c2y);
    }
  }
}

// The box over a subpath's end points and the control points of its curves.
inline Box subpath_bounds(const Subpath& subpath) {
  PointBounds bounds;
  for_each_point(subpath, [&bounds](double x, double y) { bounds.add(x, y); });
  return bounds;
}

} // namespace tolvex
