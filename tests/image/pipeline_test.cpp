#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/file.h"
#include "image/image.h"
#include "image/limits.h"
#include "image/smask.h"
#include "image_test_util.h"
#include "support/hex.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::StreamOptions;

// A file whose object 10 is the image under test; `more` adds further objects
// (soft masks, palettes, profiles) to the builder.
struct BuiltImage {
  PdfFile file;
  Stream image;
};

template <class More>
BuiltImage build_image(std::string_view entries, ByteView data, More more,
                       StreamOptions options = {}) {
  PdfBuilder pdf;
  pdf.one_page("");
  pdf.stream(10, std::string("/Type /XObject /Subtype /Image ") + std::string(entries), data,
             options);
  more(pdf);
  pdf.finish("/Root 1 0 R");
  Result<PdfFile> file = PdfFile::from_bytes("test.pdf", pdf.bytes());
  EXPECT_TRUE(file.has_value());
  BuiltImage out{std::move(*file), {}};
  std::optional<Stream> image = resolve_stream(out.file, Object::reference(10, 0));
  EXPECT_TRUE(image.has_value());
  if (image) out.image = std::move(*image);
  return out;
}

BuiltImage build_image(std::string_view entries, ByteView data, StreamOptions options = {}) {
  return build_image(
      entries, data, [](PdfBuilder&) {}, options);
}

std::optional<EncodedImage> decode(const BuiltImage& built, const ImageContext& context = {}) {
  return decode_image_xobject(built.file, built.image, context);
}

// The pixels of a decoded image, which must be a PNG.
DecodedPng pixels_of(const std::optional<EncodedImage>& image) {
  EXPECT_TRUE(image.has_value());
  if (!image) return {};
  EXPECT_EQ(image->kind, ImageKind::Png);
  DecodedPng png = read_png(image->bytes);
  EXPECT_TRUE(png.ok);
  EXPECT_EQ(png.width, image->width);
  EXPECT_EQ(png.height, image->height);
  return png;
}

Bytes rgb_pixels(std::string_view entries, ByteView data, const ImageContext& context = {}) {
  const DecodedPng png = pixels_of(decode(build_image(entries, data), context));
  EXPECT_EQ(png.channels, 3u);
  return png.pixels;
}

// ---------------------------------------------------------------------------
// Pictures embedded by real producers.

struct FixtureImage {
  std::string pdf;
  std::uint32_t object = 0;
  std::string expected;
};

std::vector<FixtureImage> producer_images() {
  std::vector<FixtureImage> out;
  std::ifstream list(fixture_path("images/producers/images.txt"));
  FixtureImage entry;
  while (list >> entry.pdf >> entry.object >> entry.expected)
    out.push_back(entry);
  return out;
}

TEST(ImagePipeline, PicturesEmbeddedByProducersKeepTheirPixels) {
  const std::vector<FixtureImage> images = producer_images();
  ASSERT_EQ(images.size(), 19u);
  for (const FixtureImage& f : images) {
    SCOPED_TRACE(f.expected);
    Result<PdfFile> file = PdfFile::load(fixture_path("images/producers/" + f.pdf));
    ASSERT_TRUE(file.has_value());
    const std::optional<Stream> stream = resolve_stream(*file, Object::reference(f.object, 0));
    ASSERT_TRUE(stream.has_value());
    const std::optional<EncodedImage> image = decode_image_xobject(*file, *stream);
    ASSERT_TRUE(image.has_value());
    const Bytes expected = read_fixture("images/producers/" + f.expected);
    if (f.expected.ends_with(".jpg")) {
      // JPEG data passes through exactly as stored, CMYK included.
      EXPECT_EQ(image->kind, ImageKind::Jpeg);
      EXPECT_EQ(image->bytes, expected);
      EXPECT_EQ(image->width, 38u);
      EXPECT_EQ(image->height, 26u);
      continue;
    }
    const DecodedPng png = pixels_of(image);
    EXPECT_EQ(png.width, 19u);
    EXPECT_EQ(png.height, 13u);
    EXPECT_EQ(png.channels, expected.size() / (19 * 13));
    EXPECT_EQ(png.pixels, expected);
  }
}

