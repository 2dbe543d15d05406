// Soft masks, RGBA pictures and the average colour of small images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/geometry.h"
#include "core/cos.h"
#include "image/encoded_image.h"
#include "image/image.h"

namespace tolvex {

class PdfFile;

// The alpha plane of a soft-mask image: `channels` (1 or 3) samples per pixel,
// of which the first is the opacity (255 opaque). Never empty.
struct SoftMask {
  Bytes samples;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned channels = 1;
};

// The /SMask of an image, read into an alpha plane; nothing when there is none
// or it cannot be read.
std::optional<SoftMask> read_soft_mask(const PdfFile& file, const Stream& image,
                                       std::uint32_t image_width, std::uint32_t image_height);

// A JPEG image with a soft mask as an RGBA PNG; nothing when the mask is
// missing or fully opaque, or the JPEG cannot be merged with it (the caller then
// keeps the JPEG as stored).
std::optional<EncodedImage> decode_jpeg_with_smask(const PdfFile& file, const Stream& image,
                                                   ByteView jpeg, std::uint32_t width,
                                                   std::uint32_t height);

// The RGB image and the mask as one RGBA PNG, both brought to a common size
// (nearest sample). Nothing when the PNG cannot be written.
std::optional<EncodedImage> encode_rgba_png(ByteView rgb, std::uint32_t width, std::uint32_t height,
                                            const SoftMask& mask);

// The first sample of each mask pixel, resampled to target_width × target_height
// by the nearest sample; missing samples read as 255.
Bytes resample_alpha(ByteView samples, std::uint32_t width, std::uint32_t height, unsigned channels,
                     std::uint32_t target_width, std::uint32_t target_height);

// RGB pixels with alpha taken from every `stride`-th byte: 4 × pixels bytes.
Bytes interleave_rgb_alpha(ByteView rgb, ByteView alpha, std::size_t stride, std::size_t pixels);

// The mean colour of an image of at most 4096 pixels with directly decodable
// samples; nothing for any other image.
std::optional<Rgb> image_average_color(const PdfFile& file, const Stream& image,
                                       const ImageContext& context = {});

} // namespace tolvex
