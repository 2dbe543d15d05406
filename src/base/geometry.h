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
    return {a * o.a + b * o.c,       a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d,       e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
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

// The box around the points added to it, points with NaN coordinates left out:
// every edge is NaN until a point counts.
struct PointBounds {
  double x0 = std::numeric_limits<double>::quiet_NaN();
  double y0 = std::numeric_limits<double>::quiet_NaN();
  double x1 = std::numeric_limits<double>::quiet_NaN();
  double y1 = std::numeric_limits<double>::quiet_NaN();

  void add(double x, double y) {
    x0 = std::fmin(x0, x);
    x1 = std::fmax(x1, x);
    y0 = std::fmin(y0, y);
    y1 = std::fmax(y1, y);
  }
};

// The box over a subpath's end points and the control points of its curves.
inline PointBounds subpath_bounds(const Subpath& subpath) {
  PointBounds box;
  for (const PathSegment& segment : subpath.segments) {
    box.add(segment.x, segment.y);
    if (segment.kind == SegmentKind::Cubic) {
      box.add(segment.c1x, segment.c1y);
      box.add(segment.c2x, segment.c2y);
    }
  }
  return box;
}

}  // namespace tolvex
