/*
 * Turns a recognised table record into the layout's Table, scaling its lengths on the way.
 * ocr_table_to_table first refuses a grid or box it cannot use, then pulls cells one at a time
 * from next_ocr_table_cell, and convert_cell in turn pulls text lines from next_ocr_cell_line.
 * Both pulling functions keep their progress in a position owned by the caller, which starts at 0
 * and is handed back unchanged between calls until nothing is returned.
 */
#include "ocr/tables.h"

#include <cmath>
#include <string>

#include "base/unicode.h"
#include "ocr/images.h"

namespace tolvex {

namespace {

constexpr double kMaxOcrTextSize = 400;
constexpr double kDefaultCellInset = 2;

// The size a cell asks for, before scaling.
double cell_text_size(const std::optional<double>& size) {
  // Zero, negative and NaN sizes fail the comparison and take the default; a size of 900 is cut to
  // 400.
  if (size && *size > 0) return std::fmin(*size, kMaxOcrTextSize);
  return kOcrCellTextSize;
}

double cell_inset(double inset, double scale) {
  // An inset of 0 counts as not given, so at scale 0.5 it becomes 1, not 0.
  return (inset > 0 ? inset : kDefaultCellInset) * scale;
}

std::uint8_t cell_alignment(std::string_view alignment) {
  if (alignment == "right") return 2;
  if (alignment == "center") return 1;
  return 0;
}

bool grid_within_limit(std::uint64_t rows, std::uint64_t cols) {
  // Dividing avoids a product that could overflow, but needs rows to be non-zero. With 300 rows
  // the quotient is 333, so 333 columns pass and 334 are refused.
  return rows <= kMaxOcrTableGridPositions && cols <= kMaxOcrTableGridPositions / rows;
}

std::vector<double> scaled(const std::vector<double>& values, double scale) {
  std::vector<double> out;
  out.reserve(values.size());
  for (double value : values)
    out.push_back(value * scale);
  return out;
}

TableCell convert_cell(const OcrTableCell& cell, double scale) {
  TableCell out;
  out.text = cell.text;
  const double size = cell_text_size(cell.size) * scale;
  const Rgb colour = parse_rgb_hex(cell.color);
  std::size_t position = 0;
  // Empty text still yields one empty line, so a converted cell has at least one.
  while (auto line = next_ocr_cell_line(cell.text, position, size, cell.bold, colour))
    out.lines.push_back(std::move(*line));
  if (cell.image) out.image = ocr_cell_image(*cell.image, scale);
  out.row = cell.row;
  out.column = cell.col;
  out.row_span = cell.row_span == 0 ? 1 : cell.row_span;
  out.column_span = cell.col_span == 0 ? 1 : cell.col_span;
  out.inset_left = cell_inset(cell.inset_left, scale);
  out.inset_right = cell_inset(cell.inset_right, scale);
  if (cell.shading) out.shading = parse_rgb_hex(cell.shading);
  out.vertically_centred = true;
  out.alignment = cell_alignment(cell.alignment);
  return out;
}

} // namespace

bool is_wide_char(char32_t c) {
  return (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFF60) || c >= 0x20000;
}

std::string_view ocr_font_name(std::string_view text) {
  // next_code_point moves pos on, so the loop has no step of its own.
  for (std::size_t pos = 0; pos < text.size();)
    if (is_wide_char(next_code_point(text, pos))) return "SimSun";
  return "Times New Roman";
}

std::optional<std::vector<CellRun>> next_ocr_cell_line(std::string_view text, std::size_t& position,
                                                       double size, bool bold, Rgb colour) {
  // A position equal to the size is still a line: "a\n" gives "a", then an empty line at position
  // 2, and ends at position 3.
  if (position > text.size()) return std::nullopt;
  std::size_t end = text.find('\n', position);
  if (end == std::string_view::npos) end = text.size();
  CellRun run;
  run.text = std::string(text.substr(position, end - position));
  run.font = std::string(ocr_font_name(run.text));
  run.size = size;
  run.bold = bold;
  run.colour = colour;
  position = end + 1;
  std::vector<CellRun> line;
  line.push_back(std::move(run));
  return line;
}

std::optional<TableCell> next_ocr_table_cell(std::span<const OcrTableCell> cells,
                                             std::size_t& position, const OcrTable& table,
                                             double scale) {
  while (position < cells.size()) {
    // Moves on before the test, so a cell outside the grid is passed over and not met again.
    const OcrTableCell& cell = cells[position++];
    if (cell.row < table.rows && cell.col < table.cols) return convert_cell(cell, scale);
  }
  return std::nullopt;
}

std::optional<Table> ocr_table_to_table(const OcrTable& table, double scale) {
  // The zero tests stay ahead of grid_within_limit, which divides by the row count.
  if (table.rows < 1 || table.cols < 1 || !grid_within_limit(table.rows, table.cols))
    return std::nullopt;
  // Written as negated comparisons so that a NaN edge is refused too.
  if (!(table.x0 < table.x1) || !(table.y0 < table.y1)) return std::nullopt;
  if (table.col_widths.size() != table.cols || table.row_heights.size() != table.rows)
    return std::nullopt;

  Table out;
  out.column_widths = scaled(table.col_widths, scale);
  out.row_heights = scaled(table.row_heights, scale);
  std::size_t position = 0;
  while (auto cell = next_ocr_table_cell(table.cells, position, table, scale))
    out.cells.push_back(std::move(*cell));
  // The sizes match the list lengths checked above, so they fit in memory.
  out.row_rules.assign(static_cast<std::size_t>(table.rows) + 1, true);
  // One rule more than there are columns, as both outer edges count: three columns have four.
  out.column_rules.assign(static_cast<std::size_t>(table.cols) + 1, true);
  out.x0 = table.x0 * scale;
  out.y0 = table.y0 * scale;
  out.x1 = table.x1 * scale;
  out.y1 = table.y1 * scale;
  out.rows = table.rows;
  out.columns = table.cols;
  out.text_size = kOcrCellTextSize * scale;
  out.from_ocr = true;
  return out;
}

} // namespace tolvex
