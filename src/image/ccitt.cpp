/*
 * Turns a fax bit stream into packed one-bit rows, one row at a time, by way of lists of colour
 * changes instead of pixels. The main loop at the end steps over any end-of-line code, picks the
 * row's coding, and has a row decoder fill a change list from the shared bit reader. That list is
 * painted into the output and then becomes the reference line for the next row, so rows can only
 * be decoded in order. Run lengths come from lookup tables built on first use from the code lists,
 * while the two-dimensional mode codes are matched directly. A row that fails is never appended,
 * so the output holds complete rows only.
 */
#include "image/ccitt.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "image/limits.h"

namespace tolvex {

Bytes CcittRows::to_bytes() const {
  // The copy takes at most decoded_rows * row_bytes bytes, and the resize then adds the missing
  // rows as white_byte. An empty result has rows 0 and so gives no bytes.
  Bytes out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(data.size(), decoded_rows * row_bytes)));
  out.resize(static_cast<std::size_t>(rows) * row_bytes, white_byte);
  return out;
}

namespace {

// A code word spelled as '0' and '1' characters in reading order, with the run length it stands
// for. add_codes turns the text into a number.
struct Code {
  std::string_view bits;
  std::uint16_t run;
};

// Run-length codes of ITU-T T.4: terminating codes 0..63, make-up codes 64..1728
// and the extended make-up codes 1792..2560 that both colours share.
constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

// Black runs have their own words: "11" is 2 here, while the white list has no code that short.
// The two lists therefore need separate tables, and the reader must know the current colour before
// it looks up a run.
constexpr Code kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

constexpr Code kExtendedMakeUpCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// The longest run-length code has 13 bits: every code is found by looking at
// the next 13 bits, which works because each table is prefix-free.
constexpr unsigned kPeekBits = 13;

// What the next 13 bits mean: the run, and how many of those bits belong to its code. The rest
// belong to whatever follows.
struct TableEntry {
  std::uint16_t run = 0;
  std::uint8_t length = 0; // 0: no code starts with these bits
};

using RunTable = std::array<TableEntry, 1u << kPeekBits>;

// Enters each code under every 13-bit value that begins with it, so one lookup finds it whatever
// bits come next. White "0111" (run 2) has value 7 and length 4, which leaves 9 free bits: entries
// 3584 to 4095 all get run 2, length 4. Codes must not be longer than kPeekBits, or the shift
// would wrap around.
void add_codes(RunTable& table, std::span<const Code> codes) {
  for (const Code& code : codes) {
    unsigned value = 0;
    for (char bit : code.bits)
      value = (value << 1) | (bit == '1' ? 1u : 0u);
    const unsigned length = static_cast<unsigned>(code.bits.size());
    const unsigned shift = kPeekBits - length;
    for (unsigned tail = 0; tail < (1u << shift); ++tail) {
      TableEntry& entry = table.at((value << shift) | tail);
      // An occupied entry means that two codes overlap or one is listed twice. Throwing here makes
      // a bad edit of the lists show up the first time the table is built.
      if (entry.length != 0) throw std::logic_error("fax code table is not prefix-free");
      entry = {code.run, static_cast<std::uint8_t>(length)};
    }
  }
}

RunTable build_table(std::span<const Code> codes) {
  RunTable table{};
  add_codes(table, codes);
  add_codes(table, kExtendedMakeUpCodes);
  return table;
}

// The table is built on the first call and shared afterwards; initialisation of a local static is
// thread-safe.
const RunTable& white_table() {
  static const RunTable table = build_table(kWhiteCodes);
  return table;
}

const RunTable& black_table() {
  static const RunTable table = build_table(kBlackCodes);
  return table;
}

// A cursor over the data that counts in bits. Every move keeps pos_ at or below total_, so
// remaining() cannot wrap below zero.
class BitReader {
public:
  explicit BitReader(ByteView data) : data_(data), total_(data.size() * 8) {}

