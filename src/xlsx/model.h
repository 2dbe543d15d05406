// The in-memory workbook: what the PDF-to-Excel conversion fills sheet by sheet
// and the package writer turns into a .xlsx file.
//
// It is plain data. The builders only append sheets, grow rows and cells on
// demand and overwrite cells; nothing is removed or reordered. Rows, cells and
// column widths exist from index 0 up to the highest index ever touched, gaps
// filled with empty rows, default cells and zero widths. Indices are zero-based;
// row heights are in points, column widths in character units of the default
// font, picture sizes in points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"

namespace tolvex {

// What one worksheet can hold: rows, columns and the characters of one cell's
// text. The package writer leaves out what lies beyond, so that every package
// opens without repair; the conversion stops filling a sheet at the same bounds.
inline constexpr std::uint32_t kMaxSheetRows = 1048576;
inline constexpr std::uint32_t kMaxSheetColumns = 16384;
inline constexpr std::size_t kMaxCellTextChars = 32767;

enum class VerticalAlign : std::uint8_t { Default = 0, Top = 1, Center = 2 };
enum class HorizontalAlign : std::uint8_t { General = 0, Left = 1, Center = 2, Right = 3 };

struct SheetCell {
  // A numeric cell's value; the builders leave `text` empty whenever they store one.
  std::optional<double> number;
  std::string text;
  double font_size = 11.0; // points
  std::optional<Rgb> fill; // solid background
  bool bold = false;
  bool italic = false;
  bool border = false; // thin black border on all four sides
  bool wrap_text = false;
  VerticalAlign vertical_align = VerticalAlign::Default;
  HorizontalAlign horizontal_align = HorizontalAlign::General;
  Rgb font_color;

  friend bool operator==(const SheetCell&, const SheetCell&) = default;
};

struct SheetRow {
  std::optional<double> height; // points; absent: the default height
  std::vector<SheetCell> cells; // column i at index i

  friend bool operator==(const SheetRow&, const SheetRow&) = default;
};

// Cells to merge, all bounds inclusive.
struct MergeRange {
  std::uint32_t first_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_col = 0;

  friend bool operator==(const MergeRange&, const MergeRange&) = default;
};

// A picture anchored at the top-left corner of a cell.
struct SheetImage {
  Bytes data;                    // a complete PNG or JPEG file
  std::string extension = "png"; // "png" or "jpg": the extension of its media part
  double width = 0;              // displayed size, points
  double height = 0;
  // Fractions of the picture cut away at each edge (0: none).
  double crop_left = 0;
  double crop_top = 0;
  double crop_right = 0;
  double crop_bottom = 0;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  bool flip_x = false;
  bool flip_y = false;

  friend bool operator==(const SheetImage&, const SheetImage&) = default;
};

struct Worksheet {
  std::string name; // as given; the package writer makes it valid and unique
  std::vector<SheetRow> rows;
  std::vector<MergeRange> merges;
  std::vector<double> column_widths; // 0.0: no width set (the column is not written)
  std::vector<SheetImage> images;

  friend bool operator==(const Worksheet&, const Worksheet&) = default;
};

struct Workbook {
  std::vector<Worksheet> sheets; // in the order added, which is their order in the package
};

// Appends an empty sheet named `name` and returns it; the reference stays valid
// until the next sheet is added.
Worksheet& add_sheet(Workbook& workbook, std::string_view name);

// Makes column `column` exist and stores the larger of its width and `width`
// there; a NaN width changes nothing.
void widen_column(Worksheet& sheet, std::uint32_t column, double width);

// Makes row `row` (and every row above it) exist and returns it. An existing row
// is written even when empty.
SheetRow& row_mut(Worksheet& sheet, std::uint32_t row);

// As row_mut, then makes the cell exist (default cells fill the gap) and returns it.
SheetCell& cell_mut(Worksheet& sheet, std::uint32_t row, std::uint32_t column);

// Replaces the cell at (row, column) whole.
void set_cell(Worksheet& sheet, std::uint32_t row, std::uint32_t column, SheetCell cell);

// The one display text of a stored number: an integral value of magnitude below
// 1e15 as a plain integer ("-0" is "0"), any other value as the shortest decimal
// that reads back as the same double, in positional notation without exponent.
std::string number_to_text(double value);

// The number a cell text stands for, or nothing when it should stay text. After
// trimming: an optional "-" or accounting parentheses, then plain digits with at
// most one decimal point and no superfluous leading zero, or digits grouped in
// threes by commas with an optional fraction; full-width digits and signs count
// as ASCII; at most 24 bytes; no percent sign; and no more significant digits
// than the shortest form of the nearest double.
std::optional<double> parse_numeric_text(std::string_view text);

// The canonical form of a sign, digits and a decimal point: "-007.500" is "-7.5",
// "-0.0" is "0", ".5" is "0.5", "5." is "5".
std::string normalize_number_text(std::string_view text);

} // namespace tolvex
