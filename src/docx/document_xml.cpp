/*
 * Turns the document model into the XML text of the main part. One string is appended to from
 * start to end: write_document_xml opens the root and the body, and a BodyWriter then walks
 * sections, blocks and runs in model order, handing tables, shapes, pictures and text to their own
 * writers. The writer carries two counters, for shape ids and for stacking, so a single one has to
 * serve the whole body. The last section's properties close the body, while those of earlier
 * sections sit inside a paragraph's properties.
 */
#include "docx/document_xml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <variant>

#include "base/numeric.h"
#include "docx/picture_xml.h"
#include "docx/run_xml.h"
#include "docx/shape_xml.h"
#include "ooxml/xml.h"

namespace tolvex {

namespace {

// Drawing object ids of shapes; pictures use their media numbers instead.
constexpr std::uint64_t kFirstShapeId = 1000000;

// The border width in eighths of a point, kept within what Word draws.
std::int64_t border_size(double width) {
  // A width of 0.5 gives 4. A hairline of 0.1 gives 0.8, rounds to 1 and is raised to 2, and a
  // width of 20 gives 160 and is cut to 96.
  const double eighths = round_ties_even(width * 8);
  if (!(eighths >= 2)) return 2; // also NaN
  return eighths > 96 ? 96 : static_cast<std::int64_t>(eighths);
}

// The `w:line` value: 240ths of a 12-point single line for Auto, twips otherwise.
std::int64_t line_value(double spacing, LineRule rule) {
  // Both branches scale by 20, since 240 / 12 is 20: a spacing of 18 gives 360 either way, read as
  // one and a half lines under Auto and as 18 points otherwise. For Auto, fmax also turns NaN into
  // 1.
  double value = rule == LineRule::Auto ? std::fmax(round_ties_even(spacing / 12 * 240), 1.0)
                                        : round_ties_even(spacing * 20);
  // Zero and negative spacing end as 1, so the attribute is always positive.
  return std::max<std::int64_t>(1, saturating_cast<std::int64_t>(value));
}

// The return after the switch serves only a value that no case names.
std::string_view line_rule_value(LineRule rule) {
  switch (rule) {
  case LineRule::Exact: return "exact";
  case LineRule::AtLeast: return "atLeast";
  case LineRule::Auto: return "auto";
  }
  return "exact";
}

// Has to test whatever write_paragraph_properties can write on request: a property missing here
// would be lost in a paragraph that sets nothing else. The negated comparisons count NaN as set.
// The line rule is left out because it is written only together with a line spacing.
bool has_paragraph_properties(const WordParagraph& p, bool carries_section) {
  return p.frame || p.bidi || carries_section || !(p.space_before == 0) || !(p.space_after == 0) ||
         !(p.indent_left == 0) || !(p.indent_right == 0) || p.line_spacing || p.first_line_indent ||
         p.alignment != ParagraphAlignment::Left || p.keep_next || p.bottom_border || p.shading ||
         !p.tab_stops.empty();
}

// The elements follow the order the WordprocessingML schema fixes for paragraph properties, so a
// new one must go in at its schema position and not simply at the end.
void write_paragraph_properties(std::string& out, const WordParagraph& p,
                                const WordSection* carried_section) {
  out += "<w:pPr>";
  if (p.keep_next) out += "<w:keepNext />";
  if (p.frame) {
    out += "<w:framePr";
    xml_write_integer_attribute(out, "w:w", twips_clamped(p.frame->width));
    xml_write_integer_attribute(out, "w:h", twips_clamped(p.frame->height));
    xml_write_attribute(out, "w:hRule", "exact");
    xml_write_attribute(out, "w:wrap", "none");
    // Both anchors are the page, so x and y count from the page corner and not from the margins.
    xml_write_attribute(out, "w:vAnchor", "page");
    xml_write_attribute(out, "w:hAnchor", "page");
    xml_write_integer_attribute(out, "w:x", twips_signed(p.frame->x));
    xml_write_integer_attribute(out, "w:y", twips_signed(p.frame->y)) += " />";
  }
  if (p.bottom_border) {
    out += "<w:pBdr><w:bottom";
    xml_write_attribute(out, "w:val", "single");
    xml_write_integer_attribute(out, "w:sz", border_size(p.bottom_border->width));
    xml_write_attribute(out, "w:space", "1");
    xml_write_attribute(out, "w:color", p.bottom_border->color) += " /></w:pBdr>";
  }
  if (p.shading) write_shading(out, *p.shading);
  if (!p.tab_stops.empty()) {
    out += "<w:tabs>";
    for (double position : p.tab_stops) {
      out += "<w:tab";
      xml_write_attribute(out, "w:val", "left");
      xml_write_integer_attribute(out, "w:pos", twips_clamped(position)) += " />";
    }
    out += "</w:tabs>";
  }
  // Word otherwise widens the gap between East Asian text and Latin letters or digits, which would
  // change line widths.
  out += "<w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />";
  if (p.bidi) out += "<w:bidi />";

  // Written even when both spaces are 0, with 240 under auto meaning single spacing, so that
  // paragraph styles and defaults do not supply other values.
  out += "<w:spacing";
  xml_write_integer_attribute(out, "w:before", twips_clamped(p.space_before));
  xml_write_integer_attribute(out, "w:after", twips_clamped(p.space_after));
  if (p.line_spacing) {
    xml_write_integer_attribute(out, "w:line", line_value(*p.line_spacing, p.line_rule));
    xml_write_attribute(out, "w:lineRule", line_rule_value(p.line_rule));
  } else {
    xml_write_attribute(out, "w:line", "240");
    xml_write_attribute(out, "w:lineRule", "auto");
  }
  out += " />";

  // A first line indent of 0 that is present still produces the element. The left indent is then
  // written even at 0, the right one only when it differs from 0.
  if (!(p.indent_left == 0 && p.indent_right == 0 && !p.first_line_indent)) {
    out += "<w:ind";
    xml_write_integer_attribute(out, "w:left", twips_clamped(p.indent_left));
    if (!(p.indent_right == 0)) {
      xml_write_integer_attribute(out, "w:right", twips_signed(p.indent_right));
    }
    if (p.first_line_indent) {
      xml_write_integer_attribute(out, "w:firstLine", twips_clamped(*p.first_line_indent));
    }
    out += " />";
  }

  // Stays empty for Left, which writes no element. In a bidi paragraph Word takes "left" as the
  // leading edge, which is the right side, so Right becomes "left" there.
  std::string_view jc;
  switch (p.alignment) {
  case ParagraphAlignment::Left: break;
  case ParagraphAlignment::Center: jc = "center"; break;
  case ParagraphAlignment::Right: jc = p.bidi ? "left" : "right"; break;
  case ParagraphAlignment::Justify: jc = "both"; break;
  case ParagraphAlignment::Distribute: jc = "distribute"; break;
  }
  if (!jc.empty()) {
    out += "<w:jc";
    xml_write_attribute(out, "w:val", jc) += " />";
  }
  // Section properties inside a paragraph make it the last one of its section, and they must
  // follow the other properties written above.
  if (carried_section) write_section_properties(out, *carried_section);
  out += "</w:pPr>";
}

// Holds references only, so the output string, both maps and the media list must outlive it.
struct BodyWriter {
  std::string& out;
  const RunPictureMap& run_pictures;
  const CellPictureMap& cell_pictures;
  const std::vector<MediaItem>& media;
  std::uint64_t next_shape_id = kFirstShapeId;
  // Floating objects are stacked in document order, which the page builders
  // keep in paint order: with one shared relativeHeight the stacking would be
  // left to the reader, and some readers reverse it.
  std::uint32_t next_stacking = 1;

