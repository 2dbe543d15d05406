/*
 * Checks the DrawingML written for inline and anchored pictures by comparing strings. picture_run
 * and media build the same base input, a 144 by 72 point picture with ids derived from its media
 * number, and tests change the fields they are about. Two tests compare the whole run, others
 * search for or cut out single elements, and the last calls the element writers directly. Lengths
 * go in as points and come out as EMU, 12700 to the point, so 144 becomes 1828800.
 */
#include "docx/picture_xml.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The relationship id is offset by 100 from the number, so media(3) has rId103 and image3.png.
MediaItem media(std::uint64_t number) {
  MediaItem item;
  item.number = number;
  item.relationship_id = "rId" + std::to_string(number + 100);
  item.name = "image" + std::to_string(number) + ".png";
  return item;
}

// When anchored, x = 72 and y = 36 become offsets 914400 and 457200. The expected inline text has
// no position at all.
RunPicture picture_run(bool anchored) {
  RunPicture run;
  run.data = Bytes{1, 2, 3};
  run.width = 144;
  run.height = 72;
  run.anchored = anchored;
  run.x = 72;
  run.y = 36;
  return run;
}

std::string picture(const RunPicture& run, const MediaItem& item) {
  std::string out;
  write_picture_run(out, run, item);
  return out;
}

// Returns the text from the first from through the next to, both included, or an empty string when
// either is absent. The search for to begins after from, so the two cannot overlap.
std::string between(const std::string& xml, const std::string& from, const std::string& to) {
  std::size_t start = xml.find(from);
  if (start == std::string::npos) return "";
  std::size_t end = xml.find(to, start + from.size());
  if (end == std::string::npos) return "";
  return xml.substr(start, end + to.size() - start);
}

// Inline and anchored pictures share this inner part. Ids and extents are written out, so it fits
// only media number 1 and the size set by picture_run.
const std::string kGraphic =
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"Image 1\" /><pic:cNvPicPr /></pic:nvPicPr>"
    "<pic:blipFill><a:blip r:embed=\"rId101\" /><a:stretch><a:fillRect /></a:stretch>"
    "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\" />"
    "<a:ext cx=\"1828800\" cy=\"914400\" /></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst />"
    "</a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>";

TEST(PictureXml, AnchoredPictureWhole) {
  EXPECT_EQ(picture(picture_run(true), media(1)),
            "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
            "simplePos=\"0\" relativeHeight=\"0\" behindDoc=\"1\" locked=\"0\" "
            "layoutInCell=\"0\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\" />"
            "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset>"
            "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>457200"
            "</wp:posOffset></wp:positionV><wp:extent cx=\"1828800\" cy=\"914400\" />"
            "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" /><wp:wrapNone />"
            "<wp:docPr id=\"1\" name=\"Picture 1\" />" +
                kGraphic + "</wp:anchor></w:drawing></w:r>");
}

TEST(PictureXml, InlinePictureWhole) {
  EXPECT_EQ(picture(picture_run(false), media(1)),
            "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
            "<wp:extent cx=\"1828800\" cy=\"914400\" /><wp:docPr id=\"1\" name=\"Picture 1\" />" +
                kGraphic + "</wp:inline></w:drawing></w:r>");
}

// A negative offset is kept, so -10 points gives -127000. NaN becomes 0, and a value too large for
// 64 bits ends at the limit of the type.
TEST(PictureXml, OffsetsAndExtentsConvertWithoutClamping) {
  RunPicture run = picture_run(true);
  run.x = -10;
  run.y = kNaN;
  run.width = 0.00002; // 0.254 EMU
  run.height = 1e300;
  std::string xml = picture(run, media(1));
  EXPECT_NE(xml.find("<wp:positionH relativeFrom=\"page\"><wp:posOffset>-127000</wp:posOffset>"),
            std::string::npos);
  EXPECT_NE(xml.find("<wp:positionV relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset>"),
            std::string::npos);
  EXPECT_NE(xml.find("<wp:extent cx=\"0\" cy=\"9223372036854775807\" />"), std::string::npos);
  // The size is written twice, outside and inside the graphic, and both must agree.
  EXPECT_NE(xml.find("<a:ext cx=\"0\" cy=\"9223372036854775807\" />"), std::string::npos);
  EXPECT_EQ(points_to_emu(0.5 / 12700), 0); // half an EMU rounds to even
  // Rounding halves up would also give 2 here; only together with the line above does this show
  // ties going to even.
  EXPECT_EQ(points_to_emu(1.5 / 12700), 2);
  EXPECT_EQ(points_to_emu(-1e300), std::numeric_limits<std::int64_t>::min());
}

