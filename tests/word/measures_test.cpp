/*
 * Checks the measurements taken from a page: the body font size, the regions covered by figures,
 * which of those regions really hold a paragraph, and whether a line reads like source code. The
 * region tests build coloured rectangles, outlines and pictures on a page of 600 by 800 and send
 * them through regions_of. A region comes out when enough candidate shapes lie close together, or
 * from a single picture. next_unaligned_region then takes such boxes with the text lines and
 * returns those to keep.
 */
#include "word/measures.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"

namespace tolvex {
namespace {

constexpr double kWidth = 600;
constexpr double kHeight = 800;

TextRun sized_run(std::string text, double size) {
  TextRun run;
  run.text = std::move(text);
  run.size = size;
  return run;
}

// Fills in the runs and leaves text and size of the line alone, so body_font_size has to find its
// answer in the runs.
TextLine line_of_runs(std::vector<TextRun> runs) {
  TextLine line;
  line.runs = std::move(runs);
  return line;
}

TextLine line_box(double x0, double y0, double x1, double y1) {
  TextLine line;
  line.text = "text";
  line.x0 = x0;
  line.y0 = y0;
  line.x1 = x1;
  line.y1 = y1;
  return line;
}

using test::image_at;
using test::polyline;
using test::seg;

// Filled but not stroked. The default red is a strong colour, so that a test of size or place
// doesn't fail on the colour.
PaintedPath filled_rect(double x0, double y0, double x1, double y1, Rgb color = {200, 30, 30}) {
  PaintedPath path;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true));
  path.fill = true;
  path.fill_color = color;
  return path;
}

// Tables and pictures are swapped on the way: collect_shape_regions takes the tables first, this
// helper the pictures, which more tests need.
std::vector<Box> regions_of(const std::vector<PaintedPath>& paths,
                            const std::vector<PlacedImage>& images = {},
                            const std::vector<Table>& tables = {}) {
  return collect_shape_regions(paths, tables, images, kWidth, kHeight);
}

// Three squares of 40 in a row, `gap` apart.
std::vector<PaintedPath> row_of_squares(double gap, Rgb color = {200, 30, 30}) {
  std::vector<PaintedPath> paths;
  for (int i = 0; i < 3; ++i) {
    // At a gap of 10 the squares start at 100, 150 and 200, and the row ends at 240.
    const double x = 100 + i * (40 + gap);
    paths.push_back(filled_rect(x, 300, x + 40, 340, color));
  }
  return paths;
}

TEST(BodyFontSize, WeighsCharactersBySizeBucket) {
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The result is a size that occurs in the runs and not a rounded one: 10.3 falls in with 10.1,
  // and the first size met stands for both. At 10.35 a new bucket begins, and its five characters
  // outweigh the one. With nothing to weigh the answer is 10.
  const std::vector<Case> cases = {
      {"no characters", {sized_run("", 12), sized_run(" \t\u3000", 12)}, 10},
      {"one bucket keeps the first size", {sized_run("a", 10.1), sized_run("bcdef", 10.3)}, 10.1},
      {"just apart", {sized_run("a", 10.1), sized_run("bcdef", 10.35)}, 10.35},
      {"equal weights give the smaller", {sized_run("abc", 12), sized_run("xyz", 10)}, 10},
      {"white space is not weighed", {sized_run("a b", 14), sized_run("cdef    ", 9)}, 9},
      {"sizes that measure nothing are skipped",
       {sized_run("abcdef", 0), sized_run("abcdef", -3), sized_run("abcdef", nan),
        sized_run("abcdef", std::numeric_limits<double>::infinity()), sized_run("x", 11)},
       11},
  };
  for (const Case& c : cases) {
    // The empty second line shows that a line without runs adds no weight.
    const std::vector<TextLine> lines = {line_of_runs(c.runs), TextLine{}};
    EXPECT_EQ(body_font_size(lines), c.expected) << c.name;
  }
}

TEST(ShapeRegions, FillColourDecidesCandidates) {
  // Light grey and bright saturated bands are background, strong colours figures.
  EXPECT_TRUE(regions_of(row_of_squares(10, {220, 220, 220})).empty());
  const std::vector<Box> red = regions_of(row_of_squares(10));
  ASSERT_EQ(red.size(), 1u);
  // The row covers 100 to 240 by 300 to 340, and the region adds 16 on every side.
  EXPECT_EQ(red[0], (Box{84, 284, 256, 356}));

  // Three bands of one bright yellow that differ in height alone: at 20 they pass for background,
  // at 50 for a figure.
  auto bands = [](double h) {
    std::vector<PaintedPath> paths;
    for (int i = 0; i < 3; ++i)
      paths.push_back(filled_rect(100 + i * 50, 300, 140 + i * 50, 300 + h, {255, 200, 0}));
    return regions_of(paths);
  };
  EXPECT_TRUE(bands(20).empty());
  EXPECT_EQ(bands(50).size(), 1u);
}

TEST(ShapeRegions, StrokedPathsNeedAClosedPolygon) {
  auto outlines = [](bool closed) {
    std::vector<PaintedPath> paths;
    for (int i = 0; i < 3; ++i) {
      const double x = 100 + i * 50;
      PaintedPath path;
      path.stroke = true;
      // The points are the same in both cases; closing the outline is what makes it a candidate.
      path.subpaths.push_back(polyline(
          {{x, 300}, {x + 40, 300}, {x + 40, 340}, {x, 340}, {x, 320}, {x + 20, 320}}, closed));
      paths.push_back(path);
    }
    return regions_of(paths);
  };
  EXPECT_TRUE(outlines(false).empty());
  EXPECT_EQ(outlines(true).size(), 1u);
}