TEST(ImagePipeline, FaxPicturesWrappedByTiff2pdfDecode) {
  const Pbm picture = read_pbm(fixture_path("images/ccitt/picture.pbm"));
  for (const char* name :
       {"g4_black", "g4_white", "g4_no_eofb", "g3_1d", "g3_2d", "g3_1d_fill", "g3_2d_fill"}) {
    SCOPED_TRACE(name);
    Result<PdfFile> file =
        PdfFile::load(fixture_path(std::string("images/ccitt/") + name + ".pdf"));
    ASSERT_TRUE(file.has_value());
    std::optional<EncodedImage> image;
    for (std::uint32_t n = 1; n < 12 && !image; ++n) {
      const std::optional<Stream> stream = resolve_stream(*file, Object::reference(n, 0));
      if (stream && dict_get_name(*file, stream->dictionary, "Subtype") == "Image") {
        image = decode_image_xobject(*file, *stream);
      }
    }
    const DecodedPng png = pixels_of(image);
    ASSERT_EQ(png.width, picture.width);
    ASSERT_EQ(png.height, picture.height);
    for (std::uint32_t y = 0; y < png.height; ++y) {
      for (std::uint32_t x = 0; x < png.width; ++x) {
        const bool black = (picture.bits[y * 26 + x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(png.pixels[3 * (y * png.width + x)], black ? 0 : 255) << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Routes and limits.

TEST(ImagePipeline, WhatIsNotADecodableImageGivesNothing) {
  const Bytes grey(4, 0x80);
  const char* cases[] = {
      "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Subtype /Form",
      "/Width 0 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "/Width 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "/Width 100001 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 3",
      "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 32",
      "/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", // needs 12 bytes
  };
  for (const char* entries : cases) {
    SCOPED_TRACE(entries);
    // "/Subtype /Form" comes after the builder's /Subtype /Image: the first wins,
    // so build that case without it.
    if (std::string_view(entries).ends_with("/Form")) {
      PdfBuilder pdf;
      pdf.one_page("");
      pdf.stream(10, "/Subtype /Form /Width 2 /Height 2", grey);
      pdf.finish("/Root 1 0 R");
      Result<PdfFile> file = PdfFile::from_bytes("t.pdf", pdf.bytes());
      ASSERT_TRUE(file);
      EXPECT_FALSE(decode_image_xobject(*file, *resolve_stream(*file, Object::reference(10, 0))));
      continue;
    }
    EXPECT_FALSE(decode(build_image(entries, grey)));
  }
  // Data in which not even one fax row can be read.
  EXPECT_FALSE(decode(build_image("/Width 2 /Height 2 /Filter /CCITTFaxDecode", Bytes(4, 0))));
  EXPECT_FALSE(decode(build_image("/Width 2 /Height 2 /Filter /CCITTFaxDecode", Bytes{})));
}

TEST(ImagePipeline, SizeLimitsAndDefaults) {
  // 100,000 pixels wide is accepted; no /BitsPerComponent reads 8 bits.
  const Bytes row(100'000, 0x40);
  const std::optional<EncodedImage> wide =
      decode(build_image("/Width 100000 /Height 1 /ColorSpace /DeviceGray", row));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 100'000u);
  // No /ColorSpace reads three components.
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8", Bytes{1, 2, 3}), (Bytes{1, 2, 3}));
}

TEST(ImagePipeline, JpegRouteKeepsTheFilteredBytes) {
  const Bytes jpeg = read_fixture("images/producers/jpeg_rgb.jpg");
  for (const char* filter : {"[/FlateDecode /DCTDecode]", "/DCT"}) {
    SCOPED_TRACE(filter);
    StreamOptions options;
    std::string entries =
        std::string("/Width 500 /Height 7 /ColorSpace /DeviceRGB /Filter ") + filter;
    Bytes data = jpeg;
    if (std::string_view(filter).starts_with("[")) data = test::deflate(jpeg);
    const std::optional<EncodedImage> image = decode(build_image(entries, data));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, ImageKind::Jpeg);
    EXPECT_EQ(image->bytes, jpeg);
    EXPECT_EQ(image->width, 500u); // the dictionary's size, not the JPEG's
    EXPECT_EQ(image->height, 7u);
  }
}

// ---------------------------------------------------------------------------
// Samples and colour spaces.

TEST(ImagePipeline, SampleDepthsAndDeviceSpaces) {
  struct Case {
    const char* entries;
    Bytes data;
    Bytes rgb;
  };
  const Case cases[] = {
      {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4", {0xA0}, {170, 170, 170}},
      {"/Width 1 /Height 1 /ColorSpace /G /BitsPerComponent 16", {0x12, 0x34}, {0x12, 0x12, 0x12}},
      {"/Width 3 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8",
       {0, 0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 128},
       {255, 255, 255, 0, 255, 255, 63, 127, 127}},
      // Decode [0 1 1 0 0 1] inverts green only; [0 1] and a short array change nothing.
      {"/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [0 1 1 0 0 1]",
       {10, 20, 30},
       {10, 235, 30}},
      {"/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [0 1]",
       {10},
       {10, 10, 10}},
      {"/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0]",
       {10, 20, 30},
       {10, 20, 30}},
      {"/Width 1 /Height 1 /ColorSpace /CalRGB /BitsPerComponent 8", {1, 2, 3}, {1, 2, 3}},
      {"/Width 1 /Height 1 /ColorSpace [/CalGray << >>] /BitsPerComponent 8", {9}, {9, 9, 9}},
      // The names and one-element arrays the colour operators know read the same.
      {"/Width 1 /Height 1 /ColorSpace /CalCMYK /BitsPerComponent 8",
       {255, 0, 0, 0},
       {0, 255, 255}},
      {"/Width 1 /Height 1 /ColorSpace /CalGray /BitsPerComponent 8", {9}, {9, 9, 9}},
      {"/Width 1 /Height 1 /ColorSpace [/DeviceGray] /BitsPerComponent 8", {9}, {9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    EXPECT_EQ(rgb_pixels(c.entries, c.data), c.rgb);
  }
}

// A tint transform that maps tints to an alternate colour in a fixed way.
class FakeTints : public TintTransform {
public:
  bool evaluate(const Object& function, std::span<const double> tints,
                std::span<double> out) const override {
    if (function.as_dict() == nullptr) return false;
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = i < tints.size() ? tints[i] : 0.5;
    return true;
  }
};

TEST(ImagePipeline, SeparationAndDeviceNSamplesAreTints) {
  // Without an evaluator tints show as grey: 1 − tint, Π(1 − tint) for DeviceN.
  EXPECT_EQ(rgb_pixels("/Width 2 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 >>]",
                       Bytes{0, 255}),
            (Bytes{255, 255, 255, 0, 0, 0}));
  // DeviceN has one component per name.
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/DeviceN [/A /B] /DeviceCMYK << /FunctionType 4 >>]",
                       Bytes{128, 0}),
            (Bytes{127, 127, 127}));
  EXPECT_FALSE(decode(build_image("/Width 2 /Height 1 /BitsPerComponent 8 "
                                  "/ColorSpace [/DeviceN [/A /B /C] /DeviceRGB << >>]",
                                  Bytes{1, 2, 3}))); // needs 6 bytes
  // Without a usable list of names DeviceN counts one colorant, as Separation does.
  for (const char* names : {"/A", "[]", ""}) {
    SCOPED_TRACE(names);
    EXPECT_EQ(
        rgb_pixels(std::string("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/DeviceN ") +
                       names + "]",
                   Bytes{0, 255}),
        (Bytes{255, 255, 255, 0, 0, 0}));
  }

  // The built-in evaluator runs the tint transform: a full tint of this spot
  // colour is black, not white.
  EXPECT_EQ(rgb_pixels("/Width 3 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 "
                       "/Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >>]",
                       Bytes{0, 255, 128}),
            (Bytes{255, 255, 255, 0, 0, 0, 127, 127, 127}));

  // With an evaluator of the context's the alternate space gives the colour.
  const FakeTints tints;
  ImageContext context;
  context.tint_transform = &tints;
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/DeviceN [/A /B /C] /DeviceRGB << >>]",
                       Bytes{255, 0, 51}, context),
            (Bytes{255, 0, 51}));
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/Separation /Spot /DeviceCMYK << >>]",
                       Bytes{255}, context),
            (Bytes{0, 63, 63})); // C = 1, M = Y = K = 0.5
  // A function it cannot evaluate falls back to grey.
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 "
                       "/ColorSpace [/Separation /Spot /DeviceRGB 7]",
                       Bytes{51}, context),
            (Bytes{204, 204, 204}));
}

