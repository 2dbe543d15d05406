// Tables made in memory for the suites of layout and the modules above it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "layout/tables.h"

namespace tolvex::test {

// A table of `rows` by `columns` filling the box, with no sizes and no cells.
inline Table table_box(double x0, double y0, double x1, double y1, std::uint64_t rows = 1,
                       std::uint64_t columns = 1) {
  Table table;
  table.x0 = x0;
  table.y0 = y0;
  table.x1 = x1;
  table.y1 = y1;
  table.rows = rows;
  table.columns = columns;
  return table;
}

// A table with its top-left corner at (x0, y1): columns of the widths from the
// left, rows of the heights from the top, one row or column a size; no cells.
inline Table table_at(double x0, double y1, std::vector<double> widths,
                      std::vector<double> heights) {
  Table table;
  table.x0 = x0;
  table.y1 = y1;
  table.x1 = x0;
  for (double w : widths)
    table.x1 += w;
  table.y0 = y1;
  for (double h : heights)
    table.y0 -= h;
  table.columns = widths.size();
  table.rows = heights.size();
  table.column_widths = std::move(widths);
  table.row_heights = std::move(heights);
  return table;
}

} // namespace tolvex::test
