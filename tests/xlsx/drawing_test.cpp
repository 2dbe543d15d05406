/*
 * Checks the parts written for a worksheet's pictures: the sheet's relationships, the drawing XML,
 * the drawing's own relationships and the media bytes. The writing tests fill a Worksheet through
 * picture(), hand it to write_sheet_drawing_parts with a sheet number, and read the results back
 * from the entries vector by index. Caller-owned state links the calls: entries is appended to and
 * next_media goes on counting. Indexes follow the write order, so a new or moved part shifts the
 * ones after it.
 */
#include "xlsx/drawing.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "xlsx/sheet_xml.h"

namespace tolvex {
namespace {

// NaN compares false with every number, so a size or crop limit written as a plain comparison can
// let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bytes need not form a real image, as the tests only look for them unchanged in the media
// part. The 10 by 10 size is a filler that tests overwrite where they check extents.
SheetImage picture(std::string_view bytes, std::string_view extension) {
  SheetImage image;
  image.data = to_bytes(bytes);
  image.extension = extension;
  image.width = 10;
  image.height = 10;
  return image;
}

std::string text_of(const ZipEntry& entry) { return std::string(as_chars(entry.data)); }

// Keeps the write order, so comparing the list checks order as well as presence.
std::vector<std::string> names_of(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries)
    names.push_back(entry.name);
  return names;
}

// Whole parts are compared, so attribute order and spacing count too. A width of 144 points at
// 12700 EMU each gives cx 1828800; a height of 0.5 would give 6350 but is raised to 12700, one
// point. The left crop of 0.1 becomes 10000, since 100000 is the full width.
TEST(XlsxDrawing, PartsOfOneSheetWithOnePicture) {
  Worksheet sheet;
  SheetImage image = picture("\x89PNG data", "png");
  image.width = 144;
  image.height = 0.5;
  image.row = 4;
  image.column = 2;
  image.crop_left = 0.1;
  image.flip_x = true;
  image.flip_y = true;
  sheet.images.push_back(image);

  std::vector<ZipEntry> entries;
  std::uint64_t next_media = 1;
  // The 3 names the relationships and drawing parts, while the media name comes from the counter,
  // so drawing3 goes with image1.
  write_sheet_drawing_parts(3, sheet, next_media, entries);
  EXPECT_EQ(next_media, 2u);
  // A wrong list ends the test here, before the fixed indexes below could read past the end of
  // entries.
  ASSERT_EQ(names_of(entries), (std::vector<std::string>{
                                   "xl/worksheets/_rels/sheet3.xml.rels",
                                   "xl/drawings/drawing3.xml",
                                   "xl/drawings/_rels/drawing3.xml.rels",
                                   "xl/media/image1.png",
                               }));
  const std::string declaration(kXlsxDeclaration);
  EXPECT_EQ(
      text_of(entries[0]),
      declaration +
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing")"
          R"( Target="../drawings/drawing3.xml" /></Relationships>)");
  // Row 4 and column 2 are written as they are because the anchor counts from zero. The extent
  // appears twice, in the anchor and in the shape's transform, with the same values.
  EXPECT_EQ(
      text_of(entries[1]),
      declaration +
          R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing")"
          R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
          R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
          R"(<xdr:oneCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff>)"
          R"(<xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>)"
          R"(<xdr:ext cx="1828800" cy="12700" />)"
          R"(<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="1" name="Picture 1" /><xdr:cNvPicPr>)"
          R"(<a:picLocks noChangeAspect="1" /></xdr:cNvPicPr></xdr:nvPicPr>)"
          R"(<xdr:blipFill><a:blip r:embed="rId1" /><a:srcRect l="10000" t="0" r="0" b="0" />)"
          R"(<a:stretch><a:fillRect /></a:stretch></xdr:blipFill>)"
          R"(<xdr:spPr><a:xfrm flipH="1" flipV="1"><a:off x="0" y="0" /><a:ext cx="1828800" cy="12700" />)"
          R"(</a:xfrm><a:prstGeom prst="rect"><a:avLst /></a:prstGeom></xdr:spPr></xdr:pic>)"
          R"(<xdr:clientData /></xdr:oneCellAnchor></xdr:wsDr>)");
  EXPECT_EQ(
      text_of(entries[2]),
      declaration +
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image")"
          R"( Target="../media/image1.png" /></Relationships>)");
  // push_back stored a copy, so the local image still holds the bytes to compare with.
  EXPECT_EQ(entries[3].data, image.data);
}

TEST(XlsxDrawing, MediaNumbersRunAcrossSheetsAndIdsStartAgainPerSheet) {
  Worksheet first;
  first.images = {picture("a", "png"), picture("b", "jpg")};
  Worksheet second;
  second.images = {picture("c", "jpg"), picture("d", "png")};
  std::vector<ZipEntry> entries;
  std::uint64_t next_media = 1;
  write_sheet_drawing_parts(1, first, next_media, entries);
  write_sheet_drawing_parts(2, second, next_media, entries);
  // Four pictures over two calls move the counter from 1 to 5; starting it again for the second
  // sheet would give two media parts the same name.
  EXPECT_EQ(next_media, 5u);
  ASSERT_EQ(
      names_of(entries),
      (std::vector<std::string>{"xl/worksheets/_rels/sheet1.xml.rels", "xl/drawings/drawing1.xml",
                                "xl/drawings/_rels/drawing1.xml.rels", "xl/media/image1.png",
                                "xl/media/image2.jpg", "xl/worksheets/_rels/sheet2.xml.rels",
                                "xl/drawings/drawing2.xml", "xl/drawings/_rels/drawing2.xml.rels",
                                "xl/media/image3.jpg", "xl/media/image4.png"}));
  // The first call added entries 0 to 4, so the second sheet's parts start at 5 and its drawing
  // relationships are at 7. There rId1 leads to image3, not image1, as ids count within one
  // drawing.
  const std::string rels = text_of(entries[7]);
  EXPECT_NE(
      rels.find(
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image3.jpg" />)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="../media/image4.png" />)"),
      std::string::npos);
  const std::string drawing = text_of(entries[6]);
  EXPECT_NE(drawing.find(R"(<xdr:cNvPr id="1" name="Picture 1" />)"), std::string::npos);
  EXPECT_NE(drawing.find(R"(<xdr:cNvPr id="2" name="Picture 2" />)"), std::string::npos);
  EXPECT_NE(drawing.find(R"(<a:blip r:embed="rId2" />)"), std::string::npos);
  EXPECT_EQ(as_chars(entries[8].data), "c");
  EXPECT_EQ(as_chars(entries[9].data), "d");
}

TEST(XlsxDrawing, SizesCropsAndFlips) {
  struct Case {
    double width, height;
    double left, top, right, bottom;
    bool flip_x, flip_y;
    const char* ext;  // the anchor's xdr:ext element
    const char* crop; // the srcRect element, or "" for none
    const char* xfrm; // the a:xfrm start tag
  };
  // Row two: a NaN width and a negative height both become the smallest extent, 12700. Row three:
  // 1.00002 points is 12700.254, rounded to 12700; crops of 1.5 and -0.2 are held to 100000 and 0,
  // NaN counts as 0, and 0.123456 rounds up from 12345.6 to 12346. In the last row 0.000004 is 0.4
  // of a unit.
  const Case cases[] = {
      {144, 0.5, 0, 0, 0, 0, false, false, R"(<xdr:ext cx="1828800" cy="12700" />)", "",
       "<a:xfrm>"},
      {kNaN, -4, 0, 0, 0, 0, false, true, R"(<xdr:ext cx="12700" cy="12700" />)", "",
       R"(<a:xfrm flipV="1">)"},
      {1.00002, 2.5, 1.5, -0.2, kNaN, 0.123456, true, false, R"(<xdr:ext cx="12700" cy="31750" />)",
       R"(<a:srcRect l="100000" t="0" r="0" b="12346" />)", R"(<a:xfrm flipH="1">)"},
      {72, 72, 0, 0.000004, 0, 0, false, false, R"(<xdr:ext cx="914400" cy="914400" />)", "",
       "<a:xfrm>"}, // rounds to no crop at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    Worksheet sheet;
    SheetImage image = picture("x", "jpg");
    image.width = c.width;
    image.height = c.height;
    image.crop_left = c.left;
    image.crop_top = c.top;
    image.crop_right = c.right;
    image.crop_bottom = c.bottom;
    image.flip_x = c.flip_x;
    image.flip_y = c.flip_y;
    sheet.images.push_back(image);
    std::vector<ZipEntry> entries;
    std::uint64_t next_media = 1;
    write_sheet_drawing_parts(1, sheet, next_media, entries);
    const std::string drawing = text_of(entries.at(1));
    EXPECT_NE(drawing.find(c.ext), std::string::npos);
    // Joining the neighbours on both sides means an empty crop proves that no srcRect stands
    // between blip and stretch.
    EXPECT_NE(drawing.find(std::string(R"(<a:blip r:embed="rId1" />)") + c.crop + "<a:stretch>"),
              std::string::npos);
    // The start tag includes its closing bracket, so a plain xfrm also proves that neither flip
    // attribute was written.
    EXPECT_NE(drawing.find(c.xfrm), std::string::npos);
  }
}

// The match is exact and case-sensitive: upper-case PNG gets jpg just as gif does.
TEST(XlsxDrawing, UnknownExtensionsFallUnderJpg) {
  EXPECT_EQ(media_extension(picture("", "png")), "png");
  EXPECT_EQ(media_extension(picture("", "jpg")), "jpg");
  EXPECT_EQ(media_extension(picture("", "gif")), "jpg");
  EXPECT_EQ(media_extension(picture("", "PNG")), "jpg");
}

} // namespace
} // namespace tolvex
