// What the writers of one page's items share while they fill a sheet: the sheet,
// the column grid of the page's widest ruled table, the map from the rows written
// for the page to the heights on the page they stand for, the page's fills and
// the report whose counts the writers raise. Also the few rules every writer
// follows: the sheet's bounds, how a cell text is tidied and how a written cell
// is counted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/cell_text.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "xlsx/model.h"

namespace tolvex {

// What a conversion reports; the C interface writes it as JSON.
struct ExcelReport {
  std::optional<std::string> warning;
  std::uint64_t pages = 0;      // pages extracted
  std::uint64_t tables = 0;     // ruled tables detected (every one is written)
  std::uint64_t cells = 0;      // cell writes with text that is not blank
  std::uint64_t characters = 0; // count_cell_characters over those cells' display texts
  std::uint64_t sheets = 0;     // worksheets of the workbook model
};

// Sheet row -> top y (page space) of what was written there for the current page.
using RowTops = std::map<std::uint32_t, double>;

// The page context, rebuilt for every page.
struct SheetPage {
  Worksheet& sheet;
  // The x boundaries of the page's ruled table with the most columns, never
  // descending; absent without ruled tables.
  std::optional<std::vector<double>> grid;
  // The largest column count among the page's ruled tables, 0 without.
  std::uint32_t grid_columns = 0;
  RowTops row_tops;
  const FillIndex& fills;
  ExcelReport& report;
};

// The row a new item starts on: the first after everything written so far.
std::uint32_t next_sheet_row(const Worksheet& sheet);

// The first grid column c with g(c) - 1 <= x < g(c+1) + 1, or 0 when there is
// none. The boundaries must not descend (column_grid makes them so).
std::uint32_t grid_column_of(std::span<const double> grid, double x);

// Whether a cell at (row, column) lies within what a sheet can hold.
constexpr bool within_sheet(std::uint64_t row, std::uint64_t column) {
  return row < kMaxSheetRows && column < kMaxSheetColumns;
}

// Cuts a text so that it holds at most kMaxCellTextChars characters once written.
void limit_cell_text(std::string& text);

// CR LF and then every other CR turned into LF, White_Space trimmed at both ends.
std::string tidy_cell_text(std::string_view text);

// The characters of a text that a worksheet keeps and that are not White_Space.
std::uint64_t count_cell_characters(std::string_view text);

// A cell's display text: number_to_text of its number, else its text.
std::string cell_display_text(const SheetCell& cell);

// Adds one cell write to the report: one cell and the characters of `display`.
void count_cell(ExcelReport& report, std::string_view display);

// True when the centre of the line's box lies within 3 points of some table's
// box (bounds inclusive); false without tables.
bool line_near_tables(const TextLine& line, std::span<const Table> tables);

} // namespace tolvex
