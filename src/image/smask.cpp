/*
 * Merges the soft mask of an image with its RGB pixels into an RGBA PNG, and separately averages
 * the colour of small images. For a JPEG the mask is read first, and the picture is decoded only
 * if the mask has some transparency; both are then brought to one size and interleaved. Colour and
 * alpha are resampled with the same row and column formula, so they stay aligned. Failure to read
 * or decode an input gives nothing, while samples missing from a buffer during merging become
 * black or opaque.
 */
#include "image/smask.h"

#include <algorithm>
#include <vector>

#include "core/file.h"
#include "core/filters.h"
#include "image/codecs.h"
#include "image/limits.h"
#include "image/png.h"
#include "image/samples.h"

namespace tolvex {
namespace {

// Takes the signed value from the dictionary, so a negative depth fails here before callers cast
// it to unsigned.
bool valid_bits(std::int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// The source column of each target column under nearest-sample resampling:
// min(width − 1, x × width / target_width).
std::vector<std::uint32_t> source_columns(std::uint32_t width, std::uint32_t target_width) {
  std::vector<std::uint32_t> columns(target_width);
  for (std::uint32_t x = 0; x < target_width; ++x) {
    // Width 3 to target 5 gives columns 0, 0, 1, 1, 2. The product is formed in 64 bits so that it
    // cannot overflow, and width must be at least 1, since width − 1 would wrap for 0.
    columns[x] = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(width - 1, std::uint64_t{x} * width / target_width));
  }
  return columns;
}

// Nearest-sample resampling of RGB pixels; samples past the buffer read as 0.
Bytes resample_rgb(ByteView rgb, std::uint32_t width, std::uint32_t height,
                   std::uint32_t target_width, std::uint32_t target_height) {
  Bytes out(std::size_t{target_width} * target_height * 3, 0);
  const std::vector<std::uint32_t> columns = source_columns(width, target_width);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < target_height; ++y) {
    const std::uint64_t sy =
        std::min<std::uint64_t>(height - 1, std::uint64_t{height} * y / target_height);
    for (std::uint32_t x = 0; x < target_width; ++x, at += 3) {
      const std::size_t from = static_cast<std::size_t>((sy * width + columns[x]) * 3);
      // A pixel is copied only when all three of its bytes exist; a partial one stays black.
      if (from + 3 <= rgb.size()) std::copy_n(rgb.data() + from, 3, out.data() + at);
    }
  }
  return out;
}

std::optional<EncodedImage> rgba_image(std::uint32_t width, std::uint32_t height,
                                       const Bytes& rgba) {
  std::optional<Bytes> png = encode_png(width, height, 4, rgba);
  if (!png) return std::nullopt;
  return EncodedImage{std::move(*png), width, height, ImageKind::Png};
}

std::optional<Bytes> decoded(const PdfFile& file, const Stream& stream) {
  Result<Bytes> data = decode_stream_data(file, stream);
  if (!data) return std::nullopt;
  return std::move(*data);
}

} // namespace

