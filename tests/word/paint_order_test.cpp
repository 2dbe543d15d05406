/*
 * Checks how paths and pictures are put into one paint order and how a single picture becomes an
 * anchored Word picture. The ordering test works on sequence numbers alone and expects entries
 * that index back into the two input lists. The picture tests give boxes in page coordinates,
 * which run up from the bottom, and expect positions measured down from the top. A picture that
 * can't be placed must leave the section untouched and count as 0.
 */
#include "word/paint_order.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"

namespace tolvex {
namespace {

constexpr double kHeight = 800;

PaintedPath path_at(std::uint64_t seq) {
  PaintedPath path;
  path.seq = seq;
  return path;
}

PlacedImage image_at(std::uint64_t seq, double x0 = 0, double y0 = 0, double x1 = 10,
                     double y1 = 10) {
  PlacedImage image = test::image_at(x0, y0, x1, y1);
  image.seq = seq;
  image.image.bytes = {1, 2, 3};
  return image;
}

// Sorted by number: image 1 (0), path 1 (1), then all entries numbered 5, and image 2 (9) last.
// Among the fives, paths 0 and 2 keep their list order and come before image 0.
TEST(PaintOrder, BySequenceNumberPathsFirstOnEqualNumbers) {
  using Kind = PaintOrderEntry::Kind;
  const std::vector<PaintedPath> paths = {path_at(5), path_at(1), path_at(5)};
  const std::vector<PlacedImage> images = {image_at(5), image_at(0), image_at(9)};
  const std::vector<PaintOrderEntry> expected = {
      {Kind::Image, 1}, {Kind::Path, 1},  {Kind::Path, 0},
      {Kind::Path, 2},  {Kind::Image, 0}, {Kind::Image, 2},
  };
  EXPECT_EQ(order_paths_and_images(paths, images), expected);
  EXPECT_TRUE(order_paths_and_images({}, {}).empty());
}

TEST(PositionedImage, AnchoredAndCentredOnItsBox) {
  // The first two fields are input, the rest what the picture must get; turn is rotation plus
  // page_rotation modulo 360, so 270 + 180 = 450 gives 90.
  struct Case {
    std::int32_t rotation;
    std::int32_t page_rotation;
    double width, height, x, y;
    std::int32_t turn;
  };
  // A box 100 wide and 50 high at (200, 300).
  const std::vector<Case> cases = {
      {0, 0, 100, 50, 200, kHeight - 350, 0},      {90, 0, 50, 100, 225, kHeight - 350 - 25, 90},
      {0, 270, 50, 100, 225, kHeight - 375, 270},  {90, 90, 100, 50, 200, kHeight - 350, 180},
      {270, 180, 50, 100, 225, kHeight - 375, 90},
  };
  for (const Case& c : cases) {
    PlacedImage image = image_at(0, 200, 300, 300, 350);
    image.rotation = c.rotation;
    image.page_rotation = c.page_rotation;
    image.image.kind = ImageKind::Jpeg;
    image.crop_left = 0.1;
    image.crop_bottom = 0.2;
    image.flip_y = true;
    WordSection section;
    EXPECT_EQ(emit_positioned_image(section, image, kHeight), 1u);
    ASSERT_EQ(section.blocks.size(), 1u);
    const WordParagraph& paragraph = std::get<ParagraphBlock>(section.blocks[0]).paragraph;
    EXPECT_EQ(paragraph.line_spacing, 0.05);
    EXPECT_EQ(paragraph.line_rule, LineRule::Exact);
    ASSERT_EQ(paragraph.runs.size(), 1u);
    const RunPicture& picture = *paragraph.runs[0].picture();
    EXPECT_TRUE(picture.anchored);
    EXPECT_TRUE(picture.is_jpeg);
    EXPECT_EQ(picture.data, image.image.bytes);
    EXPECT_EQ(picture.width, c.width) << c.rotation << " " << c.page_rotation;
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.x, c.x);
    EXPECT_EQ(picture.y, c.y);
    EXPECT_EQ(picture.rotation, c.turn);
    // The crop and the flip are the same in all five cases: they are carried over as given,
    // whatever the turn.
    EXPECT_EQ(picture.crop_left, 0.1);
    EXPECT_EQ(picture.crop_bottom, 0.2);
    EXPECT_TRUE(picture.flip_vertical);
    EXPECT_FALSE(picture.flip_horizontal);
  }
}

TEST(PositionedImage, EmptyOrUnboundedBoxesAreLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In order: too narrow, too low, right edge left of the left edge, then infinite and NaN
  // coordinates.
  const std::vector<PlacedImage> images = {
      image_at(0, 0, 0, 0.9, 10), image_at(0, 0, 0, 10, 0.5),   image_at(0, 10, 0, 0, 10),
      image_at(0, 0, 0, inf, 10), image_at(0, -inf, 0, 10, 10), image_at(0, 0, nan, 10, 10),
  };
  for (const PlacedImage& image : images) {
    WordSection section;
    EXPECT_EQ(emit_positioned_image(section, image, kHeight), 0u);
    EXPECT_TRUE(section.blocks.empty());
  }
  // The limit is inclusive: a box of exactly 1 by 1 is still placed.
  WordSection section;
  EXPECT_EQ(emit_positioned_image(section, image_at(0, 0, 0, 1, 1), kHeight), 1u);
}

} // namespace
} // namespace tolvex
