#include "image/codecs.h"

#include <gtest/gtest.h>

#include <string>

#include "image/limits.h"
#include "image_test_util.h"

namespace tolvex {
namespace {

// The source pixels of a JPEG 2000 fixture as RGB or RGBA.
Bytes expected_pixels(const Bytes& raw, unsigned channels, bool keep_alpha) {
  Bytes out;
  const std::size_t pixels = raw.size() / channels;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = raw.data() + i * channels;
    if (channels <= 2) {
      out.insert(out.end(), {s[0], s[0], s[0]});
    } else {
      out.insert(out.end(), {s[0], s[1], s[2]});
    }
    if (keep_alpha) out.push_back(s[channels - 1]);
  }
  return out;
}

TEST(Jpx, LosslessFilesDecodeToTheirSourcePixels) {
  struct Case {
    const char* name;
    unsigned channels;
    bool alpha;
  };
  const Case cases[] = {
      {"gray", 1, false}, {"gray_alpha", 2, true}, {"rgb", 3, false}, {"rgba", 4, true}};
  for (const Case& c : cases) {
    const Bytes raw = read_fixture(std::string("images/jpx/") + c.name + ".raw");
    for (const char* ext : {".jp2", ".j2k"}) {
      // A raw codestream cannot mark a fourth channel as alpha: it reads as CMYK.
      if (c.channels == 4 && std::string(ext) == ".j2k") continue;
      SCOPED_TRACE(std::string(c.name) + ext);
      const std::optional<EncodedImage> image =
          decode_jpx(read_fixture(std::string("images/jpx/") + c.name + ext));
      ASSERT_TRUE(image);
      EXPECT_EQ(image->kind, ImageKind::Png);
      EXPECT_EQ(image->width, 37u);
      EXPECT_EQ(image->height, 23u);
      const DecodedPng png = read_png(image->bytes);
      ASSERT_TRUE(png.ok);
      EXPECT_EQ(png.channels, c.alpha ? 4u : 3u);
      EXPECT_EQ(png.pixels, expected_pixels(raw, c.channels, c.alpha));
    }
  }
}

TEST(Jpx, FourChannelsWithoutAlphaAreCmyk) {
  const Bytes raw = read_fixture("images/jpx/rgba.raw");
  const std::optional<EncodedImage> image = decode_jpx(read_fixture("images/jpx/rgba.j2k"));
  ASSERT_TRUE(image);
  const DecodedPng png = read_png(image->bytes);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.channels, 3u);
  for (std::size_t i = 0; i < 37u * 23; ++i) {
    const std::uint8_t* s = raw.data() + 4 * i;
    ASSERT_EQ(png.pixels[3 * i], (255 - s[0]) * (255 - s[3]) / 255) << i;
    ASSERT_EQ(png.pixels[3 * i + 2], (255 - s[2]) * (255 - s[3]) / 255) << i;
  }
}

// Alpha is kept only beside a grey channel or three colour channels: a lone
// channel or the third of three marked as opacity gives no picture.
TEST(Jpx, AlphaWithoutColourGivesNothing) {
  EXPECT_FALSE(decode_jpx(read_fixture("images/jpx/gray_as_alpha.jp2")));
  EXPECT_FALSE(decode_jpx(read_fixture("images/jpx/rgb_last_alpha.jp2")));
}

TEST(Jpx, DamagedDataGivesNothing) {
  Bytes data = read_fixture("images/jpx/rgb.jp2");
  EXPECT_FALSE(decode_jpx(Bytes(data.begin(), data.begin() + 60)));
  EXPECT_FALSE(decode_jpx(Bytes{}));
  EXPECT_FALSE(decode_jpx(to_bytes("not a picture at all")));
}

