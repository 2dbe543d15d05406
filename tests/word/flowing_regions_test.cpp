#include "word/flowing_regions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"

namespace tolvex {
namespace {

constexpr double kW = 600;
constexpr double kH = 800;

using test::image_at;
using test::polyline;

} // namespace

void PrintTo(const Box& r, std::ostream* os) {
  *os << "(" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << ")";
}

namespace {

PaintedPath stroke_between(double x0, double y0, double x1, double y1) {
  PaintedPath path;
  path.stroke = true;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y1}}, false));
  return path;
}

TextLine line_at(std::string text, double x0, double y0, double x1, double y1, double size = 10) {
  TextLine line;
  line.text = std::move(text);
  line.x0 = x0;
  line.y0 = y0;
  line.x1 = x1;
  line.y1 = y1;
  line.size = size;
  return line;
}

TEST(FlowingRegions, ShapeRegionsGrowByNearbyRules) {
  // A picture makes the region 84..216 x 284..416; a rule 20 above it that is
  // at least half as wide joins it, a shorter one does not.
  const std::vector<PlacedImage> images = {image_at(100, 300, 200, 400)};
  const std::vector<PaintedPath> long_rule = {stroke_between(90, 436, 170, 436)};
  std::vector<Box> grown = grown_shape_regions(long_rule, {}, images, {}, kW, kH);
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_EQ(grown[0], (Box{84, 284, 216, 436}));
  const std::vector<PaintedPath> short_rule = {stroke_between(90, 436, 140, 436)};
  grown = grown_shape_regions(short_rule, {}, images, {}, kW, kH);
  EXPECT_EQ(grown[0], (Box{84, 284, 216, 416}));
  // A grown region reaches further for the rules that follow: a rule 42 above
  // the first region is taken once the first rule grew it.
  const std::vector<PaintedPath> chain = {stroke_between(90, 436, 170, 436),
                                          stroke_between(90, 458, 170, 458)};
  grown = grown_shape_regions(chain, {}, images, {}, kW, kH);
  EXPECT_EQ(grown[0], (Box{84, 284, 216, 458}));
  // A rule inside a table takes no part.
  Table table;
  table.x0 = 80;
  table.x1 = 180;
  table.y0 = 430;
  table.y1 = 440;
  grown = grown_shape_regions(long_rule, std::vector<Table>{table}, images, {}, kW, kH);
  EXPECT_EQ(grown[0], (Box{84, 284, 216, 416}));
}

// A box of two horizontal rules `gap` apart from y = 200 up and two sides.
std::vector<PaintedPath> ruled_box(double gap) {
  return {stroke_between(100, 200, 400, 200), stroke_between(100, 200 + gap, 400, 200 + gap),
          stroke_between(100, 198, 100, 202 + gap), stroke_between(400, 198, 400, 202 + gap)};
}

TEST(FlowingRegions, RuledBoxes) {
  auto line_in = [](double gap) {
    return std::vector<TextLine>{line_at("inside", 150, 200 + gap / 2 - 5, 250, 200 + gap / 2 + 5)};
  };
  EXPECT_TRUE(find_ruled_boxes(ruled_box(5), {}, {}, line_in(5), kW).empty());
  const std::vector<Box> far = find_ruled_boxes(ruled_box(400), {}, {}, line_in(400), kW);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far[0], (Box{99, 199, 401, 601}));
  EXPECT_TRUE(find_ruled_boxes(ruled_box(401), {}, {}, line_in(401), kW).empty());
  // No line centre inside, a centre inside an existing region, or a missing
  // side: nothing.
  EXPECT_TRUE(find_ruled_boxes(ruled_box(100), {}, {}, {}, kW).empty());
  const std::vector<Box> shape = {{200, 200, 300, 300}};
  EXPECT_TRUE(find_ruled_boxes(ruled_box(100), {}, shape, line_in(100), kW).empty());
  std::vector<PaintedPath> open = ruled_box(100);
  open.pop_back();
  EXPECT_TRUE(find_ruled_boxes(open, {}, {}, line_in(100), kW).empty());
  // One rule may start several boxes.
  std::vector<PaintedPath> two = {
      stroke_between(100, 200, 400, 200), stroke_between(100, 300, 400, 300),
      stroke_between(101, 400, 399, 400), stroke_between(100, 198, 100, 402),
      stroke_between(400, 198, 400, 402)};
  const std::vector<TextLine> lines = {line_at("a", 150, 245, 250, 255),
                                       line_at("b", 150, 345, 250, 355)};
  EXPECT_EQ(find_ruled_boxes(two, {}, {}, lines, kW).size(), 3u);
}

