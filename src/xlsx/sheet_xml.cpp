/*
 * Writes worksheets as XML and gathers the formats their cells use. write_worksheet_parts takes
 * the sheets in order with one shared StyleRegistry; cells in rows with content are registered as
 * their row is written, and the index they get becomes their `s` attribute. The registry is
 * therefore complete only after the last sheet. Within a sheet the elements follow the order the
 * spreadsheet schema demands: columns, rows, merges, drawing. The small attribute and relationship
 * helpers also serve the other parts of the package.
 */
#include "xlsx/sheet_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/numeric.h"
#include "base/unicode.h"
#include "ooxml/xml.h"

namespace tolvex {
namespace {

// Whether a row has anything to show; rows without it are written empty and
// their cells register nothing.
bool row_has_content(const SheetRow& row) {
  // Looks only at columns that can be written, so a row whose content lies wholly past the limit
  // counts as empty. Bold type, wrapping or alignment alone is not content.
  const auto end =
      row.cells.begin() +
      static_cast<std::ptrdiff_t>(std::min<std::size_t>(row.cells.size(), kMaxSheetColumns));
  return std::any_of(row.cells.begin(), end, [](const SheetCell& cell) {
    return cell.number.has_value() || !cell.text.empty() || cell.border || cell.fill.has_value();
  });
}

void write_columns(std::string& out, const std::vector<double>& widths) {
  const auto end = widths.begin() + static_cast<std::ptrdiff_t>(
                                        std::min<std::size_t>(widths.size(), kMaxSheetColumns));
  // The schema does not allow a `cols` element without a `col`, so nothing is written when no
  // column has a width.
  if (std::none_of(widths.begin(), end, [](double w) { return w > 0; })) return;
  out += "<cols>";
  const std::size_t count = std::min<std::size_t>(widths.size(), kMaxSheetColumns);
  for (std::size_t i = 0; i < count; ++i) {
    // The negated comparison also skips NaN, which `widths[i] <= 0` would let through.
    if (!(widths[i] > 0)) continue;
    const std::string number = format_integer(static_cast<std::int64_t>(i) + 1);
    out += "<col";
    xlsx_write_attribute(out, "min", number);
    xlsx_write_attribute(out, "max", number);
    xlsx_write_attribute(out, "width", float_to_trimmed_text(widths[i]));
    xlsx_write_attribute(out, "customWidth", "1");
    out += " />";
  }
  out += "</cols>";
}

void write_cell(std::string& out, const SheetCell& cell, std::uint32_t row, std::uint32_t column,
                std::uint32_t style) {
  out += "<c";
  xlsx_write_attribute(out, "r", cell_reference(row, column));
  // A cell without an `s` attribute has style 0, so the default format needs none.
  if (style != 0) xml_write_integer_attribute(out, "s", style);
  // A number wins over any text in the same cell.
  if (cell.number) {
    out += "><v>";
    out += number_to_text(*cell.number);
    out += "</v></c>";
  } else if (!cell.text.empty()) {
    // The text stands in the cell itself, so the package needs no shared string table. Without
    // xml:space="preserve" a reader may drop spaces at either end.
    xlsx_write_attribute(out, "t", "inlineStr");
    out += R"(><is><t xml:space="preserve">)";
    xlsx_write_escaped_text(out, fit_cell_text(cell.text));
    out += "</t></is></c>";
  } else {
    out += " />";
  }
}

void write_row(std::string& out, const SheetRow& row, std::uint32_t index, StyleRegistry& styles) {
  out += "<row";
  xml_write_integer_attribute(out, "r", std::int64_t{index} + 1);
  if (row.height && *row.height > 0) {
    xlsx_write_attribute(out, "ht", float_to_trimmed_text(*row.height));
    xlsx_write_attribute(out, "customHeight", "1");
  }
  // The check comes after the height, so that an empty row still keeps the height it was given.
  if (!row_has_content(row)) {
    out += " />";
    return;
  }
  out += '>';
  const std::size_t columns = std::min<std::size_t>(row.cells.size(), kMaxSheetColumns);
  for (std::size_t column = 0; column < columns; ++column) {
    const SheetCell& cell = row.cells[column];
    // Registering comes before the skip below, which needs the index. A blank cell with its own
    // format is still written, or its border or fill would be lost. Leaving out the others moves
    // nothing, as each written cell carries its reference.
    const std::uint32_t style = styles.register_cell(cell);
    if (!cell.number && cell.text.empty() && style == 0) continue;
    write_cell(out, cell, index, static_cast<std::uint32_t>(column), style);
  }
  xlsx_write_end_tag(out, "row");
}

} // namespace

void xlsx_write_attribute(std::string& out, std::string_view name, std::string_view value) {
  xml_write_attribute(out, name, value);
}

void xlsx_write_end_tag(std::string& out, std::string_view name) { xml_write_end_tag(out, name); }

void xlsx_write_escaped_text(std::string& out, std::string_view text) {
  xml_write_escaped_text(out, text);
}

void write_relationship(std::string& out, std::string_view id, std::string_view name,
                        std::string_view target) {
  // The type is the office namespace, a slash and the short name, so "styles" gives a type that
  // ends in "/styles".
  std::string type(kOfficeRelationshipsNamespace);
  type += '/';
  type += name;
  out += "<Relationship";
  xlsx_write_attribute(out, "Id", id);
  xlsx_write_attribute(out, "Type", type);
  xlsx_write_attribute(out, "Target", target);
  out += " />";
}

void open_relationships(std::string& out) {
  out += kXlsxDeclaration;
  out += "<Relationships";
  xlsx_write_attribute(out, "xmlns", kPackageRelationshipsNamespace);
  out += '>';
}

std::string strip_invalid_xml_chars(std::string_view text) { return keep_xml_bmp_chars(text); }

std::string fit_cell_text(std::string_view text) {
  // Forbidden characters go first, so they do not count towards the limit.
  std::string kept = keep_xml_bmp_chars(text);
  if (kept.size() <= kMaxCellTextChars) return kept; // no more characters than bytes
  std::size_t pos = 0;
  for (std::size_t chars = 0; chars < kMaxCellTextChars && pos < kept.size(); ++chars)
    next_code_point(kept, pos);
  // `pos` stands at a character boundary, so the cut leaves no broken UTF-8 sequence at the end.
  kept.resize(pos);
  return kept;
}

std::string float_to_trimmed_text(double value) {
  // The largest double has 309 digits before the point, so with sign, point and two decimals it
  // fits easily.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string_view text(buffer, result.ptr);
  // Zeros are removed only after a point, so 100 keeps its own: "100.00" becomes "100." and then
  // "100", while "12.50" becomes "12.5".
  if (text.find('.') != std::string_view::npos) {
    while (text.ends_with('0'))
      text.remove_suffix(1);
    if (text.ends_with('.')) text.remove_suffix(1);
  }
  return std::string(text);
}

// Column letters count from A to Z without a zero digit, hence the "- 1" at each step. Column 27
// gives "B" first, then 27 / 26 - 1 = 0 gives "A" before it, so row 0 yields "AB1". Seven letters
// are enough for any 32-bit column.
std::string cell_reference(std::uint32_t row, std::uint32_t column) {
  char letters[8];
  std::size_t start = sizeof letters;
  std::uint32_t c = column;
  while (true) {
    letters[--start] = static_cast<char>('A' + c % 26);
    if (c < 26) break;
    c = c / 26 - 1;
  }
  std::string out(letters + start, letters + sizeof letters);
  out += format_integer(std::int64_t{row} + 1);
  return out;
}

// The pointers lead into `merges`, so the ranges must outlive the result.
std::vector<const MergeRange*> multi_cell_merges(std::span<const MergeRange> merges) {
  std::vector<const MergeRange*> kept;
  for (const MergeRange& range : merges) {
    // A range that reaches past the sheet is left out whole and not cut to fit.
    if (range.last_row >= kMaxSheetRows || range.last_col >= kMaxSheetColumns) continue;
    if (range.first_row < range.last_row || range.first_col < range.last_col)
      kept.push_back(&range);
  }
  return kept;
}

// The default font and format are registered first and so get index 0. write_row and write_cell
// rely on this when they take style 0 to mean no format of its own.
StyleRegistry::StyleRegistry() {
  font_id(FontKey{});
  style_id(CellXf{});
}

std::uint32_t StyleRegistry::font_id(const FontKey& font) {
  const FontTuple key{font.size_tenths, font.color.red, font.color.green,
                      font.color.blue,  font.bold,      font.italic};
  // The current size is the index a new font will have, so map and vector must grow together. A
  // known font returns its first index and adds nothing.
  auto [it, added] = font_ids_.try_emplace(key, static_cast<std::uint32_t>(fonts_.size()));
  if (added) fonts_.push_back(font);
  return it->second;
}

std::uint32_t StyleRegistry::fill_index(Rgb fill) {
  const FillTuple key{fill.red, fill.green, fill.blue};
  auto [it, added] = fill_indices_.try_emplace(key, static_cast<std::uint32_t>(fills_.size()));
  if (added) fills_.push_back(fill);
  return it->second;
}

std::uint32_t StyleRegistry::style_id(const CellXf& format) {
  // The leading flag keeps a cell without fill apart from one with fill index 0, since value_or(0)
  // gives 0 for both.
  const XfTuple key{format.fill.has_value(),
                    format.fill.value_or(0),
                    format.font,
                    format.border,
                    format.wrap_text,
                    static_cast<std::uint8_t>(format.horizontal_align),
                    static_cast<std::uint8_t>(format.vertical_align)};
  auto [it, added] = style_ids_.try_emplace(key, static_cast<std::uint32_t>(cell_xfs_.size()));
  if (added) cell_xfs_.push_back(format);
  return it->second;
}

// Font and fill are registered first, as the format stores their indices. The cell's number and
// text play no part, so cells that look alike share one style.
std::uint32_t StyleRegistry::register_cell(const SheetCell& cell) {
  CellXf format;
  format.font = font_id({font_size_key(cell.font_size), cell.font_color, cell.bold, cell.italic});
  if (cell.fill) format.fill = fill_index(*cell.fill);
  format.border = cell.border;
  format.wrap_text = cell.wrap_text;
  format.horizontal_align = cell.horizontal_align;
  format.vertical_align = cell.vertical_align;
  return style_id(format);
}

// Sizes are kept in tenths of a point between 6 and 72 points: 11.26 becomes 113 and 100 becomes
// 720. NaN and the infinities become 110, the default size of 11 points. Whole tenths let nearly
// equal sizes share one font.
std::uint16_t font_size_key(double font_size) {
  if (!std::isfinite(font_size)) return 110;
  return static_cast<std::uint16_t>(
      std::clamp(round_ties_away_to<std::int32_t>(font_size * 10), 60, 720));
}

std::string write_worksheet_xml(const Worksheet& worksheet, StyleRegistry& styles,
                                bool has_drawing) {
  std::string out;
  out.reserve(256 + worksheet.rows.size() * 16);
  out += kXlsxDeclaration;
  out += "<worksheet";
  xlsx_write_attribute(out, "xmlns", kSpreadsheetMainNamespace);
  // The prefix is needed only by the `r:id` of the drawing element at the end.
  if (has_drawing) xlsx_write_attribute(out, "xmlns:r", kOfficeRelationshipsNamespace);
  out += '>';
  out += R"(<sheetViews><sheetView workbookViewId="0" /></sheetViews>)";
  out += R"(<sheetFormatPr defaultRowHeight="15" />)";
  write_columns(out, worksheet.column_widths);

  out += "<sheetData>";
  const std::size_t rows = std::min<std::size_t>(worksheet.rows.size(), kMaxSheetRows);
  // Existing rows are written even when empty, up to the row limit.
  for (std::size_t i = 0; i < rows; ++i)
    write_row(out, worksheet.rows[i], static_cast<std::uint32_t>(i), styles);
  out += "</sheetData>";

  const std::vector<const MergeRange*> merges = multi_cell_merges(worksheet.merges);
  // The element is left out when no range remains, because it must hold at least one `mergeCell`.
  if (!merges.empty()) {
    out += "<mergeCells";
    xml_write_integer_attribute(out, "count", static_cast<std::int64_t>(merges.size()));
    out += '>';
    for (const MergeRange* range : merges) {
      out += "<mergeCell";
      xlsx_write_attribute(out, "ref",
                           cell_reference(range->first_row, range->first_col) + ":" +
                               cell_reference(range->last_row, range->last_col));
      out += " />";
    }
    out += "</mergeCells>";
  }
  // The id is looked up in the sheet's own relationships part, so `has_drawing` may be true only
  // for a sheet that gets one.
  if (has_drawing) out += R"(<drawing r:id="rId1" />)";
  xlsx_write_end_tag(out, "worksheet");
  return out;
}

std::vector<std::string>
write_worksheet_parts(std::span<const std::pair<std::string, const Worksheet*>> sheets,
                      StyleRegistry& styles) {
  // Parts come back in the order of `sheets`, since write_xlsx numbers them by position.
  std::vector<std::string> parts;
  parts.reserve(sheets.size());
  for (const auto& [name, sheet] : sheets)
    parts.push_back(write_worksheet_xml(*sheet, styles, !sheet->images.empty()));
  return parts;
}

} // namespace tolvex
