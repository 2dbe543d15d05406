/*
 * Turns the stored bytes of a stream into usable data by running the filters its dictionary names,
 * each on the output of the one before. decode_stream_data drives the work: filter_list and
 * parameter_list read the dictionary, a decoder then builds a new buffer for each filter, and
 * apply_predictor undoes row prediction after Flate and LZW. The size limit applies to each
 * decoder's output by itself, not to the sum over the chain. Apart from one constant LZW table, no
 * state outlives a call.
 */
#include "core/filters.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numeric.h"

namespace tolvex {

namespace {

Error output_too_large(std::string_view filter, std::size_t limit) {
  return Error::filter(std::string(filter) + " failed: output exceeds " + std::to_string(limit) +
                       " bytes");
}

// A first reservation from the input size, never beyond the limit.
std::size_t first_reservation(std::size_t input, std::size_t factor, std::size_t at_least,
                              std::size_t limit) {
  // The division keeps input * factor from overflowing, so factor must not be 0. With factor 4,
  // at_least 64 and limit 1000, an input of 100 reserves 400 bytes, one of 10 reserves 64 and one
  // of 300 reserves 1000.
  std::size_t wanted = input > limit / factor ? limit : std::max(input * factor, at_least);
  return std::min(wanted, limit);
}

// Returns by value, so callers keep the result in a local before they take a name, array or
// dictionary pointer from it.
Object follow(const Object& value, const ObjectResolver& resolve) {
  if (resolve && value.as_ref()) return resolve(value);
  return value;
}

// A missing key and a value that is not a number both give the fallback, so callers cannot tell
// the two apart.
std::int32_t int_parameter(const Dictionary& params, std::string_view key, std::int32_t fallback,
                           const ObjectResolver& resolve) {
  const Object* value = params.get(key);
  if (value == nullptr) return fallback;
  std::optional<double> number = follow(*value, resolve).as_number();
  return number ? saturating_cast<std::int32_t>(*number) : fallback;
}

// ---- PNG and TIFF predictors ----

std::uint8_t paeth(int a, int b, int c) {
  // Worked in int because p runs from -255 to 510. With a = 10, b = 20 and c = 12, p is 18 and the
  // distances are 8, 2 and 6, so b is chosen. Ties must go to a, then b, then c, as the PNG
  // encoder resolved them; another order would restore wrong bytes.
  int p = a + b - c;
  int pa = std::abs(p - a);
  int pb = std::abs(p - b);
  int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Undoes the PNG row filters in place: row k's R restored bytes land at k * R,
// always at or before where its stored bytes start (k * (R + 1) + 1), so the
// stored bytes still to be read are never overwritten.
void png_unfilter(Bytes& data, std::size_t row_length, std::size_t pixel_bytes) {
  // A trailing part of a row is dropped: with row_length 4, 12 bytes hold two rows of 5 and the
  // last 2 bytes are lost.
  const std::size_t rows = data.size() / (row_length + 1);
  std::uint8_t* base = data.data();
  for (std::size_t row = 0; row < rows; ++row) {
    // Read before anything is written: the restored bytes of row 0 start on this very byte, and
    // those of later rows can reach theirs.
    const std::uint8_t type = base[row * (row_length + 1)];
    const std::uint8_t* in = base + row * (row_length + 1) + 1;
    std::uint8_t* out = base + row * row_length;
    // Points at the row above in its restored form, which is why rows must be handled from top to
    // bottom.
    const std::uint8_t* up = row == 0 ? nullptr : out - row_length;
    const std::size_t lead = std::min(pixel_bytes, row_length);
    switch (type) {
    case 1: // Sub
      // The first pixel has no left neighbour and is stored as it is. A forward copy is right for
      // the overlap because out lies before in.
      std::copy(in, in + lead, out);
      for (std::size_t j = lead; j < row_length; ++j) {
        out[j] = static_cast<std::uint8_t>(in[j] + out[j - pixel_bytes]);
      }
      break;
    case 2: // Up
      // The row above the first one counts as all zeros, so adding it changes nothing.
      if (up == nullptr) {
        std::copy(in, in + row_length, out);
      } else {
        for (std::size_t j = 0; j < row_length; ++j) {
          out[j] = static_cast<std::uint8_t>(in[j] + up[j]);
        }
      }
      break;
    case 3: // Average
      for (std::size_t j = 0; j < row_length; ++j) {
        int a = j >= pixel_bytes ? out[j - pixel_bytes] : 0;
        int b = up != nullptr ? up[j] : 0;
        // The sum is taken in int: 200 and 100 average to 150, while an 8-bit sum would wrap to 44
        // and give 22.
        out[j] = static_cast<std::uint8_t>(in[j] + (a + b) / 2);
      }
      break;
    case 4: // Paeth
      for (std::size_t j = 0; j < row_length; ++j) {
        int a = j >= pixel_bytes ? out[j - pixel_bytes] : 0;
        int b = up != nullptr ? up[j] : 0;
        // Missing neighbours count as 0. In the first row b and c are both 0, so paeth returns a
        // and the row is restored as with Sub.
        int c = up != nullptr && j >= pixel_bytes ? up[j - pixel_bytes] : 0;
        out[j] = static_cast<std::uint8_t>(in[j] + paeth(a, b, c));
      }
      break;
    default: // None, and unknown types copy the row as stored
      std::copy(in, in + row_length, out);
      break;
    }
  }
  // Cuts off the bytes freed by removing one type byte per row, along with any partial last row.
  data.resize(rows * row_length);
}

// Adds to each byte the restored byte one pixel to its left. For three 8-bit colors, 10 20 30 1 2
// 3 becomes 10 20 30 11 22 33. A row of a single pixel has nothing to add, and a partial last row
// stays as stored.
void tiff_unpredict(Bytes& data, std::size_t row_length, std::size_t pixel_bytes) {
  if (pixel_bytes >= row_length) return;
  // start moves on only after a whole row was found, so it never passes the size and the
  // subtraction cannot wrap.
  for (std::size_t start = 0; data.size() - start >= row_length; start += row_length) {
    std::uint8_t* row = data.data() + start;
    for (std::size_t j = pixel_bytes; j < row_length; ++j) {
      row[j] = static_cast<std::uint8_t>(row[j] + row[j - pixel_bytes]);
    }
  }
}

// ---- LZW ----

// The code table as prefix chains: slot k is the string of slot prefix[k]
// followed by suffix[k], so filling a slot allocates nothing.
struct LzwTable {
  // Codes are at most 12 bits wide, so 4095 is the highest slot a code can name.
  static constexpr std::size_t kSlots = 4096;
  std::array<std::uint16_t, kSlots> prefix{};
  std::array<std::uint8_t, kSlots> suffix{};
  // The first byte of each string, kept so that the decoder need not walk a prefix chain to find
  // it.
  std::array<std::uint8_t, kSlots> first{};
  std::array<std::uint16_t, kSlots> length{};

  // Slots 256 and 257 keep length 0; lzw_decode handles these two codes before it looks at the
  // table.
  LzwTable() {
    for (std::size_t k = 0; k < 256; ++k) {
      suffix[k] = static_cast<std::uint8_t>(k);
      first[k] = static_cast<std::uint8_t>(k);
      length[k] = 1;
    }
  }

  // Appends the string of `code` to `out`, written back to front.
  void append(std::uint32_t code, Bytes& out) const {
    const std::size_t start = out.size();
    out.resize(start + length[code]);
    // The chain yields the last byte first, so the space is made beforehand and filled from its
    // end. length[code] must equal the number of links, or the walk would stop too early or run
    // past the single-byte slot.
    for (std::size_t at = out.size(); at-- > start;) {
      out[at] = suffix[code];
      code = prefix[code];
    }
  }
};

} // namespace

std::vector<std::string> filter_list(const Dictionary& dict, const ObjectResolver& resolve) {
  std::vector<std::string> names;
  const Object* entry = dict.get("Filter");
  if (entry == nullptr) return names;
  // Kept in a local because the pointers taken below refer to this object.
  Object value = follow(*entry, resolve);
  if (const std::string* name = value.as_name()) {
    names.push_back(*name);
  } else if (const Array* array = value.as_array()) {
    for (const Object& element : *array) {
      Object item = follow(element, resolve);
      if (const std::string* element_name = item.as_name()) names.push_back(*element_name);
    }
  }
  return names;
}

std::vector<std::optional<Dictionary>> parameter_list(const Dictionary& dict,
                                                      const ObjectResolver& resolve) {
  std::vector<std::optional<Dictionary>> params;
  // DP is looked at only when there is no DecodeParms entry at all, null included.
  const Object* entry = dict.get("DecodeParms");
  if (entry == nullptr) entry = dict.get("DP");
  if (entry == nullptr) return params;
  Object value = follow(*entry, resolve);
  if (const Dictionary* single = value.as_dict()) {
    params.emplace_back(*single);
  } else if (const Array* array = value.as_array()) {
    params.reserve(array->size());
    for (const Object& element : *array) {
      Object item = follow(element, resolve);
      if (const Dictionary* d = item.as_dict()) {
        params.emplace_back(*d);
      } else {
        // The empty slot keeps the dictionaries after it at their array positions, by which
        // decode_stream_data picks them.
        params.emplace_back(std::nullopt);
      }
    }
  }
  return params;
}

// ---- FlateDecode ----

Result<Inflated> flate_decode(ByteView data, std::size_t limit) {
  // A caller can lower the bound but not raise it above kMaxDecodedStreamSize.
  limit = std::min(limit, kMaxDecodedStreamSize);
  // zlib reads the allocator and input fields during set-up, so they must be zero here; 15 asks
  // for a zlib header and the largest window.
  z_stream zs{};
  if (inflateInit2(&zs, 15) != Z_OK) {
    return fail(Error::filter("FlateDecode failed: corrupt deflate stream"));
  }
  // The extra byte tells a full output from an excessive one. With limit 100 the buffer may grow
  // to 101: a stream of exactly 100 bytes still has room to reach its end, while a longer one
  // fills byte 101 and is refused.
  Bytes out(first_reservation(data.size(), 4, 64, limit) + 1);
  std::size_t produced = 0;
  std::size_t consumed = 0;
  int status = Z_OK;
  for (;;) {
    if (produced == out.size()) {
      if (produced > limit) break;
      out.resize(std::min(out.size() * 2, limit + 1));
    }
    // zlib counts input in an unsigned int, so longer data are handed over in pieces, the next one
    // once the last is used up.
    if (zs.avail_in == 0 && consumed < data.size()) {
      std::size_t chunk = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
      zs.next_in = const_cast<Bytef*>(data.data() + consumed);
      zs.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    std::size_t room = std::min<std::size_t>(out.size() - produced, UINT_MAX);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(room);
    status = inflate(&zs, Z_NO_FLUSH);
    // Counted before the status is looked at, so bytes written ahead of an error are kept.
    produced += room - zs.avail_out;
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) break; // data, dictionary or memory error
    // Room left over means inflate wants more input than there is.
    if (zs.avail_out > 0 && (status == Z_BUF_ERROR || consumed == data.size())) break;
  }
  // The loop has no return of its own, so the inflate state is released here before the outcome is
  // judged.
  inflateEnd(&zs);

  if (produced > limit) return fail(output_too_large("FlateDecode", limit));
  out.resize(produced);
  if (status == Z_STREAM_END) return Inflated{std::move(out), true};
  if (produced > 0) return Inflated{std::move(out), false};
  // Reached with no output at all. Z_OK and Z_BUF_ERROR mean the input ran out, as with empty
  // data; other codes count as corrupt.
  bool incomplete = status == Z_OK || status == Z_BUF_ERROR;
  return fail(Error::filter(incomplete ? "FlateDecode failed: incomplete deflate stream"
                                       : "FlateDecode failed: corrupt deflate stream"));
}

// ---- LZWDecode ----

Result<Bytes> lzw_decode(ByteView data, std::int32_t early_change, std::size_t limit) {
  constexpr std::uint32_t kClear = 256;
  constexpr std::uint32_t kEnd = 257;
  // Built once and copied for each call, which saves setting up the single-byte strings again.
  static const LzwTable kFresh;

  auto table = std::make_unique<LzwTable>(kFresh);
  Bytes out;
  out.reserve(first_reservation(data.size(), 3, 64, limit));

  int width = 9;
  // The next slot to fill; 256 and 257 are taken by the clear and end codes.
  std::uint32_t next = 258;
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t previous = kNone; // the code of the last entry
  std::uint64_t bits = 0;         // a window of unread bits, the oldest highest
  int bit_count = 0;
  std::size_t position = 0;

  for (;;) {
    while (bit_count < width && position < data.size()) {
      bits = (bits << 8) | data[position++];
      bit_count += 8;
    }
    if (bit_count < width) break;
    // Takes the oldest width bits. From the bytes 0x80 0x0B with width 9, 16 bits are held;
    // shifting by 7 gives 256, the clear code, and 7 bits stay for the next one. Bits already used
    // remain above the window until they are masked or shifted out.
    auto code = static_cast<std::uint32_t>((bits >> (bit_count - width)) & ((1u << width) - 1));
    bit_count -= width;

    if (code == kClear) {
      width = 9;
      // The old strings stay in the table, but a slot at or above next counts as unfilled, so
      // resetting next is enough to forget them.
      next = 258;
      previous = kNone;
      continue;
    }
    if (code == kEnd) break;

    bool filled = code < 256 || (code > kEnd && code < next);
    // A code equal to next names the string being made right now: the previous one plus its own
    // first byte. After code 65 ("A"), code 258 gives "AA", which then fills slot 258. Without a
    // previous code there is nothing to build from.
    if (!filled && !(code == next && previous != kNone)) break; // an invalid code ends the data
    std::uint32_t entry_length =
        filled ? table->length[code] : std::uint32_t{table->length[previous]} + 1;
    if (out.size() + entry_length > limit) return fail(output_too_large("LZWDecode", limit));

    std::uint8_t entry_first = filled ? table->first[code] : table->first[previous];
    if (filled) {
      table->append(code, out);
    } else {
      table->append(previous, out);
      out.push_back(entry_first);
    }

    // The first code after a clear makes no entry. Once the table is full, decoding goes on with
    // the strings it has until a clear code comes.
    if (previous != kNone && next < LzwTable::kSlots) {
      table->prefix[next] = static_cast<std::uint16_t>(previous);
      table->suffix[next] = entry_first;
      table->first[next] = table->first[previous];
      table->length[next] = static_cast<std::uint16_t>(table->length[previous] + 1);
      ++next;
    }
    // The entry is now the string of `code` (a new slot when it was just made).
    previous = code;
    // With early_change 1 codes become 10 bits wide when next reaches 511, with 0 at 512. This
    // must follow the update of next, or the next code would be read at the wrong width. The
    // 64-bit arithmetic keeps an extreme early_change from overflowing.
    if (width <= 11 && std::int64_t{next} == (std::int64_t{1} << width) - early_change) ++width;
  }
  return out;
}

// ---- ASCII85Decode ----

Result<Bytes> ascii85_decode(ByteView data, std::size_t limit) {
  Bytes out;
  out.reserve(std::min(data.size() / 5 * 4 + 4, limit));
  std::size_t position = 0;
  // Without this skip the "~" of the opening mark would be taken for the end of the data.
  if (data.size() >= 2 && data[0] == '<' && data[1] == '~') position = 2;

  std::array<std::uint32_t, 5> group{};
  int digits = 0;
  auto emit = [&](std::uint32_t value, int count) {
    for (int k = 0; k < count; ++k) {
      out.push_back(static_cast<std::uint8_t>(value >> (24 - 8 * k)));
    }
  };
  auto group_value = [&] {
    // Five digits reach 85^5 - 1 = 4437053124, which is more than 32 bits hold, so the sum needs
    // 64.
    std::uint64_t value = 0;
    for (std::uint32_t digit : group)
      value = value * 85 + digit;
    return static_cast<std::uint32_t>(value); // modulo 2^32
  };

  for (; position < data.size(); ++position) {
    std::uint8_t byte = data[position];
    if (byte == '~') break;
    if (byte == 'z') {
      // A "z" stands for four zero bytes between groups; inside a group it is passed over.
      if (digits != 0) continue;
      if (out.size() + 4 > limit) return fail(output_too_large("ASCII85Decode", limit));
      emit(0, 4);
      continue;
    }
    if (byte < '!' || byte > 'u') continue; // white space and any other byte
    group[static_cast<std::size_t>(digits++)] = byte - 33u;
    if (digits == 5) {
      if (out.size() + 4 > limit) return fail(output_too_large("ASCII85Decode", limit));
      emit(group_value(), 4);
      digits = 0;
    }
  }
  // A last group of n digits gives n - 1 bytes; a lone digit gives none. Padding with the highest
  // digit makes up for what the encoder cut off: digits 20 and 75 padded with 84 give the top byte
  // 65, while padding with 0 would give 64.
  if (digits >= 2) {
    for (auto k = static_cast<std::size_t>(digits); k < 5; ++k)
      group[k] = 84;
    if (out.size() + 4 > limit) return fail(output_too_large("ASCII85Decode", limit));
    emit(group_value(), digits - 1);
  }
  return out;
}

// ---- ASCIIHexDecode ----

Bytes ascii_hex_decode(ByteView data) {
  Bytes out;
  out.reserve(data.size() / 2 + 1);
  // The digit waiting for its partner, or -1 when there is none.
  int high = -1;
  for (std::uint8_t byte : data) {
    if (byte == '>') break;
    int value;
    if (byte >= '0' && byte <= '9') {
      value = byte - '0';
    } else if (byte >= 'a' && byte <= 'f') {
      value = byte - 'a' + 10;
    } else if (byte >= 'A' && byte <= 'F') {
      value = byte - 'A' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = value;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  // An odd last digit is read as if a 0 followed: "7>" gives 0x70.
  if (high >= 0) out.push_back(static_cast<std::uint8_t>(high << 4));
  return out;
}

// ---- RunLengthDecode ----

Result<Bytes> run_length_decode(ByteView data, std::size_t limit) {
  Bytes out;
  out.reserve(first_reservation(data.size(), 2, 0, limit));
  std::size_t position = 0;
  while (position < data.size()) {
    std::uint8_t length = data[position++];
    if (length == 128) break;
    if (length < 128) {
      // A literal run cut short by the end of the data gives the bytes that are there.
      std::size_t count = std::min<std::size_t>(length + 1u, data.size() - position);
      if (out.size() + count > limit) return fail(output_too_large("RunLengthDecode", limit));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(position),
                 data.begin() + static_cast<std::ptrdiff_t>(position + count));
      position += count;
    } else {
      if (position >= data.size()) break;
      // Length bytes 129 to 255 repeat the next byte 128 down to 2 times: 254 and then "A" gives
      // "AAA".
      std::size_t count = 257u - length;
      if (out.size() + count > limit) return fail(output_too_large("RunLengthDecode", limit));
      out.insert(out.end(), count, data[position++]);
    }
  }
  return out;
}

// ---- Predictors ----

Bytes predictor_decode(Bytes data, std::int32_t predictor, std::int32_t colors,
                       std::int32_t bits_per_component, std::int32_t columns) {
  if (predictor < 2 || columns < 1) return data;
  // A negative or zero component size gives no usable row length.
  if (colors <= 0 || bits_per_component <= 0) return data;
  // The product of two 32-bit values fits in 64 bits; multiplying by columns may not, hence the
  // checked multiplication below.
  const std::int64_t pixel_bits = std::int64_t{colors} * bits_per_component;
  std::int64_t row_bits = 0;
  // A row wider than any data: no whole row exists, whatever the exact width.
  if (__builtin_mul_overflow(pixel_bits, std::int64_t{columns}, &row_bits) ||
      row_bits > static_cast<std::int64_t>(data.size()) * 8) {
    if (predictor == 2) return data;
    return Bytes{};
  }
  // Both lengths round up to whole bytes, since prediction works on bytes. Ten columns of one
  // 1-bit color take a row of 2 bytes, and the left neighbour is 1 byte away.
  const auto row_length = static_cast<std::size_t>((row_bits + 7) / 8);
  const auto pixel_bytes =
      static_cast<std::size_t>(std::max<std::int64_t>(1, (pixel_bits + 7) / 8));

  if (predictor == 2) {
    if (bits_per_component == 8) tiff_unpredict(data, row_length, pixel_bytes);
    return data;
  }
  // The predictor number plays no further part here: each row names its own filter in its type
  // byte.
  png_unfilter(data, row_length, pixel_bytes);
  return data;
}

Bytes apply_predictor(Bytes data, const Dictionary* params, const ObjectResolver& resolve) {
  if (params == nullptr || !params->contains("Predictor")) return data;
  std::int32_t predictor = int_parameter(*params, "Predictor", 1, resolve);
  if (predictor < 2) return data;
  return predictor_decode(std::move(data), predictor, int_parameter(*params, "Colors", 1, resolve),
                          int_parameter(*params, "BitsPerComponent", 8, resolve),
                          int_parameter(*params, "Columns", 1, resolve));
}

// ---- The filter chain ----

bool is_decoded_filter(std::string_view name) {
  // These names must match the branches of decode_stream_data; a filter added in one place has to
  // be added in the other.
  for (std::string_view decoded : {"FlateDecode", "Fl", "LZWDecode", "LZW", "ASCII85Decode", "A85",
                                   "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"}) {
    if (name == decoded) return true;
  }
  return false;
}

Result<Bytes> decode_stream_data(const Stream& stream, const ObjectResolver& resolve,
                                 std::size_t limit) {
  const std::vector<std::string> filters = filter_list(stream.dictionary, resolve);
  if (filters.size() > kMaxStreamFilters) {
    return fail(Error::filter("Filter chain of " + std::to_string(filters.size()) +
                              " filters is longer than " + std::to_string(kMaxStreamFilters) +
                              "."));
  }
  const std::vector<std::optional<Dictionary>> params = parameter_list(stream.dictionary, resolve);

  // The stored bytes are read in place; the first filter makes the first copy.
  std::optional<Bytes> current;
  // A view into the current buffer. Each decoder finishes a new buffer before current is replaced,
  // so the view holds while it is read.
  auto input = [&]() -> ByteView { return current ? ByteView(*current) : stream.bytes(); };

  for (std::size_t i = 0; i < filters.size(); ++i) {
    const std::string& name = filters[i];
    const Dictionary* filter_params =
        i < params.size() && params[i].has_value() ? &*params[i] : nullptr;

    if (name == "FlateDecode" || name == "Fl") {
      Result<Inflated> inflated = flate_decode(input(), limit);
      if (!inflated) return fail(std::move(inflated.error()));
      // The predictor also runs on output that was cut short and keeps its whole rows.
      current = apply_predictor(std::move(inflated->bytes), filter_params, resolve);
      // A damaged stream keeps what was inflated before the damage; what follows
      // in the chain cannot make sense of a cut-off input.
      if (!inflated->complete) break;
    } else if (name == "LZWDecode" || name == "LZW") {
      std::int32_t early_change =
          filter_params != nullptr ? int_parameter(*filter_params, "EarlyChange", 1, resolve) : 1;
      Result<Bytes> decoded = lzw_decode(input(), early_change, limit);
      if (!decoded) return fail(std::move(decoded.error()));
      current = apply_predictor(std::move(*decoded), filter_params, resolve);
    } else if (name == "ASCII85Decode" || name == "A85") {
      Result<Bytes> decoded = ascii85_decode(input(), limit);
      if (!decoded) return fail(std::move(decoded.error()));
      current = std::move(*decoded);
    } else if (name == "ASCIIHexDecode" || name == "AHx") {
      // Takes no limit because its output cannot exceed half its input plus one.
      current = ascii_hex_decode(input());
    } else if (name == "RunLengthDecode" || name == "RL") {
      Result<Bytes> decoded = run_length_decode(input(), limit);
      if (!decoded) return fail(std::move(decoded.error()));
      current = std::move(*decoded);
    } else {
      break; // not ours (an image filter, Crypt, or unknown): the caller gets the data so far
    }
  }
  // No filter ran: the list is empty or its first name is not handled here.
  if (!current) return stream.bytes();
  // The move is needed because the value sits inside an optional, which a plain return would copy
  // from.
  return std::move(*current);
}

} // namespace tolvex