// The one number appears in both id attributes and both names, and the embed must carry the item's
// relationship id.
TEST(PictureXml, MediaNumberAndRelationship) {
  std::string xml = picture(picture_run(false), media(3));
  EXPECT_NE(xml.find("<wp:docPr id=\"3\" name=\"Picture 3\" />"), std::string::npos);
  EXPECT_NE(xml.find("<pic:cNvPr id=\"3\" name=\"Image 3\" />"), std::string::npos);
  EXPECT_NE(xml.find("<a:blip r:embed=\"rId103\" />"), std::string::npos);
}

TEST(PictureXml, Crops) {
  struct Case {
    double left, top, right, bottom;
    std::string rect; // "" when no a:srcRect is written
  } cases[] = {
      {0, 0, 0, 0, ""},
      {-0.0, 0, 0, 0, ""},
      {0.1, 0, 0, 0, "<a:srcRect l=\"10000\" t=\"0\" r=\"0\" b=\"0\" />"},
      {0, 0.25, 0.5, 0.75, "<a:srcRect l=\"0\" t=\"25000\" r=\"50000\" b=\"75000\" />"},
      {1.5, 0, 0, 0, "<a:srcRect l=\"100000\" t=\"0\" r=\"0\" b=\"0\" />"},
      {0, -0.2, 0, 0, "<a:srcRect l=\"0\" t=\"0\" r=\"0\" b=\"0\" />"},
      {0, 0, kNaN, 0, "<a:srcRect l=\"0\" t=\"0\" r=\"0\" b=\"0\" />"},
  };
  for (const Case& c : cases) {
    RunPicture run = picture_run(false);
    run.crop_left = c.left;
    run.crop_top = c.top;
    run.crop_right = c.right;
    run.crop_bottom = c.bottom;
    std::string xml = picture(run, media(1));
    EXPECT_EQ(between(xml, "<a:srcRect", "/>"), c.rect) << xml;
    if (!c.rect.empty()) {
      // The crop has to stand between the blip and the stretch, so the search includes both
      // neighbours.
      EXPECT_NE(xml.find("<a:blip r:embed=\"rId101\" />" + c.rect + "<a:stretch>"),
                std::string::npos);
    }
  }
}

// Angles are in 60000ths of a degree, so 90 gives 5400000. A zero angle or a false flip writes no
// attribute. The smallest 32-bit angle times 60000 is -128849018880000, which shows that the
// product needs 64 bits.
TEST(PictureXml, RotationAndFlips) {
  struct Case {
    std::int32_t rotation;
    bool flip_h, flip_v;
    std::string xfrm;
  } cases[] = {
      {0, false, false, "<a:xfrm>"},
      {90, false, false, "<a:xfrm rot=\"5400000\">"},
      {270, true, true, "<a:xfrm rot=\"16200000\" flipH=\"1\" flipV=\"1\">"},
      {0, false, true, "<a:xfrm flipV=\"1\">"},
      {std::numeric_limits<std::int32_t>::min(), true, false,
       "<a:xfrm rot=\"-128849018880000\" flipH=\"1\">"},
  };
  for (const Case& c : cases) {
    RunPicture run = picture_run(true);
    run.rotation = c.rotation;
    run.flip_horizontal = c.flip_h;
    run.flip_vertical = c.flip_v;
    // The cut ends at the first closing bracket, so it holds the opening tag and its attributes
    // but no children.
    EXPECT_EQ(between(picture(run, media(1)), "<a:xfrm", ">"), c.xfrm);
  }
}

// The writers append, so one string collects the three elements in call order. Extents and offsets
// are taken as ready EMU values and written unconverted, negative ones included.
TEST(PictureXml, ElementWriters) {
  std::string out;
  write_extent(out, 1, -2);
  write_position(out, "wp:positionV", "margin", -5);
  write_doc_properties(out, media(12));
  EXPECT_EQ(out, "<wp:extent cx=\"1\" cy=\"-2\" /><wp:positionV relativeFrom=\"margin\">"
                 "<wp:posOffset>-5</wp:posOffset></wp:positionV>"
                 "<wp:docPr id=\"12\" name=\"Picture 12\" />");
}

} // namespace
} // namespace tolvex