TEST(ImagePipeline, LabSamplesPalettesAndAlternatesAreConvertedFromLab) {
  // Bytes span L* 0..100 and the a* and b* ranges: 128 is a* = b* = 0 here.
  const std::string lab = "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]";
  const std::array<double, 3> d65{0.9505, 1.0, 1.089};
  const Rgb red =
      lab_to_rgb(136 / 255.0 * 100, -128 + 208 / 255.0 * 255, -128 + 195 / 255.0 * 255, d65);
  EXPECT_EQ(rgb_pixels("/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace " + lab,
                       Bytes{255, 128, 128, 0, 128, 128, 136, 208, 195}),
            (Bytes{255, 255, 255, 0, 0, 0, red.red, red.green, red.blue}));
  // A palette over Lab reads its entries the same way.
  EXPECT_EQ(rgb_pixels("/Width 2 /Height 1 /BitsPerComponent 1 /ColorSpace [/Indexed " + lab +
                           " 1 <FF8080 008080>]",
                       Bytes{0x40}),
            (Bytes{255, 255, 255, 0, 0, 0}));
  // A tint space over Lab: the transform's outputs (1, 0.5, 0.5) are L*, a* and b*.
  const FakeTints tints;
  ImageContext context;
  context.tint_transform = &tints;
  const Rgb dark = lab_to_rgb(1, 0.5, 0.5, d65);
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/Separation /Spot " +
                           lab + " << >>]",
                       Bytes{255}, context),
            (Bytes{dark.red, dark.green, dark.blue}));
}

