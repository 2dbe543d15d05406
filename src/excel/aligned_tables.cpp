/*
 * Finds tables in plain text lines by comparing where their pieces start, and writes them to a
 * worksheet. Each line is cut into pieces at wide gaps and tested as a possible row, and it either
 * joins the run of rows being built or closes it; a closed run of two or more rows becomes a
 * table. Tables without a short piece are then dropped, and the lines of the remaining ones are
 * marked as taken. Rows refer to their lines by index, so writing needs the same lines that
 * detection was given.
 */
#include "excel/aligned_tables.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"

namespace tolvex {

namespace {

// Pieces of more characters than this are prose rather than a cell.
constexpr std::size_t kMaxAlignedCellChars = 20;
// A table needs one piece at most this long.
constexpr std::size_t kShortCellChars = 10;
// Pieces one above the other start within this many points.
constexpr double kColumnTolerance = 3;

bool is_candidate_row(const TextLine& line, std::span<const Table> tables,
                      const std::vector<CellSegment>& segments) {
  if (!tables.empty() && line_near_tables(line, tables)) return false;
  if (segments.size() < 2) return false;
  return std::all_of(segments.begin(), segments.end(), [](const CellSegment& segment) {
    // Counted in code points rather than bytes, so that text in other scripts meets the same limit
    // as Latin text.
    const std::size_t chars = code_point_count(trim_white_space(segment.text));
    return chars >= 1 && chars <= kMaxAlignedCellChars;
  });
}

bool continues_run(const AlignedRow& last, const std::vector<CellSegment>& segments) {
  if (last.segments.size() != segments.size()) return false;
  for (std::size_t k = 0; k < segments.size(); ++k) {
    // Compares with the row above only, so a column may drift: starts at 50, 52 and 54.5 pass
    // although the outer two differ by 4.5. The negated test also ends the run when a position is
    // NaN.
    if (!(std::fabs(last.segments[k].x0 - segments[k].x0) <= kColumnTolerance)) return false;
  }
  return true;
}

} // namespace

std::vector<CellSegment> split_line_segments(const TextLine& line) {
  std::vector<const TextRun*> runs;
  runs.reserve(line.runs.size());
  for (const TextRun& run : line.runs) {
    if (!is_blank(run.text)) runs.push_back(&run);
  }
  std::stable_sort(runs.begin(), runs.end(), by_total_order([](const TextRun* r) { return r->x; }));

  // With line and run size 12 the limit is 3: after a run ending at 100, one at 102.5 joins, with
  // a space since 2.5 exceeds 2.16, while one at 103.5 opens a new piece. Overlapping runs have a
  // negative gap and join.
  const double join_limit = std::fmax(0.25 * line.size, 2.5);
  std::vector<CellSegment> segments;
  double end = 0;
  for (const TextRun* run : runs) {
    const double gap = run->x - end;
    if (!segments.empty() && gap <= join_limit) {
      CellSegment& segment = segments.back();
      if (!ends_with_white_space(segment.text) && !starts_with_white_space(run->text) &&
          gap > std::fmax(0.18 * run->size, 1.6)) {
        segment.text += ' ';
      }
      segment.text += run->text;
      // A short run lying inside a longer one must not pull the right edge back, or the next gap
      // would look too wide.
      end = std::fmax(end, run->x + run->width);
      segment.x1 = end;
      continue;
    }
    segments.push_back(CellSegment{.text = run->text,
                                   .x0 = run->x,
                                   .x1 = run->x + run->width,
                                   .size = run->size,
                                   .bold = run->bold,
                                   .italic = run->italic,
                                   .color = run->color});
    end = run->x + run->width;
  }
  return segments;
}

SheetCell segment_cell(const CellSegment& segment, const std::optional<RegionFill>& fill) {
  SheetCell cell;
  cell.font_size = segment.size;
  cell.bold = segment.bold;
  cell.italic = segment.italic;
  cell.font_color = segment.color;
  if (fill) cell.fill = fill->color;
  return cell;
}

AlignedTables detect_aligned_text_tables(std::span<const TextLine> lines,
                                         std::span<const Table> tables) {
  AlignedTables found;
  std::vector<AlignedRow> current;
  auto close_run = [&] {
    // A lone row is dropped here and stays an ordinary text line.
    if (current.size() >= 2) found.tables.push_back(AlignedTable{std::move(current)});
    current.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    std::vector<CellSegment> segments = split_line_segments(line);
    const bool candidate = is_candidate_row(line, tables, segments);
    if (candidate && !current.empty() && continues_run(current.back(), segments)) {
      current.push_back(AlignedRow{std::move(segments), i, line.y1});
      continue;
    }
    close_run();
    // A candidate that does not fit the run above may still be the first row of the next one.
    if (candidate) current.push_back(AlignedRow{std::move(segments), i, line.y1});
  }
  close_run();

  retain_tables_with_short_cells(found.tables);
  // Marked only after the filter: a line marked for a dropped table would be left out of the sheet
  // altogether.
  found.taken.assign(lines.size(), false);
  for (const AlignedTable& table : found.tables) {
    for (const AlignedRow& row : table.rows)
      found.taken.at(row.line_index) = true;
  }
  return found;
}

void retain_tables_with_short_cells(std::vector<AlignedTable>& tables) {
  std::erase_if(tables, [](const AlignedTable& table) {
    return std::none_of(table.rows.begin(), table.rows.end(), [](const AlignedRow& row) {
      return std::any_of(row.segments.begin(), row.segments.end(), [](const CellSegment& s) {
        return code_point_count(trim_white_space(s.text)) <= kShortCellChars;
      });
    });
  });
}

void write_aligned_table(const AlignedTable& table, std::span<const TextLine> lines,
                         SheetPage& page) {
  Worksheet& sheet = page.sheet;
  for (const AlignedRow& row : table.rows) {
    const std::uint32_t r = next_sheet_row(sheet);
    if (!within_sheet(r, 0)) return;
    const TextLine& line = lines[row.line_index];
    const std::optional<RegionFill> fill =
        page.fills.region_fill_color(line.x0, line.y0, line.x1, line.y1);
    for (std::size_t k = 0; k < row.segments.size() && within_sheet(r, k); ++k) {
      const CellSegment& segment = row.segments[k];
      std::string text(trim_white_space(segment.text));
      if (text.empty()) continue;
      limit_cell_text(text);
      count_cell(page.report, text);
      SheetCell cell = segment_cell(segment, fill);
      cell.text = std::move(text);
      set_cell(sheet, r, static_cast<std::uint32_t>(k), std::move(cell));
    }
    // The top lets place_sheet_images anchor pictures to this row; it is noted only if the row
    // exists.
    if (sheet.rows.size() > r) page.row_tops.insert_or_assign(r, line.y1);
  }
}

} // namespace tolvex
