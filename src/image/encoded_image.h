// A decoded picture as a complete image file in memory.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace tolvex {

enum class ImageKind : std::uint8_t {
  Png = 0,  // a PNG file written by the library
  Jpeg = 1, // the image's JPEG data exactly as it comes out of the filters before DCTDecode
};

// The picture file, its size in pixels and its kind. For Jpeg the size is the
// image dictionary's /Width and /Height; for Png it is the size in the file.
struct EncodedImage {
  Bytes bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageKind kind = ImageKind::Png;
};

} // namespace tolvex
