/*
 * Builds complete PNG pictures in memory from RGB or RGBA bytes or from packed one-bit rows, with
 * zlib doing the compression and the checksums. Two encoders check the buffer against the
 * dimensions, then pass the bit depth, colour type and extra chunks to one assembler, which
 * appends to a single growing buffer. Small chunks are written whole, but the picture data is
 * compressed straight into that buffer, so its length is patched in afterwards. A size mismatch, a
 * zlib failure or oversized data yields nothing rather than a partial picture.
 */
#include "image/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace tolvex {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// PNG stores integers with the high byte first: 258 is appended as 0, 0, 1, 2.
void put_u32(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Overwrites four bytes that must already exist; at() throws when they do not.
void set_u32(Bytes& out, std::size_t at, std::uint32_t value) {
  out.at(at) = static_cast<std::uint8_t>(value >> 24);
  out.at(at + 1) = static_cast<std::uint8_t>(value >> 16);
  out.at(at + 2) = static_cast<std::uint8_t>(value >> 8);
  out.at(at + 3) = static_cast<std::uint8_t>(value);
}

// Continues from `crc`, so one checksum can span several buffers. Empty input returns it unchanged
// without calling zlib, whose crc32 would answer a null pointer with the initial value and lose
// the bytes already counted.
std::uint32_t crc_of(ByteView bytes, uLong crc) {
  // zlib's crc32 takes at most UINT_MAX bytes per call.
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
    bytes = bytes.subspan(n);
  }
  return static_cast<std::uint32_t>(crc);
}

// Compresses the filtered rows (a 0 filter byte before each row) straight into
// `out`, after its current end. False when zlib fails.
bool deflate_rows(Bytes& out, std::uint32_t height, std::size_t row_size, ByteView pixels) {
  z_stream stream{};
  if (deflateInit(&stream, 6) != Z_OK) return false;

  const std::size_t raw_size = static_cast<std::size_t>(height) * (row_size + 1);
  std::size_t used = out.size();
  // Start with room for a well-compressed picture; grow when it does not fit.
  out.resize(used + std::max<std::size_t>(4096, raw_size / 8));

  Bytes staging;
  // The capacity holds at least one filtered row, so each pass makes progress however wide the
  // picture is. With 3,000-byte rows and a capacity of 262,144, a pass takes 87 rows (87 × 3,001 =
  // 261,087).
  staging.reserve(std::max<std::size_t>(row_size + 1, 1u << 18));
  std::size_t next_row = 0;
  bool ok = true;
  while (ok) {
    staging.clear();
    while (next_row < height && staging.size() + row_size + 1 <= staging.capacity()) {
      staging.push_back(0);
      const std::uint8_t* row = pixels.data() + next_row * row_size;
      staging.insert(staging.end(), row, row + row_size);
      ++next_row;
    }
    const int flush = next_row == height ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = staging.data();
    stream.avail_in = static_cast<uInt>(staging.size());
    int status = Z_OK;
    do {
      // `used` counts the bytes written, while out.size() includes spare room. Growing may move
      // the buffer, so next_out is set again on every turn.
      if (used == out.size()) out.resize(out.size() + std::max<std::size_t>(4096, out.size() / 2));
      const std::size_t room = std::min<std::size_t>(out.size() - used, 1u << 30);
      stream.next_out = out.data() + used;
      stream.avail_out = static_cast<uInt>(room);
      status = deflate(&stream, flush);
      used += room - stream.avail_out;
      if (status == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
    } while (stream.avail_in > 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&stream);
  // Drops the unused room, so the caller can take the compressed size from out.size().
  out.resize(used);
  return ok;
}

} // namespace

// The length counts only the data, whereas the checksum covers type and data. `data` must not
// point into `out`, which may move as it grows.
void write_png_chunk(Bytes& out, std::string_view type, ByteView data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const ByteView type_bytes = as_bytes(type.substr(0, 4));
  out.insert(out.end(), type_bytes.begin(), type_bytes.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, crc_of(data, crc_of(type_bytes, crc32(0, nullptr, 0))));
}

namespace {

// Signature, IHDR, the chunks in `extra` (type and data), one IDAT holding the
// rows and IEND.
std::optional<Bytes> write_png(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                               std::uint8_t color_type, std::size_t row_size, ByteView rows,
                               std::initializer_list<std::pair<std::string_view, ByteView>> extra) {
  Bytes out(kSignature.begin(), kSignature.end());
  // The last three bytes stay 0: deflate compression, the standard filter method and no
  // interlacing.
  std::array<std::uint8_t, 13> header{};
  Bytes fields;
  put_u32(fields, width);
  put_u32(fields, height);
  std::copy(fields.begin(), fields.end(), header.begin());
  header[8] = bit_depth;
  header[9] = color_type;
  write_png_chunk(out, "IHDR", header);
  for (const auto& [type, data] : extra)
    write_png_chunk(out, type, data);

  // IDAT: length and type first, the stream compressed in place behind them.
  const std::size_t idat_start = out.size();
  put_u32(out, 0);
  out.insert(out.end(), {'I', 'D', 'A', 'T'});
  if (!deflate_rows(out, height, row_size, rows)) return std::nullopt;
  // The 8 bytes taken off are the length and type fields.
  const std::size_t data_size = out.size() - idat_start - 8;
  if (data_size > 0x7FFFFFFF) return std::nullopt; // a chunk holds at most 2^31 - 1 bytes
  set_u32(out, idat_start, static_cast<std::uint32_t>(data_size));
  put_u32(out, crc_of(ByteView(out).subspan(idat_start + 4), crc32(0, nullptr, 0)));

  write_png_chunk(out, "IEND", {});
  return out;
}

} // namespace

std::optional<Bytes> encode_png(std::uint32_t width, std::uint32_t height, unsigned bytes_per_pixel,
                                ByteView pixels) {
  if (width == 0 || height == 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) {
    return std::nullopt;
  }
  const std::size_t row_size = static_cast<std::size_t>(width) * bytes_per_pixel;
  // The division comes first so that the product cannot wrap: once it passes, row_size × height is
  // at most pixels.size(). A 2 × 2 RGB picture needs exactly 12 bytes.
  if (pixels.size() / row_size < height || pixels.size() != row_size * height) {
    return std::nullopt;
  }
  return write_png(width, height, 8, bytes_per_pixel == 4 ? 6 : 2, row_size, pixels, {});
}

std::optional<Bytes> encode_bilevel_png(std::uint32_t width, std::uint32_t height, ByteView rows,
                                        std::optional<Rgb> paint) {
  // Rows are padded to whole bytes, so 10 pixels take 2. The size is 0 only for width 0, which the
  // next test rejects before dividing.
  const std::size_t row_size = (std::size_t{width} + 7) / 8;
  if (width == 0 || height == 0 || rows.size() / row_size < height ||
      rows.size() != row_size * height) {
    return std::nullopt;
  }
  // Without a paint colour the bits are grey samples, 0 black and 1 white; with one they are
  // palette indices.
  if (!paint) return write_png(width, height, 1, 0, row_size, rows, {});
  // Index 0 paints, index 1 is the same colour fully transparent.
  const std::uint8_t palette[6] = {paint->red, paint->green, paint->blue,
                                   paint->red, paint->green, paint->blue};
  const std::uint8_t alpha[2] = {255, 0};
  return write_png(width, height, 1, 3, row_size, rows,
                   {{"PLTE", ByteView(palette)}, {"tRNS", ByteView(alpha)}});
}

} // namespace tolvex
