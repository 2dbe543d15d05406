#include "excel/sheet_page.h"

#include <algorithm>

#include "base/numeric.h"
#include "base/unicode.h"
#include "xlsx/sheet_xml.h"

namespace tolvex {

std::uint32_t next_sheet_row(const Worksheet& sheet) {
  return saturating_cast<std::uint32_t>(static_cast<double>(sheet.rows.size()));
}

std::uint32_t grid_column_of(std::span<const double> grid, double x) {
  if (grid.size() < 2) return 0;
  // The boundaries never descend, so the columns whose right edge (plus 1) lies
  // beyond x are a suffix; the first of them holds x when its left edge (less 1)
  // is not beyond it.
  const std::span<const double> right_edges = grid.subspan(1);
  const auto first = std::partition_point(right_edges.begin(), right_edges.end(),
                                          [x](double right) { return !(x < right + 1); });
  if (first == right_edges.end()) return 0;
  const auto c = static_cast<std::size_t>(first - right_edges.begin());
  return grid[c] - 1 <= x ? static_cast<std::uint32_t>(c) : 0;
}

void limit_cell_text(std::string& text) {
  // A text of no more bytes than the limit has no more characters either.
  if (text.size() > kMaxCellTextChars) text = fit_cell_text(text);
}

std::string tidy_cell_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return std::string(trim_white_space(out));
}

std::uint64_t count_cell_characters(std::string_view text) {
  std::uint64_t count = 0;
  const std::string kept = strip_invalid_xml_chars(text);
  for (std::size_t pos = 0; pos < kept.size();) {
    if (!is_white_space(next_code_point(kept, pos))) ++count;
  }
  return count;
}

std::string cell_display_text(const SheetCell& cell) {
  return cell.number ? number_to_text(*cell.number) : cell.text;
}

void count_cell(ExcelReport& report, std::string_view display) {
  ++report.cells;
  report.characters += count_cell_characters(display);
}

bool line_near_tables(const TextLine& line, std::span<const Table> tables) {
  const double cx = (line.x0 + line.x1) / 2;
  const double cy = (line.y0 + line.y1) / 2;
  for (const Table& table : tables) {
    if (cx >= table.x0 - 3 && cx <= table.x1 + 3 && cy >= table.y0 - 3 && cy <= table.y1 + 3)
      return true;
  }
  return false;
}

} // namespace tolvex
