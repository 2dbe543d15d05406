/*
 * Writes ruled tables and pictures into a worksheet. write_ruled_table takes the next free row,
 * creates the table's rows, sets sizes, fills the cells, and finally borders the whole grid and
 * leaves an empty row behind it; what lies past the sheet's limits is cut off. place_sheet_images
 * has to run after a page's rows are written, since it finds each picture's row from the page
 * heights collected during writing, and its column from the page's grid.
 */
#include "excel/ruled_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// Sheet row heights are in points; Excel takes no more than 409.
constexpr double kMinRowHeight = 12;
constexpr double kMaxRowHeight = 409;
// Column widths are in Excel's character units, not points.
constexpr double kMinColumnWidth = 1.5;
constexpr double kMaxColumnWidth = 100;
// Pictures narrower or lower than this many points are not placed.
constexpr double kMinImageSide = 2;
// A picture's top may lie this far below the top of the row it is anchored to.
constexpr double kImageTopTolerance = 0.5;

// Caps instead of truncating: a count of 2^32 + 5 would otherwise become 5.
std::uint32_t count_u32(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The last row or column a span reaches from `first`, cut at `last_allowed`.
std::uint32_t span_end(std::uint32_t first, std::uint64_t span, std::uint64_t last_allowed) {
  // Spans are bounded before adding so the sum cannot wrap.
  const std::uint64_t reach = std::min<std::uint64_t>(std::max<std::uint64_t>(span, 1), 1ull << 33);
  // From row 12 a span of 5 reaches 16, or 13 if that is the last allowed. A span of 0 counts as 1
  // and gives the first row back.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(first + reach - 1, last_allowed));
}

HorizontalAlign horizontal_of(std::uint8_t alignment) {
  switch (alignment) {
  case 1: return HorizontalAlign::Center;
  case 2: return HorizontalAlign::Right;
  default: return HorizontalAlign::Left;
  }
}

// Font size, colour, bold and italic from the cell's runs that are not blank: the
// first one's size and colour, bold and italic when every one of them is.
void set_cell_font(SheetCell& out, const TableCell& cell) {
  // Tells a cell with no visible text from one that is bold or italic throughout, as both flags
  // start out true.
  bool any = false;
  bool bold = true;
  bool italic = true;
  for (const std::vector<CellRun>& line : cell.lines) {
    for (const CellRun& run : line) {
      if (is_blank(run.text)) continue;
      if (!any) {
        out.font_size = run.size;
        out.font_color = run.colour;
        any = true;
      }
      bold = bold && run.bold;
      italic = italic && run.italic;
    }
  }
  out.bold = any && bold;
  out.italic = any && italic;
}

void write_table_cell(Worksheet& sheet, const TableCell& cell, std::uint32_t r0, std::uint32_t rows,
                      std::uint32_t columns, ExcelReport& report) {
  // Tested at full width, so the casts below lose nothing.
  if (cell.row >= rows || cell.column >= columns) return;
  const std::uint32_t r = r0 + static_cast<std::uint32_t>(cell.row);
  const auto c = static_cast<std::uint32_t>(cell.column);
  if (!within_sheet(r, c)) return;

  std::string text = tidy_cell_text(cell.text);
  limit_cell_text(text);
  SheetCell out;
  // A cell gets either a number or text, and the text is parsed after tidying and cutting.
  out.number = parse_numeric_text(text);
  const bool blank = text.empty();
  if (!out.number) out.text = std::move(text);
  set_cell_font(out, cell);
  out.fill = cell.shading;
  out.border = true;
  // Looks at the source text, so a line break there asks for wrapping whatever tidying made of it.
  out.wrap_text = cell.text.find('\n') != std::string::npos;
  out.vertical_align = cell.vertically_centred ? VerticalAlign::Center : VerticalAlign::Top;
  out.horizontal_align = horizontal_of(cell.alignment);
  if (!blank) count_cell(report, cell_display_text(out));
  set_cell(sheet, r, c, std::move(out));

  // Merges are held inside the table as well as the sheet, so that an overlong span cannot cover
  // rows of what follows.
  const std::uint64_t last_table_row = std::uint64_t{r0} + std::max<std::uint32_t>(rows, 1) - 1;
  const std::uint32_t last_row =
      span_end(r, cell.row_span, std::min<std::uint64_t>(last_table_row, kMaxSheetRows - 1));
  const std::uint32_t last_col = span_end(
      c, cell.column_span,
      std::min<std::uint64_t>(std::max<std::uint32_t>(columns, 1) - 1, kMaxSheetColumns - 1));
  if (last_row > r || last_col > c) sheet.merges.push_back({r, c, last_row, last_col});
}

} // namespace

std::optional<double> sheet_row_height(double points) {
  // The negated test also turns away NaN; without a value the caller leaves the row's height
  // alone.
  if (!(points > 0) || !std::isfinite(points)) return std::nullopt;
  return std::clamp(points, kMinRowHeight, kMaxRowHeight);
}

