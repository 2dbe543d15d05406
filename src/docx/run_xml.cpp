/*
 * Turns model runs into WordprocessingML by appending markup straight to the caller's string. A
 * text run writes its property block first and its escaped text after it. Every colour passes
 * through one normaliser, so a colour that does not have six characters left after its '#'s comes
 * out as black. No state is kept between calls.
 */
#include "docx/run_xml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "base/unicode.h"
#include "ooxml/xml.h"

namespace tolvex {

namespace {

void write_empty_element(std::string& out, std::string_view name) {
  out += '<';
  out += name;
  out += " />";
}

void write_value_element(std::string& out, std::string_view name, std::int64_t value) {
  out += '<';
  out += name;
  xml_write_integer_attribute(out, "w:val", value) += " />";
}

} // namespace

std::string docx_color_text(std::string_view color) {
  // "##1a2b3c" gives "1A2B3C", while a three-digit "#abc" or an empty colour gives "000000".
  std::size_t start = color.find_first_not_of('#');
  std::string_view rest =
      start == std::string_view::npos ? std::string_view{} : color.substr(start);
  if (rest.size() != 6) return "000000";
  std::string text(rest);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void write_shading(std::string& out, std::string_view color) {
  out += "<w:shd";
  xml_write_attribute(out, "w:val", "clear");
  xml_write_attribute(out, "w:color", "auto");
  xml_write_attribute(out, "w:fill", docx_color_text(color)) += " />";
}

// The children follow the order in which the schema lists them, so a new property belongs at its
// schema place and not at the end. Spacing, scale and baseline shift are left out when they round
// to their defaults.
void write_run_properties(std::string& out, const WordRun& run) {
  out += "<w:rPr>";

  std::string_view font = is_blank(run.font) ? std::string_view("Calibri") : run.font;
  out += "<w:rFonts";
  xml_write_attribute(out, "w:ascii", font);
  xml_write_attribute(out, "w:hAnsi", font);
  xml_write_attribute(out, "w:eastAsia", font);
  xml_write_attribute(out, "w:cs", font) += " />";

  if (run.bold) write_empty_element(out, "w:b");
  if (run.italic) write_empty_element(out, "w:i");
  if (run.strike) write_empty_element(out, "w:strike");

  const std::string color = docx_color_text(run.color);
  out += "<w:color";
  xml_write_attribute(out, "w:val", color) += " />";

  // A NaN fails both of these tests and writes nothing.
  if (std::fabs(run.spacing) >= 0.01) {
    // Twentieths of a point: 0.03 gives 0.6 and so 1, but 0.02 gives 0.4, rounds to 0 and writes
    // nothing.
    auto twips = round_ties_even_to<std::int64_t>(run.spacing * 20);
    if (twips != 0) write_value_element(out, "w:spacing", twips);
  }
  if (std::fabs(run.scale - 1) > 0.005) {
    // A scale of 1.5 gives 150; results outside 1 to 600 percent are pulled to the nearer limit.
    auto percent =
        std::clamp<std::int64_t>(round_ties_away_to<std::int64_t>(run.scale * 100), 1, 600);
    if (percent != 100) write_value_element(out, "w:w", percent);
  }
  if (run.baseline_shift != 0) {
    auto half_points = round_ties_even_to<std::int64_t>(run.baseline_shift * 2);
    if (half_points != 0) write_value_element(out, "w:position", half_points);
  }

  // Half-points, so 10.5 becomes 21; the floor of 2 turns a zero, negative or NaN size into one
  // point.
  auto size = std::max<std::int64_t>(round_ties_even_to<std::int64_t>(run.size * 2), 2);
  write_value_element(out, "w:sz", size);
  write_value_element(out, "w:szCs", size);

  if (run.underline) {
    out += "<w:u";
    xml_write_attribute(out, "w:val", "single");
    xml_write_attribute(out, "w:color", color) += " />";
  }
  if (run.highlight) write_shading(out, *run.highlight);
  switch (run.vertical_align) {
  case VerticalTextAlign::None: break;
  case VerticalTextAlign::Superscript:
    out += "<w:vertAlign";
    xml_write_attribute(out, "w:val", "superscript") += " />";
    break;
  case VerticalTextAlign::Subscript:
    out += "<w:vertAlign";
    xml_write_attribute(out, "w:val", "subscript") += " />";
    break;
  }
  if (run.rtl) write_empty_element(out, "w:rtl");

  xml_write_end_tag(out, "w:rPr");
}

void write_text_run(std::string& out, const WordRun& run) {
  if (run.text().empty()) return;
  out += "<w:r>";
  write_run_properties(out, run);
  out += "<w:t";
  xml_write_attribute(out, "xml:space", "preserve") += '>';
  xml_write_escaped_text(out, run.text());
  xml_write_end_tag(out, "w:t");
  xml_write_end_tag(out, "w:r");
}

} // namespace tolvex
