// Size limits shared by the image pipeline, the codec adapters and the colour
// spaces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex {

// The largest picture any image path builds a buffer for: unpacked samples,
// RGB and RGBA pixels, resampled masks and the output of the outside decoders.
// A larger image counts as failed before anything of its size is allocated.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

// The most unpacked samples of one picture: four per pixel of the pixel cap, as
// many bytes as its RGBA output. Only spaces of more than four components
// (DeviceN) reach it before the pixel cap.
inline constexpr std::uint64_t kMaxImageSamples = 4 * kMaxImagePixels;

// The longest side of an image; longer ones count as failed.
inline constexpr std::uint32_t kMaxImageSide = 100'000;
// Fax data decodes to rows of at most this many columns, and at most this many
// rows.
inline constexpr std::uint32_t kMaxFaxColumns = 1'000'000;
inline constexpr std::uint32_t kMaxFaxRows = 200'000;
// Memory one JPEG decode may use inside the decoder.
inline constexpr long kJpegMemoryLimit = 160'000'000;
// Above this many pixels a masked JPEG is not decoded, and image and mask are
// brought to the image's size instead of the larger common size.
inline constexpr std::uint64_t kMaxMaskedPixels = 40'000'000;
// Images averaged into one colour (for tiling patterns) have at most this many
// pixels.
inline constexpr std::uint64_t kMaxAveragedPixels = 4096;
// Everything one JBIG2 decode allocates, freed or not (codecs.cpp says why).
inline constexpr std::size_t kJbig2AllocationBudget = kMaxImagePixels / 2;
// Distinct pixels whose colour a conversion through a tint transform or Lab
// remembers.
inline constexpr std::size_t kRememberedPixelColors = 65536;

// True when width × height stays within kMaxImagePixels (both at least 1).
constexpr bool within_pixel_cap(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImagePixels && height <= kMaxImagePixels / width;
}

// Colour spaces nest (Indexed over a named space over ICCBased …) at most this
// deep; a resource that names itself ends here.
inline constexpr unsigned kMaxColorSpaceDepth = 4;
// The most colorants of a DeviceN space; with more, or without a list of names,
// it counts as one colorant, like a Separation space.
inline constexpr std::size_t kMaxColorants = 32;
// The most bytes of a palette stream decoded (256 entries of at most 32
// components each fit well within it).
inline constexpr std::size_t kMaxPaletteBytes = std::size_t{64} << 10;

} // namespace tolvex
