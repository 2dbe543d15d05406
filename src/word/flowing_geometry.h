// Box tests that flowing Word output repeats everywhere (the page detectors and
// the flowing builder): points inside boxes (edges included), line centres, and
// centres inside a page's tables.
#pragma once

#include <algorithm>
#include <span>

#include "layout/layout.h"
#include "layout/tables.h"
#include "word/measures.h"
#include "word/path_box.h"

namespace tolvex {

inline bool point_in(double x, double y, const Region& box) {
  return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

inline Region grown_region(const Region& box, double by) {
  return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

inline Region region_of(const PathBox& box) { return {box.x0, box.y0, box.x1, box.y1}; }
inline Region region_of(const Table& table) { return {table.x0, table.y0, table.x1, table.y1}; }
inline Region region_of(const TextLine& line) { return {line.x0, line.y0, line.x1, line.y1}; }

inline double centre_x(const TextLine& line) { return (line.x0 + line.x1) / 2; }
inline double centre_y(const TextLine& line) { return (line.y0 + line.y1) / 2; }

inline bool centre_in(const TextLine& line, const Region& box) {
  return point_in(centre_x(line), centre_y(line), box);
}

// Whether (x, y) lies inside some table's box grown by `by` on every side.
inline bool point_in_any_table(double x, double y, std::span<const Table> tables, double by) {
  return std::any_of(tables.begin(), tables.end(), [&](const Table& table) {
    return point_in(x, y, grown_region(region_of(table), by));
  });
}

inline bool point_in_any(double x, double y, std::span<const Region> boxes) {
  return std::any_of(boxes.begin(), boxes.end(),
                     [&](const Region& box) { return point_in(x, y, box); });
}

} // namespace tolvex
