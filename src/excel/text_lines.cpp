/*
 * Puts one text line into the sheet's next free row, either as a single cell in column A or as
 * pieces spread over the page's column grid. write_text_line splits the line and asks is_grid_line
 * which way to go; write_line_in_grid then places the pieces, while line_cell builds the single
 * cell. Both ways share the SheetPage: they append rows to its sheet, record each written row's
 * top in row_tops and raise the report's counts.
 */
#include "excel/text_lines.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "layout/bidi.h"

namespace tolvex {

namespace {

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The column of a piece and whether it is right-aligned there.
struct Placement {
  std::uint64_t column = 0;
  bool right = false;
};

// With boundaries 50, 150, 250, 350, a piece from 160 to 200 goes to column 1 by its left edge,
// while one from 300 to 349.5 passes 350 - 1 and goes right-aligned to column 2. Without a grid
// the piece's index is its column.
Placement place_segment(const CellSegment& segment, std::size_t k,
                        const std::optional<std::vector<double>>& grid) {
  if (!grid || grid->empty()) return {k, false};
  const std::vector<double>& g = *grid;
  const std::size_t n = g.size() - 1;
  if (n == 0) return {k, segment.x1 >= g[0] - 1};
  if (segment.x1 >= g[n] - 1) return {n - 1, true};
  return {grid_column_of(g, segment.x0), false};
}

// Appends `display` to the text (or number) of a cell taken already; the cell
// becomes a wrapped text cell.
void append_to_cell(SheetCell& cell, const std::string& display) {
  // The display text has to be read before the number is reset, or a numeric cell would lose its
  // content. The space keeps words apart: 12 and kg give "12 kg", but 12 and % give "12%".
  std::string text = cell_display_text(cell);
  if (!text.empty() && is_ascii_alnum(text.back()) && !display.empty() &&
      is_ascii_alnum(display.front())) {
    text += ' ';
  }
  text += display;
  limit_cell_text(text);
  cell.number.reset();
  cell.text = std::move(text);
  cell.wrap_text = true;
}

} // namespace

bool is_grid_line(const TextLine& line, std::span<const CellSegment> segments,
                  const SheetPage& page) {
  if (segments.empty()) return false;
  const auto pieces = static_cast<std::uint64_t>(
      std::count_if(segments.begin(), segments.end(),
                    [](const CellSegment& s) { return !trim_white_space(s.text).empty(); }));
  const bool fits = page.grid_columns == 0 || page.grid_columns >= pieces;
  if (segments.size() > 1) {
    // A size of 10 asks for a gap above 30 points, a size of 5 for one above 18. The first gap
    // wide enough settles the answer.
    const double wide = std::fmax(3 * line.size, 18);
    for (std::size_t i = 1; i < segments.size(); ++i) {
      if (segments[i].x0 - segments[i - 1].x1 > wide) return fits;
    }
    return false;
  }
  if (!page.grid || page.grid->empty()) return false;
  const double g0 = page.grid->front();
  const double gn = page.grid->back();
  const CellSegment& only = segments.front();
  // With a grid from 50 to 350 the piece must end at 349 or beyond and start right of 200, so a
  // full-width paragraph stays a plain line.
  return only.x1 >= gn - 1 && fits && only.x0 > g0 + 0.5 * (gn - g0);
}

void write_line_in_grid(const TextLine& line, std::span<const CellSegment> segments,
                        SheetPage& page) {
  Worksheet& sheet = page.sheet;
  const std::uint32_t r = next_sheet_row(sheet);
  if (!within_sheet(r, 0)) return;
  const std::optional<RegionFill> fill =
      page.fills.region_fill_color(line.x0, line.y0, line.x1, line.y1);
  const std::uint64_t count = page.grid_columns;
  // Marks the columns this line has filled; it grows on demand, and an index past its end counts
  // as free.
  std::vector<bool> taken;
  auto is_taken = [&](std::uint64_t c) { return c < taken.size() && taken[c]; };

  for (std::size_t k = 0; k < segments.size(); ++k) {
    const CellSegment& segment = segments[k];
    std::string text(trim_white_space(segment.text));
    if (text.empty()) continue;
    Placement placement = place_segment(segment, k, page.grid);
    if (count != 0) placement.column = std::min(placement.column, count - 1);
    std::uint64_t j = placement.column;
    // With a grid the search stops at the last column even when that is taken, which leads to the
    // append below. Without one it runs on until a column is free.
    while (is_taken(j) && (count == 0 || j + 1 <= count - 1))
      ++j;
    if (!within_sheet(r, j)) continue;

    limit_cell_text(text);
    const std::optional<double> number = parse_numeric_text(text);
    const std::string display = number ? number_to_text(*number) : text;
    // Counted for each piece, so a piece appended to a taken cell still adds one cell write.
    count_cell(page.report, display);
    const auto column = static_cast<std::uint32_t>(j);
    if (is_taken(j)) {
      append_to_cell(cell_mut(sheet, r, column), display);
      continue;
    }
    if (taken.size() <= j) taken.resize(j + 1, false);
    taken[j] = true;
    SheetCell cell = segment_cell(segment, fill);
    if (number)
      cell.number = number;
    else
      cell.text = std::move(text);
    cell.horizontal_align = placement.right ? HorizontalAlign::Right : HorizontalAlign::General;
    set_cell(sheet, r, column, std::move(cell));
  }
}

SheetCell line_cell(const TextLine& line, std::string text) {
  limit_cell_text(text);
  SheetCell cell;
  // The line feed is looked for and the number parsed before the text is moved into the cell.
  cell.wrap_text = text.find('\n') != std::string::npos;
  cell.number = parse_numeric_text(text);
  if (!cell.number) cell.text = std::move(text);
  const auto first = std::find_if(line.runs.begin(), line.runs.end(),
                                  [](const TextRun& run) { return !is_blank(run.text); });
  if (first != line.runs.end()) {
    cell.font_size = first->size;
    cell.bold = first->bold;
    cell.italic = first->italic;
    cell.font_color = first->color;
  }
  return cell;
}

void write_text_line(const TextLine& line, SheetPage& page) {
  const std::vector<CellSegment> segments = split_line_segments(line);
  Worksheet& sheet = page.sheet;
  if (is_grid_line(line, segments, page)) {
    const std::uint32_t r = next_sheet_row(sheet);
    write_line_in_grid(line, segments, page);
    // When every piece was skipped no row was added, and a top recorded for r would then belong to
    // whatever is written there next.
    if (sheet.rows.size() > r) page.row_tops.insert_or_assign(r, line.y1);
    return;
  }

  std::string text = tidy_cell_text(line_text_logical_order(line));
  if (text.empty()) return;
  const std::uint32_t r = next_sheet_row(sheet);
  if (!within_sheet(r, 0)) return;
  page.row_tops.insert_or_assign(r, line.y1);
  SheetCell cell = line_cell(line, std::move(text));
  const std::optional<RegionFill> fill =
      page.fills.region_fill_color(line.x0, line.y0, line.x1, line.y1);
  bool spans_grid = false;
  if (fill) {
    cell.fill = fill->color;
    spans_grid =
        page.grid_columns >= 2 && fill->x1 - fill->x0 > 1.5 * std::fmax(line.x1 - line.x0, 1);
  }
  count_cell(page.report, cell_display_text(cell));
  set_cell(sheet, r, 0, std::move(cell));
  if (spans_grid) {
    // Column A already has its fill, so colouring starts at column 1. These cells carry no text
    // and are not counted.
    const std::uint32_t columns = std::min(page.grid_columns, kMaxSheetColumns);
    for (std::uint32_t c = 1; c < columns; ++c)
      cell_mut(sheet, r, c).fill = fill->color;
  }
}

} // namespace tolvex
