// PDF to Excel: the selected pages' ruled tables, aligned-text tables, text lines
// and pictures placed into worksheet rows from the top of each page down, on one
// sheet per page or on one sheet for the whole document, then written as a
// .xlsx package.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "convert/context.h"
#include "convert/marginalia.h"
#include "core/document.h"
#include "core/page_range.h"
#include "excel/aligned_tables.h"
#include "excel/sheet_page.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "xlsx/model.h"

namespace tolvex {

struct ExcelOptions {
  std::optional<std::vector<PageRange>> pages; // absent: every page
  bool detect_tables = true;
  // Text lines and aligned-text tables; when clear only ruled tables and
  // pictures are written.
  bool include_text = true;
  bool single_sheet = false; // every page on "Sheet1", else one sheet per page
  bool include_images = false;
};

// One thing placed on a page's sheet, keyed by its top y on the page.
struct SheetItem {
  enum class Kind : std::uint8_t { RuledTable, TextLine, AlignedTable };
  double key = 0;
  Kind kind = Kind::TextLine;
  std::size_t index = 0; // into the page's ruled tables, clear lines or aligned tables
};

// Converts the selected pages and writes the workbook at `output_path` (the file
// is replaced only once complete, missing folders are made), then reports
// progress once more as (pages, pages). Fails with Cancelled when the token is
// found set before a page, and with Io "<path>: <system text>" when the package
// cannot be written; nothing is written then.
Result<ExcelReport> convert_excel(const Document& document, const std::string& output_path,
                                  const ExcelOptions& options, const ConvertContext& context);

// The workbook of extracted pages and its report (without the warning), with the
// cancellation test before each page. Each page is emptied once converted.
struct ExcelWorkbook {
  Workbook workbook;
  ExcelReport report;
};
Result<ExcelWorkbook> build_excel_workbook(std::span<PageLayout> pages, const ExcelOptions& options,
                                           const ConvertContext& context);

// The unrotated lines of a page without the text that lies in its ruled tables:
// a line whose centre lies in a table is dropped, a line that only reaches over
// a table loses the runs there (and is rebuilt from the rest).
std::vector<TextLine> collect_lines_clear_of_tables(std::vector<TextLine> lines,
                                                    std::span<const Table> tables);

// The line without the runs that some table claims (the run's centre x within
// the table's x extent grown by 6, the line's centre y within its y extent grown
// by 2): unchanged when none is claimed, rebuilt from the rest otherwise, nothing
// when no run (or no text) is left.
std::optional<TextLine> line_without_table_runs(TextLine line, std::span<const Table> tables);

// Moves past the runs that some table claims and returns a copy of the next run
// that none does, or nothing at the end; `line_cy` is the line's centre y.
std::optional<TextRun> next_run_clear_of_tables(RunCursor& cursor, double line_cy,
                                                std::span<const Table> tables);

// The page's items in writing order: ruled tables, then (with text) the clear
// lines that no aligned-text table took and that lie clear of the tables' boxes,
// then the aligned-text tables, sorted by top y from the top of the page down,
// equal tops keeping that order.
std::vector<SheetItem> order_sheet_items(std::span<const Table> tables,
                                         std::span<const TextLine> lines,
                                         const AlignedTables& aligned, bool include_text);

// The column grid of the page: the boundaries of the last table among those with
// the most columns (its x0, then one after each column width), and that number
// of columns; nothing and 0 without tables.
std::optional<std::vector<double>> column_grid(std::span<const Table> tables,
                                               std::uint32_t& grid_columns);

} // namespace tolvex
