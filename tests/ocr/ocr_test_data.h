// Small pieces the OCR suites build their records and checks from.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/png.h"
#include "layout/layout.h"
#include "ocr/records.h"
#include "support/hex.h"
#include "support/tables.h"

namespace tolvex::test {

// A grey PNG file of the given size in hexadecimal, as OCR records carry pictures.
inline std::string png_hex(std::uint32_t width = 1, std::uint32_t height = 1) {
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3, 0x80);
  return to_hex(*encode_png(width, height, 3, pixels));
}

// An OCR table laid out as test::table_at lays out a table; no cells.
inline OcrTable ocr_table_at(double x0, double y1, std::vector<double> widths,
                             std::vector<double> heights) {
  Table grid = table_at(x0, y1, std::move(widths), std::move(heights));
  OcrTable table{grid.x0, grid.y0, grid.x1, grid.y1, grid.rows, grid.columns, {}, {}, {}};
  table.col_widths = std::move(grid.column_widths);
  table.row_heights = std::move(grid.row_heights);
  return table;
}

inline std::vector<std::string> texts_of(const PageLayout& page) {
  std::vector<std::string> texts;
  for (const TextLine& line : page.lines)
    texts.push_back(line.text);
  return texts;
}

} // namespace tolvex::test
