/*
 * Turns extracted pages into worksheets and saves the workbook. convert_excel extracts the pages,
 * build_excel_workbook finds the runs repeated across them and converts them one at a time, and
 * convert_page does a page's work: lines are rid of repeated runs, ruled tables are detected, the
 * text they claim is taken out, aligned tables are sought in the rest, and the items are written
 * by descending top. Sheet items hold indices into that page's vectors, so these must stay
 * unchanged until writing ends. Pictures come last because they are anchored to rows already
 * written.
 */
#include "excel/convert_excel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/bytes.h"
#include "base/numeric.h"
#include "content/page.h"
#include "convert/extract.h"
#include "excel/ruled_tables.h"
#include "excel/text_lines.h"
#include "layout/detect_tables.h"
#include "xlsx/package.h"

namespace tolvex {

namespace {

// Reported when text was asked for and no characters were counted; it tells the user that the PDF
// has no extractable text and may be a scan.
constexpr std::string_view kNoTextWarning = "该 PDF 没有可提取的文字（可能是扫描件）";

bool box_contains(const Table& table, double x, double y) {
  return table.x0 <= x && x <= table.x1 && table.y0 <= y && y <= table.y1;
}

// Takes the run's own centre across but the whole line's centre in height, with some margin: for a
// table from x 100 to 300, a run at 80 with width 32 has its centre at 96 and is claimed, since
// the limit is 94.
bool run_claimed(const TextRun& run, double line_cy, std::span<const Table> tables) {
  const double cx = run.x + run.width / 2;
  return std::any_of(tables.begin(), tables.end(), [&](const Table& table) {
    return cx >= table.x0 - 6 && cx <= table.x1 + 6 && line_cy >= table.y0 - 2 &&
           line_cy <= table.y1 + 2;
  });
}

// The page's lines without furniture: a line holding a repeated run is rebuilt
// from its other runs (and dropped when nothing is left); only unrotated lines
// are kept.
std::vector<TextLine> working_lines(std::vector<TextLine> lines, const RepeatedRuns& repeated) {
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (TextLine& line : lines) {
    if (!line_has_repeated_run(line, repeated)) {
      out.push_back(std::move(line));
      continue;
    }
    std::vector<TextRun> kept;
    RunCursor cursor{line.runs};
    while (std::optional<TextRun> run = next_run_outside_repeated(cursor, repeated))
      kept.push_back(std::move(*run));
    if (std::optional<TextLine> rebuilt = build_text_line(std::move(kept)))
      out.push_back(std::move(*rebuilt));
  }
  // Rotated text is not written.
  std::erase_if(out,
                [](const TextLine& line) { return !(std::fabs(line.angle) < kUnrotatedAngle); });
  return out;
}

// The sheet a page is written to: a new one, or the single sheet with one
// empty row after what earlier pages wrote.
Worksheet& page_sheet(Workbook& workbook, const ExcelOptions& options, std::size_t page_number) {
  if (!options.single_sheet) return add_sheet(workbook, "Page " + std::to_string(page_number));
  // Relies on build_excel_workbook having added the sheet before the first page.
  Worksheet& sheet = workbook.sheets.front();
  if (!sheet.rows.empty() && within_sheet(sheet.rows.size(), 0))
    row_mut(sheet, next_sheet_row(sheet));
  return sheet;
}

void write_table_item(const Table& table, SheetPage& page) {
  // Read before writing, since write_ruled_table starts at this same row and moves the next free
  // row on.
  const std::uint32_t r0 = next_sheet_row(page.sheet);
  write_ruled_table(page.sheet, table, page.report);
  // Tops follow the page's own heights, not the clamped sheet heights: a top of 700 with heights
  // 20 and 30 gives rows at 700 and 680.
  double y = table.y1;
  for (std::size_t i = 0; i < table.row_heights.size(); ++i) {
    if (!within_sheet(std::uint64_t{r0} + i, 0)) break;
    page.row_tops.insert_or_assign(static_cast<std::uint32_t>(r0 + i), y);
    y -= table.row_heights[i];
  }
}

void convert_page(PageLayout& layout, std::size_t page_number, const RepeatedRuns& repeated,
                  const ExcelOptions& options, Workbook& workbook, ExcelReport& report) {
  std::vector<TextLine> lines = working_lines(std::move(layout.lines), repeated);
  std::vector<Table> tables;
  // Ruled tables are not sought on pages whose rotation was normalised, so their text goes out as
  // lines or aligned tables.
  if (options.detect_tables && !layout.rotation_normalised)
    tables = detect_tables_for_excel(layout.paths, lines, layout.width, layout.height);
  // Consumes the lines, so detection above has to come first; the indices of aligned rows and text
  // items refer to this vector.
  const std::vector<TextLine> clear = collect_lines_clear_of_tables(std::move(lines), tables);

  Worksheet& sheet = page_sheet(workbook, options, page_number);
  AlignedTables aligned;
  if (options.include_text) aligned = detect_aligned_text_tables(clear, tables);
  const std::vector<SheetItem> items =
      order_sheet_items(tables, clear, aligned, options.include_text);

  std::uint32_t grid_columns = 0;
  // Sets grid_columns as well, so it has to run before the page is put together below.
  std::optional<std::vector<double>> grid = column_grid(tables, grid_columns);
  // Only text is written with the fill under it.
  const FillIndex fills(options.include_text ? std::span<const PaintedPath>(layout.paths)
                                             : std::span<const PaintedPath>());
  // Row tops start empty for each page, as heights on different pages cannot be compared even when
  // the pages share a sheet.
  SheetPage page{.sheet = sheet,
                 .grid = std::move(grid),
                 .grid_columns = grid_columns,
                 .row_tops = {},
                 .fills = fills,
                 .report = report};
  for (const SheetItem& item : items) {
    switch (item.kind) {
    case SheetItem::Kind::RuledTable: write_table_item(tables[item.index], page); break;
    case SheetItem::Kind::TextLine: write_text_line(clear[item.index], page); break;
    case SheetItem::Kind::AlignedTable:
      write_aligned_table(aligned.tables[item.index], clear, page);
      break;
    }
  }
  if (options.include_images)
    place_sheet_images(sheet, layout.images, page.row_tops, page.grid, page.grid_columns);
  // Aligned-text tables are not added to this count.
  report.tables += tables.size();
}

} // namespace

std::optional<TextRun> next_run_clear_of_tables(RunCursor& cursor, double line_cy,
                                                std::span<const Table> tables) {
  while (cursor.next < cursor.runs.size()) {
    // The cursor moves on before the test, so claimed runs are passed over and the next call
    // resumes after the returned one.
    const TextRun& run = cursor.runs[cursor.next++];
    if (!run_claimed(run, line_cy, tables)) return run;
  }
  return std::nullopt;
}

std::optional<TextLine> line_without_table_runs(TextLine line, std::span<const Table> tables) {
  const double cy = (line.y0 + line.y1) / 2;
  const bool claimed = std::any_of(line.runs.begin(), line.runs.end(), [&](const TextRun& run) {
    return run_claimed(run, cy, tables);
  });
  if (!claimed) return line;
  std::vector<TextRun> kept;
  RunCursor cursor{line.runs};
  while (std::optional<TextRun> run = next_run_clear_of_tables(cursor, cy, tables))
    kept.push_back(std::move(*run));
  if (kept.empty()) return std::nullopt;
  return build_text_line(std::move(kept));
}

std::vector<TextLine> collect_lines_clear_of_tables(std::vector<TextLine> lines,
                                                    std::span<const Table> tables) {
  if (tables.empty()) return lines;
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (TextLine& line : lines) {
    const double cx = (line.x0 + line.x1) / 2;
    const double cy = (line.y0 + line.y1) / 2;
    // With a table from x 100 to 300, a line at its height from 50 to 600 has its centre at 325
    // and is kept, but loses the runs centred between 94 and 306.
    if (std::any_of(tables.begin(), tables.end(),
                    [&](const Table& table) { return box_contains(table, cx, cy); })) {
      continue; // the line belongs to the table
    }
    if (std::optional<TextLine> kept = line_without_table_runs(std::move(line), tables))
      out.push_back(std::move(*kept));
  }
  return out;
}

std::vector<SheetItem> order_sheet_items(std::span<const Table> tables,
                                         std::span<const TextLine> lines,
                                         const AlignedTables& aligned, bool include_text) {
  std::vector<SheetItem> items;
  for (std::size_t i = 0; i < tables.size(); ++i)
    items.push_back({tables[i].y1, SheetItem::Kind::RuledTable, i});
  if (include_text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The size test covers a caller that passes no detection result, whose list is empty.
      if (i < aligned.taken.size() && aligned.taken[i]) continue;
      if (line_near_tables(lines[i], tables)) continue;
      items.push_back({lines[i].y1, SheetItem::Kind::TextLine, i});
    }
  }
  for (std::size_t i = 0; i < aligned.tables.size(); ++i) {
    const AlignedTable& table = aligned.tables[i];
    items.push_back(
        {table.rows.empty() ? 0.0 : table.rows.front().top, SheetItem::Kind::AlignedTable, i});
  }
  // From the top of the page down.
  std::stable_sort(items.begin(), items.end(), [](const SheetItem& a, const SheetItem& b) {
    // Page y grows upwards, so the arguments are swapped to put the greatest top first.
    return total_order_less(b.key, a.key);
  });
  return items;
}

