// Tests that drop duplicate, covered and page-framing candidate tables.
#include "layout/table_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

namespace tolvex {

namespace {

bool box_has_nan(const Table& table) {
  return std::isnan(table.x0) || std::isnan(table.y0) || std::isnan(table.x1) ||
         std::isnan(table.y1);
}

} // namespace

double overlap_area(const Table& a, const Table& b) {
  if (box_has_nan(a) || box_has_nan(b)) return 0;
  const double height = std::fmax(std::fmin(a.y1, b.y1) - std::fmax(a.y0, b.y0), 0.0);
  const double width = std::fmax(std::fmin(a.x1, b.x1) - std::fmax(a.x0, b.x0), 0.0);
  return height * width;
}

double box_area(const Table& table) { return (table.x1 - table.x0) * (table.y1 - table.y0); }

namespace {

// rows x columns, the largest value when the product does not fit.
std::uint64_t cell_count(const Table& table) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(table.rows, table.columns, &product))
    return std::numeric_limits<std::uint64_t>::max();
  return product;
}

bool dominates(const Table& table, const Table& candidate) {
  const double overlap = overlap_area(table, candidate);
  return overlap > 0 && overlap >= 0.3 * std::fmin(box_area(table), box_area(candidate)) &&
         cell_count(table) >= cell_count(candidate);
}

bool covers_with_ruled_columns(const Table& table, const Table& candidate) {
  if (std::find(table.column_rules.begin(), table.column_rules.end(), true) ==
      table.column_rules.end())
    return false;
  return overlap_area(table, candidate) >= 0.75 * std::fmax(box_area(candidate), 1.0);
}

// What one row holds: how many cells start in it and the lines of the first.
struct RowCells {
  std::uint64_t count = 0;
  const TableCell* cell = nullptr;
};

// The line count of row `row` when it is a frame row: exactly one cell starts
// in it and that cell spans every column.
std::optional<std::uint64_t> frame_row_lines(const std::map<std::uint64_t, RowCells>& by_row,
                                             std::uint64_t row, std::uint64_t columns) {
  const auto found = by_row.find(row);
  if (found == by_row.end() || found->second.count != 1) return std::nullopt;
  const TableCell& cell = *found->second.cell;
  if (cell.column_span < columns) return std::nullopt;
  return cell.lines.size();
}

} // namespace

bool dominated_by_any(std::span<const Table> tables, const Table& candidate) {
  return std::any_of(tables.begin(), tables.end(),
                     [&](const Table& table) { return dominates(table, candidate); });
}

bool inside_column_ruled_table(std::span<const Table> tables, const Table& candidate) {
  return std::any_of(tables.begin(), tables.end(), [&](const Table& table) {
    return covers_with_ruled_columns(table, candidate);
  });
}

bool is_page_frame_table(const Table& table, double page_width, double page_height) {
  if (!(page_width > 0) || !(page_height > 0)) return false;
  if (!(table.x1 - table.x0 >= 0.85 * page_width) || !(table.y1 - table.y0 >= 0.85 * page_height))
    return false;

  // Looked up by row only, so the map's order never reaches the result. The
  // walks below stop at the first row without a cell, so they take at most as
  // many steps as there are cells, whatever `rows` says.
  std::map<std::uint64_t, RowCells> by_row;
  for (const TableCell& cell : table.cells) {
    RowCells& entry = by_row[cell.row];
    if (entry.count++ == 0) entry.cell = &cell;
  }

  std::uint64_t top = 0;
  std::uint64_t top_lines = 0;
  while (top < table.rows) {
    const auto lines = frame_row_lines(by_row, top, table.columns);
    if (!lines) break;
    ++top;
    top_lines += *lines;
  }
  std::uint64_t bottom = 0;
  std::uint64_t bottom_lines = 0;
  while (top + bottom < table.rows) {
    const auto lines = frame_row_lines(by_row, table.rows - 1 - bottom, table.columns);
    if (!lines) break;
    ++bottom;
    bottom_lines += *lines;
  }
  return top > 3 || bottom > 3 || (top >= 1 && top_lines >= 6) ||
         (bottom >= 1 && bottom_lines >= 6);
}

} // namespace tolvex
