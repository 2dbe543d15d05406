/*
 * Turns pictures held in OCR records as hexadecimal text into placed images and table-cell
 * pictures, and checks what comes out. The format name picks the picture kind, the decoded bytes
 * must look like a PNG or a JPEG, and for a PNG the pixel size is read from its header. Each test
 * starts from a small literal or generated picture, changes the box, the name or the bytes, and
 * expects either a filled result or none at all.
 */
#include "ocr/images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr_test_data.h"

namespace tolvex {
namespace {

using test::png_hex;

// The start of a JPEG file: enough for the picture to be taken as one.
const std::string kJpegHex = "ffd8ffe000104a46494600010100000100010000ffd9";

// The default box is 100 wide and 200 high, so a refusal in a test using it comes from the format
// name or the data.
OcrImage image_of(std::string data, std::string format = "png") {
  return OcrImage{10, 20, 110, 220, std::move(format), std::move(data)};
}

TEST(OcrImage, PngTakesItsPixelSizeFromTheHeader) {
  auto placed = ocr_image_to_placed_image(0, image_of(png_hex(640, 480)));
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->image.kind, ImageKind::Png);
  EXPECT_EQ(placed->image.width, 640u);
  EXPECT_EQ(placed->image.height, 480u);
  EXPECT_EQ(test::to_hex(placed->image.bytes), png_hex(640, 480));
  EXPECT_EQ(placed->x0, 10);
  EXPECT_EQ(placed->y0, 20);
  EXPECT_EQ(placed->x1, 110);
  EXPECT_EQ(placed->y1, 220);
  // The sequence number is 1,000,000,000 plus the index passed in, so index 2 further down gives
  // 1,000,000,002.
  EXPECT_EQ(placed->seq, 1'000'000'000u);
  EXPECT_EQ(placed->crop_left + placed->crop_top + placed->crop_right + placed->crop_bottom, 0);
  EXPECT_EQ(placed->page_rotation, 0);
  EXPECT_EQ(placed->rotation, 0);
  EXPECT_FALSE(placed->flip_x || placed->flip_y);

  // The same data called a JPEG is kept as one, without a size.
  auto as_jpeg = ocr_image_to_placed_image(2, image_of(png_hex(640, 480), "jpg"));
  ASSERT_TRUE(as_jpeg);
  EXPECT_EQ(as_jpeg->image.kind, ImageKind::Jpeg);
  EXPECT_EQ(as_jpeg->image.width, 0u);
  EXPECT_EQ(as_jpeg->image.height, 0u);
  EXPECT_EQ(as_jpeg->seq, 1'000'000'002u);
}

TEST(OcrImage, HeaderSidesAreCappedAndShortPngsHaveNoSize) {
  // Signature, an IHDR length and type, then width and height of 2^32 - 1.
  const std::string huge = "89504e470d0a1a0a0000000d49484452ffffffffffffffff";
  // These are exactly the 24 bytes needed to read both sides: 8 of signature, 4 of length, 4 of
  // type and 4 for each side.
  auto placed = ocr_image_to_placed_image(0, image_of(huge));
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->image.width, 2147483647u);
  EXPECT_EQ(placed->image.height, 2147483647u);
  // The chunk type is not looked at.
  auto other_chunk = ocr_image_to_placed_image(
      0, image_of("89504e470d0a1a0a0000000d5858585800000002000000030000"));
  ASSERT_TRUE(other_chunk);
  EXPECT_EQ(other_chunk->image.width, 2u);
  EXPECT_EQ(other_chunk->image.height, 3u);
  // Only 18 bytes, ending two bytes into the width: the picture is still accepted, with both sides
  // zero.
  auto short_png = ocr_image_to_placed_image(0, image_of("89504e470d0a1a0a0000000d494844520000"));
  ASSERT_TRUE(short_png);
  EXPECT_EQ(short_png->image.width, 0u);
  EXPECT_EQ(short_png->image.height, 0u);
}

TEST(OcrImage, RefusedPictures) {
  struct Case {
    const char* what;
    OcrImage image;
  };
  const Case cases[] = {
      {"empty box", OcrImage{10, 20, 10, 220, "png", png_hex(1, 1)}},
      {"upside-down box", OcrImage{10, 220, 110, 20, "png", png_hex(1, 1)}},
      {"no data", image_of("")},
      {"odd hex", image_of(png_hex(1, 1) + "0")},
      {"not hex", image_of("zz")},
      {"gif", image_of(png_hex(1, 1), "gif")},
      {"mime type", image_of(png_hex(1, 1), "image/png")},
      {"neither PNG nor JPEG bytes", image_of("474946383961")},
      {"a lone JPEG marker byte", image_of("ff", "jpeg")},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(ocr_image_to_placed_image(0, c.image)) << c.what;
  OcrCellImage cell{0, 0, 5, 5, "png", "474946383961"};
  EXPECT_FALSE(ocr_cell_image(cell, 1));
}

TEST(OcrImage, FormatNamesInAnyLetterCase) {
  EXPECT_EQ(ocr_picture_kind(""), ImageKind::Png);
  EXPECT_EQ(ocr_picture_kind("PNG"), ImageKind::Png);
  EXPECT_EQ(ocr_picture_kind("Jpg"), ImageKind::Jpeg);
  EXPECT_EQ(ocr_picture_kind("JPEG"), ImageKind::Jpeg);
  EXPECT_FALSE(ocr_picture_kind("jpe"));
  EXPECT_FALSE(ocr_picture_kind(" png"));
  auto jpeg = ocr_image_to_placed_image(1, image_of(kJpegHex, "JPEG"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->image.kind, ImageKind::Jpeg);
  // The scale applies to the cell picture's box, so 8 by 4 at 0.5 gives 4 by 2.
  auto cell = ocr_cell_image(OcrCellImage{0, 0, 8, 4, "jpeg", kJpegHex}, 0.5);
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->is_jpeg);
  EXPECT_EQ(cell->width, 4);
  EXPECT_EQ(cell->height, 2);
}

} // namespace
} // namespace tolvex
