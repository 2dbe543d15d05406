/*
 * Turns the decoded bytes of an image into 8-bit RGB in two stages: packed samples are first
 * spread to one byte each, then grey, CMYK, RGB or palette samples become three bytes per pixel.
 * Between the stages chosen components can be inverted in place. Converted buffers are sized from
 * the stated dimensions and start as zeros, so short input leaves a black or zero tail instead of
 * failing. 8-bit data passes the first stage with whatever length it has, which is why the second
 * stage bounds its reads by the sample count as well.
 */
#include "image/samples.h"

#include <algorithm>
#include <cstring>

#include "image/limits.h"

namespace tolvex {

std::optional<std::size_t> unpacked_sample_count(std::size_t size, std::uint32_t width,
                                                 std::uint32_t height, unsigned components,
                                                 unsigned bits) {
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return std::nullopt;
  if (components == 0 || components > 32 || !within_pixel_cap(width, height)) return std::nullopt;
  const std::size_t total = std::size_t{width} * components * height;
  if (total > kMaxImageSamples) return std::nullopt;
  return bits == 8 ? size : total;
}

std::optional<Bytes> unpack_samples(Bytes data, std::uint32_t width, std::uint32_t height,
                                    unsigned components, unsigned bits, bool palette) {
  const std::optional<std::size_t> total =
      unpacked_sample_count(data.size(), width, height, components, bits);
  if (!total) return std::nullopt;
  if (bits == 8) return data;
  const std::size_t row_samples = std::size_t{width} * components;
  Bytes out(*total, 0);
  if (bits == 16) {
    const std::size_t pairs = std::min(*total, data.size() / 2);
    for (std::size_t i = 0; i < pairs; ++i)
      out[i] = data[2 * i];
    return out;
  }
  // Rows are padded to whole bytes: 10 one-bit samples take (10 + 7) / 8 = 2 bytes.
  const std::size_t row_bytes = (row_samples * bits + 7) / 8;
  const unsigned max = (1u << bits) - 1;
  const unsigned per_byte = 8 / bits;
  // Each value's byte, scaled to 0..255 unless it is a palette index.
  std::uint8_t value_byte[16] = {};
  // The division is exact for these depths: with 2 bits max is 3, so 1 becomes 85 and 2 becomes
  // 170.
  for (unsigned v = 0; v <= max; ++v)
    value_byte[v] = static_cast<std::uint8_t>(palette ? v : v * 255 / max);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t start = y * row_bytes;
    if (start >= data.size()) break;
    const std::size_t available = std::min(row_bytes, data.size() - start);
    // Padding bits would count as samples, 16 for the 10 above, so the row length caps them.
    const std::size_t samples = std::min(row_samples, available * per_byte);
    std::uint8_t* row = out.data() + y * row_samples;
    const std::uint8_t* in = data.data() + start;
    // Samples from the most significant bits of each byte down.
    for (std::size_t i = 0; i < samples; ++in) {
      const unsigned byte = *in;
      for (unsigned shift = 8 - bits;; shift -= bits) {
        row[i++] = value_byte[(byte >> shift) & max];
        // Leaving at shift 0 comes before the subtraction, which would wrap the unsigned shift
        // around.
        if (shift == 0 || i == samples) break;
      }
    }
  }
  return out;
}

void invert_components(std::span<std::uint8_t> samples, unsigned components,
                       std::span<const bool> invert, std::uint8_t max_value) {
  if (components == 0) return;
  for (unsigned c = 0; c < components && c < invert.size(); ++c) {
    if (!invert[c]) continue;
    for (std::size_t i = c; i < samples.size(); i += components) {
      // A sample above max_value counts as max_value, so 20 with a maximum of 15 gives 0 and does
      // not wrap.
      samples[i] = static_cast<std::uint8_t>(max_value - std::min(max_value, samples[i]));
    }
  }
}

Bytes components_to_rgb(ByteView samples, std::size_t pixels, unsigned components) {
  if (components == 1) return gray_to_rgb(samples, pixels);
  Bytes out(3 * pixels, 0);
  if (components == 4) {
    const std::size_t n = std::min(pixels, samples.size() / 4);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* s = samples.data() + 4 * i;
      out[3 * i] = cmyk_channel(s[0], s[3]);
      out[3 * i + 1] = cmyk_channel(s[1], s[3]);
      out[3 * i + 2] = cmyk_channel(s[2], s[3]);
    }
    return out;
  }
  const std::size_t n = std::min(samples.size(), out.size());
  if (n > 0) std::memcpy(out.data(), samples.data(), n);
  return out;
}

Bytes expand_palette(ByteView samples, std::size_t pixels, ByteView palette) {
  Bytes out(3 * pixels, 0);
  const std::size_t n = std::min(pixels, samples.size());
  // A trailing partial triple is no entry: 10 bytes hold 3 entries, and index 3 stays black.
  const std::size_t entries = palette.size() / 3;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t index = samples[i];
    if (index < entries) std::memcpy(out.data() + 3 * i, palette.data() + 3 * index, 3);
  }
  return out;
}

Bytes gray_to_rgb(ByteView gray, std::size_t pixels) {
  Bytes out(3 * pixels, 0);
  const std::size_t n = std::min(pixels, gray.size());
  for (std::size_t i = 0; i < n; ++i) {
    out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = gray[i];
  }
  return out;
}

} // namespace tolvex