  // Hands out 1, 2, 3 and so on. At the largest value it repeats that number, since wrapping to 0
  // would put later objects beneath all earlier ones.
  std::uint32_t take_stacking() {
    const std::uint32_t stacking = next_stacking;
    if (next_stacking < std::numeric_limits<std::uint32_t>::max()) ++next_stacking;
    return stacking;
  }

  // Pictures are looked up by the address of the run, so the document must not be copied and its
  // runs must not move between filling the map and writing. An inline picture takes no stacking
  // number and passes 0.
  void write_run(const WordRun& run) {
    if (run.is_tab()) {
      out += "<w:r><w:tab /></w:r>";
    } else if (const DrawingShape* shape = run.shape()) {
      write_shape_run(out, *shape, next_shape_id, take_stacking());
      ++next_shape_id;
    } else if (const RunPicture* picture = run.picture()) {
      // Only registered pictures have a part to show.
      if (auto found = run_pictures.find(&run); found != run_pictures.end()) {
        write_picture_run(out, *picture, media.at(found->second),
                          picture->anchored ? take_stacking() : 0);
      }
    } else {
      write_text_run(out, run); // nothing for empty text
    }
  }

  // The properties have to come before the runs. A carried section forces them even if the
  // paragraph has none of its own.
  void write_paragraph(const WordParagraph& p, const WordSection* carried_section) {
    out += "<w:p>";
    if (has_paragraph_properties(p, carried_section != nullptr)) {
      write_paragraph_properties(out, p, carried_section);
    }
    for (const WordRun& run : p.runs)
      write_run(run);
    out += "</w:p>";
  }

