/*
 * Checks encode_png by comparing fixed header and trailer bytes for one pixel, by decoding its
 * output with read_png and comparing pixels, and by expecting an empty result for sizes that do
 * not match the data.
 */
#include "image/png.h"

#include <gtest/gtest.h>

#include "image_test_util.h"

namespace tolvex {
namespace {

TEST(Png, OneRedPixel) {
  const std::optional<Bytes> png = encode_png(1, 1, 3, Bytes{0xFF, 0x00, 0x00});
  ASSERT_TRUE(png);
  // 8 signature bytes plus a 25-byte IHDR chunk: length 4, type 4, data 13, CRC 4.
  const Bytes head(png->begin(), png->begin() + 33);
  const Bytes expected_head = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, // signature
                               0,    0,    0,    13,   'I',  'H',  'D',  'R',  0,
                               0,    0,    1,    0,    0,    0,    1,    8,    2,
                               0,    0,    0,    0x90, 0x77, 0x53, 0xDE};
  EXPECT_EQ(head, expected_head);
  const Bytes tail(png->end() - 12, png->end());
  EXPECT_EQ(tail, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  // The next chunk starts at 33; its type follows the 4-byte length, hence 37.
  EXPECT_EQ(std::string(png->begin() + 37, png->begin() + 41), "IDAT");

  const DecodedPng decoded = read_png(*png);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.idat_chunks, 1);
  EXPECT_EQ(decoded.channels, 3u);
  EXPECT_EQ(decoded.pixels, (Bytes{0xFF, 0x00, 0x00}));
}

TEST(Png, RgbaAndLargePicturesRoundTrip) {
  for (unsigned bpp : {3u, 4u}) {
    SCOPED_TRACE(bpp);
    const std::uint32_t w = 1531, h = 677; // big enough to need several output blocks
    Bytes pixels(std::size_t{w} * h * bpp);
    std::uint32_t seed = 12345;
    for (std::uint8_t& p : pixels) {
      seed = seed * 1103515245 + 12345;
      // The top byte varies best in this generator; such noise barely compresses, so the output
      // stays large.
      p = static_cast<std::uint8_t>(seed >> 24);
    }
    const std::optional<Bytes> png = encode_png(w, h, bpp, pixels);
    ASSERT_TRUE(png);
    // Offset 25 is the colour type: 8 signature, 8 length and type, 8 dimensions, 1 bit depth.
    EXPECT_EQ((*png)[25], bpp == 4 ? 6 : 2);
    const DecodedPng decoded = read_png(*png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.idat_chunks, 1);
    EXPECT_EQ(decoded.width, w);
    EXPECT_EQ(decoded.height, h);
    EXPECT_EQ(decoded.pixels, pixels);
  }
}

TEST(Png, PixelsThatDoNotFitTheSizeGiveNothing) {
  // 2 * 2 * 3 needs exactly 12 bytes.
  EXPECT_FALSE(encode_png(2, 2, 3, Bytes(11)));
  EXPECT_FALSE(encode_png(2, 2, 3, Bytes(13)));
  EXPECT_FALSE(encode_png(0, 2, 3, Bytes{}));
  EXPECT_FALSE(encode_png(1, 1, 2, Bytes(2)));
  // The byte count, nearly 2^66, overflows 64 bits.
  EXPECT_FALSE(encode_png(0xFFFFFFFF, 0xFFFFFFFF, 4, Bytes(16)));
}

} // namespace
} // namespace tolvex
