// The PNG writer through which every decoded picture leaves the image code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/geometry.h"

namespace tolvex {

// Writes a PNG file of 8-bit RGB (3 bytes per pixel) or RGBA (4 bytes per pixel)
// pixels, rows from the top, exactly width × height × bytes_per_pixel of them:
// signature, IHDR, one IDAT holding the zlib stream (level 6, no row filters)
// and IEND. Nothing when the arguments do not describe the pixels or when
// compression fails: a PNG without image data is never written.
std::optional<Bytes> encode_png(std::uint32_t width, std::uint32_t height, unsigned bytes_per_pixel,
                                ByteView pixels);

// Writes a PNG of one bit per pixel from packed rows of ceil(width / 8) bytes,
// the most significant bit first: without `paint` a greyscale picture, 0 black
// and 1 white; with it a two-entry palette where 0 is that colour and 1 the
// same colour transparent. One-bit image data has this layout already, so fax
// pages and image masks go to the PNG without being unpacked, in a
// twenty-fourth of the room an RGB picture takes.
std::optional<Bytes> encode_bilevel_png(std::uint32_t width, std::uint32_t height, ByteView rows,
                                        std::optional<Rgb> paint);

// Appends one chunk: length, four-byte type, data and the CRC-32 of type and data.
void write_png_chunk(Bytes& out, std::string_view type, ByteView data);

} // namespace tolvex