std::optional<double> sheet_column_width(double points) {
  if (!(points > 0) || !std::isfinite(points)) return std::nullopt;
  // 72 points give 96, and (96 - 5) / 7 is 13; 3 points give -1 / 7, which is raised to 1.5.
  return std::clamp(((points * 4 / 3) - 5) / 7, kMinColumnWidth, kMaxColumnWidth);
}

void write_ruled_table(Worksheet& sheet, const Table& table, ExcelReport& report) {
  const std::uint32_t r0 = next_sheet_row(sheet);
  const std::uint32_t rows = count_u32(table.rows);
  const std::uint32_t columns = count_u32(table.columns);
  if (!within_sheet(r0, 0)) return;
  // Rows past the last one a sheet holds are not made at all.
  const std::uint32_t rows_made = std::min(rows, kMaxSheetRows - r0);

  for (std::uint32_t i = 0; i < rows_made; ++i) {
    SheetRow& row = row_mut(sheet, r0 + i);
    if (i < table.row_heights.size()) {
      if (const auto height = sheet_row_height(table.row_heights[i])) row.height = height;
    }
  }
  const std::size_t widths = std::min<std::size_t>(table.column_widths.size(), kMaxSheetColumns);
  for (std::size_t i = 0; i < widths; ++i) {
    if (const auto width = sheet_column_width(table.column_widths[i]))
      widen_column(sheet, static_cast<std::uint32_t>(i), *width);
  }
  for (const TableCell& cell : table.cells)
    write_table_cell(sheet, cell, r0, rows, columns, report);

  const std::uint32_t bordered_columns = std::min(columns, kMaxSheetColumns);
  // Comes after the cells and borders each place in the grid, including those under a merge or
  // without a cell of their own.
  for (std::uint32_t i = 0; i < rows_made; ++i) {
    for (std::uint32_t j = 0; j < bordered_columns; ++j)
      cell_mut(sheet, r0 + i, j).border = true;
  }
  // One empty row between the table and what follows.
  if (within_sheet(std::uint64_t{r0} + rows, 0)) row_mut(sheet, r0 + rows);
}

void place_sheet_images(Worksheet& sheet, std::span<const PlacedImage> images,
                        const RowTops& row_tops, const std::optional<std::vector<double>>& grid,
                        std::uint32_t grid_columns) {
  if (images.empty()) return;
  // Rows by their tops, highest last; tops that are not numbers never qualify.
  std::vector<std::pair<double, std::uint32_t>> tops;
  tops.reserve(row_tops.size());
  for (const auto& [row, top] : row_tops) {
    if (!std::isnan(top)) tops.emplace_back(top, row);
  }
  std::stable_sort(
      tops.begin(), tops.end(),
      by_total_order([](const std::pair<double, std::uint32_t>& e) { return e.first; }));
  // Where a picture goes that has nothing written at or below its top edge.
  const std::uint32_t after_page = next_sheet_row(sheet);

  // The row for pictures without an anchor is fixed above, before row_mut can add rows here, so
  // they all share it.
  for (const PlacedImage& image : images) {
    const double w = image.x1 - image.x0;
    const double h = image.y1 - image.y0;
    if (!(w >= kMinImageSide && h >= kMinImageSide)) continue;

    std::uint32_t column = 0;
    if (grid && grid->size() >= 2) {
      column = grid_column_of(*grid, image.x0);
      // The grid has one boundary more than it has columns, so a picture at or past the right edge
      // is held to the last column.
      if (grid_columns > 0) column = std::min(column, grid_columns - 1);
    }

    const double limit = image.y1 + kImageTopTolerance;
    // With tops 650, 680 and 700, a picture top of 690 admits 650 and 680, and the greatest, 680,
    // gives the row: the highest one starting at or below the picture's top edge.
    const auto end = std::partition_point(tops.begin(), tops.end(),
                                          [&](const auto& entry) { return entry.first <= limit; });
    std::uint32_t row = after_page;
    if (end != tops.begin()) {
      const double greatest = std::prev(end)->first;
      // Among equal tops this takes the row that row_tops gave first, which the stable sort kept
      // in front.
      const auto first_equal = std::partition_point(
          tops.begin(), end, [&](const auto& entry) { return entry.first < greatest; });
      row = first_equal->second;
    }
    if (!within_sheet(row, column)) continue;

    SheetRow& sheet_row = row_mut(sheet, row);
    // A height already set is raised for a taller picture but not lowered for a smaller one. Past
    // 409 the picture keeps its own height and reaches over the rows below.
    if (sheet_row.height ? *sheet_row.height < h : h > 0)
      sheet_row.height = std::fmin(h, kMaxRowHeight);
    sheet.images.push_back(
        SheetImage{.data = image.image.bytes,
                   .extension = image.image.kind == ImageKind::Jpeg ? "jpg" : "png",
                   .width = w,
                   .height = h,
                   .crop_left = image.crop_left,
                   .crop_top = image.crop_top,
                   .crop_right = image.crop_right,
                   .crop_bottom = image.crop_bottom,
                   .row = row,
                   .column = column,
                   .flip_x = image.flip_x,
                   .flip_y = image.flip_y});
  }
}

} // namespace tolvex