TEST(ShapeRegions, SizeAndPlaceFilters) {
  // Too small, page-wide and low, or inside a table: no candidates.
  std::vector<PaintedPath> small;
  // Each strip is 5 wide. They are near enough to each other to join, so it is their own size that
  // rules them out.
  for (int i = 0; i < 3; ++i)
    small.push_back(filled_rect(100 + i * 10, 300, 105 + i * 10, 340));
  EXPECT_TRUE(regions_of(small).empty());
  // Each rectangle is 390 wide on a page of 600 and just 50 high.
  EXPECT_TRUE(regions_of({filled_rect(10, 100, 400, 150), filled_rect(10, 160, 400, 210),
                          filled_rect(10, 220, 400, 270)})
                  .empty());
  Table table;
  table.x0 = 90;
  table.y0 = 290;
  table.x1 = 300;
  table.y1 = 350;
  // The table, 90 to 300 by 290 to 350, encloses the row that gave a region without it.
  EXPECT_TRUE(regions_of(row_of_squares(10), {}, {table}).empty());
}

TEST(ShapeRegions, ClustersJoinWithin24Points) {
  EXPECT_EQ(regions_of(row_of_squares(24)).size(), 1u);
  // One point more and the squares stay single, and a cluster needs three shapes to count.
  EXPECT_TRUE(regions_of(row_of_squares(25)).empty());
  // Two shapes are not a figure; one picture is.
  EXPECT_TRUE(
      regions_of({filled_rect(100, 300, 140, 340), filled_rect(150, 300, 190, 340)}).empty());
  const std::vector<Box> picture = regions_of({}, {image_at(100, 300, 200, 400)});
  ASSERT_EQ(picture.size(), 1u);
  EXPECT_EQ(picture[0], (Box{84, 284, 216, 416}));
}

TEST(ShapeRegions, MergedClusterReachesFurther) {
  // The second square touches neither of the others, but the box of the first
  // and third, merged, reaches it: the search starts again after each merge.
  const std::vector<PaintedPath> paths = {filled_rect(100, 300, 140, 340),
                                          filled_rect(175, 250, 215, 290),
                                          filled_rect(150, 360, 190, 400)};
  const std::vector<Box> regions = regions_of(paths);
  ASSERT_EQ(regions.size(), 1u);
  // The first and third square are 10 and 20 apart and merge into 100 to 190 by 300 to 400. The
  // second, 35 to the right of the first, now overlaps that box in x and lies 10 below it. The
  // union, 100 to 215 by 250 to 400, grows by 16 on each side.
  EXPECT_EQ(regions[0], (Box{84, 234, 231, 416}));
}

TEST(ShapeRegions, PictureFilters) {
  EXPECT_TRUE(regions_of({}, {image_at(100, 710, 200, 800)}).empty()); // top band only
  EXPECT_TRUE(regions_of({}, {image_at(100, 0, 200, 96)}).empty());    // bottom band only
  EXPECT_TRUE(regions_of({}, {image_at(100, 300, 129, 600)}).empty()); // too narrow
  // The page measures 480000, so 2% is 9600, and this picture covers 2000.
  EXPECT_TRUE(regions_of({}, {image_at(100, 300, 150, 340)}).empty()); // below 2% of the page
  EXPECT_TRUE(regions_of({}, {image_at(0, 100, 600, 500)}).empty());   // 40% of the page
}

TEST(UnalignedRegions, DropsRegionsHoldingAnAlignedParagraph) {
  const std::vector<Box> regions = {{100, 100, 400, 300}, {100, 400, 400, 600}};
  std::vector<TextLine> lines;
  // The left edges alternate between 118 and 119 while the right ones fall from 318 to 198, so
  // left alignment with a small tolerance is enough.
  for (int i = 0; i < 5; ++i) // a paragraph in the first region
    lines.push_back(line_box(118 + (i % 2), 250 - 20.0 * i, 118 + 200 - 30 * i, 260 - 20.0 * i));
  lines.push_back(line_box(150, 500, 260, 510)); // a caption of two lines in the second
  lines.push_back(line_box(150, 485, 250, 495));
  const std::vector<Box> kept = next_unaligned_region(regions, lines);
  ASSERT_EQ(kept.size(), 1u);
  // The caption lines share their left edge 150 as well, but two lines are too few to make a
  // paragraph.
  EXPECT_EQ(kept[0], regions[1]);

  // Lines centred at different places are no aligned block.
  std::vector<TextLine> ragged;
  for (int i = 0; i < 5; ++i)
    ragged.push_back(line_box(120 + 30.0 * i, 250 - 20.0 * i, 330 + 30.0 * i, 260 - 20.0 * i));
  // Left edge, right edge and centre all shift by 30 from line to line. The second region holds no
  // line at all here and is kept too.
  EXPECT_EQ(next_unaligned_region(regions, ragged).size(), 2u);
}

TEST(LooksLikeCode, Marks) {
  struct Case {
    const char* text;
    bool code;
  };
  // An equals sign counts with spaces around it or next to an angle bracket, but not in a=b. The
  // entity is found after leading blanks and without its semicolon, whereas a lone ampersand is
  // plain text. Blank input, the wide space U+3000 included, is not code.
  const Case cases[] = {
      {"x = 1", true},
      {"if (a) {", true},
      {"}", true},
      {"return 0;", true},
      {"</div>", true},
      {"// note", true},
      {"/* c */", true},
      {"a=<b", true},
      {"  &nbsp", true},
      {"a=b", false},
      {"Plain sentence.", false},
      {" \t\u3000 ", false},
      {"", false},
      {"a & b", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(looks_like_code(c.text), c.code) << c.text;
}

} // namespace
} // namespace tolvex