  std::size_t remaining() const { return total_ - pos_; }
  bool at_end() const { return pos_ >= total_; }
  void skip(std::size_t bits) { pos_ = std::min(total_, pos_ + bits); }
  // From bit 13 this skips 3 bits to 16; the outer % 8 makes it skip nothing when the position is
  // already on a byte boundary.
  void align_to_byte() { skip((8 - pos_ % 8) % 8); }

  // The next `count` (at most 24) bits, most significant first; bits past the
  // end of the data read as 0.
  unsigned peek(unsigned count) const {
    const std::size_t byte = pos_ / 8;
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      window <<= 8;
      if (byte + i < data_.size()) window |= data_[byte + i];
    }
    // Dropping the bits already read loses at most 7 of the 32, so 25 remain valid, enough for the
    // limit of 24. A count of 0 is not allowed, because it would shift by the full 32 bits.
    window <<= pos_ % 8;
    return static_cast<unsigned>(window >> (32 - count));
  }

  std::optional<bool> read_bit() {
    if (at_end()) return std::nullopt;
    const bool bit = ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1) != 0;
    ++pos_;
    return bit;
  }

  std::size_t position() const { return pos_; }
  void seek(std::size_t pos) { pos_ = std::min(total_, pos); }

  // Where an EOL (at least 11 zero bits and a 1 among the next 31 bits) that
  // starts at `from` ends, when one does.
  std::optional<std::size_t> eol_end(std::size_t from) const {
    // The window ends with the data, so the loop below reads no byte past it; a start beyond the
    // end gives an empty window.
    const std::size_t window = std::min<std::size_t>(31, total_ - std::min(total_, from));
    for (std::size_t i = 0; i < window; ++i) {
      const std::size_t at = from + i;
      if (((data_[at / 8] >> (7 - at % 8)) & 1) != 0) {
        // i is the number of zeros before the first 1. With 11 zeros the 1 is at from + 11 and the
        // result is from + 12; an earlier 1 means that ordinary code bits start here.
        if (i >= 11) return at + 1;
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // Moves past an EOL when one starts here.
  bool skip_eol() {
    // Without an EOL the position stays put, so callers can try this where the code is optional.
    const std::optional<std::size_t> end = eol_end(pos_);
    if (end) pos_ = *end;
    return end.has_value();
  }

private:
  ByteView data_;
  std::size_t total_;
  std::size_t pos_ = 0;
};

// Reads one run of the given colour: make-up codes followed by a terminating
// code. When no code follows, a run of make-up codes alone still counts.
std::optional<std::uint32_t> read_run_length(BitReader& bits, bool white) {
  const RunTable& table = white ? white_table() : black_table();
  std::uint32_t sum = 0;
  bool made_up = false;
  while (true) {
    const std::size_t remaining = bits.remaining();
    const TableEntry entry = remaining == 0 ? TableEntry{} : table[bits.peek(kPeekBits)];
    // peek fills up with zeros past the end, so an entry can match bits that are not there; a code
    // longer than what remains is refused.
    if (entry.length == 0 || entry.length > remaining) {
      // These bits are passed over in both outcomes, so a caller that goes on with a sum of
      // make-up codes resumes after them.
      bits.skip(14);
      if (made_up) return sum;
      return std::nullopt;
    }
    bits.skip(entry.length);
    // Sums stay far below overflow: callers clamp positions to the row width.
    sum = std::min<std::uint32_t>(sum + entry.run, 0x7FFFFFFF);
    // Runs below 64 are terminating codes and end the loop. White "11011" (64) followed by "0111"
    // (2) gives 66, and an exact 64 needs the code for 0 after it.
    if (entry.run < 64) return sum;
    made_up = true;
  }
}

// A row as its changing elements: the positions where the colour switches.
class ChangeList {
public:
  void clear() { items_.clear(); }
  // A change at the position of the last one cancels it (a zero-length run).
  void add(std::uint32_t position) {
    // Removing the pair keeps the parity that the rest relies on: even indexes switch to black,
    // odd ones to white. Adding 4, 9, 9, 12 leaves 4, 12, one black run from 4 to 11. Positions
    // must come in non-decreasing order, which keeps the list strictly increasing.
    if (!items_.empty() && items_.back() == position) {
      items_.pop_back();
    } else {
      items_.push_back(position);
    }
  }
  bool empty() const { return items_.empty(); }
  const std::vector<std::uint32_t>& items() const { return items_; }
  // Lets decode_ccitt swap the finished row into the reference line without copying it.
  std::vector<std::uint32_t>& items_mut() { return items_; }

private:
  std::vector<std::uint32_t> items_;
};

enum class Mode : std::uint8_t { None, Pass, Horizontal, Vertical };

// A recognised mode: offset is the distance from b1 and matters for Vertical only, length is the
// number of bits to consume.
struct ModeCode {
  Mode mode = Mode::None;
  int offset = 0;
  unsigned length = 0;
};

// Two-dimensional mode codes; the extension code, an EOL and anything else give
// Mode::None, which fails the row.
ModeCode read_mode(BitReader& bits) {
  const std::size_t remaining = bits.remaining();
  // Seven bits cover the longest code accepted here. No code is the start of another, so at most
  // one branch can match.
  const unsigned peek = bits.peek(7);
  ModeCode code;
  if (peek & 0x40) {
    code = {Mode::Vertical, 0, 1};
  } else if ((peek >> 4) == 0b011) {
    code = {Mode::Vertical, 1, 3};
  } else if ((peek >> 4) == 0b010) {
    code = {Mode::Vertical, -1, 3};
  } else if ((peek >> 4) == 0b001) {
    code = {Mode::Horizontal, 0, 3};
  } else if ((peek >> 3) == 0b0001) {
    code = {Mode::Pass, 0, 4};
  } else if ((peek >> 1) == 0b000011) {
    code = {Mode::Vertical, 2, 6};
  } else if ((peek >> 1) == 0b000010) {
    code = {Mode::Vertical, -2, 6};
  } else if (peek == 0b0000011) {
    code = {Mode::Vertical, 3, 7};
  } else if (peek == 0b0000010) {
    code = {Mode::Vertical, -3, 7};
  }
  // Nothing is consumed on failure. The length check catches codes completed by padding: a final
  // 00001 is seen as 0000100 and would pass for the six-bit Vertical -2 with only 5 bits left.
  if (code.mode == Mode::None || code.length > remaining) return {};
  bits.skip(code.length);
  return code;
}

bool decode_1d_row(BitReader& bits, std::uint32_t columns, ChangeList& row) {
  // Zero-length runs use up bits without moving the position, so the width alone does not bound
  // the loop. A row of 1728 pixels may take 6976 runs.
  const std::uint64_t max_runs = std::uint64_t{columns} * 4 + 64;
  std::uint64_t runs = 0;
  std::uint32_t position = 0;
  bool white = true;
  while (position < columns && !bits.at_end()) {
    if (++runs > max_runs) return false;
    const std::optional<std::uint32_t> run = read_run_length(bits, white);
    if (!run) return false;
    // The sum is formed in 64 bits before it is clamped, so a long run cannot wrap around; a run
    // past the right edge ends at it.
    position = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{position} + *run, columns));
    row.add(position);
    white = !white;
  }
  return true;
}

