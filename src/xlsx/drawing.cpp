/*
 * Writes the package parts for the pictures of one sheet: the sheet's relationships, the drawing,
 * the drawing's relationships and the image files. A picture is tied together by two numbers: its
 * place in the sheet, which gives the shape id and relationship id, and its media number, which
 * gives the file name. Media numbers run on across sheets through the caller's counter, which is
 * read at the start and advanced at the end. Sheets must therefore be written one after another
 * with the same counter, or their image files would share names.
 */
#include "xlsx/drawing.h"

#include <cmath>
#include <string>

#include "base/bytes.h"
#include "base/numeric.h"
#include "ooxml/xml.h"
#include "xlsx/sheet_xml.h"

namespace tolvex {
namespace {

constexpr std::string_view kSpreadsheetDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr std::string_view kDrawingMainNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";

// An inch is 914400 EMU and 72 points, hence 914400 / 72.
constexpr double kEmuPerPoint = 12700;

// A size in points as EMU; sizes below one point (NaN included) count as one.
std::int64_t emu_of(double points) {
  return round_ties_away_to<std::int64_t>(std::fmax(points, 1.0) * kEmuPerPoint);
}

// A cropped fraction in thousandths of a percent, within 0..100000; NaN gives 0.
std::int64_t crop_of(double fraction) {
  // NaN fails this test and is turned into 0 by fmax below. A quarter, 0.25, becomes 25000.
  if (fraction > 1) return 100000;
  return round_ties_away_to<std::int64_t>(std::fmax(fraction, 0.0) * 100000);
}

// The anchor fixes the top-left cell and a size, so the picture does not stretch when rows or
// columns are resized. The schema prescribes the order of the elements: from, ext, pic,
// clientData.
void write_anchor(std::string& out, const SheetImage& image, std::uint64_t number) {
  const std::string k = format_integer(static_cast<std::int64_t>(number));
  // Computed once because the size is written twice, in the anchor and in the shape's transform,
  // and the two should agree.
  const std::int64_t cx = emu_of(image.width);
  const std::int64_t cy = emu_of(image.height);

  out += "<xdr:oneCellAnchor><xdr:from><xdr:col>";
  out += format_integer(image.column);
  out += "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>";
  out += format_integer(image.row);
  out += "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>";
  out += "<xdr:ext";
  xml_write_integer_attribute(out, "cx", cx);
  xml_write_integer_attribute(out, "cy", cy);
  out += " />";

  out += "<xdr:pic><xdr:nvPicPr><xdr:cNvPr";
  xlsx_write_attribute(out, "id", k);
  xlsx_write_attribute(out, "name", "Picture " + k);
  out += R"( /><xdr:cNvPicPr><a:picLocks noChangeAspect="1" /></xdr:cNvPicPr></xdr:nvPicPr>)";

  out += "<xdr:blipFill><a:blip";
  // Must equal the id that write_sheet_drawing_parts gives this picture in the drawing's
  // relationships; both are built from the same number.
  xlsx_write_attribute(out, "r:embed", "rId" + k);
  out += " />";
  const std::int64_t left = crop_of(image.crop_left);
  const std::int64_t top = crop_of(image.crop_top);
  const std::int64_t right = crop_of(image.crop_right);
  const std::int64_t bottom = crop_of(image.crop_bottom);
  // Tested after rounding, so a crop too small to count, such as 0.000001, writes no source
  // rectangle.
  if (left != 0 || top != 0 || right != 0 || bottom != 0) {
    out += "<a:srcRect";
    xml_write_integer_attribute(out, "l", left);
    xml_write_integer_attribute(out, "t", top);
    xml_write_integer_attribute(out, "r", right);
    xml_write_integer_attribute(out, "b", bottom);
    out += " />";
  }
  out += "<a:stretch><a:fillRect /></a:stretch></xdr:blipFill>";

  out += "<xdr:spPr><a:xfrm";
  // The flips are attributes, so they have to be added while the xfrm start tag is still open.
  if (image.flip_x) out += R"( flipH="1")";
  if (image.flip_y) out += R"( flipV="1")";
  out += R"(><a:off x="0" y="0" /><a:ext)";
  xml_write_integer_attribute(out, "cx", cx);
  xml_write_integer_attribute(out, "cy", cy);
  out += R"( /></a:xfrm><a:prstGeom prst="rect"><a:avLst /></a:prstGeom></xdr:spPr></xdr:pic>)";
  out += "<xdr:clientData /></xdr:oneCellAnchor>";
}

// Used for both the relationship target and the package entry, so that the two names cannot drift
// apart.
std::string media_name(std::uint64_t media, const SheetImage& image) {
  std::string name = "image" + format_integer(static_cast<std::int64_t>(media));
  name += '.';
  name += media_extension(image);
  return name;
}

} // namespace

std::string_view media_extension(const SheetImage& image) {
  // Anything other than exactly "png" is named jpg, whatever its data holds.
  return image.extension == "png" ? "png" : "jpg";
}

void write_sheet_drawing_parts(std::uint32_t sheet_number, const Worksheet& worksheet,
                               std::uint64_t& next_media, std::vector<ZipEntry>& entries) {
  const std::string i = format_integer(sheet_number);
  const std::string drawing = "drawing" + i + ".xml";

  std::string sheet_rels;
  open_relationships(sheet_rels);
  // Targets are relative to the folder of the part that owns the relationships, here
  // xl/worksheets, hence the step up.
  write_relationship(sheet_rels, "rId1", "drawing", "../drawings/" + drawing);
  xlsx_write_end_tag(sheet_rels, "Relationships");

  std::string drawing_xml;
  drawing_xml += kXlsxDeclaration;
  drawing_xml += "<xdr:wsDr";
  xlsx_write_attribute(drawing_xml, "xmlns:xdr", kSpreadsheetDrawingNamespace);
  xlsx_write_attribute(drawing_xml, "xmlns:a", kDrawingMainNamespace);
  xlsx_write_attribute(drawing_xml, "xmlns:r", kOfficeRelationshipsNamespace);
  drawing_xml += '>';

  std::string drawing_rels;
  open_relationships(drawing_rels);

  // With the counter at 5 and two pictures, the files are image5 and image6 under rId1 and rId2,
  // and the counter ends at 7.
  const std::uint64_t first_media = next_media;
  for (std::size_t k = 0; k < worksheet.images.size(); ++k) {
    const SheetImage& image = worksheet.images[k];
    const std::uint64_t number = k + 1;
    write_anchor(drawing_xml, image, number);
    write_relationship(drawing_rels, "rId" + format_integer(static_cast<std::int64_t>(number)),
                       "image", "../media/" + media_name(first_media + k, image));
  }
  xlsx_write_end_tag(drawing_xml, "xdr:wsDr");
  xlsx_write_end_tag(drawing_rels, "Relationships");

  entries.push_back({"xl/worksheets/_rels/sheet" + i + ".xml.rels", to_bytes(sheet_rels)});
  entries.push_back({"xl/drawings/" + drawing, to_bytes(drawing_xml)});
  entries.push_back({"xl/drawings/_rels/" + drawing + ".rels", to_bytes(drawing_rels)});
  // Runs over the pictures in the same order and from the same first number as the loop above,
  // which is what makes each target find its file.
  for (std::size_t k = 0; k < worksheet.images.size(); ++k) {
    const SheetImage& image = worksheet.images[k];
    entries.push_back({"xl/media/" + media_name(first_media + k, image), image.data});
  }
  // A sheet without pictures leaves the counter as it was, although its three XML parts are still
  // added.
  next_media = first_media + worksheet.images.size();
}

} // namespace tolvex