  // A section ends in one of three ways: the last one in the body itself, a carried one in its
  // final paragraph, any other in an extra paragraph added for it.
  void write_section(const WordSection& section, bool last) {
    // A section that is empty or ends with a table has no paragraph to carry its properties, so
    // the request is ignored and the extra paragraph is used. The emptiness test must precede
    // back().
    const bool carried = section.break_in_last_paragraph && !section.blocks.empty() &&
                         std::holds_alternative<ParagraphBlock>(section.blocks.back()) && !last;
    for (std::size_t i = 0; i < section.blocks.size(); ++i) {
      const WordBlock& block = section.blocks[i];
      if (const auto* paragraph = std::get_if<ParagraphBlock>(&block)) {
        const bool carries = carried && i + 1 == section.blocks.size();
        write_paragraph(paragraph->paragraph, carries ? &section : nullptr);
      } else {
        write_table(out, std::get<TableBlock>(block).table, cell_pictures, media);
      }
    }
    if (last) {
      // A body may not end with a table: readers drop such a document's
      // content. A table at the end gets an empty line after it.
      if (!section.blocks.empty() && std::holds_alternative<TableBlock>(section.blocks.back())) {
        // An exact line of 20 twentieths makes this paragraph one point high.
        out += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
               "w:lineRule=\"exact\" /></w:pPr></w:p>";
      }
      write_section_properties(out, section);
    } else if (!carried) {
      // Again one point high, so that the paragraph holding the break takes up little of the page.
      out += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
             "w:lineRule=\"exact\" />";
      write_section_properties(out, section);
      out += "</w:pPr></w:p>";
    }
  }
};

} // namespace

// Emits just the element, without a paragraph around it, because it is used both directly in the
// body and inside paragraph properties.
void write_section_properties(std::string& out, const WordSection& section) {
  out += "<w:sectPr><w:type w:val=\"nextPage\" /><w:pgSz";
  xml_write_integer_attribute(out, "w:w", twips_clamped(section.page_width));
  xml_write_integer_attribute(out, "w:h", twips_clamped(section.page_height)) += " /><w:pgMar";
  xml_write_integer_attribute(out, "w:top", twips_clamped(section.margin_top));
  xml_write_integer_attribute(out, "w:right", twips_clamped(section.margin_right));
  xml_write_integer_attribute(out, "w:bottom", twips_clamped(section.margin_bottom));
  xml_write_integer_attribute(out, "w:left", twips_clamped(section.margin_left));
  xml_write_attribute(out, "w:header", "0");
  xml_write_attribute(out, "w:footer", "0");
  xml_write_attribute(out, "w:gutter", "0") += " /></w:sectPr>";
}

// The prefixes are declared once on the root, so the fragments appended below it can use them
// without declaring them again.
Bytes write_document_xml(const WordDocument& document, const RunPictureMap& run_pictures,
                         const CellPictureMap& cell_pictures, const std::vector<MediaItem>& media) {
  std::string out(kXmlDeclaration);
  out += "<w:document";
  xml_write_attribute(out, "xmlns:r", kOfficeRelationshipsNamespace);
  xml_write_attribute(out, "xmlns:wp",
                      "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
  xml_write_attribute(out, "xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
  xml_write_attribute(out, "xmlns:pic", kPictureNamespace);
  xml_write_attribute(out, "xmlns:wps", kWordprocessingShapeNamespace);
  xml_write_attribute(out, "xmlns:w", kWordprocessingMainNamespace) += '>';
  out += "<w:body>";
  BodyWriter writer{out, run_pictures, cell_pictures, media};
  // Comparing i + 1 with the size avoids subtracting from an unsigned 0. Without sections the body
  // stays empty.
  for (std::size_t i = 0; i < document.sections.size(); ++i) {
    writer.write_section(document.sections[i], i + 1 == document.sections.size());
  }
  out += "</w:body></w:document>";
  return to_bytes(out);
}

} // namespace tolvex