bool decode_2d_row(BitReader& bits, std::uint32_t columns,
                   const std::vector<std::uint32_t>& reference, ChangeList& row) {
  // Vertical codes can leave a0 where it is, so the number of codes per row needs its own limit.
  const std::uint64_t max_codes = std::uint64_t{columns} * 4 + 256;
  std::uint64_t codes = 0;
  // The row starts just before its first pixel. With 0 instead, a reference change at position 0
  // would count as already passed and could never be b1.
  std::int64_t a0 = -1;
  bool white = true;
  std::size_t first_after = 0; // first reference element > a0 (a0 never decreases)
  while (a0 < columns) {
    // Data that ends inside a row still gives a row if it has at least one change; otherwise the
    // row fails.
    if (bits.at_end()) return !row.empty();
    if (++codes > max_codes) return false;

    while (first_after < reference.size() && reference[first_after] <= a0)
      ++first_after;
    // Elements at even positions switch to black, odd ones to white; b1 is the
    // first one after a0 that switches to the colour opposite the current one.
    std::size_t index = first_after;
    // Changes alternate in colour, so one step is enough. With the reference 3, 7, 10, 12 and a0 =
    // 4 in white, first_after points at 7, which switches to white; b1 becomes 10 and b2 12.
    if (index < reference.size() && (index % 2 == 0) != white) ++index;
    std::int64_t b1 = columns;
    std::int64_t b2 = columns;
    if (index < reference.size()) {
      b1 = reference[index];
      if (index + 1 < reference.size()) b2 = reference[index + 1];
    }

    const ModeCode code = read_mode(bits);
    switch (code.mode) {
    case Mode::None: return false;
    // No change is recorded and the colour stays, so the current run simply continues past b2.
    case Mode::Pass: a0 = b2 > a0 ? std::min<std::int64_t>(b2, columns) : columns; break;
    case Mode::Horizontal: {
      const std::optional<std::uint32_t> r1 = read_run_length(bits, white);
      if (!r1) return false;
      const std::optional<std::uint32_t> r2 = read_run_length(bits, !white);
      if (!r2) return false;
      // The first run is counted from pixel 0, not from the starting value -1. At the start of a
      // row, runs of 5 and 3 give changes at 5 and 8. After two runs the colour is the same as
      // before, so white is not flipped.
      const std::int64_t a1 = std::min<std::int64_t>(std::max<std::int64_t>(a0, 0) + *r1, columns);
      row.add(static_cast<std::uint32_t>(a1));
      // A second change at the right edge would cancel the one just added, so the second run is
      // dropped once the first reaches the edge.
      if (a1 < columns) {
        const std::int64_t a2 = std::min<std::int64_t>(a1 + *r2, columns);
        row.add(static_cast<std::uint32_t>(a2));
        a0 = a2;
      } else {
        a0 = columns;
      }
      break;
    }
    case Mode::Vertical: {
      std::int64_t a1 = b1 + code.offset;
      // The change may not lie before a0 or pixel 0, which keeps the list in order: b1 = 1 with
      // offset -3 gives 0.
      a1 = std::min<std::int64_t>(std::max<std::int64_t>({a1, a0, 0}), columns);
      row.add(static_cast<std::uint32_t>(a1));
      a0 = a1;
      white = !white;
      break;
    }
    }
  }
  return true;
}

