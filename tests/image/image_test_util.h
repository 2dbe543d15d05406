// Helpers shared by the image suites: fixture files and PBM pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <zlib.h>

#include "base/bytes.h"

namespace tolvex {

inline std::string fixture_path(std::string_view relative) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/" + std::string(relative);
}

// A missing file fails the running test through EXPECT_TRUE, but the test goes on with empty
// bytes, so callers that index into the result need their own size check.
inline Bytes read_fixture(std::string_view relative) {
  auto data = read_whole_file(fixture_path(relative));
  EXPECT_TRUE(data.has_value()) << relative;
  return data ? *data : Bytes{};
}

// A binary PBM (P4) picture: rows of ceil(width / 8) bytes, a 1 bit is black.
struct Pbm {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The raster as stored, padding bits included: a row 203 pixels wide takes 26 bytes, whose last
  // 5 bits belong to no pixel.
  Bytes bits;
};

// An unreadable file gives a 0 x 0 picture and reports no failure itself, so callers have to check
// the size. The "P4" mark is not compared, and only spaces and newlines may stand before each
// number.
inline Pbm read_pbm(const std::string& path) {
  Pbm pbm;
  auto data = read_whole_file(path);
  if (!data) return pbm;
  std::size_t pos = 2; // after "P4"
  // Leaves `pos` on the byte after the last digit, which is why one more step below reaches the
  // raster.
  auto number = [&]() {
    while (pos < data->size() && ((*data)[pos] == ' ' || (*data)[pos] == '\n'))
      ++pos;
    std::uint32_t value = 0;
    while (pos < data->size() && (*data)[pos] >= '0' && (*data)[pos] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>((*data)[pos++] - '0');
    }
    return value;
  };
  pbm.width = number();
  pbm.height = number();
  ++pos; // the single white-space byte before the raster
  pbm.bits.assign(data->begin() + static_cast<std::ptrdiff_t>(pos), data->end());
  return pbm;
}

// A PNG as this library writes it (8-bit RGB or RGBA, or one bit per pixel grey
// or with a two-entry palette; filter 0), read back as RGB or RGBA pixels.
struct DecodedPng {
  bool ok = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned channels = 0; // of `pixels`: 3 or 4
  unsigned bit_depth = 0;
  unsigned color_type = 0;
  Bytes pixels;
  int idat_chunks = 0;
};

// Big-endian, as PNG stores its integers; at() throws when the four bytes run past the end.
inline std::uint32_t png_u32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
         (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}

// Each early return leaves `ok` false, though other fields may already be filled in, so check `ok`
// first.
inline DecodedPng read_png(const Bytes& png) {
  DecodedPng out;
  // 8 signature bytes plus a whole IHDR chunk: 12 bytes of framing around 13 of data.
  if (png.size() < 8 + 25) return out;
  Bytes compressed, palette, alpha;
  std::size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const std::uint32_t length = png_u32(png, pos);
    const std::string type(png.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                           png.begin() + static_cast<std::ptrdiff_t>(pos + 8));
    // Must precede the CRC and the copies below, which trust `length`.
    if (pos + 12 + length > png.size()) return out;
    const std::uint8_t* data = png.data() + pos + 8;
    // The CRC covers the type and the data but not the length field, hence the start at pos + 4
    // and length + 4 bytes.
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + pos + 4, length + 4);
    if (crc != png_u32(png, pos + 8 + length)) return out;
    if (type == "IHDR") {
      out.width = png_u32(png, pos + 8);
      out.height = png_u32(png, pos + 12);
      out.bit_depth = data[8];
      out.color_type = data[9];
    } else if (type == "PLTE") {
      palette.assign(data, data + length);
    } else if (type == "tRNS") {
      alpha.assign(data, data + length);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      compressed.insert(compressed.end(), data, data + length);
      ++out.idat_chunks;
    }
    pos += 12 + length;
  }
  // Bytes per row as stored, and the channels of the pixels handed back.
  std::size_t row = 0;
  if (out.bit_depth == 8 && (out.color_type == 2 || out.color_type == 6)) {
    out.channels = out.color_type == 6 ? 4 : 3;
    row = std::size_t{out.width} * out.channels;
  } else if (out.bit_depth == 1 && (out.color_type == 0 || out.color_type == 3)) {
    out.channels = out.color_type == 3 ? 4 : 3;
    row = (std::size_t{out.width} + 7) / 8;
    // Exactly two RGB entries and two alphas, so that a one-bit sample can index both tables
    // below.
    if (out.color_type == 3 && (palette.size() != 6 || alpha.size() != 2)) return out;
  } else {
    return out;
  }
  // Each row has a filter byte in front: 5 x 3 RGB pixels take (15 + 1) * 3 = 48 bytes.
  Bytes raw((row + 1) * out.height);
  uLongf raw_size = raw.size();
  // Too much data makes uncompress fail; too little shows in `raw_size`, which it sets to the
  // bytes written.
  if (uncompress(raw.data(), &raw_size, compressed.data(), compressed.size()) != Z_OK ||
      raw_size != raw.size()) {
    return out;
  }
  out.pixels.reserve(std::size_t{out.width} * out.channels * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    if (raw[y * (row + 1)] != 0) return out;
    const auto start = raw.begin() + static_cast<std::ptrdiff_t>(y * (row + 1) + 1);
    if (out.bit_depth == 8) {
      out.pixels.insert(out.pixels.end(), start, start + static_cast<std::ptrdiff_t>(row));
      continue;
    }
    for (std::uint32_t x = 0; x < out.width; ++x) {
      // The leftmost pixel is the highest bit: x = 9 reads bit 6 of byte 1.
      const unsigned bit = (start[x / 8] >> (7 - x % 8)) & 1;
      if (out.color_type == 0) {
        out.pixels.insert(out.pixels.end(), 3, static_cast<std::uint8_t>(bit ? 255 : 0));
      } else {
        out.pixels.insert(out.pixels.end(), palette.begin() + 3 * bit,
                          palette.begin() + 3 * bit + 3);
        out.pixels.push_back(alpha[bit]);
      }
    }
  }
  out.ok = true;
  return out;
}

} // namespace tolvex