std::optional<std::vector<double>> column_grid(std::span<const Table> tables,
                                               std::uint32_t& grid_columns) {
  grid_columns = 0;
  if (tables.empty()) return std::nullopt;
  auto columns_of = [](const Table& table) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(table.columns, std::numeric_limits<std::uint32_t>::max()));
  };
  const Table* widest = &tables.front();
  for (const Table& table : tables) {
    if (columns_of(table) >= grid_columns) {
      grid_columns = columns_of(table);
      widest = &table;
    }
  }
  std::vector<double> grid;
  grid.reserve(widest->column_widths.size() + 1);
  // Widths that are not positive and finite (which detection never gives) add
  // nothing, so that the boundaries never descend.
  double x = std::isfinite(widest->x0) ? widest->x0 : 0;
  grid.push_back(x);
  for (double width : widest->column_widths) {
    // A skipped width still adds a boundary, which keeps boundary k at the left of column k: from
    // 50, widths 100, -5 and 60 give 50, 150, 150 and 210.
    if (width > 0 && std::isfinite(x + width)) x += width;
    grid.push_back(x);
  }
  return grid;
}

Result<ExcelWorkbook> build_excel_workbook(std::span<PageLayout> pages, const ExcelOptions& options,
                                           const ConvertContext& context) {
  // Needs all pages at once, so it comes before the loop, which empties them.
  const RepeatedRuns repeated = collect_repeated_runs(pages);
  ExcelWorkbook out;
  // Made up front, so a single-sheet workbook has its sheet even when there are no pages.
  if (options.single_sheet) add_sheet(out.workbook, "Sheet1");
  out.report.pages = pages.size();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (Result<void> going = check_cancelled(context); !going)
      return fail(std::move(going.error()));
    convert_page(pages[i], i + 1, repeated, options, out.workbook, out.report);
    pages[i] = PageLayout{}; // what the sheet needs of it is in the workbook now
  }
  out.report.sheets = out.workbook.sheets.size();
  return out;
}

Result<ExcelReport> convert_excel(const Document& document, const std::string& output_path,
                                  const ExcelOptions& options, const ConvertContext& context) {
  const std::vector<std::size_t> indices = selected_page_indices(document, options.pages);
  // Pictures are only decoded when they are placed.
  InterpretOptions interpret;
  interpret.images = options.include_images;
  Result<std::vector<PageLayout>> pages = extract_pages(document, indices, context, interpret);
  if (!pages) return fail(std::move(pages.error()));

  Result<ExcelWorkbook> built = build_excel_workbook(*pages, options, context);
  if (!built) return fail(std::move(built.error()));
  ExcelReport& report = built->report;
  // Text in ruled tables counts too; when text lines were not asked for, a count of zero says
  // little about the PDF.
  if (options.include_text && report.characters == 0) report.warning = std::string(kNoTextWarning);

  if (auto written = write_xlsx(output_path, built->workbook); !written)
    return fail(Error::io(output_path + ": " + os_error_description(written.error())));
  report_progress(context, report.pages, report.pages);
  // The report lives inside built, so a plain return would copy it.
  return std::move(report);
}

} // namespace tolvex
