/*
 * Checks the DrawingML that write_shape_run appends for a drawing shape, which is either a vector
 * path or a text box. Small builders make a known shape, a test changes the fields it is about,
 * and the XML is compared as a whole or searched for one fragment. Two tests pin the complete
 * output of the two kinds; the others cover limits, path grouping, paint, line height and
 * placement. Lengths go in as points and come out as EMU, 12700 to the point, so a width of 10 is
 * expected as 127000.
 */
#include "docx/shape_xml.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "docx/run_xml.h"

namespace tolvex {
namespace {

// Stands for an unusable measurement. The tests expect it to turn into zero or the field's lower
// limit and not to reach the XML.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The writer appends to its string, so the helper hands it a fresh one. The id ends up in
// wp:docPr, both as the id and as part of the name.
std::string shape_run(const DrawingShape& shape, std::uint64_t id = 1000000) {
  std::string out;
  write_shape_run(out, shape, id);
  return out;
}

// Returns the first stretch of xml that runs from `from` through `to`, both markers included. The
// search for `to` starts past the end of `from`, so the end marker cannot be found inside the
// start marker. A missing marker gives an empty string, which then fails against the non-empty
// text the tests expect.
std::string between(const std::string& xml, const std::string& from, const std::string& to) {
  std::size_t start = xml.find(from);
  if (start == std::string::npos) return "";
  std::size_t end = xml.find(to, start + from.size());
  if (end == std::string::npos) return "";
  return xml.substr(start, end + to.size() - start);
}

// Leaves the control points at their defaults, so a cubic segment has to set c1 and c2 afterwards.
PathSegment segment(SegmentKind kind, double x, double y) {
  PathSegment s;
  s.kind = kind;
  s.x = x;
  s.y = y;
  return s;
}

// The Move comes first because it sets the point that the Line starts from.
Subpath line_subpath(double x0, double y0, double x1, double y1) {
  Subpath subpath;
  subpath.segments = {segment(SegmentKind::Move, x0, y0), segment(SegmentKind::Line, x1, y1)};
  return subpath;
}

// Base shape of 10 by 20 points, hence the w="127000" h="254000" that several expected strings
// repeat; a new size here breaks them. Path coordinates are relative to the shape, so (10, 20) is
// its far corner although the shape itself sits at (72, 100).
DrawingShape stroked_line() {
  DrawingShape shape = default_drawing_shape();
  shape.x = 72;
  shape.y = 100;
  shape.width = 10;
  shape.height = 20;
  shape.subpaths = {line_subpath(0, 0, 10, 20)};
  shape.stroked = true;
  shape.line_width = 1;
  return shape;
}

// The rotation of 90 degrees comes out as rot="5400000", at 60000 to the degree, and the run size
// of 12 sets the line height of 276.
DrawingShape text_box_shape() {
  DrawingShape shape = default_drawing_shape();
  shape.x = 50;
  shape.y = 60;
  shape.width = 100;
  shape.height = 14;
  ShapeTextBox box;
  box.rotation = 90;
  WordRun run = default_word_run();
  run.text_mut() = "Hi";
  run.size = 12;
  box.runs.push_back(run);
  shape.text_box = box;
  return shape;
}

// The offsets from the page edge are 72 * 12700 = 914400 and 100 * 12700 = 1270000. The path
// repeats the extent as its own w and h, so path coordinates map one to one onto EMU. A shape
// without a text box goes behind the text. As the string is compared whole, a changed attribute
// order or a missing blank before `/>` fails here too.
TEST(ShapeXml, VectorShapeWhole) {
  EXPECT_EQ(
      shape_run(stroked_line()),
      "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
      "simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"1\" locked=\"0\" layoutInCell=\"0\" "
      "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\" /><wp:positionH relativeFrom=\"page\">"
      "<wp:posOffset>914400</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\">"
      "<wp:posOffset>1270000</wp:posOffset></wp:positionV><wp:extent cx=\"127000\" "
      "cy=\"254000\" /><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" /><wp:wrapNone />"
      "<wp:docPr id=\"1000000\" name=\"Shape 1000000\" /><wp:cNvGraphicFramePr /><a:graphic>"
      "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp><wps:cNvSpPr /><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\" /><a:ext cx=\"127000\" "
      "cy=\"254000\" /></a:xfrm><a:custGeom><a:avLst /><a:gdLst /><a:ahLst /><a:cxnLst />"
      "<a:rect l=\"0\" t=\"0\" r=\"127000\" b=\"254000\" /><a:pathLst><a:path w=\"127000\" "
      "h=\"254000\" fill=\"none\" stroke=\"true\"><a:moveTo><a:pt x=\"0\" y=\"0\" /></a:moveTo>"
      "<a:lnTo><a:pt x=\"127000\" y=\"254000\" /></a:lnTo></a:path></a:pathLst></a:custGeom>"
      "<a:noFill /><a:ln w=\"12700\" cap=\"flat\"><a:solidFill><a:srgbClr val=\"000000\" />"
      "</a:solidFill></a:ln></wps:spPr><wps:bodyPr /></wps:wsp></a:graphicData></a:graphic>"
      "</wp:anchor></w:drawing></w:r>");
}

// Unlike the vector shape, the box lies in front of the text, carries its id in wps:cNvPr as well
// as wp:docPr, and has a preset rectangle with neither fill nor outline. The line height is 12
// points * 20 * 1.15 = 276 twentieths of a point.
TEST(ShapeXml, TextBoxWhole) {
  const DrawingShape shape = text_box_shape();
  std::string properties;
  // Taken from the run writer, so this test pins the frame around the run and not the run's
  // formatting.
  write_run_properties(properties, shape.text_box->runs[0]);
  EXPECT_EQ(
      shape_run(shape, 1000001),
      "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
      "simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"0\" "
      "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\" /><wp:positionH relativeFrom=\"page\">"
      "<wp:posOffset>635000</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\">"
      "<wp:posOffset>762000</wp:posOffset></wp:positionV><wp:extent cx=\"1270000\" "
      "cy=\"177800\" /><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\" /><wp:wrapNone />"
      "<wp:docPr id=\"1000001\" name=\"TextBox 1000001\" /><wp:cNvGraphicFramePr /><a:graphic>"
      "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp><wps:cNvPr id=\"1000001\" name=\"TextBox 1000001\" /><wps:cNvSpPr txBox=\"1\" />"
      "<wps:spPr><a:xfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\" /><a:ext cx=\"1270000\" "
      "cy=\"177800\" /></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst /></a:prstGeom><a:noFill />"
      "<a:ln><a:noFill /></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:pPr>"
      "<w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" /><w:spacing w:before=\"0\" "
      "w:after=\"0\" w:line=\"276\" w:lineRule=\"exact\" /></w:pPr><w:r>" +
          properties +
          "<w:t xml:space=\"preserve\">Hi</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
          "<wps:bodyPr wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\"><a:noAutofit />"
          "</wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>");
}

// A position may be negative, -2 * 12700 = -25400, while an extent of zero or less is raised to 1
// EMU. The raised value has to agree wherever the size is repeated: wp:extent, a:ext, a:rect and
// the path's w and h.
TEST(ShapeXml, ExtentsAtLeastOneAndPositionsUnclamped) {
  DrawingShape shape = stroked_line();
  shape.x = -2;
  shape.y = kNaN;
  shape.width = 0;
  shape.height = -5;
  std::string xml = shape_run(shape);
  // The closing tag in the needle ties the offset to its axis, since both axes write a
  // wp:posOffset.
  EXPECT_NE(xml.find("<wp:posOffset>-25400</wp:posOffset></wp:positionH>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:posOffset>0</wp:posOffset></wp:positionV>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:extent cx=\"1\" cy=\"1\" />"), std::string::npos);
  EXPECT_NE(xml.find("<a:ext cx=\"1\" cy=\"1\" />"), std::string::npos);
  EXPECT_NE(xml.find("<a:rect l=\"0\" t=\"0\" r=\"1\" b=\"1\" />"), std::string::npos);
  EXPECT_NE(xml.find("<a:path w=\"1\" h=\"1\" "), std::string::npos);
}

// Widths under half a point, negative ones and NaN are written as 0.5 * 12700 = 6350; above that
// the width is converted as it is, 1.5 giving 19050.
TEST(ShapeXml, LineWidths) {
  struct Case {
    double width;
    std::string written;
  } cases[] = {{0.2, "6350"}, {kNaN, "6350"}, {-1, "6350"}, {1, "12700"}, {1.5, "19050"}};
  for (const Case& c : cases) {
    DrawingShape shape = stroked_line();
    shape.line_width = c.width;
    // The blank after `<a:ln` keeps the search from stopping at the `<a:lnTo>` that stands earlier
    // in the path.
    EXPECT_EQ(between(shape_run(shape), "<a:ln ", ">"),
              "<a:ln w=\"" + c.written + "\" cap=\"flat\">");
  }
}

// path_sizes tells how many subpaths share one a:path. A size is cut to what is left, an earlier
// size of zero writes no path, and the last one takes the remainder: {1, 0, 0, 0} over three
// subpaths gives a path of 1 and a path of 2. Without sizes the subpaths share one path. The
// largest size followed by 1 would wrap round if sizes were simply added up.
TEST(ShapeXml, PathGroups) {
  struct Case {
    std::size_t subpaths;
    std::vector<std::uint64_t> sizes;
    std::vector<std::size_t> groups; // subpaths in each a:path written
  } cases[] = {
      {3, {2, 1}, {2, 1}},
      {3, {1}, {3}},
      {3, {}, {3}},
      {3, {5, 5}, {3}},
      {2, {0, 2}, {2}},
      {3, {1, 0, 0, 0}, {1, 2}},
      {3, {std::numeric_limits<std::uint64_t>::max(), 1}, {3}},
      {0, {}, {}},
      {0, {2, 2}, {}},
  };
  for (const Case& c : cases) {
    DrawingShape shape = stroked_line();
    shape.subpaths.clear();
    for (std::size_t i = 0; i < c.subpaths; ++i) {
      // The start's y is the subpath's index, which makes the subpaths tell apart in the XML.
      shape.subpaths.push_back(line_subpath(0, static_cast<double>(i), 1, 0));
    }
    shape.path_sizes = c.sizes;
    std::string expected = "<a:pathLst>";
    // Runs on across the groups, so a subpath that is dropped, repeated or out of order shows up
    // as a wrong y.
    std::size_t next = 0;
    for (std::size_t count : c.groups) {
      expected += "<a:path w=\"127000\" h=\"254000\" fill=\"none\" stroke=\"true\">";
      for (std::size_t i = 0; i < count; ++i, ++next) {
        expected += "<a:moveTo><a:pt x=\"0\" y=\"" + std::to_string(next * 12700) +
                    "\" /></a:moveTo><a:lnTo><a:pt x=\"12700\" y=\"0\" /></a:lnTo>";
      }
      expected += "</a:path>";
    }
    expected += "</a:pathLst>";
    EXPECT_EQ(between(shape_run(shape), "<a:pathLst>", "</a:pathLst>"), expected)
        << c.subpaths << " subpaths, " << c.sizes.size() << " groups";
  }
}

// A closed subpath ends in a:close, one without segments writes nothing even when marked closed,
// and a cubic writes its two control points before its end point, the order that a:cubicBezTo
// reads them in.
TEST(ShapeXml, Segments) {
  DrawingShape shape = stroked_line();
  Subpath closed;
  closed.segments = {segment(SegmentKind::Move, 0, 0), segment(SegmentKind::Line, 1, 0),
                     segment(SegmentKind::Line, 1, 1)};
  closed.closed = true;
  Subpath empty;
  empty.closed = true;
  Subpath curve;
  PathSegment cubic = segment(SegmentKind::Cubic, 5, 6);
  cubic.c1x = 1;
  cubic.c1y = 2;
  cubic.c2x = 3;
  cubic.c2y = 4;
  curve.segments = {segment(SegmentKind::Move, 0, 0), cubic};
  shape.subpaths = {closed, empty, curve};
  EXPECT_EQ(between(shape_run(shape), "<a:pathLst>", "</a:pathLst>"),
            "<a:pathLst><a:path w=\"127000\" h=\"254000\" fill=\"none\" stroke=\"true\">"
            "<a:moveTo><a:pt x=\"0\" y=\"0\" /></a:moveTo><a:lnTo><a:pt x=\"12700\" y=\"0\" />"
            "</a:lnTo><a:lnTo><a:pt x=\"12700\" y=\"12700\" /></a:lnTo><a:close />"
            "<a:moveTo><a:pt x=\"0\" y=\"0\" /></a:moveTo><a:cubicBezTo>"
            "<a:pt x=\"12700\" y=\"25400\" /><a:pt x=\"38100\" y=\"50800\" />"
            "<a:pt x=\"63500\" y=\"76200\" /></a:cubicBezTo></a:path></a:pathLst>");

  std::string point;
  // Path points keep their sign, unlike extents: -0.5 * 12700 = -6350.
  write_path_point(point, -0.5, kNaN);
  EXPECT_EQ(point, "<a:pt x=\"-6350\" y=\"0\" />");
}

// The flags on a:path and the paint after the geometry have to agree. An absent fill or outline is
// written as an explicit a:noFill, and dashed has no effect without a stroke, as the last case
// shows.
TEST(ShapeXml, FillAndOutline) {
  struct Case {
    bool filled, stroked, dashed;
    std::string path_flags, paint;
  } cases[] = {
      {true, false, false, "fill=\"norm\" stroke=\"false\"",
       "<a:solidFill><a:srgbClr val=\"00FF7F\" /></a:solidFill><a:ln><a:noFill /></a:ln>"},
      {false, true, false, "fill=\"none\" stroke=\"true\"",
       "<a:noFill /><a:ln w=\"12700\" cap=\"flat\"><a:solidFill><a:srgbClr val=\"000000\" />"
       "</a:solidFill></a:ln>"},
      {true, true, true, "fill=\"norm\" stroke=\"true\"",
       "<a:solidFill><a:srgbClr val=\"00FF7F\" /></a:solidFill><a:ln w=\"12700\" cap=\"flat\">"
       "<a:solidFill><a:srgbClr val=\"000000\" /></a:solidFill><a:prstDash val=\"dash\" />"
       "</a:ln>"},
      {false, false, true, "fill=\"none\" stroke=\"false\"",
       "<a:noFill /><a:ln><a:noFill /></a:ln>"},
  };
  for (const Case& c : cases) {
    DrawingShape shape = stroked_line();
    // The colour loses its # and is put in upper case. "none" is no hex colour, and the outline is
    // then expected in black.
    shape.fill_color = "#00ff7f";
    shape.stroke_color = "none";
    shape.filled = c.filled;
    shape.stroked = c.stroked;
    shape.dashed = c.dashed;
    std::string xml = shape_run(shape);
    EXPECT_NE(xml.find("h=\"254000\" " + c.path_flags + ">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("</a:custGeom>" + c.paint + "</wps:spPr><wps:bodyPr />"), std::string::npos)
        << xml;
  }
}

// The exact line height follows the largest run at size * 20 * 1.15, so 24 points give 552. A run
// with empty text counts too, its 40 points giving 920. An empty list, NaN and sizes below one
// point end at the height for one point, 23.
TEST(ShapeXml, TextBoxLineHeightAndRuns) {
  struct Case {
    std::vector<std::pair<std::string, double>> runs; // text, size
    std::string line;
  } cases[] = {
      {{{"a", 10}, {"b", 24}}, "552"},  {{}, "23"},
      {{{"a", 10}, {"", 40}}, "920"},   {{{"a", kNaN}, {"b", 0.5}}, "23"},
      {{{"a", kNaN}, {"b", 8}}, "184"},
  };
  for (const Case& c : cases) {
    DrawingShape shape = text_box_shape();
    shape.text_box->runs.clear();
    std::string runs;
    for (const auto& [text, size] : c.runs) {
      WordRun run = default_word_run();
      run.text_mut() = text;
      run.size = size;
      shape.text_box->runs.push_back(run);
      write_text_run(runs, run);
    }
    EXPECT_EQ(between(shape_run(shape), "<w:p>", "</w:p>"),
              "<w:p><w:pPr><w:autoSpaceDE w:val=\"0\" /><w:autoSpaceDN w:val=\"0\" />"
              "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" +
                  c.line + "\" w:lineRule=\"exact\" /></w:pPr>" + runs + "</w:p>");
  }
}

// -45.5 degrees * 60000 = -2730000, so the sign is kept and the angle is not turned into a
// positive one. A zero rotation is still written. relative_to_margin switches both axes together.
TEST(ShapeXml, TextBoxPlacement) {
  struct Case {
    double rotation;
    bool behind, margin;
    std::string rot, behind_doc, relative_from;
  } cases[] = {
      {0, false, true, "0", "0", "margin"},
      {-45.5, true, false, "-2730000", "1", "page"},
      {kNaN, false, false, "0", "0", "page"},
  };
  for (const Case& c : cases) {
    DrawingShape shape = text_box_shape();
    shape.text_box->rotation = c.rotation;
    shape.text_box->behind_text = c.behind;
    shape.text_box->relative_to_margin = c.margin;
    std::string xml = shape_run(shape);
    EXPECT_NE(xml.find("<a:xfrm rot=\"" + c.rot + "\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("behindDoc=\"" + c.behind_doc + "\""), std::string::npos);
    EXPECT_NE(xml.find("<wp:positionH relativeFrom=\"" + c.relative_from + "\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<wp:positionV relativeFrom=\"" + c.relative_from + "\">"),
              std::string::npos);
  }
}

} // namespace
} // namespace tolvex