// Sets the bits of pixels from..to-1 of the row that starts at `row`.
void fill_row_span(std::uint8_t* row, std::uint32_t from, std::uint32_t to) {
  // Pixels 3 to 12 (to = 13) give head 0x1F in byte 0 and tail 0xF8 in byte 1. Leaving early on an
  // empty span also keeps to - 1 from wrapping at 0.
  if (from >= to) return;
  std::uint32_t first = from / 8;
  const std::uint32_t last = (to - 1) / 8;
  const std::uint8_t head = static_cast<std::uint8_t>(0xFF >> (from % 8));
  const std::uint8_t tail = static_cast<std::uint8_t>(0xFF << (7 - (to - 1) % 8));
  if (first == last) {
    // When both ends share a byte, only the bits in both masks count: pixels 2 to 4 give 0x3F &
    // 0xF8 = 0x38. Or-ing keeps spans already drawn in that byte.
    row[first] |= static_cast<std::uint8_t>(head & tail);
    return;
  }
  row[first++] |= head;
  std::fill(row + first, row + last, std::uint8_t{0xFF});
  row[last] |= tail;
}

void write_row(std::uint8_t* row, const std::vector<std::uint32_t>& changes,
               std::uint32_t columns) {
  // Each pair of changes encloses a black run; an unpaired last change leaves the row black up to
  // the right edge.
  for (std::size_t i = 0; i < changes.size(); i += 2) {
    const std::uint32_t to = i + 1 < changes.size() ? changes[i + 1] : columns;
    fill_row_span(row, changes[i], to);
  }
}

} // namespace