TEST(ImagePipeline, OneBitGreyWithHalfItsDataIsBlackBelow) {
  const Bytes rows = {0xFF, 0xFF}; // two of four rows of 8 pixels
  const Bytes rgb =
      rgb_pixels("/Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 1", rows);
  ASSERT_EQ(rgb.size(), 96u);
  EXPECT_TRUE(std::all_of(rgb.begin(), rgb.begin() + 48, [](std::uint8_t v) { return v == 255; }));
  EXPECT_TRUE(std::all_of(rgb.begin() + 48, rgb.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(ImagePipeline, IccProfilesCountTheirComponents) {
  struct Case {
    const char* n;
    Bytes data;
    Bytes rgb;
  };
  const Case cases[] = {
      {"4", {255, 0, 0, 0}, {0, 255, 255}}, // as CMYK
      {"7", {255, 0, 0, 0}, {0, 255, 255}}, // counts as 4
      {"0", {77}, {77, 77, 77}},            // counts as 1
      {"/x", {1, 2, 3}, {1, 2, 3}},         // not a number: 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const BuiltImage built =
        build_image("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/ICCBased 11 0 R]", c.data,
                    [&](PdfBuilder& pdf) { pdf.stream(11, std::string("/N ") + c.n, "profile"); });
    const DecodedPng png = pixels_of(decode(built));
    EXPECT_EQ(png.pixels, c.rgb);
  }
  // Without its stream the space has three components.
  EXPECT_EQ(
      rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace [/ICCBased]", Bytes{4, 5, 6}),
      (Bytes{4, 5, 6}));
}

TEST(ImagePipeline, IndexedPalettesAreReadInTheirBaseSpace) {
  struct Case {
    const char* space;
    Bytes samples;
    Bytes rgb;
  };
  const Case cases[] = {
      // Two RGB entries at 1 bit; sample 1 shows entry 1.
      {"[/Indexed /DeviceRGB 1 <0A141E 283C50>]", {0x40}, {10, 20, 30, 40, 60, 80}},
      // An index whose entry lies beyond the table is black.
      {"[/I /RGB 3 <0A141E>]", {0x40}, {10, 20, 30, 0, 0, 0}},
      {"[/Indexed /DeviceGray 1 <20F0>]", {0x40}, {0x20, 0x20, 0x20, 0xF0, 0xF0, 0xF0}},
      {"[/Indexed /DeviceCMYK 1 <00000000 FF000000>]", {0x40}, {255, 255, 255, 0, 255, 255}},
      {"[/Indexed [/ICCBased 11 0 R] 1 <10 E0>]", {0x40}, {0x10, 0x10, 0x10, 0xE0, 0xE0, 0xE0}},
      // A palette in a stream.
      {"[/Indexed /DeviceRGB 1 12 0 R]", {0x80}, {4, 5, 6, 1, 2, 3}},
  };
  // /Decode [1 0] swaps 1-bit indices 0 and 1 (not 255 − index).
  const BuiltImage inverted = build_image("/Width 2 /Height 1 /BitsPerComponent 1 /Decode [1 0] "
                                          "/ColorSpace [/Indexed /DeviceRGB 1 <0A141E 283C50>]",
                                          Bytes{0x40});
  EXPECT_EQ(pixels_of(decode(inverted)).pixels, (Bytes{40, 60, 80, 10, 20, 30}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    const BuiltImage built =
        build_image(std::string("/Width 2 /Height 1 /BitsPerComponent 1 /ColorSpace ") + c.space,
                    c.samples, [](PdfBuilder& pdf) {
                      pdf.stream(11, "/N 1", "profile");
                      pdf.stream(12, "", Bytes{1, 2, 3, 4, 5, 6}, {.flate = true});
                    });
    EXPECT_EQ(pixels_of(decode(built)).pixels, c.rgb);
  }
}

TEST(ImagePipeline, InlineImageColourSpaceByResourceName) {
  Array indexed;
  indexed.push_back(Object::name("Indexed"));
  indexed.push_back(Object::name("DeviceGray"));
  indexed.push_back(Object::number(1));
  indexed.push_back(Object::string(Bytes{0x11, 0xEE}));
  Dictionary spaces;
  spaces.set("CS0", Object::name("DeviceCMYK"));
  spaces.set("CS1", Object(std::move(indexed)));
  Dictionary resources;
  resources.set("ColorSpace", Object(std::move(spaces)));
  ImageContext context;
  context.resources = &resources;
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /CS0",
                       Bytes{255, 0, 0, 0}, context),
            (Bytes{0, 255, 255}));
  EXPECT_EQ(
      rgb_pixels("/Width 2 /Height 1 /BitsPerComponent 1 /ColorSpace /CS1", Bytes{0x40}, context),
      (Bytes{0x11, 0x11, 0x11, 0xEE, 0xEE, 0xEE}));
  // Without resources an unknown name reads as RGB.
  EXPECT_EQ(rgb_pixels("/Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /CS0", Bytes{1, 2, 3}),
            (Bytes{1, 2, 3}));
}

TEST(ImagePipeline, ImageMaskPaintsTheFillColour) {
  ImageContext context;
  context.fill_color = Rgb{200, 10, 20};
  for (const char* decode_array : {"", "/Decode [1 0]"}) {
    SCOPED_TRACE(decode_array);
    // Pixels 0 and 1 of one row: samples 0 and 1. /BitsPerComponent is ignored.
    const BuiltImage built = build_image(
        std::string("/Width 2 /Height 1 /ImageMask true /BitsPerComponent 8 ") + decode_array,
        Bytes{0x40});
    const DecodedPng png = pixels_of(decode(built, context));
    ASSERT_EQ(png.channels, 4u);
    const bool swapped = *decode_array != '\0';
    EXPECT_EQ(png.pixels, (Bytes{200, 10, 20, std::uint8_t(swapped ? 0 : 255), 200, 10, 20,
                                 std::uint8_t(swapped ? 255 : 0)}));
  }
}

// Two-level pictures keep one bit per pixel: grey for one-bit grey images, a
// two-entry palette for masks; other pictures are 8-bit RGB.
TEST(ImagePipeline, TwoLevelPicturesUseOneBitPerPixel) {
  struct Case {
    const char* entries;
    unsigned bit_depth, color_type;
  } cases[] = {
      {"/Width 2 /Height 1 /BitsPerComponent 1 /ColorSpace /DeviceGray", 1, 0},
      {"/Width 2 /Height 1 /ImageMask true", 1, 3},
      {"/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray", 8, 2},
      {"/Width 2 /Height 1 /BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 <000000ffffff>]",
       8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const DecodedPng png = pixels_of(decode(build_image(c.entries, Bytes{0x40, 0x40})));
    EXPECT_EQ(png.bit_depth, c.bit_depth);
    EXPECT_EQ(png.color_type, c.color_type);
  }
}

// ---------------------------------------------------------------------------
// Fax parameters.

TEST(ImagePipeline, FaxColumnsAndFlags) {
  // V0 rows (1 bit each): all-white rows of /Columns pixels.
  const Bytes rows(4, 0xFF);
  // /Columns wider than the image keeps the first /Width pixels of each row.
  DecodedPng png =
      pixels_of(decode(build_image("/Width 1728 /Height 2 /ColorSpace /DeviceGray /Filter "
                                   "/CCITTFaxDecode /DecodeParms << /K -1 /Columns 2000 >>",
                                   rows)));
  ASSERT_EQ(png.pixels.size(), 1728u * 2 * 3);
  EXPECT_TRUE(
      std::all_of(png.pixels.begin(), png.pixels.end(), [](std::uint8_t v) { return v == 255; }));
  // /Columns 0 is replaced by /Width.
  png = pixels_of(decode(build_image(
      "/Width 12 /Height 2 /ColorSpace /G /Filter /CCF /DecodeParms << /K -1 /Columns 0 >>",
      rows)));
  EXPECT_EQ(png.width, 12u);
  // /BlackIs1 true and /BlackIs1 1 both turn white rows into 0 samples (black).
  for (const char* flag : {"true", "1"}) {
    png = pixels_of(decode(build_image(
        std::string(
            "/Width 8 /Height 1 /ColorSpace /G /Filter /CCF /DecodeParms << /K -1 /BlackIs1 ") +
            flag + " >>",
        rows)));
    EXPECT_EQ(png.pixels, Bytes(24, 0)) << flag;
  }
  // A filter in front of the fax filter is undone first.
  png = pixels_of(decode(build_image("/Width 8 /Height 1 /ColorSpace /G /Filter [/FlateDecode "
                                     "/CCITTFaxDecode] /DecodeParms [null << /K -1 >>]",
                                     test::deflate(rows))));
  EXPECT_EQ(png.pixels, Bytes(24, 255));
  // With two filters in front, each gets its own parameters: here the predictor
  // belongs to the Flate filter, not to the hexadecimal one before it. The fax
  // data (a horizontal-mode black row and a V0 row) stored with TIFF predictor 2.
  const Bytes predicted = {0x26, 0xA2 - 0x26, 0xE0 - 0xA2};
  png = pixels_of(decode(
      build_image("/Width 8 /Height 2 /ColorSpace /G /Filter [/ASCIIHexDecode /FlateDecode /CCF] "
                  "/DecodeParms [null << /Predictor 2 /Columns 3 >> << /K -1 >>]",
                  as_bytes(test::to_hex(test::deflate(predicted)) + ">"))));
  EXPECT_EQ(png.pixels, Bytes(48, 0));
}

TEST(ImagePipeline, HostileFaxParametersCostOnlyTheRowsShown) {
  // Ten bytes of fax data claiming a huge picture: refused before decoding.
  const Bytes data(10, 0xFF);
  ImageWork huge;
  ImageContext context;
  context.work = &huge;
  EXPECT_FALSE(decode(build_image("/Width 100000 /Height 100000 /Filter /CCITTFaxDecode "
                                  "/DecodeParms << /K -1 /Rows 200000 /Columns 1000000 >>",
                                  data),
                      context));
  EXPECT_EQ(huge.fax_rows, 0u);
  // Rows past the picture's 50 are never decoded, however many /Rows claims.
  ImageWork shown;
  context.work = &shown;
  const std::optional<EncodedImage> image =
      decode(build_image("/Width 1000 /Height 50 /ColorSpace /G /Filter /CCITTFaxDecode "
                         "/DecodeParms << /K -1 /Rows 200000 /Columns 1000000 >>",
                         data),
             context);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1000u);
  EXPECT_EQ(shown.fax_rows, 50u);
}

TEST(ImagePipeline, Jbig2ImagesThroughTheirAdapter) {
  // A page of 4 × 2 set pixels: its page information segment with default
  // pixel 1, then the end of the page.
  const Bytes page = {0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19, 0, 0, 0,  4, 0, 0, 0, 2, 0, 0,
                      0, 0, 0, 0, 0,  0, 4, 0, 0, 0, 0,  0, 1, 49, 0, 1, 0, 0, 0, 0};
  // Globals that are not a stream are left out.
  DecodedPng png = pixels_of(decode(build_image(
      "/Width 4 /Height 2 /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 5 >>", page)));
  EXPECT_EQ(png.pixels, Bytes(24, 0)); // set pixels are black
  png =
      pixels_of(decode(build_image("/Width 4 /Height 2 /Filter /JBIG2Decode /Decode [1 0]", page)));
  EXPECT_EQ(png.pixels, Bytes(24, 255));
  ImageContext context;
  context.fill_color = Rgb{1, 2, 3};
  png = pixels_of(decode(
      build_image("/Width 4 /Height 2 /Filter /JBIG2Decode /ImageMask true", page), context));
  ASSERT_EQ(png.channels, 4u);
  EXPECT_EQ(Bytes(png.pixels.begin(), png.pixels.begin() + 4), (Bytes{1, 2, 3, 255}));
}

// Without encoding, every route decodes exactly the pictures it decodes with
// it, and what it gives holds the same size and kind but no bytes.
TEST(ImagePipeline, WithoutEncodingTheSamePicturesDecode) {
  const Bytes jbig2_page = {0, 0, 0, 0, 48, 0, 1, 0, 0, 0, 19, 0, 0, 0,  4, 0, 0, 0, 2, 0, 0,
                            0, 0, 0, 0, 0,  0, 4, 0, 0, 0, 0,  0, 1, 49, 0, 1, 0, 0, 0, 0};
  const Bytes jpx = read_fixture("images/jpx/rgb.jp2");
  const Bytes jpeg = read_fixture("images/producers/jpeg_rgb.jpg");
  struct Case {
    const char* entries;
    Bytes data;
    bool decodes;
  };
  const Case cases[] = {
      {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", Bytes(4, 9), true},
      {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", Bytes(4, 9), false},
      {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", Bytes(12, 9), true},
      {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 3", Bytes(4, 9), false},
      // Short data of fewer than eight bits, of 16 bits and of two levels reads as 0.
      {"/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 4", Bytes(1, 9), true},
      {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 16", Bytes(2, 9), true},
      {"/Width 9 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1", Bytes(1, 9), true},
      {"/Width 9 /Height 2 /ImageMask true", Bytes{}, true},
      {"/Width 2 /Height 1 /BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 <0A141E 283C50>]",
       Bytes{0x40}, true},
      {"/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
       to_bytes("not deflate data"), false},
      {"/Width 2 /Height 2 /Filter /CCITTFaxDecode", Bytes(4, 0), false},
      {"/Width 500 /Height 7 /ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg, true},
      {"/Width 5 /Height 7 /Filter [/FlateDecode /DCTDecode]", jpeg, false},
      {"/Width 4 /Height 2 /Filter /JBIG2Decode /ImageMask true", jbig2_page, true},
      {"/Width 4 /Height 2 /Filter /JBIG2Decode", to_bytes("not a segment"), false},
      {"/Width 37 /Height 23 /Filter /JPXDecode", jpx, true},
      {"/Width 37 /Height 23 /Filter /JPXDecode", Bytes(jpx.begin(), jpx.end() - 40), false},
  };
  ImageContext bare;
  bare.encode = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const BuiltImage built = build_image(c.entries, c.data);
    const std::optional<EncodedImage> full = decode(built);
    const std::optional<EncodedImage> record = decode(built, bare);
    ASSERT_EQ(full.has_value(), c.decodes);
    ASSERT_EQ(record.has_value(), c.decodes);
    if (!c.decodes) continue;
    EXPECT_FALSE(full->bytes.empty());
    EXPECT_TRUE(record->bytes.empty());
    EXPECT_EQ(record->kind, full->kind);
    EXPECT_EQ(record->width, full->width);
    EXPECT_EQ(record->height, full->height);
  }
}

// ---------------------------------------------------------------------------
// Soft masks.

// An RGB image with a grey soft mask (object 11) of the given size and data.
BuiltImage masked_image(std::uint32_t w, std::uint32_t h, std::uint32_t mw, std::uint32_t mh,
                        const Bytes& mask, std::string mask_entries = "/BitsPerComponent 8") {
  Bytes rgb(std::size_t{w} * h * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = static_cast<std::uint8_t>(i / 3 % 251);
  return build_image("/Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 11 0 R",
                     rgb,
                     [&](PdfBuilder& pdf) {
                       pdf.stream(11,
                                  "/Type /XObject /Subtype /Image /Width " + std::to_string(mw) +
                                      " /Height " + std::to_string(mh) +
                                      " /ColorSpace /DeviceGray " + mask_entries,
                                  mask, {.flate = true});
                     },
                     {.flate = true});
}

Bytes ramp(std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::uint8_t>(i * 7 % 256);
  return out;
}

TEST(SoftMask, MaskAndImageComeToOneSize) {
  struct Case {
    std::uint32_t w, h, mw, mh, out_w, out_h;
  };
  const Case cases[] = {{100, 100, 50, 50, 100, 100},
                        {50, 50, 100, 100, 100, 100},
                        {100, 50, 50, 100, 100, 100},
                        {30, 20, 30, 20, 30, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 1000 + c.mw);
    const Bytes mask = ramp(std::size_t{c.mw} * c.mh);
    const DecodedPng png = pixels_of(decode(masked_image(c.w, c.h, c.mw, c.mh, mask)));
    ASSERT_EQ(png.channels, 4u);
    ASSERT_EQ(png.width, c.out_w);
    ASSERT_EQ(png.height, c.out_h);
    for (std::uint32_t y = 0; y < c.out_h; ++y) {
      for (std::uint32_t x = 0; x < c.out_w; ++x) {
        const std::size_t p = 4 * (std::size_t{y} * c.out_w + x);
        const std::size_t mx = std::size_t{x} * c.mw / c.out_w,
                          my = std::size_t{y} * c.mh / c.out_h;
        ASSERT_EQ(png.pixels[p + 3], mask[my * c.mw + mx]) << x << "," << y;
        const std::size_t ix = std::size_t{x} * c.w / c.out_w, iy = std::size_t{y} * c.h / c.out_h;
        ASSERT_EQ(png.pixels[p], (iy * c.w + ix) % 251) << x << "," << y;
      }
    }
  }
}

TEST(SoftMask, ShortDataDecodeArraysAndChannels) {
  // An 8-bit mask whose data ends early is opaque there; a 4-bit one transparent.
  DecodedPng png = pixels_of(decode(masked_image(2, 2, 2, 2, Bytes{10, 20})));
  EXPECT_EQ(png.pixels[3], 10);
  EXPECT_EQ(png.pixels[15], 255);
  png = pixels_of(decode(masked_image(2, 2, 2, 2, Bytes{0xAB}, "/BitsPerComponent 4")));
  EXPECT_EQ(png.pixels[3], 0xAA);
  EXPECT_EQ(png.pixels[7], 0xBB);
  EXPECT_EQ(png.pixels[15], 0);
  // /Decode [1 0] inverts the mask; names do not.
  png = pixels_of(decode(masked_image(1, 1, 1, 1, Bytes{10}, "/BitsPerComponent 8 /Decode [1 0]")));
  EXPECT_EQ(png.pixels[3], 245);
  png =
      pixels_of(decode(masked_image(1, 1, 1, 1, Bytes{10}, "/BitsPerComponent 8 /Decode [/a /b]")));
  EXPECT_EQ(png.pixels[3], 10);
  // An RGB mask uses the first of its three samples.
  png = pixels_of(decode(masked_image(2, 1, 2, 1, Bytes{7, 8, 9, 17, 18, 19},
                                      "/BitsPerComponent 8 /ColorSpace /DeviceRGB")));
  EXPECT_EQ(png.pixels[3], 7);
  EXPECT_EQ(png.pixels[7], 17);
  // A mask that is not a stream leaves the image opaque RGB.
  const BuiltImage built =
      build_image("/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 11 0 R",
                  Bytes{1, 2, 3}, [](PdfBuilder& pdf) { pdf.object(11, "<< /Width 1 >>"); });
  EXPECT_EQ(pixels_of(decode(built)).channels, 3u);
}

// A JPEG image (the producer fixture, 38 × 26) with a soft mask (object 11).
BuiltImage masked_jpeg(const char* jpeg_file, const Bytes& mask, std::uint32_t mw = 38,
                       std::uint32_t mh = 26) {
  return build_image(
      "/Width 38 /Height 26 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode "
      "/SMask 11 0 R",
      read_fixture(std::string("images/producers/") + jpeg_file), [&](PdfBuilder& pdf) {
        pdf.stream(11,
                   "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Width " +
                       std::to_string(mw) + " /Height " + std::to_string(mh),
                   mask);
      });
}

TEST(SoftMask, JpegWithSoftMask) {
  // A fully opaque mask keeps the JPEG as stored.
  std::optional<EncodedImage> image = decode(masked_jpeg("jpeg_rgb.jpg", Bytes(38 * 26, 255)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, ImageKind::Jpeg);
  EXPECT_EQ(image->bytes, read_fixture("images/producers/jpeg_rgb.jpg"));
  // A half-transparent mask gives an RGBA PNG of the JPEG's own size; grey
  // JPEGs too.
  for (const char* file : {"jpeg_rgb.jpg", "jpeg_gray.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes mask = ramp(19 * 13);
    const DecodedPng png = pixels_of(decode(masked_jpeg(file, mask, 19, 13)));
    ASSERT_EQ(png.channels, 4u);
    EXPECT_EQ(png.width, 38u);
    EXPECT_EQ(png.height, 26u);
    EXPECT_EQ(png.pixels[3], mask[0]);
    EXPECT_EQ(png.pixels[4 * (38 * 25 + 37) + 3], mask[19 * 12 + 18]);
  }
  // A CMYK JPEG keeps its mask out.
  image = decode(masked_jpeg("jpeg_cmyk.jpg", Bytes(38 * 26, 128)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, ImageKind::Jpeg);
}

TEST(SoftMask, AverageColourOfSmallImages) {
  BuiltImage built = build_image("/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                                 Bytes{255, 0, 0, 0, 0, 0});
  EXPECT_EQ(image_average_color(built.file, built.image), (Rgb{127, 0, 0}));
  built = build_image("/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8",
                      Bytes(64 * 64, 90));
  EXPECT_EQ(image_average_color(built.file, built.image), (Rgb{90, 90, 90}));
  built = build_image("/Width 65 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8",
                      Bytes(65 * 64, 90));
  EXPECT_FALSE(image_average_color(built.file, built.image));
  built = build_image("/Width 38 /Height 26 /Filter /DCTDecode",
                      read_fixture("images/producers/jpeg_rgb.jpg"));
  EXPECT_FALSE(image_average_color(built.file, built.image));
}

// ---------------------------------------------------------------------------
// Hostile images fail alone and quickly.

TEST(ImagePipeline, BombsAndOversizedImagesFailWithinTheirCaps) {
  // 64 MiB of zeros: the filters may decode little more than the picture needs.
  const Bytes bomb = test::deflate(Bytes(64u << 20, 0), 9);
  ImageWork work;
  ImageContext context;
  context.work = &work;
  EXPECT_FALSE(decode(build_image("/Width 1000 /Height 1000 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8 /Filter /FlateDecode",
                                  bomb),
                      context));
  EXPECT_GE(work.decode_limit, 1000u * 1000);
  EXPECT_LE(work.decode_limit, 2u * 1000 * 1000 + (1u << 20));
  // 10^10 pixels: refused before anything of that size is read or allocated.
  work = {};
  EXPECT_FALSE(decode(build_image("/Width 100000 /Height 100000 /ColorSpace /DeviceRGB "
                                  "/BitsPerComponent 1",
                                  Bytes(16, 0)),
                      context));
  EXPECT_FALSE(decode(build_image("/Width 100000 /Height 100000 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 16",
                                  Bytes(16, 0)),
                      context));
  // 25 million pixels of 32 colorants: more samples than four per pixel of the cap.
  std::string names;
  for (int i = 0; i < 32; ++i)
    names += "/C" + std::to_string(i) + " ";
  EXPECT_FALSE(decode(build_image("/Width 5000 /Height 5000 /BitsPerComponent 1 /ColorSpace "
                                  "[/DeviceN [" +
                                      names + "] /DeviceRGB << >>]",
                                  Bytes(16, 0)),
                      context));
  EXPECT_EQ(work.decode_limit, 0u);
  // A huge soft mask is dropped unread, the image stays.
  const DecodedPng png =
      pixels_of(decode(masked_image(2, 2, 100000, 100000, Bytes(8, 0)), context));
  EXPECT_EQ(png.channels, 3u);
  EXPECT_EQ(work.mask_pixels, 0u);
  EXPECT_LT(work.decode_limit, 2u << 20); // the small picture's own data
}

// The pixel cap counts pixels, not samples: a CMYK picture of 25 million pixels
// (100 million samples) decodes.
TEST(ImagePipeline, ColourImagesUpToThePixelCapDecode) {
  const std::uint32_t width = 5001, height = 5000;
  const Bytes zeros(std::size_t{(width * 4 + 7) / 8} * height, 0);
  const std::optional<EncodedImage> image =
      decode(build_image("/Width 5001 /Height 5000 /ColorSpace /DeviceCMYK /BitsPerComponent 1 "
                         "/Filter /FlateDecode",
                         test::deflate(zeros)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, width);
  EXPECT_EQ(image->height, height);
}

// ---------------------------------------------------------------------------
// The shared corpus, when present: every image of the image folders is decoded
// (under the sanitizers in CI) without a crash; JBIG2 images must decode.

TEST(ImageCorpus, ImageFoldersDecode) {
  // The corpus lies beside the checkout (a worktree sits one folder deeper).
  const std::filesystem::path source = std::filesystem::path(TOLVEX_FIXTURES_DIR) / "../..";
  std::filesystem::path root = source / "../shared/corpus";
  if (!std::filesystem::exists(root)) root = source / "../../shared/corpus";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no corpus";
  int decoded = 0;
  for (const char* folder : {"images-softmask", "images-ccitt", "images-jpx", "images-jbig2"}) {
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      SCOPED_TRACE(entry.path().string());
      Result<PdfFile> file = PdfFile::load(entry.path().string());
      if (!file) continue;
      for (const std::uint32_t n : file->object_numbers()) {
        const std::optional<Stream> stream = resolve_stream(*file, Object::reference(n, 0));
        if (!stream || dict_get_name(*file, stream->dictionary, "Subtype") != "Image") continue;
        const std::optional<EncodedImage> image = decode_image_xobject(*file, *stream);
        if (std::string_view(folder) == "images-jbig2" &&
            has_filter(*file, stream->dictionary, "JBIG2Decode")) {
          EXPECT_TRUE(image.has_value()) << "object " << n;
        }
        if (image) ++decoded;
      }
    }
  }
  EXPECT_GT(decoded, 0);
}

} // namespace
} // namespace tolvex
