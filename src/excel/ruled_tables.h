// Ruled tables and pictures in a sheet: a detected table written cell for cell
// with its sizes, merges and borders, and a page's pictures anchored at the rows
// written for the page.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_content.h"
#include "excel/sheet_page.h"
#include "layout/tables.h"
#include "xlsx/model.h"

namespace tolvex {

// Sheet sizes of table geometry: a row height of h points clamped to [12, 409],
// a column width of w points as ((w x 4 / 3) - 5) / 7 characters clamped to
// [1.5, 100]. Nothing for a size that is not positive and finite.
std::optional<double> sheet_row_height(double points);
std::optional<double> sheet_column_width(double points);

// Writes the table from the sheet's next row on: one row per table row (each of
// them made, with its height), one column per table column from column A (the
// widest width seen kept), each cell inside the grid with its text (a number
// when it reads as one), font, shading, alignment and merge, a thin border
// around every grid position, and one empty row after the table. Non-blank
// cells are counted in the report.
void write_ruled_table(Worksheet& sheet, const Table& table, ExcelReport& report);

// Anchors each picture of at least 2 by 2 points at the column of the grid
// under its left edge (column A without a grid) and at the first row written at
// or below its top edge; a picture with nothing written for the page at or below
// its top goes to the first row after the page's rows. A row the picture would
// overflow grows to the picture's height, at most 409 points.
void place_sheet_images(Worksheet& sheet, std::span<const PlacedImage> images,
                        const RowTops& row_tops, const std::optional<std::vector<double>>& grid,
                        std::uint32_t grid_columns);

} // namespace tolvex