CcittRows decode_ccitt(ByteView data, std::uint32_t columns, std::uint32_t rows, std::int32_t k,
                       bool black_is_1, bool encoded_byte_align, bool end_of_line) {
  // Clamping comes first because the width is a divisor further down and must not be 0.
  columns = std::clamp<std::uint32_t>(columns, 1, kMaxFaxColumns);
  if (rows == 0 || rows > kMaxFaxRows) rows = kMaxFaxRows;
  const std::size_t row_bytes = (columns + 7) / 8;
  // The output grows with the rows actually decoded, never beyond the pixel cap.
  const std::uint64_t row_limit = std::min<std::uint64_t>(rows, kMaxImagePixels / columns);

  CcittRows out;
  out.row_bytes = row_bytes;
  out.white_byte = black_is_1 ? 0x00 : 0xFF;

  BitReader bits(data);
  ChangeList row;
  std::vector<std::uint32_t> reference;
  while (out.decoded_rows < row_limit && !bits.at_end()) {
    // Two-dimensional and mixed data are searched for an EOL even when end_of_line is false; a
    // missing one is tolerated.
    const bool find_eol = end_of_line || k != 0;
    if (encoded_byte_align) {
      const std::size_t unaligned = bits.position();
      bits.align_to_byte();
      // Group 3 encoders pad with zeros so that the EOL *ends* on a byte; when
      // the padding is shorter than a byte the EOL starts inside the previous
      // row's last byte and is found from there.
      if (find_eol && !bits.skip_eol() && k >= 0) {
        // Suppose a row ends at bit 18 and its EOL occupies bits 20 to 31. Alignment moves to 24,
        // where just 7 zeros precede the 1 and nothing is found; from 18 there are 13 zeros and
        // the EOL ends at 32. An end off the byte boundary is not accepted.
        const std::optional<std::size_t> end = bits.eol_end(unaligned);
        if (end && *end % 8 == 0) bits.seek(*end);
      }
    } else if (find_eol) {
      bits.skip_eol();
    }
    bool one_dimensional = k == 0;
    if (k > 0) {
      // The tag bit follows the EOL, so it can be read only after the skipping above: 1 means a
      // one-dimensional row, 0 a two-dimensional one.
      const std::optional<bool> tag = bits.read_bit();
      if (!tag) break;
      one_dimensional = *tag;
    }
    row.clear();
    if (one_dimensional) {
      // An empty list here means that the runs cancelled out before the data ended. In a
      // two-dimensional row it is valid: a single Pass code against an empty reference gives an
      // all-white row.
      if (!decode_1d_row(bits, columns, row) || row.empty()) break;
    } else {
      if (!decode_2d_row(bits, columns, reference, row)) break;
    }

    const std::size_t start = out.data.size();
    // The new row must start as zeros because painting only sets bits. The pointer is taken after
    // the resize, which may move the storage.
    out.data.resize(start + row_bytes, 0);
    std::uint8_t* bytes = out.data.data() + start;
    write_row(bytes, row.items(), columns);
    // Painting marks black as 1, so the default polarity needs the inverse. Whole bytes are
    // flipped, so unused bits at the end of a row come out like those in white_byte.
    if (!black_is_1) {
      for (std::size_t i = 0; i < row_bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
    }
    ++out.decoded_rows;

    reference.swap(row.items_mut());
    // The reference line ends at the row width, added only when the row did not already finish
    // there; an all-white row becomes the single entry columns.
    if (reference.empty() || reference.back() != columns) reference.push_back(columns);
  }
  if (out.decoded_rows == 0) return CcittRows{};
  // This is the requested height after clamping, not the number of rows read: a request for 0 rows
  // reports kMaxFaxRows, and decoded_rows tells how many exist in data.
  out.rows = rows;
  return out;
}

} // namespace tolvex
