// Decoder for CCITT fax data (Group 3 one- and two-dimensional, Group 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace tolvex {

// Packed one-bit rows as the fax decoder produced them: `decoded_rows` rows of
// `row_bytes` bytes in `data`, the first pixel in the most significant bit, a 1
// bit for the sample value 1 (white unless BlackIs1). The picture has `rows`
// rows: the decoded ones followed by white rows, which are not stored (each of
// their bytes is `white_byte`), so a short picture with a large /Rows costs
// nothing.
struct CcittRows {
  Bytes data;
  std::size_t row_bytes = 0;
  std::uint32_t decoded_rows = 0;
  std::uint32_t rows = 0;
  std::uint8_t white_byte = 0xFF;

  bool empty() const { return decoded_rows == 0; }
  // Every row, the white padding rows included.
  Bytes to_bytes() const;
};

// Decodes fax data. `columns` 0 counts as 1 and values above 1,000,000 as
// 1,000,000; `rows` 0 and values above 200,000 count as 200,000. `k` < 0 is
// Group 4, 0 one-dimensional Group 3, > 0 mixed Group 3 (a tag bit per row).
// Decoding stops at the first row that cannot be decoded and keeps the rows
// before it; it also stops once the decoded rows would hold more than
// kMaxImagePixels pixels. The result is empty when no row could be decoded.
CcittRows decode_ccitt(ByteView data, std::uint32_t columns, std::uint32_t rows, std::int32_t k,
                       bool black_is_1, bool encoded_byte_align, bool end_of_line);

} // namespace tolvex
