/*
 * Writes one run per floating shape: a common anchor with position, extent and stacking, then a
 * text box body if the shape has a text box and a vector body otherwise. The vector body turns
 * subpaths into custom geometry measured in the shape's own extent, while the text box body hands
 * its runs to the text-run writer inside a single paragraph. The extent is computed once and
 * passed to the body, so anchor and body agree. Drawing lengths go out in EMU; the paragraph
 * inside a text box uses WordprocessingML units instead.
 */
#include "docx/shape_xml.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "docx/picture_xml.h"
#include "docx/run_xml.h"
#include "ooxml/xml.h"

namespace tolvex {

namespace {

// Segments are written in order, each starting where the one before it ended. Closing comes last
// and only after at least one segment, so a closed but empty subpath leaves nothing behind.
void write_subpath(std::string& out, const Subpath& subpath) {
  if (subpath.segments.empty()) return;
  for (const PathSegment& segment : subpath.segments) {
    switch (segment.kind) {
    case SegmentKind::Move:
      out += "<a:moveTo>";
      write_path_point(out, segment.x, segment.y);
      out += "</a:moveTo>";
      break;
    case SegmentKind::Line:
      out += "<a:lnTo>";
      write_path_point(out, segment.x, segment.y);
      out += "</a:lnTo>";
      break;
    case SegmentKind::Cubic:
      out += "<a:cubicBezTo>";
      write_path_point(out, segment.c1x, segment.c1y);
      write_path_point(out, segment.c2x, segment.c2y);
      write_path_point(out, segment.x, segment.y);
      out += "</a:cubicBezTo>";
      break;
    }
  }
  if (subpath.closed) out += "<a:close />";
}

// One `a:path` per entry of path_sizes, each taking that many of the subpaths
// left; the last takes all that remain, and an empty list means one path.
void write_path_groups(std::string& out, const DrawingShape& shape, std::int64_t cx,
                       std::int64_t cy) {
  const std::size_t count = shape.subpaths.size();
  const std::size_t groups = std::max<std::size_t>(shape.path_sizes.size(), 1);
  std::size_t start = 0;
  for (std::size_t k = 0; k < groups; ++k) {
    std::size_t end = count;
    if (k + 1 < groups) {
      // The size is compared with what is left before it is added, so a huge value cannot overflow
      // and start never passes count. With five subpaths and sizes {2, 1, 1} the paths take 2, 1
      // and the remaining 2.
      std::uint64_t size = shape.path_sizes[k];
      end = size >= count - start ? count : start + static_cast<std::size_t>(size);
    }
    // A size of 0, or subpaths already used up, writes no a:path; start stays put, so the next
    // entry continues from the same subpath.
    if (start >= end) continue;
    out += "<a:path";
    // The path's width and height equal the shape's extent, so its points are plain EMU and are
    // not scaled.
    xml_write_integer_attribute(out, "w", cx);
    xml_write_integer_attribute(out, "h", cy);
    xml_write_attribute(out, "fill", shape.filled ? "norm" : "none");
    xml_write_attribute(out, "stroke", shape.stroked ? "true" : "false") += '>';
    for (std::size_t i = start; i < end; ++i)
      write_subpath(out, shape.subpaths[i]);
    out += "</a:path>";
    start = end;
  }
}

void write_vector_body(std::string& out, const DrawingShape& shape, std::int64_t cx,
                       std::int64_t cy) {
  // A NaN or too thin a line is drawn half a point wide.
  const std::int64_t line_width =
      std::max<std::int64_t>(points_to_emu(std::fmax(shape.line_width, 0.5)), 6350);

  out += "<wps:cNvSpPr /><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\" /><a:ext";
  xml_write_integer_attribute(out, "cx", cx);
  xml_write_integer_attribute(out, "cy", cy) += " /></a:xfrm>";
  out += "<a:custGeom><a:avLst /><a:gdLst /><a:ahLst /><a:cxnLst /><a:rect l=\"0\" t=\"0\"";
  xml_write_integer_attribute(out, "r", cx);
  xml_write_integer_attribute(out, "b", cy) += " /><a:pathLst>";
  write_path_groups(out, shape, cx, cy);
  out += "</a:pathLst></a:custGeom>";

  if (shape.filled) {
    write_solid_fill(out, shape.fill_color);
  } else {
    out += "<a:noFill />";
  }
  if (shape.stroked) {
    out += "<a:ln";
    xml_write_integer_attribute(out, "w", line_width);
    xml_write_attribute(out, "cap", "flat") += '>';
    write_solid_fill(out, shape.stroke_color);
    if (shape.dashed) out += "<a:prstDash val=\"dash\" />";
    out += "</a:ln>";
  } else {
    out += "<a:ln><a:noFill /></a:ln>";
  }
  out += "</wps:spPr><wps:bodyPr />";
}

// Exact line height of the text box's paragraph in twentieths of a point: 1.15
// times its largest run size (at least 1 point), empty runs included.
std::int64_t text_box_line_height(const ShapeTextBox& box) {
  // A largest size of 12 gives 12 * 1.15 * 20 = 276; a box with no runs, or only NaN sizes, falls
  // back to 1 point and gives 23.
  double largest = 0;
  for (const WordRun& run : box.runs) {
    if (!std::isnan(run.size)) largest = std::max(largest, run.size);
  }
  return round_ties_even_to<std::int64_t>(std::max(largest, 1.0) * 1.15 * 20);
}

void write_text_box_body(std::string& out, const ShapeTextBox& box, std::string_view name,
                         std::string_view id, std::int64_t cx, std::int64_t cy) {
  out += "<wps:cNvPr";
  xml_write_attribute(out, "id", id);
  xml_write_attribute(out, "name", name) += " />";
  out += "<wps:cNvSpPr txBox=\"1\" />";

  out += "<wps:spPr><a:xfrm";
  // DrawingML angles count sixty-thousandths of a degree, so 90 becomes 5400000.
  xml_write_integer_attribute(out, "rot", round_ties_away_to<std::int64_t>(box.rotation * 60000));
  out += "><a:off x=\"0\" y=\"0\" /><a:ext";
  xml_write_integer_attribute(out, "cx", cx);
  xml_write_integer_attribute(out, "cy", cy) += " /></a:xfrm>";
  out += "<a:prstGeom prst=\"rect\"><a:avLst /></a:prstGeom><a:noFill /><a:ln><a:noFill /></a:ln>";
  out += "</wps:spPr>";

  out += "<wps:txbx><w:txbxContent><w:p><w:pPr><w:autoSpaceDE w:val=\"0\" />"
         "<w:autoSpaceDN w:val=\"0\" /><w:spacing w:before=\"0\" w:after=\"0\"";
  xml_write_integer_attribute(out, "w:line", text_box_line_height(box));
  xml_write_attribute(out, "w:lineRule", "exact") += " /></w:pPr>";
  for (const WordRun& run : box.runs)
    write_text_run(out, run);
  out += "</w:p></w:txbxContent></wps:txbx>";

  // Zero insets start the text at the box's edge, and without wrapping it stays on one line
  // however narrow the box is.
  out += "<wps:bodyPr wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\">"
         "<a:noAutofit /></wps:bodyPr>";
}

} // namespace

void write_solid_fill(std::string& out, std::string_view color) {
  out += "<a:solidFill><a:srgbClr";
  xml_write_attribute(out, "val", docx_color_text(color)) += " /></a:solidFill>";
}

void write_path_point(std::string& out, double x, double y) {
  out += "<a:pt";
  xml_write_integer_attribute(out, "x", points_to_emu(x));
  xml_write_integer_attribute(out, "y", points_to_emu(y)) += " />";
}

void write_shape_run(std::string& out, const DrawingShape& shape, std::uint64_t id,
                     std::uint32_t stacking) {
  const std::optional<ShapeTextBox>& box = shape.text_box;
  // A horizontal or vertical line has no height or no width; the floor of 1 EMU keeps the extent,
  // and the path space built on it, from being zero.
  const std::int64_t cx = std::max<std::int64_t>(points_to_emu(shape.width), 1);
  const std::int64_t cy = std::max<std::int64_t>(points_to_emu(shape.height), 1);
  const std::string id_text = format_unsigned(id);
  // A text box repeats this id and name inside its body, so both are built once here.
  const std::string name = (box ? "TextBox " : "Shape ") + id_text;
  const std::string_view relative_from = box && box->relative_to_margin ? "margin" : "page";

  out += "<w:r><w:drawing><wp:anchor";
  xml_write_attribute(out, "distT", "0");
  xml_write_attribute(out, "distB", "0");
  xml_write_attribute(out, "distL", "0");
  xml_write_attribute(out, "distR", "0");
  xml_write_attribute(out, "simplePos", "0");
  xml_write_integer_attribute(out, "relativeHeight", stacking);
  // A vector shape is always behind the text; a text box is in front unless it asks to be behind.
  xml_write_attribute(out, "behindDoc", !box || box->behind_text ? "1" : "0");
  xml_write_attribute(out, "locked", "0");
  xml_write_attribute(out, "layoutInCell", "0");
  xml_write_attribute(out, "allowOverlap", "1") += '>';
  // The schema requires this element, although simplePos="0" above means that the two positions
  // below are used instead.
  out += "<wp:simplePos x=\"0\" y=\"0\" />";
  write_position(out, "wp:positionH", relative_from, points_to_emu(shape.x));
  write_position(out, "wp:positionV", relative_from, points_to_emu(shape.y));
  write_extent(out, cx, cy);
  out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" /><wp:wrapNone />";
  out += "<wp:docPr";
  xml_write_attribute(out, "id", id_text);
  xml_write_attribute(out, "name", name) += " />";
  out += "<wp:cNvGraphicFramePr />";

  out += "<a:graphic><a:graphicData";
  xml_write_attribute(out, "uri", kWordprocessingShapeNamespace) += "><wps:wsp>";
  if (box) {
    write_text_box_body(out, *box, name, id_text, cx, cy);
  } else {
    write_vector_body(out, shape, cx, cy);
  }
  out += "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

} // namespace tolvex
