// Size limits shared by the image pipeline and the codec adapters.
#pragma once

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

// True when width × height stays within kMaxImagePixels (both at least 1).
constexpr bool within_pixel_cap(std::uint64_t width, std::uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImagePixels && height <= kMaxImagePixels / width;
}

} // namespace tolvex