// Either path below fills the same plane. For a JPEG mask the size and channel count come from the
// decoded JPEG and replace the dictionary's, yet the dictionary's values must still pass the range
// check.
std::optional<SoftMask> read_soft_mask(const PdfFile& file, const Stream& image,
                                       std::uint32_t image_width, std::uint32_t image_height) {
  const Object* entry = image.dictionary.get("SMask");
  if (entry == nullptr) return std::nullopt;
  const std::optional<Stream> mask = resolve_stream(file, *entry);
  if (!mask) return std::nullopt;
  const Dictionary& dict = mask->dictionary;
  // A mask without its own size takes that of the image. An image size too large for a signed
  // 32-bit value turns negative in the cast and is refused by the check below.
  const std::int32_t width =
      dict_get_int(file, dict, "Width").value_or(static_cast<std::int32_t>(image_width));
  const std::int32_t height =
      dict_get_int(file, dict, "Height").value_or(static_cast<std::int32_t>(image_height));
  const std::int32_t bits = dict_get_int(file, dict, "BitsPerComponent").value_or(8);
  if (width < 1 || height < 1 || !valid_bits(bits)) return std::nullopt;

  SoftMask out;
  out.channels = 1;
  // Only a colour space that resolves to one of these two names gives three channels. Any other
  // leaves one, and for raw data this count also sets how long unpack_samples takes a row to be.
  if (const Object* space = dict.get("ColorSpace")) {
    const std::optional<std::string> name = resolve_name(file, *space);
    if (name && (*name == "RGB" || *name == "DeviceRGB")) out.channels = 3;
  }

  if (has_filter(file, dict, "DCTDecode") || has_filter(file, dict, "DCT")) {
    std::optional<Bytes> jpeg = decoded(file, *mask);
    if (!jpeg) return std::nullopt;
    std::optional<JpegPixels> pixels = decode_jpeg(*jpeg, kMaxImagePixels);
    if (!pixels || pixels->format == JpegFormat::Cmyk) return std::nullopt;
    out.channels = pixels->format == JpegFormat::Rgb ? 3 : 1;
    out.samples = std::move(pixels->pixels);
    out.width = pixels->width;
    out.height = pixels->height;
  } else {
    std::optional<Bytes> data = decoded(file, *mask);
    if (!data) return std::nullopt;
    // Passing false for the palette flag scales the samples, so a one-bit mask gives 0 and 255
    // rather than 0 and 1, which would both be nearly transparent.
    std::optional<Bytes> samples = unpack_samples(
        std::move(*data), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
        out.channels, static_cast<unsigned>(bits), false);
    if (!samples) return std::nullopt;
    out.samples = std::move(*samples);
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
  }
  // 8-bit data keeps its own length through unpack_samples, so an empty stream can get this far;
  // this check keeps the plane from being empty.
  if (out.samples.empty()) return std::nullopt;

  // Only numbers [1 0] invert the mask.
  if (const std::optional<Array> decode = dict_get_array(file, dict, "Decode");
      decode && decode->size() >= 2) {
    const std::optional<double> a = resolve_number(file, decode->at(0));
    const std::optional<double> b = resolve_number(file, decode->at(1));
    if (a && b && *a == 1.0 && *b == 0.0) {
      // The step is the channel count, so only the first sample of each pixel, its opacity, is
      // inverted.
      for (std::size_t i = 0; i < out.samples.size(); i += out.channels) {
        out.samples[i] = static_cast<std::uint8_t>(255 - out.samples[i]);
      }
    }
  }
  return out;
}

Bytes resample_alpha(ByteView samples, std::uint32_t width, std::uint32_t height, unsigned channels,
                     std::uint32_t target_width, std::uint32_t target_height) {
  Bytes out(std::size_t{target_width} * target_height, 255);
  // A mask without pixels gives a fully opaque plane. Without this return, width − 1 and height −
  // 1 would wrap around.
  if (width == 0 || height == 0 || channels == 0) return out;
  const std::vector<std::uint32_t> columns = source_columns(width, target_width);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < target_height; ++y) {
    const std::uint64_t sy =
        std::min<std::uint64_t>(height - 1, std::uint64_t{height} * y / target_height);
    for (std::uint32_t x = 0; x < target_width; ++x, ++at) {
      const std::uint64_t from = (sy * width + columns[x]) * channels;
      if (from < samples.size()) out[at] = samples[static_cast<std::size_t>(from)];
    }
  }
  return out;
}

// The stride lets a mask of several channels serve without a copy: with stride 3, pixel 2 takes
// its alpha from byte 6. Pixels whose colour is cut short turn black, and those past the end of
// the alpha turn opaque.
Bytes interleave_rgb_alpha(ByteView rgb, ByteView alpha, std::size_t stride, std::size_t pixels) {
  Bytes out(4 * pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* p = &out[4 * i];
    if (3 * i + 3 <= rgb.size()) {
      p[0] = rgb[3 * i];
      p[1] = rgb[3 * i + 1];
      p[2] = rgb[3 * i + 2];
    } else {
      p[0] = p[1] = p[2] = 0;
    }
    const std::size_t a = i * stride;
    p[3] = a < alpha.size() ? alpha[a] : 255;
  }
  return out;
}

// Equal sizes are merged directly. Otherwise each axis takes the larger of the two sizes, so that
// neither picture loses detail: an image of 100 × 50 with a mask of 40 × 80 gives 100 × 80. If
// that exceeds the pixel limit, the image keeps its size and only the mask is resampled.
std::optional<EncodedImage> encode_rgba_png(ByteView rgb, std::uint32_t width, std::uint32_t height,
                                            const SoftMask& mask) {
  const std::size_t pixels = std::size_t{width} * height;
  if (width == mask.width && height == mask.height) {
    return rgba_image(width, height,
                      interleave_rgb_alpha(rgb, mask.samples, mask.channels, pixels));
  }
  const std::uint32_t target_width = std::max(width, mask.width);
  const std::uint32_t target_height = std::max(height, mask.height);
  if (std::uint64_t{target_width} * target_height <= kMaxMaskedPixels) {
    const std::size_t target_pixels = std::size_t{target_width} * target_height;
    // Declared outside the branch because rgb is a view that points into it until the pixels are
    // interleaved.
    Bytes resized;
    // When the mask is larger on neither axis, the target is the image's own size and its pixels
    // can be used as they are.
    if (mask.width > width || mask.height > height) {
      resized = resample_rgb(rgb, width, height, target_width, target_height);
      rgb = resized;
    }
    const Bytes alpha = resample_alpha(mask.samples, mask.width, mask.height, mask.channels,
                                       target_width, target_height);
    return rgba_image(target_width, target_height,
                      interleave_rgb_alpha(rgb, alpha, 1, target_pixels));
  }
  // Too large together: the mask comes to the image's size.
  const Bytes alpha =
      resample_alpha(mask.samples, mask.width, mask.height, mask.channels, width, height);
  return rgba_image(width, height, interleave_rgb_alpha(rgb, alpha, 1, pixels));
}

