// Sample buffers of images: unpacking to one byte per sample, decode-array
// inversion and conversion to 8-bit RGB. These know nothing of PDF objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"

namespace tolvex {

// Unpacks `data` (rows of width × components samples of `bits` bits each, rows
// starting on a byte) into one byte per sample. Values of 1, 2 and 4 bits scale
// to 0..255 unless `palette` is set (they stay indices); 16-bit samples keep
// their high byte; 8-bit data is returned as it is. Samples the data does not
// cover are 0. The data is taken by value so that 8-bit samples are not copied. Nothing when `bits`
// is not 1, 2, 4, 8 or 16 or when the buffer would exceed the pixel or sample cap.
std::optional<Bytes> unpack_samples(Bytes data, std::uint32_t width, std::uint32_t height,
                                    unsigned components, unsigned bits, bool palette);

// How many samples unpack_samples gives for `size` bytes of data, without
// unpacking them; nothing when it refuses the parameters.
std::optional<std::size_t> unpacked_sample_count(std::size_t size, std::uint32_t width,
                                                 std::uint32_t height, unsigned components,
                                                 unsigned bits);

// Inverts (max_value − s) every sample of the components whose flag is set.
void invert_components(std::span<std::uint8_t> samples, unsigned components,
                       std::span<const bool> invert, std::uint8_t max_value = 255);

// Grey (1), CMYK (4) or any other count (the first bytes taken as RGB) to RGB:
// 3 × pixels bytes, zero where the samples end early.
Bytes components_to_rgb(ByteView samples, std::size_t pixels, unsigned components);

// Palette indices to RGB; an index whose triple lies beyond the palette is black.
Bytes expand_palette(ByteView samples, std::size_t pixels, ByteView palette);

// Each grey byte repeated as red, green and blue.
Bytes gray_to_rgb(ByteView gray, std::size_t pixels);

// (255 − c)(255 − k) / 255 per channel, truncated.
inline std::uint8_t cmyk_channel(std::uint8_t ink, std::uint8_t black) {
  return static_cast<std::uint8_t>((255 - ink) * (255 - black) / 255);
}

} // namespace tolvex
