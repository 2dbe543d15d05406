// OCR tables as the Word builders take them from a page, and the font rule that
// every piece of OCR text follows.
//
// An OCR table brings its own grid: column widths, row heights and each cell's
// position and spans are given, every grid line is drawn, and no detection runs
// on it. `scale` below is the page's scale factor, positive and at most 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/geometry.h"
#include "layout/tables.h"
#include "ocr/records.h"

namespace tolvex {

// Characters set in a CJK face: geometric shapes, CJK radicals to ideographs
// (U+2E80..U+9FFF), Hangul syllables, compatibility ideographs, full-width
// forms, and everything from U+20000 on.
bool is_wide_char(char32_t c);

// "SimSun" when the text holds a wide character, else "Times New Roman".
std::string_view ocr_font_name(std::string_view text);

// Cell text size when the cell gives none (or none usable); also the table's
// text size. Both before scaling.
inline constexpr double kOcrCellTextSize = 11;
// A grid of more rows × columns than this is refused: the Word table it would
// become has to lay out every position.
inline constexpr std::uint64_t kMaxOcrTableGridPositions = 100'000;

// The table, refused (nothing) unless rows and cols are at least 1, the grid
// stays within kMaxOcrTableGridPositions, the box is not empty and there is one
// width per column and one height per row. Cells outside the grid are left out.
std::optional<Table> ocr_table_to_table(const OcrTable& table, double scale);

// From `position` on, the first of `cells` whose row and column lie inside the
// table's grid, converted; `position` moves past it. Nothing when none is left.
std::optional<TableCell> next_ocr_table_cell(std::span<const OcrTableCell> cells,
                                             std::size_t& position, const OcrTable& table,
                                             double scale);

// The next line of a cell's text (split at every line feed, empty pieces kept)
// as one run of the given size, weight and colour. `position` is a byte offset
// into the text, 0 for the first line; nothing after the last line.
std::optional<std::vector<CellRun>> next_ocr_cell_line(std::string_view text, std::size_t& position,
                                                       double size, bool bold, Rgb colour);

} // namespace tolvex