// The width and height given here serve only as defaults for the mask's size; the picture's size
// is the one the decoder reports.
std::optional<EncodedImage> decode_jpeg_with_smask(const PdfFile& file, const Stream& image,
                                                   ByteView jpeg, std::uint32_t width,
                                                   std::uint32_t height) {
  const std::optional<SoftMask> mask = read_soft_mask(file, image, width, height);
  if (!mask) return std::nullopt;
  // A mask of 255 throughout would change nothing, so the JPEG is not decoded for it.
  if (std::all_of(mask->samples.begin(), mask->samples.end(),
                  [](std::uint8_t a) { return a == 255; })) {
    return std::nullopt;
  }
  std::optional<JpegPixels> decoded = decode_jpeg(jpeg, kMaxMaskedPixels);
  if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
  const std::size_t pixels = std::size_t{decoded->width} * decoded->height;
  Bytes rgb;
  switch (decoded->format) {
  case JpegFormat::Rgb:
    // RGB output that is too short is refused here, whereas short grey output is padded with black
    // by gray_to_rgb.
    if (decoded->pixels.size() < 3 * pixels) return std::nullopt;
    rgb = std::move(decoded->pixels);
    break;
  case JpegFormat::Gray: rgb = gray_to_rgb(decoded->pixels, pixels); break;
  case JpegFormat::Cmyk: return std::nullopt;
  }
  return encode_rgba_png(rgb, decoded->width, decoded->height, *mask);
}

std::optional<Rgb> image_average_color(const PdfFile& file, const Stream& image,
                                       const ImageContext& context) {
  const Dictionary& dict = image.dictionary;
  const std::optional<std::string> subtype = dict_get_name(file, dict, "Subtype");
  if (!subtype || *subtype != "Image") return std::nullopt;
  for (const char* filter :
       {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF"}) {
    if (has_filter(file, dict, filter)) return std::nullopt;
  }
  const std::int32_t width = dict_get_int(file, dict, "Width").value_or(0);
  const std::int32_t height = dict_get_int(file, dict, "Height").value_or(0);
  // The product is taken in 64 bits, and both sides are at least 1, so the divisions at the end
  // never divide by zero.
  if (width < 1 || height < 1 ||
      std::int64_t{width} * height > static_cast<std::int64_t>(kMaxAveragedPixels)) {
    return std::nullopt;
  }
  const ColorSpaceInfo space = color_space_info(file, dict, context);
  const std::int32_t bits = dict_get_int(file, dict, "BitsPerComponent").value_or(8);
  if (!valid_bits(bits)) return std::nullopt;
  std::optional<Bytes> data = decoded(file, image);
  if (!data) return std::nullopt;
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  std::optional<Bytes> samples =
      unpack_samples(std::move(*data), w, h, space.components, static_cast<unsigned>(bits),
                     space.palette.has_value());
  const std::size_t pixels = std::size_t{w} * h;
  // Other depths come back padded to full length, but 8-bit data keeps its own, so this is where a
  // short 8-bit image is refused instead of being averaged with black.
  if (!samples || samples->size() < pixels * space.components) return std::nullopt;
  // Palette indices below 8 bits are not scaled, so their highest value is 15 for 4 bits; all
  // other samples reach up to 255.
  const std::uint8_t max_value =
      space.palette && bits < 8 ? static_cast<std::uint8_t>((1u << bits) - 1) : std::uint8_t{255};
  // This has to come before the palette lookup, because it works on indices there and not on
  // colours.
  apply_decode_array(file, dict, *samples, space.components, max_value);
  const Bytes rgb = space.palette ? expand_palette(*samples, pixels, *space.palette)
                                  : samples_to_rgb(*samples, pixels, space, context);
  std::uint64_t sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c)
      sum[c] += rgb[3 * i + static_cast<std::size_t>(c)];
  }
  // The means are truncated: red values 10 and 13 give 23 / 2 = 11.
  return Rgb{static_cast<std::uint8_t>(sum[0] / pixels), static_cast<std::uint8_t>(sum[1] / pixels),
             static_cast<std::uint8_t>(sum[2] / pixels)};
}

} // namespace tolvex
