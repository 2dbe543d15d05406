// The fax decoder on its own. The first eight bytes are the parameters:
// columns (three bytes, big-endian, at most 2^20 - 1), rows (three bytes), K
// (a signed byte) and the flags BlackIs1 (1), EncodedByteAlign (2) and
// EndOfLine (4); the rest is the coded data.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/ccitt.h"
#include "image/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  if (size < 8) return 0;
  const std::uint32_t columns =
      ((std::uint32_t{data[0]} << 16) | (std::uint32_t{data[1]} << 8) | data[2]) & 0xFFFFF;
  const std::uint32_t rows =
      (std::uint32_t{data[3]} << 16) | (std::uint32_t{data[4]} << 8) | data[5];
  const auto k = static_cast<std::int32_t>(static_cast<std::int8_t>(data[6]));
  const std::uint8_t flags = data[7];
  const CcittRows out = decode_ccitt(ByteView(data + 8, size - 8), columns, rows, k,
                                     (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0);
  if (out.empty()) {
    if (!out.data.empty() || out.rows != 0) __builtin_trap();
    return 0;
  }
  // The stored rows are exactly the decoded ones, within the pixel cap and the
  // picture's height.
  const std::uint64_t width = std::clamp<std::uint32_t>(columns, 1, 1'000'000);
  if (out.row_bytes != (width + 7) / 8) __builtin_trap();
  if (out.data.size() != std::uint64_t{out.decoded_rows} * out.row_bytes) __builtin_trap();
  if (out.decoded_rows > out.rows) __builtin_trap();
  if (std::uint64_t{out.decoded_rows} * width > kMaxImagePixels) __builtin_trap();
  if (out.white_byte != ((flags & 1) != 0 ? 0x00 : 0xFF)) __builtin_trap();
  return 0;
}
