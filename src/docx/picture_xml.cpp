/*
 * Writes one picture as a WordprocessingML run holding a DrawingML drawing, either standing in the
 * line or floating at a page position. write_picture_run drives the other functions, which append
 * to the same string in the order the schema demands, so their calls cannot be rearranged. The
 * size is converted from points once and passed on, so the outer extent and the inner shape size
 * agree. The media item supplies the relationship id that leads to the image bytes and the number
 * used for object ids.
 */
#include "docx/picture_xml.h"

#include <cmath>

#include "base/numeric.h"
#include "ooxml/xml.h"

namespace tolvex {

namespace {

// A crop fraction in 100000ths, limited to the whole picture.
std::int64_t crop_value(double fraction) {
  // A quarter cut away, 0.25, becomes 25000, and a fraction of 1.7 is limited to 100000.
  return round_ties_even_to<std::int64_t>(clamp_or_low(fraction, 0, 1) * 100000);
}

// Adds attributes only, so it must be called while the start tag is still open.
void write_zero_distances(std::string& out) {
  xml_write_attribute(out, "distT", "0");
  xml_write_attribute(out, "distB", "0");
  xml_write_attribute(out, "distL", "0");
  xml_write_attribute(out, "distR", "0");
}

} // namespace

std::int64_t points_to_emu(double points) {
  // A point is 12700 EMU, so 72 points give 914400, which is one inch.
  return round_ties_even_to<std::int64_t>(points * 12700);
}

void write_extent(std::string& out, std::int64_t cx, std::int64_t cy) {
  out += "<wp:extent";
  xml_write_integer_attribute(out, "cx", cx);
  xml_write_integer_attribute(out, "cy", cy) += " />";
}

// The element name serves for both the start and end tag, so one function writes the horizontal
// and the vertical position. The offset is already in EMU.
void write_position(std::string& out, std::string_view element, std::string_view relative_from,
                    std::int64_t offset) {
  out += '<';
  out += element;
  xml_write_attribute(out, "relativeFrom", relative_from) += "><wp:posOffset>";
  out += format_integer(offset);
  xml_write_end_tag(out, "wp:posOffset");
  xml_write_end_tag(out, element);
}

void write_doc_properties(std::string& out, const MediaItem& media_item) {
  const std::string number = format_unsigned(media_item.number);
  out += "<wp:docPr";
  // Numbers are unique within the media list, so pictures with an item of their own do not share
  // an object id.
  xml_write_attribute(out, "id", number);
  xml_write_attribute(out, "name", "Picture " + number) += " />";
}

void write_picture_graphic(std::string& out, const RunPicture& run, const MediaItem& media_item,
                           std::int64_t cx, std::int64_t cy) {
  const std::string number = format_unsigned(media_item.number);
  out += "<a:graphic><a:graphicData";
  xml_write_attribute(out, "uri", kPictureNamespace) += '>';

  out += "<pic:pic><pic:nvPicPr><pic:cNvPr";
  xml_write_attribute(out, "id", number);
  xml_write_attribute(out, "name", "Image " + number) += " />";
  out += "<pic:cNvPicPr /></pic:nvPicPr>";

  out += "<pic:blipFill><a:blip";
  // This id must exist in the document's relationships, where it names the media file; the first
  // picture has rId101.
  xml_write_attribute(out, "r:embed", media_item.relationship_id) += " />";
  // A NaN crop counts as a crop and is written as 0.
  if (!(run.crop_left == 0) || !(run.crop_top == 0) || !(run.crop_right == 0) ||
      !(run.crop_bottom == 0)) {
    // One cropped edge is enough to write all four; with no crop the element is left out and the
    // whole picture is shown.
    out += "<a:srcRect";
    xml_write_integer_attribute(out, "l", crop_value(run.crop_left));
    xml_write_integer_attribute(out, "t", crop_value(run.crop_top));
    xml_write_integer_attribute(out, "r", crop_value(run.crop_right));
    xml_write_integer_attribute(out, "b", crop_value(run.crop_bottom)) += " />";
  }
  out += "<a:stretch><a:fillRect /></a:stretch></pic:blipFill>";

  out += "<pic:spPr><a:xfrm";
  if (run.rotation != 0) {
    // Angles are in 60000ths of a degree, so 90 degrees become 5400000. Widening first keeps the
    // product from overflowing 32 bits for large angles.
    xml_write_integer_attribute(out, "rot", static_cast<std::int64_t>(run.rotation) * 60000);
  }
  if (run.flip_horizontal) xml_write_attribute(out, "flipH", "1");
  if (run.flip_vertical) xml_write_attribute(out, "flipV", "1");
  // The offset stays zero because the surrounding inline or anchor element places the picture.
  out += "><a:off x=\"0\" y=\"0\" /><a:ext";
  xml_write_integer_attribute(out, "cx", cx);
  xml_write_integer_attribute(out, "cy", cy) += " /></a:xfrm>";
  out += "<a:prstGeom prst=\"rect\"><a:avLst /></a:prstGeom></pic:spPr>";
  out += "</pic:pic></a:graphicData></a:graphic>";
}

void write_picture_run(std::string& out, const RunPicture& run, const MediaItem& media_item,
                       std::uint32_t stacking) {
  const std::int64_t cx = points_to_emu(run.width);
  const std::int64_t cy = points_to_emu(run.height);
  out += "<w:r><w:drawing>";
  // The name is kept so that the end tag matches whichever start tag was chosen.
  const std::string_view element = run.anchored ? "wp:anchor" : "wp:inline";
  out += '<';
  out += element;
  write_zero_distances(out);
  if (run.anchored) {
    xml_write_attribute(out, "simplePos", "0");
    // Among overlapping floating objects, the one with the higher value is drawn in front.
    xml_write_integer_attribute(out, "relativeHeight", stacking);
    xml_write_attribute(out, "behindDoc", "1");
    xml_write_attribute(out, "locked", "0");
    xml_write_attribute(out, "layoutInCell", "0");
    xml_write_attribute(out, "allowOverlap", "1") += '>';
    // The schema requires this element even though the simplePos attribute of 0 tells readers to
    // ignore it and use the two positions below.
    out += "<wp:simplePos x=\"0\" y=\"0\" />";
    write_position(out, "wp:positionH", "page", points_to_emu(run.x));
    write_position(out, "wp:positionV", "page", points_to_emu(run.y));
    write_extent(out, cx, cy);
    // Text does not flow around the picture; together with behindDoc it runs over it.
    out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" /><wp:wrapNone />";
  } else {
    out += '>';
    write_extent(out, cx, cy);
  }
  write_doc_properties(out, media_item);
  write_picture_graphic(out, run, media_item, cx, cy);
  xml_write_end_tag(out, element);
  out += "</w:drawing></w:r>";
}

} // namespace tolvex
