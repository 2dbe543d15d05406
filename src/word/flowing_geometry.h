// Box tests that flowing Word output repeats everywhere (the page detectors and
// the flowing builder): boxes grown or taken from a table or a line, line
// centres, and points inside some box of a list or some table. Every inside
// test includes the edges (Box::contains).
#pragma once

#include <algorithm>
#include <span>

#include "base/geometry.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace tolvex {

inline Box grown_box(const Box& box, double by) {
  return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

inline Box box_of(const Table& table) { return {table.x0, table.y0, table.x1, table.y1}; }
inline Box box_of(const TextLine& line) { return {line.x0, line.y0, line.x1, line.y1}; }

inline double centre_x(const TextLine& line) { return (line.x0 + line.x1) / 2; }
inline double centre_y(const TextLine& line) { return (line.y0 + line.y1) / 2; }

inline bool centre_in(const TextLine& line, const Box& box) {
  return box.contains(centre_x(line), centre_y(line));
}

// Whether (x, y) lies inside some table's box grown by `by` on every side.
inline bool point_in_any_table(double x, double y, std::span<const Table> tables, double by) {
  return std::any_of(tables.begin(), tables.end(),
                     [&](const Table& table) { return box_of(table).contains(x, y, by); });
}

inline bool point_in_any(double x, double y, std::span<const Box> boxes) {
  return std::any_of(boxes.begin(), boxes.end(),
                     [&](const Box& box) { return box.contains(x, y); });
}

} // namespace tolvex
