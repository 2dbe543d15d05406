// Runs, lines, paths, tables and pages made in memory for the Excel suite.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "content/page_content.h"
#include "excel/sheet_page.h"
#include "layout/cell_text.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "support/tables.h"
#include "xlsx/model.h"

namespace tolvex::test {

// Every character 5 points wide at any size, so widths are easy to reckon.
inline constexpr double kCharWidth = 5;

inline TextRun run_at(std::string text, double x, double y = 700, double size = 10) {
  TextRun run;
  run.width = kCharWidth * static_cast<double>(text.size());
  run.text = std::move(text);
  run.font_name = "Helvetica";
  run.x = x;
  run.y = y;
  run.size = size;
  return run;
}

// A line of the runs (words with their left x) on baseline y.
inline TextLine line_of(const std::vector<std::pair<std::string, double>>& words, double y = 700,
                        double size = 10) {
  std::vector<TextRun> runs;
  for (const auto& [text, x] : words)
    runs.push_back(run_at(text, x, y, size));
  return *build_text_line(std::move(runs));
}

inline PaintedPath rect_path(double x0, double y0, double x1, double y1) {
  PaintedPath path;
  path.subpaths.push_back({.segments = {{.kind = SegmentKind::Move, .x = x0, .y = y0},
                                        {.kind = SegmentKind::Line, .x = x1, .y = y0},
                                        {.kind = SegmentKind::Line, .x = x1, .y = y1},
                                        {.kind = SegmentKind::Line, .x = x0, .y = y1}},
                           .closed = true});
  return path;
}

inline PaintedPath filled_rect(double x0, double y0, double x1, double y1, Rgb color) {
  PaintedPath path = rect_path(x0, y0, x1, y1);
  path.fill = true;
  path.fill_color = color;
  return path;
}

inline PaintedPath stroked_segment(double x0, double y0, double x1, double y1) {
  PaintedPath path;
  path.subpaths.push_back({.segments = {{.kind = SegmentKind::Move, .x = x0, .y = y0},
                                        {.kind = SegmentKind::Line, .x = x1, .y = y1}},
                           .closed = false});
  path.stroke = true;
  path.line_width = 0.5;
  return path;
}

// Rules at every x from the lowest to the highest y and at every y across.
inline std::vector<PaintedPath> ruled_grid(const std::vector<double>& xs,
                                           const std::vector<double>& ys) {
  std::vector<PaintedPath> paths;
  for (double y : ys)
    paths.push_back(stroked_segment(xs.front(), y, xs.back(), y));
  for (double x : xs)
    paths.push_back(stroked_segment(x, ys.front(), x, ys.back()));
  return paths;
}

inline TableCell table_cell(std::uint64_t row, std::uint64_t column, std::string text) {
  TableCell cell;
  cell.row = row;
  cell.column = column;
  cell.text = std::move(text);
  if (!cell.text.empty()) {
    CellRun run;
    run.text = cell.text;
    run.size = 9;
    cell.lines = {{run}};
  }
  return cell;
}

inline PlacedImage picture(double x0, double y0, double x1, double y1) {
  PlacedImage image;
  image.image.bytes = {0x89, 'P', 'N', 'G'};
  image.x0 = x0;
  image.y0 = y0;
  image.x1 = x1;
  image.y1 = y1;
  return image;
}

// A page context over a sheet, with no paths unless given.
struct PageFixture {
  explicit PageFixture(std::vector<PaintedPath> page_paths = {})
      : paths(std::move(page_paths)), fills(paths) {}

  SheetPage page() { return SheetPage{sheet, std::nullopt, 0, {}, fills, report}; }
  SheetPage page_with_grid(std::vector<double> grid) {
    const auto columns = static_cast<std::uint32_t>(grid.size() - 1);
    return SheetPage{sheet, std::move(grid), columns, {}, fills, report};
  }

  Worksheet sheet;
  ExcelReport report;
  std::vector<PaintedPath> paths;
  FillIndex fills;
};

// The cell at (row, column), or a default cell where the sheet has none.
inline SheetCell cell_at(const Worksheet& sheet, std::uint32_t row, std::uint32_t column) {
  if (row >= sheet.rows.size() || column >= sheet.rows[row].cells.size()) return {};
  return sheet.rows[row].cells[column];
}

// The display texts of a sheet's rows, trailing empty cells dropped.
inline std::vector<std::vector<std::string>> sheet_texts(const Worksheet& sheet) {
  std::vector<std::vector<std::string>> out;
  for (const SheetRow& row : sheet.rows) {
    std::vector<std::string> texts;
    for (const SheetCell& cell : row.cells)
      texts.push_back(cell_display_text(cell));
    while (!texts.empty() && texts.back().empty())
      texts.pop_back();
    out.push_back(std::move(texts));
  }
  return out;
}

} // namespace tolvex::test
