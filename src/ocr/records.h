// OCR results handed in by the host as one JSON text: the records it holds,
// the strict reader that fills them, and the decoders of their hex fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/geometry.h"
#include "ocr/limits.h"

namespace tolvex {

// Coordinates are points in the page as recognised, x to the right and y
// upwards (y0 the bottom edge, y1 the top edge).

// Characters first <= p < end of a line's trimmed text.
struct OcrRange {
  std::uint64_t first = 0;
  std::uint64_t end = 0;

  friend bool operator==(const OcrRange&, const OcrRange&) = default;
};

struct OcrLine {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::optional<double> size;
  bool bold = false;
  double spacing = 0;
  std::optional<std::string> color; // RRGGBB, read with parse_rgb_hex
  std::vector<OcrRange> underline;

  friend bool operator==(const OcrLine&, const OcrLine&) = default;
};

struct OcrImage {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string format; // "png", "jpg", "jpeg" in any case; empty means png
  std::string data;   // the picture file in hexadecimal, read with decode_hex

  friend bool operator==(const OcrImage&, const OcrImage&) = default;
};

// Only the box's width and height matter: they size the picture.
struct OcrCellImage {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string format;
  std::string data;

  friend bool operator==(const OcrCellImage&, const OcrCellImage&) = default;
};

struct OcrTableCell {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  std::string text; // a line feed starts a new line
  std::uint64_t row_span = 1;
  std::uint64_t col_span = 1;
  std::optional<double> size;
  bool bold = false;
  std::optional<std::string> color;
  std::optional<std::string> shading;
  double inset_left = 0;
  double inset_right = 0;
  std::string alignment; // "center" or "right"; anything else is left
  std::optional<OcrCellImage> image;

  friend bool operator==(const OcrTableCell&, const OcrTableCell&) = default;
};

struct OcrTable {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  std::vector<double> col_widths;
  std::vector<double> row_heights;
  std::vector<OcrTableCell> cells;

  friend bool operator==(const OcrTable&, const OcrTable&) = default;
};

struct OcrPage {
  std::uint64_t page = 0; // document page counted from 1
  std::int32_t rotation = 0;
  std::vector<OcrLine> lines;
  std::vector<OcrImage> images;
  std::vector<OcrTable> tables;

  friend bool operator==(const OcrPage&, const OcrPage&) = default;
};

struct OcrDocument {
  std::vector<OcrPage> pages;

  friend bool operator==(const OcrDocument&, const OcrDocument&) = default;
};

// Reads the whole OCR text (UTF-8). Every record may be a JSON object (keys in
// any order, unknown keys skipped) or a JSON array (fields in declaration
// order, trailing ones defaulted). On failure the text is
// "OCR 数据格式错误：<message> at line L column C", C counting bytes from 1.
std::expected<OcrDocument, std::string> parse_ocr_json(std::string_view text);

// parse_ocr_json with another bound (tests use a small one).
std::expected<OcrDocument, std::string> parse_ocr_json(std::string_view text,
                                                       std::size_t max_record_bytes);

// The bytes of a hexadecimal text (either letter case, nothing else allowed);
// nothing for an odd length or a stray byte, empty bytes for an empty text.
std::optional<Bytes> decode_hex(std::string_view text);

// The colour of a six-byte RRGGBB text; black for anything else. A pair that is
// not two hex digits (or a plus sign and one) gives 0 for its channel alone.
Rgb parse_rgb_hex(const std::optional<std::string>& text);

} // namespace tolvex
