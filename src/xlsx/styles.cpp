/*
 * Builds the whole styles part by appending to one string, with the fonts, fills and borders ahead
 * of the cell formats that refer to them by position. Each registry list is written in its stored
 * order, because the ids given out by the registry are those positions. The registry is only read
 * here, so the text covers just the styles registered before the call, and the worksheets, which
 * register theirs while being written, have to come first.
 */
#include "xlsx/styles.h"

#include "ooxml/xml.h"

namespace tolvex {
namespace {

// "FF" and the channels as upper-case hexadecimal digits: black is "FF000000".
std::string argb_text(Rgb color) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "FF";
  for (std::uint8_t channel : {color.red, color.green, color.blue}) {
    // The high four bits come first: a channel of 0x1F becomes "1F".
    out += kDigits[channel >> 4];
    out += kDigits[channel & 0x0F];
  }
  return out;
}

void write_color(std::string& out, std::string_view element, Rgb color) {
  out += '<';
  out += element;
  xlsx_write_attribute(out, "rgb", argb_text(color));
  out += " />";
}

void write_fonts(std::string& out, const std::vector<FontKey>& fonts) {
  out += "<fonts";
  xml_write_integer_attribute(out, "count", static_cast<std::int64_t>(fonts.size()));
  out += '>';
  for (const FontKey& font : fonts) {
    out += "<font>";
    if (font.bold) out += "<b />";
    if (font.italic) out += "<i />";
    out += "<sz";
    // Tenths become points again: 110 is written as "11" and 105 as "10.5".
    xlsx_write_attribute(out, "val", float_to_trimmed_text(font.size_tenths / 10.0));
    out += " />";
    write_color(out, "color", font.color);
    out += R"(<name val="Calibri" /><family val="2" /></font>)";
  }
  out += "</fonts>";
}

void write_fills(std::string& out, const std::vector<Rgb>& fills) {
  out += "<fills";
  // The count includes the two fixed fills written next, so three registered fills give 5.
  xml_write_integer_attribute(out, "count", static_cast<std::int64_t>(fills.size()) + 2);
  out += '>';
  // Spreadsheet applications reserve the first two fills for these patterns, so a registered
  // colour must not take either place.
  out += R"(<fill><patternFill patternType="none" /></fill>)";
  out += R"(<fill><patternFill patternType="gray125" /></fill>)";
  for (Rgb fill : fills) {
    out += R"(<fill><patternFill patternType="solid">)";
    // In a solid pattern the visible colour is the foreground one.
    write_color(out, "fgColor", fill);
    out += R"(<bgColor indexed="64" /></patternFill></fill>)";
  }
  out += "</fills>";
}

void write_borders(std::string& out) {
  // Border 0 is plain and border 1 thin; write_cell_format picks between them by these positions.
  out += R"(<borders count="2">)";
  out += "<border><left /><right /><top /><bottom /><diagonal /></border>";
  out += "<border>";
  for (std::string_view side : {"left", "right", "top", "bottom"}) {
    out += '<';
    out += side;
    out += R"( style="thin"><color rgb="FF000000" />)";
    xlsx_write_end_tag(out, side);
  }
  out += "<diagonal /></border>";
  out += "</borders>";
}

void write_cell_format(std::string& out, const CellXf& format) {
  out += R"(<xf numFmtId="0")";
  xml_write_integer_attribute(out, "fontId", format.font);
  // No fill selects fillId 0, the "none" pattern, while registered fill 0 gives 2. Widening before
  // the addition keeps a large index from wrapping.
  xml_write_integer_attribute(out, "fillId",
                              format.fill ? std::int64_t{*format.fill} + 2 : std::int64_t{0});
  xml_write_integer_attribute(out, "borderId", format.border ? 1 : 0);
  out += R"( xfId="0")";
  if (format.font != 0) out += R"( applyFont="1")";
  if (format.fill) out += R"( applyFill="1")";
  if (format.border) out += R"( applyBorder="1")";
  // Only a format that differs from the default alignment gets a child element; any other closes
  // at once.
  const bool aligned = format.wrap_text || format.horizontal_align != HorizontalAlign::General ||
                       format.vertical_align != VerticalAlign::Default;
  if (!aligned) {
    out += " />";
    return;
  }
  out += R"( applyAlignment="1"><alignment)";
  switch (format.horizontal_align) {
  case HorizontalAlign::Left: out += R"( horizontal="left")"; break;
  case HorizontalAlign::Center: out += R"( horizontal="center")"; break;
  case HorizontalAlign::Right: out += R"( horizontal="right")"; break;
  default: break;
  }
  switch (format.vertical_align) {
  case VerticalAlign::Top: out += R"( vertical="top")"; break;
  case VerticalAlign::Center: out += R"( vertical="center")"; break;
  default: break;
  }
  if (format.wrap_text) out += R"( wrapText="1")";
  out += " /></xf>";
}

} // namespace

std::string write_xlsx_styles_xml(const StyleRegistry& styles) {
  std::string out;
  out += kXlsxDeclaration;
  out += "<styleSheet";
  xlsx_write_attribute(out, "xmlns", kSpreadsheetMainNamespace);
  out += '>';
  write_fonts(out, styles.fonts());
  write_fills(out, styles.fills());
  write_borders(out);
  // The single base format, to which the xfId="0" of the cell formats and of the Normal style
  // refers.
  out += R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" />)";
  out += "</cellStyleXfs>";
  out += "<cellXfs";
  xml_write_integer_attribute(out, "count", static_cast<std::int64_t>(styles.cell_xfs().size()));
  out += '>';
  // A cell's style id is its format's position here, so no entry may be skipped, merged or
  // reordered.
  for (const CellXf& format : styles.cell_xfs())
    write_cell_format(out, format);
  out += "</cellXfs>";
  out += R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0" /></cellStyles>)";
  xlsx_write_end_tag(out, "styleSheet");
  return out;
}

} // namespace tolvex
