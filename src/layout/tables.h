// Tables of a page: found by table detection or supplied by OCR results. Plain
// values; a table owns its cells, a cell its text, run lines and picture.
//
// Coordinates are page points with y growing upwards. Rows are numbered from the
// top of the table down, columns from the left, both from 0. The grid lines
// follow from the box and the sizes: the vertical ones are x0, x0 + the first
// width, … ending at x1; the horizontal ones y1, y1 - the first height, … down to
// y0. Readers derive the grid this way and use the box only as the extent,
// since some producers let the two disagree slightly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"

namespace tolvex {

// A styled piece of cell text.
struct CellRun {
  std::string text;
  std::string font; // the run's base-font name; a fixed family name for OCR text
  double size = 0;
  double x = 0; // origin and advance; 0 in OCR tables
  double y = 0;
  double width = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Rgb colour;

  friend bool operator==(const CellRun&, const CellRun&) = default;
};

// A picture placed in a cell (OCR tables only).
struct CellImage {
  Bytes data;       // a complete image file
  double width = 1; // display size in points, at least 1 by 1
  double height = 1;
  bool is_jpeg = false; // JPEG data, else PNG

  friend bool operator==(const CellImage&, const CellImage&) = default;
};

struct TableCell {
  // The texts of `lines` joined by LF, each line its runs' texts concatenated.
  std::string text;
  // Styled pieces, one list per line from the top of the cell down.
  std::vector<std::vector<CellRun>> lines;
  std::optional<CellImage> image;
  std::uint64_t row = 0;    // top row
  std::uint64_t column = 0; // left column
  std::uint64_t row_span = 1;
  std::uint64_t column_span = 1;
  double inset_left = 0; // between the cell's left edge and its text
  double inset_right = 0;
  std::optional<Rgb> shading;
  bool vertically_centred = false; // false: content at the top
  std::uint8_t alignment = 0;      // 0 left, 1 centre, 2 right

  friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct Table {
  std::vector<double> column_widths; // `columns` entries, left to right
  std::vector<double> row_heights;   // `rows` entries, top to bottom
  std::vector<TableCell> cells;      // in the producer's order
  std::vector<bool> row_rules;       // rows + 1 grid lines, top first: drawn as a rule
  std::vector<bool> column_rules;    // columns + 1 grid lines, left first
  // Per grid line, the positions of the rulings merged into it; may be empty.
  std::vector<std::vector<double>> column_rule_pieces;
  std::vector<std::vector<double>> row_rule_pieces;
  double x0 = 0;
  double y0 = 0; // bottom
  double x1 = 0;
  double y1 = 0; // top
  std::uint64_t rows = 0;
  std::uint64_t columns = 0;
  double text_size = 0;           // one size for the table's text
  bool underlined_fields = false; // a two-column form of underlined blanks
  bool from_ocr = false;

  friend bool operator==(const Table&, const Table&) = default;
};

} // namespace tolvex
