// The worksheet parts of a workbook package, the style registry that the sheets
// of one workbook share, and the XML writing rules of every workbook part.
//
// Every part starts with kXlsxDeclaration, directly followed by the root element,
// with nothing between elements; empty elements close with " />".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "ooxml/xml.h"
#include "xlsx/model.h"

namespace tolvex {

inline constexpr std::string_view kXlsxDeclaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

inline constexpr std::string_view kSpreadsheetMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Appends ` name="value"` with the double quote, "&", "<" and ">" escaped.
void xlsx_write_attribute(std::string& out, std::string_view name, std::string_view value);
// Appends "</name>".
void xlsx_write_end_tag(std::string& out, std::string_view name);
// Appends element text with "&", "<" and ">" escaped.
void xlsx_write_escaped_text(std::string& out, std::string_view text);
// Both escapes drop the characters XML 1.0 forbids (controls other than TAB, LF
// and CR, U+FFFE, U+FFFF) and write an ill-formed UTF-8 sequence as U+FFFD, so no
// value can make a part unreadable.

// Appends one `<Relationship Id Type Target />` of a relationships part, the
// type being the office-document relationship `name` ("styles", "drawing", …).
void write_relationship(std::string& out, std::string_view id, std::string_view name,
                        std::string_view target);
// Appends the declaration and the opening `<Relationships xmlns="…">` of a
// relationships part; the caller closes it.
void open_relationships(std::string& out);

// Cell text as it may be stored: TAB, LF, CR, U+0020..U+D7FF and U+E000..U+FFFD
// are kept, every other character (all beyond U+FFFF included) is dropped.
std::string strip_invalid_xml_chars(std::string_view text);

// The text as a cell holds it: strip_invalid_xml_chars, then cut after the first
// kMaxCellTextChars characters.
std::string fit_cell_text(std::string_view text);

// Two decimals (correctly rounded, exact ties to even), then trailing "0"s and a
// trailing "." removed: 8.43 is "8.43", 15.0 is "15", 0.125 is "0.12".
std::string float_to_trimmed_text(double value);

// The "A1" reference of a zero-based row and column: (4, 27) is "AB5".
std::string cell_reference(std::uint32_t row, std::uint32_t column);

// The ranges covering more than one cell, in stored order, without those that
// reach past the last row or column a sheet can hold.
std::vector<const MergeRange*> multi_cell_merges(std::span<const MergeRange> merges);

struct FontKey {
  std::uint16_t size_tenths = 110; // font size in tenths of a point
  Rgb color;
  bool bold = false;
  bool italic = false;

  friend bool operator==(const FontKey&, const FontKey&) = default;
};

struct CellXf {
  std::optional<std::uint32_t> fill; // index into the registry's fills
  std::uint32_t font = 0;            // font id
  bool border = false;
  bool wrap_text = false;
  HorizontalAlign horizontal_align = HorizontalAlign::General;
  VerticalAlign vertical_align = VerticalAlign::Default;

  friend bool operator==(const CellXf&, const CellXf&) = default;
};

// The fonts, solid fills and cell formats of one workbook, each list in the order
// first met. A font's id, a fill's index and a format's style id are positions
// in these lists; the lookup maps only find existing entries and are never walked.
// Font 0 is 11 pt black regular and style id 0 the plain format from the start.
class StyleRegistry {
public:
  StyleRegistry();

  // The position of the entry, appending it when it is new.
  std::uint32_t font_id(const FontKey& font);
  std::uint32_t fill_index(Rgb fill);
  std::uint32_t style_id(const CellXf& format);

  // Registers the font, fill and format of a cell, in that order, and returns
  // the cell's style id.
  std::uint32_t register_cell(const SheetCell& cell);

  const std::vector<FontKey>& fonts() const { return fonts_; }
  const std::vector<Rgb>& fills() const { return fills_; }
  const std::vector<CellXf>& cell_xfs() const { return cell_xfs_; }

private:
  using FontTuple = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, bool, bool>;
  using FillTuple = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;
  using XfTuple =
      std::tuple<bool, std::uint32_t, std::uint32_t, bool, bool, std::uint8_t, std::uint8_t>;

  std::vector<FontKey> fonts_;
  std::vector<Rgb> fills_;
  std::vector<CellXf> cell_xfs_;
  std::map<FontTuple, std::uint32_t> font_ids_;
  std::map<FillTuple, std::uint32_t> fill_indices_;
  std::map<XfTuple, std::uint32_t> style_ids_;
};

// The font size key of a cell: tenths of a point, halves away from zero, within
// 60..720; 110 when the size is not finite.
std::uint16_t font_size_key(double font_size);

// The complete text of one worksheet part. The styles of the written rows' cells
// are registered on the way; `has_drawing` adds the relationships namespace and
// the drawing element of a sheet with pictures.
std::string write_worksheet_xml(const Worksheet& worksheet, StyleRegistry& styles,
                                bool has_drawing);

// The worksheet parts of the (sheet name, worksheet) pairs, in order; a sheet has
// a drawing exactly when it holds a picture. The order fixes the style ids.
std::vector<std::string>
write_worksheet_parts(std::span<const std::pair<std::string, const Worksheet*>> sheets,
                      StyleRegistry& styles);

} // namespace tolvex