TEST(FlowingRegions, FormulaRegions) {
  // Three centred lines 30 high in all, half the page wide.
  auto formula = [](std::vector<std::string> texts) {
    std::vector<TextLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const double top = 430 - 10.0 * static_cast<double>(i);
      lines.push_back(line_at(texts[i], 150, top - 10, 450, top, 8));
    }
    return lines;
  };
  const std::vector<Box> found =
      find_formula_regions(formula({"x = a + b", "\u221A y", "z"}), {}, {}, kW);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Box{148, 398, 452, 432}));
  EXPECT_TRUE(find_formula_regions(formula({"x = a + b", "\u221A y"}), {}, {}, kW).empty());
  // An equals sign without a sign counts only with a line of dashes.
  EXPECT_TRUE(find_formula_regions(formula({"x = a + b", "y", "z"}), {}, {}, kW).empty());
  EXPECT_EQ(find_formula_regions(formula({"a + b", "-----", "x = c"}), {}, {}, kW).size(), 1u);
  // Not centred, or its centre in a region: no formula.
  std::vector<TextLine> off = formula({"x = a + b", "\u221A y", "z"});
  for (TextLine& line : off) {
    line.x0 -= 100;
    line.x1 -= 100;
  }
  EXPECT_TRUE(find_formula_regions(off, {}, {}, kW).empty());
  const std::vector<Box> region = {{250, 350, 350, 450}};
  EXPECT_TRUE(
      find_formula_regions(formula({"x = a + b", "\u221A y", "z"}), {}, region, kW).empty());
}

TEST(FlowingRegions, ImageSelection) {
  // The smaller picture inside the larger one is left out; so is a tiny one.
  const std::vector<PlacedImage> images = {image_at(100, 100, 150, 150), image_at(90, 90, 300, 300),
                                           image_at(400, 400, 403, 500)};
  EXPECT_EQ(select_images(images), (std::vector<std::size_t>{1}));
}

TEST(FlowingRegions, ImageClasses) {
  const std::vector<TextLine> body = {line_at("text", 72, 700, 500, 712)};
  // Without body lines even a small picture is anchored.
  const std::vector<PlacedImage> small = {image_at(300, 400, 320, 420)};
  ImageClasses classes = classify_images(small, {}, {}, kW, kH);
  EXPECT_EQ(classes.anchored, (std::vector<std::size_t>{0}));
  // With body lines a picture 15 wide in the middle is dropped.
  const std::vector<PlacedImage> narrow = {image_at(300, 400, 315, 450)};
  classes = classify_images(narrow, body, {}, kW, kH);
  EXPECT_TRUE(classes.flow.empty() && classes.anchored.empty());
  // A lone picture away from text, bands and regions flows; in a kept region,
  // in the top band or covering a fifth of the page it is anchored.
  const std::vector<PlacedImage> one = {image_at(200, 300, 400, 450)};
  classes = classify_images(one, body, {}, kW, kH);
  EXPECT_EQ(classes.flow, (std::vector<std::size_t>{0}));
  const std::vector<Box> kept = {{150, 250, 450, 500}};
  EXPECT_EQ(classify_images(one, body, kept, kW, kH).anchored, (std::vector<std::size_t>{0}));
  const std::vector<PlacedImage> top = {image_at(200, 710, 400, 790)};
  EXPECT_EQ(classify_images(top, body, {}, kW, kH).anchored, (std::vector<std::size_t>{0}));
  const std::vector<PlacedImage> big = {image_at(50, 100, 550, 300)};
  EXPECT_EQ(classify_images(big, body, {}, kW, kH).anchored, (std::vector<std::size_t>{0}));
  // Two pictures side by side are anchored; far apart they flow.
  const std::vector<PlacedImage> pair = {image_at(50, 300, 150, 400), image_at(200, 300, 300, 400)};
  EXPECT_EQ(classify_images(pair, body, {}, kW, kH).anchored.size(), 2u);
  const std::vector<PlacedImage> apart = {image_at(20, 300, 100, 400),
                                          image_at(500, 300, 580, 400)};
  EXPECT_EQ(classify_images(apart, body, {}, kW, kH).flow.size(), 2u);
  // Five pictures covering 40 % of the page are a mosaic.
  std::vector<PlacedImage> mosaic;
  for (int i = 0; i < 5; ++i)
    mosaic.push_back(image_at(40 + 110.0 * i, 150 + 100.0 * (i % 2), 100 + 110.0 * i,
                              230 + 100.0 * (i % 2) + 300 * (i == 4)));
  EXPECT_EQ(classify_images(mosaic, body, {}, kW, kH).anchored.size(), 5u);
}

TEST(FlowingRegions, ImageRows) {
  const std::vector<PlacedImage> images = {
      image_at(300, 300, 400, 400), image_at(100, 310, 200, 390), image_at(100, 100, 200, 200)};
  const std::vector<std::size_t> flow = {0, 1, 2};
  const std::vector<std::vector<std::size_t>> rows = group_image_rows(flow, images);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(rows[1], (std::vector<std::size_t>{2}));
  // Stacked pictures make a row each.
  const std::vector<PlacedImage> stacked = {image_at(100, 300, 200, 400),
                                            image_at(100, 100, 200, 290)};
  EXPECT_EQ(group_image_rows(std::vector<std::size_t>{0, 1}, stacked).size(), 2u);
}

} // namespace
} // namespace tolvex