// A codestream whose SIZ marker claims a huge picture fails from its header,
// before the decoder is set to produce (or allocate) anything of its size.
TEST(Jpx, OversizedPictureFailsFromItsHeader) {
  Bytes data = read_fixture("images/jpx/gray.j2k");
  ASSERT_GE(data.size(), 16u);
  CodecWork whole;
  const std::optional<EncodedImage> image = decode_jpx(data, &whole);
  ASSERT_TRUE(image);
  EXPECT_EQ(whole.pixels_decoded, std::uint64_t{image->width} * image->height);
  // SIZ follows SOC: FF4F FF51 Lsiz(2) Rsiz(2) Xsiz(4) Ysiz(4).
  ASSERT_EQ(data[2], 0xFF);
  ASSERT_EQ(data[3], 0x51);
  for (const auto& [w, h] : {std::pair{100'001u, 10u}, std::pair{60'000u, 60'000u}}) {
    Bytes big = data;
    for (int i = 0; i < 4; ++i) {
      big[8 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
      big[12 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    CodecWork work;
    EXPECT_FALSE(decode_jpx(big, &work));
    EXPECT_EQ(work.pixels_decoded, 0u);
  }
}

// An embedded JBIG2 stream holding only a page information segment (its
// default pixel value from `flags`) and an end-of-page segment.
Bytes jbig2_blank_page(std::uint32_t width, std::uint32_t height, std::uint8_t flags) {
  Bytes out;
  auto u32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  u32(0);                            // segment number
  out.insert(out.end(), {48, 0, 1}); // page information, no referred segments, page 1
  u32(19);
  u32(width);
  u32(height);
  u32(0);
  u32(0);
  out.insert(out.end(), {flags, 0, 0});
  u32(1);
  out.insert(out.end(), {49, 0, 1}); // end of page
  u32(0);
  return out;
}

TEST(Jbig2, BlankPagesInTheirDefaultPixel) {
  struct Case {
    std::uint8_t flags;
    Jbig2Options options;
    unsigned channels;
    Bytes pixel;
  };
  const Case cases[] = {
      {0x00, {}, 3, {255, 255, 255}},                         // no pixel set: white
      {0x04, {}, 3, {0, 0, 0}},                               // every pixel set: black
      {0x04, {true, {}}, 3, {255, 255, 255}},                 // /Decode [1 0]
      {0x04, {false, Rgb{10, 20, 30}}, 4, {10, 20, 30, 255}}, // mask: painted
      {0x00, {false, Rgb{10, 20, 30}}, 4, {10, 20, 30, 0}},   // mask: transparent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.flags});
    const std::optional<EncodedImage> image =
        decode_jbig2(jbig2_blank_page(5, 3, c.flags), std::nullopt, c.options);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 5u);
    EXPECT_EQ(image->height, 3u);
    const DecodedPng png = read_png(image->bytes);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.channels, c.channels);
    for (std::size_t i = 0; i < 15; ++i) {
      ASSERT_EQ(Bytes(png.pixels.begin() + static_cast<std::ptrdiff_t>(i * c.channels),
                      png.pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * c.channels)),
                c.pixel);
    }
  }
}

TEST(Jbig2, PagesOutOfRangeFailWithinTheAllocationBudget) {
  // Too wide to show: decoded (it is small), then refused.
  CodecWork wide;
  EXPECT_FALSE(decode_jbig2(jbig2_blank_page(100'001, 1, 0), std::nullopt, {}, &wide));
  EXPECT_EQ(wide.pixels_decoded, 100'001u);
  // Beyond the budget: the page is never allocated, so never filled.
  for (const std::uint32_t side : {60'000u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(side);
    CodecWork work;
    EXPECT_FALSE(decode_jbig2(jbig2_blank_page(side, side, 0), std::nullopt, {}, &work));
    EXPECT_LE(work.bytes_allocated, kJbig2AllocationBudget);
    EXPECT_EQ(work.pixels_decoded, 0u);
  }
  EXPECT_FALSE(decode_jbig2(Bytes{1, 2, 3}, std::nullopt));
  // Broken globals are left out; the page still decodes.
  EXPECT_TRUE(decode_jbig2(jbig2_blank_page(4, 4, 0), Bytes{0xFF, 0xFF}));
}

// A 10 x 10 page with `count` immediate generic regions of width x height
// pixels (template 0, arithmetic coding, no data left for them).
Bytes jbig2_page_with_regions(std::uint32_t width, std::uint32_t height, int count) {
  Bytes out;
  auto u32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  u32(0);
  out.insert(out.end(), {48, 0, 1}); // page information
  u32(19);
  u32(10);
  u32(10);
  u32(0);
  u32(0);
  out.insert(out.end(), {0, 0, 0});
  for (int k = 0; k < count; ++k) {
    u32(static_cast<std::uint32_t>(k + 1));
    out.insert(out.end(), {38, 0, 1}); // immediate lossless generic region
    u32(30);
    u32(width);
    u32(height);
    u32(0);
    u32(0);
    out.push_back(0);                                                  // combination: OR
    out.push_back(0);                                                  // template 0
    out.insert(out.end(), {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}); // nominal AT pixels
    u32(0);
  }
  return out;
}

TEST(Jbig2, RegionsBeyondTheAllocationBudgetFail) {
  // jbig2dec fills a region's every pixel even when the data has run out: a
  // region of 1.7 billion pixels (212 MB) would keep it busy for many seconds,
  // so it is never allocated.
  CodecWork huge;
  EXPECT_FALSE(decode_jbig2(jbig2_page_with_regions(850'000'000, 2, 1), std::nullopt, {}, &huge));
  EXPECT_LT(huge.bytes_allocated, std::size_t{850'000'000} * 2 / 8);
  EXPECT_LE(huge.bytes_allocated, kJbig2AllocationBudget);
  // Regions freed once drawn onto the page still count: the third of 160
  // million pixels (20 MB each) is refused.
  CodecWork three;
  EXPECT_FALSE(decode_jbig2(jbig2_page_with_regions(80'000'000, 2, 3), std::nullopt, {}, &three));
  EXPECT_GE(three.bytes_allocated, 2 * std::size_t{80'000'000} * 2 / 8);
  EXPECT_LE(three.bytes_allocated, kJbig2AllocationBudget);
  // A region of the page's size decodes.
  EXPECT_TRUE(decode_jbig2(jbig2_page_with_regions(10, 10, 1), std::nullopt));
}

} // namespace
} // namespace tolvex

namespace tolvex {
namespace {

TEST(Jpeg, DecodesGreyRgbAndCmykFrames) {
  struct Case {
    const char* file;
    JpegFormat format;
    unsigned channels;
  };
  const Case cases[] = {{"jpeg_rgb.jpg", JpegFormat::Rgb, 3},
                        {"jpeg_gray.jpg", JpegFormat::Gray, 1},
                        {"jpeg_cmyk.jpg", JpegFormat::Cmyk, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes data = read_fixture(std::string("images/producers/") + c.file);
    const std::optional<JpegPixels> pixels = decode_jpeg(data, kMaxImagePixels);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->format, c.format);
    EXPECT_EQ(pixels->width, 38u);
    EXPECT_EQ(pixels->height, 26u);
    EXPECT_EQ(pixels->pixels.size(), 38u * 26 * c.channels);
    // A frame above the caller's limit is refused before it is decoded.
    EXPECT_FALSE(decode_jpeg(data, 38 * 26 - 1));
  }
}

TEST(Jpeg, DamagedDataFailsOrStopsQuietly) {
  const Bytes data = read_fixture("images/producers/jpeg_rgb.jpg");
  EXPECT_FALSE(decode_jpeg(Bytes(data.begin(), data.begin() + 20), kMaxImagePixels));
  EXPECT_FALSE(decode_jpeg(to_bytes("no JPEG here"), kMaxImagePixels));
  EXPECT_FALSE(decode_jpeg(Bytes{}, kMaxImagePixels));
  // Cut inside the scan: the frame still comes back, its missing rows filled in.
  const std::optional<JpegPixels> cut =
      decode_jpeg(Bytes(data.begin(), data.end() - 200), kMaxImagePixels);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->pixels.size(), 38u * 26 * 3);
}

} // namespace
} // namespace tolvex
