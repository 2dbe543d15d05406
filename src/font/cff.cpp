// Reading CFF programs: INDEX and DICT structures, Private DICTs, Font DICTs,
// FDSelect and charset. The charstrings themselves run in charstring.cpp.
#include "font/cff.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/numeric.h"
#include "font/limits.h"

namespace tolvex {

namespace {

#include "font/cff_strings_data.inc"

// DICT operators. Those written as the escape byte 12 and a second byte are stored as 1200 plus
// that byte, as parse_dict builds them: 12 7 becomes 1207. This keeps them apart from the one-byte
// operators.
constexpr std::uint32_t kOpCharset = 15;
constexpr std::uint32_t kOpEncoding = 16;
constexpr std::uint32_t kOpCharStrings = 17;
constexpr std::uint32_t kOpPrivate = 18;
constexpr std::uint32_t kOpSubrs = 19;
constexpr std::uint32_t kOpFontMatrix = 1207;
constexpr std::uint32_t kOpRos = 1230;
constexpr std::uint32_t kOpFdArray = 1236;
constexpr std::uint32_t kOpFdSelect = 1237;

// Offsets of the Top DICT: truncated, negative and NaN giving 0, saturating above.
std::uint64_t offset_operand(std::optional<double> value) {
  // An absent operand gives 0 as well, which parse_cff and its helpers take to mean that the font
  // holds no such table.
  return value ? saturating_cast<std::uint64_t>(*value) : 0;
}

// Reads a real-number operand whose nibbles start at `at`; returns the position
// after it. `value` is set only when the nibbles spell a valid decimal number.
std::size_t read_real(ByteView data, std::size_t at, std::optional<double>& value) {
  // Collects the nibbles as decimal text: E2 A2 5F spells "-2.25", with the final F as terminator.
  std::string text;
  bool done = false;
  while (at < data.size() && !done) {
    std::uint8_t byte = data[at++];
    for (int nibble : {byte >> 4, byte & 0x0F}) {
      if (nibble <= 9) {
        text.push_back(static_cast<char>('0' + nibble));
      } else if (nibble == 0xA) {
        text.push_back('.');
      } else if (nibble == 0xB) {
        text.push_back('E');
      } else if (nibble == 0xC) {
        text.append("E-");
      } else if (nibble == 0xE) {
        text.push_back('-');
      } else if (nibble == 0xF) {
        done = true;
        // Leaves only the nibble loop; the flag then ends the outer one. A low nibble after a
        // terminating high nibble is ignored.
        break;
      }
      // 0xD carries nothing.
    }
  }
  double parsed = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
  // The whole text has to parse, so "1.2.3" leaves the value unset and parse_dict pushes no
  // operand for it.
  if (!text.empty() && ec == std::errc{} && ptr == end) value = parsed;
  return at;
}

// Caps the DICT bytes one program may have parsed (kCffDictBytesSlack).
class DictBudget {
public:
  // Several Font DICTs may point at the same Private DICT bytes, so the work could otherwise grow
  // far beyond the size of the program.
  explicit DictBudget(std::size_t program_size) : left_(2 * program_size + kCffDictBytesSlack) {}

  CffDict parse(ByteView bytes) {
    // A DICT larger than what is left comes back empty and costs nothing, so a smaller one after
    // it can still be parsed.
    if (bytes.size() > left_) return {};
    left_ -= bytes.size();
    return parse_dict(bytes);
  }

private:
  std::size_t left_;
};

std::optional<CffIndex> private_subrs(ByteView data, const CffDict& dict, DictBudget* budget) {
  // The Private operator carries two operands, first the size and then the offset of the Private
  // DICT.
  auto entry = dict.entries.find(kOpPrivate);
  if (entry == dict.entries.end() || entry->second.size() < 2) return std::nullopt;
  const auto size = saturating_cast<std::int64_t>(entry->second[0]);
  const auto offset = saturating_cast<std::int64_t>(entry->second[1]);
  const auto length = static_cast<std::int64_t>(data.size());
  // Compares the size with the remaining length instead of adding it to the offset, since both
  // operands may have saturated and their sum could overflow.
  if (offset < 1 || size < 0 || offset > length || size > length - offset) return std::nullopt;

  ByteView bytes = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  CffDict private_dict = budget ? budget->parse(bytes) : parse_dict(bytes);
  std::optional<double> subrs = private_dict.number(kOpSubrs);
  if (!subrs) return std::nullopt;
  const auto relative = saturating_cast<std::int64_t>(*subrs);
  // Subrs is relative to the start of the Private DICT, not of the program: a DICT at 200 with
  // Subrs 50 has its INDEX at 250. The INDEX has to start after the DICT's first byte and within
  // the data.
  if (relative < 1 || relative >= length - offset) return std::nullopt;
  auto position = static_cast<std::size_t>(offset + relative);
  return read_index(data, position);
}

} // namespace

std::uint64_t CffIndex::offset(std::size_t k) const {
  const std::size_t at = offsets_ + k * offset_size_;
  // An INDEX stores one more offset than it has entries, so k equal to count_ is valid and gives
  // the end of the last entry.
  if (k > count_ || (offset_size_ != 0 && at + offset_size_ > data_.size())) {
    throw std::out_of_range("CffIndex::offset");
  }
  // Offsets wider than eight bytes lose their leading bytes.
  return read_be(data_, at, offset_size_);
}

ByteView CffIndex::at(std::size_t j) const {
  if (j >= count_) throw std::out_of_range("CffIndex::at");
  const auto start = static_cast<std::int64_t>(offset(j));
  const auto end = static_cast<std::int64_t>(offset(j + 1));
  const auto room = static_cast<std::int64_t>(data_.size() - std::min(base_, data_.size()));
  // Offsets come from the font and may be reversed or too large; such an entry reads as an empty
  // view. A value above the signed range turns negative in the cast and is caught here too.
  if (start < 1 || end < start || end > room) return {};
  return data_.subspan(base_ + static_cast<std::size_t>(start),
                       static_cast<std::size_t>(end - start));
}

std::optional<double> CffDict::number(std::uint32_t op) const {
  auto entry = entries.find(op);
  if (entry == entries.end() || entry->second.empty()) return std::nullopt;
  return entry->second.front();
}

const std::vector<double>* CffDict::font_matrix() const {
  auto entry = entries.find(kOpFontMatrix);
  return entry == entries.end() ? nullptr : &entry->second;
}

// Moves the position to the structure after the INDEX, or leaves it alone when the result is
// nullopt. With fewer than two bytes left the INDEX counts as empty and the position also stays.
std::optional<CffIndex> read_index(ByteView data, std::size_t& position) {
  const std::size_t size = data.size();
  if (position > size || size - position < 2) return CffIndex{};
  std::size_t at = position;
  const std::uint32_t count = read_be16(data, at);
  at += 2;
  if (count == 0) {
    position = at;
    return CffIndex{};
  }
  if (at >= size) return std::nullopt;
  const std::uint8_t offset_size = data[at++];
  const std::size_t offsets = at;
  const std::size_t offset_bytes = (static_cast<std::size_t>(count) + 1) * offset_size;
  if (offset_bytes > size - at) return std::nullopt;
  at += offset_bytes;

  // Offsets count from the byte before the entry data, so the first entry has offset 1. An INDEX
  // at 10 with two entries and one-byte offsets has its offsets at 13 to 15, base 15 and data from
  // 16; a last offset of 9 puts the next structure at 24.
  const std::size_t base = at - 1;
  CffIndex index(data, count, offset_size, offsets, base);
  // The next structure starts where the last entry ends.
  std::int64_t next = 0;
  if (__builtin_add_overflow(static_cast<std::int64_t>(base),
                             static_cast<std::int64_t>(index.offset(count)), &next)) {
    next = std::numeric_limits<std::int64_t>::max();
  }
  // The position may lie beyond the data; a following read_index then returns an empty INDEX.
  position = next < 0 ? 0 : static_cast<std::size_t>(next);
  return index;
}

CffDict parse_dict(ByteView data) {
  CffDict dict;
  // Operands pile up until an operator takes them all. A repeated operator replaces its earlier
  // entry, and operands with no operator after them are dropped.
  std::vector<double> operands;
  const std::size_t size = data.size();
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t b = data[at];
    const std::size_t left = size - at;
    if (b == 28) {
      // A truncated number loses only its lead byte; the bytes after it are read as new tokens.
      // The other number forms below do the same.
      if (left < 3) {
        ++at;
        continue;
      }
      operands.push_back(static_cast<std::int16_t>(read_be16(data, at + 1)));
      at += 3;
    } else if (b == 29) {
      if (left < 5) {
        ++at;
        continue;
      }
      const std::uint32_t raw = read_be32(data, at + 1);
      operands.push_back(static_cast<std::int32_t>(raw));
      at += 5;
    } else if (b == 30) {
      std::optional<double> value;
      at = read_real(data, at + 1, value);
      if (value) operands.push_back(*value);
    } else if (b >= 32 && b <= 246) {
      // One byte covers -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
      operands.push_back(b - 139);
      ++at;
    } else if (b >= 247 && b <= 254) {
      if (left < 2) {
        ++at;
        continue;
      }
      // Two bytes cover 108 to 1131 and the same range negated: 247 0 gives 108, 250 255 gives 3 *
      // 256 + 255 + 108 = 1131, and 251 0 gives -108.
      const int high = b <= 250 ? b - 247 : b - 251;
      const int magnitude = high * 256 + data[at + 1] + 108;
      operands.push_back(b <= 250 ? magnitude : -magnitude);
      at += 2;
    } else {
      // Bytes 0 to 27, 31 and 255 end up here, and each closes the operand list, even when nothing
      // looks the operator up.
      std::uint32_t op = b;
      if (b == 12) {
        if (left < 2) break;
        op = 1200 + data[at + 1];
        ++at;
      }
      ++at;
      dict.entries[op] = operands;
      operands.clear();
    }
  }
  return dict;
}

std::optional<CffIndex> parse_private_dict(ByteView data, const CffDict& dict) {
  // The result is the local subroutine INDEX that the Private DICT refers to, not the DICT itself.
  // No budget applies on this path.
  return private_subrs(data, dict, nullptr);
}

void parse_fd_select(ByteView data, std::uint64_t offset, std::vector<std::uint32_t>& fd_select) {
  const std::size_t size = data.size();
  // The caller sizes the vector to the glyph count beforehand. Glyphs that the table does not
  // cover keep the value they had.
  const std::size_t glyphs = fd_select.size();
  if (offset >= size) return;
  const auto at = static_cast<std::size_t>(offset);
  const std::uint8_t format = data[at];
  if (format == 0) {
    for (std::size_t g = 0; g < glyphs && g < size - at - 1; ++g)
      fd_select[g] = data[at + 1 + g];
    return;
  }
  if (format != 3 || size - at < 3) return;
  const std::uint32_t count = read_be16(data, at + 1);
  if (count == 0) return;
  const std::size_t ranges = at + 3;
  if (static_cast<std::size_t>(count) * 3 > size - ranges) return;

  // Range k covers its first GID up to the next range's first GID. Ranges out of
  // order may overlap, and the later one wins; painting from the last range back
  // and skipping glyphs already painted keeps that linear in the glyph count.
  std::vector<std::size_t> next_free(glyphs + 1);
  // Each entry leads towards the next unpainted glyph at or after it. The extra last entry is
  // never painted, so every search ends there at the latest.
  for (std::size_t g = 0; g <= glyphs; ++g)
    next_free[g] = g;
  auto find_free = [&](std::size_t g) {
    std::size_t root = g;
    while (next_free[root] != root)
      root = next_free[root];
    // Points the visited entries straight at the result, which keeps later searches short.
    while (next_free[g] != root)
      g = std::exchange(next_free[g], root);
    return root;
  };
  for (std::size_t k = count; k-- > 0;) {
    const std::size_t first = std::min<std::size_t>(read_be16(data, ranges + 3 * k), glyphs);
    const std::uint8_t fd = data[ranges + 3 * k + 2];
    // The last range runs to the glyph count; the closing GID that the format stores after it is
    // not read.
    const std::size_t end =
        k + 1 < count ? std::min<std::size_t>(read_be16(data, ranges + 3 * (k + 1)), glyphs)
                      : glyphs;
    // With 10 glyphs and ranges starting at 0, 6 and 4, the last range paints 4 to 9, the middle
    // one ends before it starts and paints nothing, and the first paints 0 to 3 and finds the rest
    // taken.
    for (std::size_t g = find_free(first); g < end; g = find_free(g)) {
      fd_select[g] = fd;
      next_free[g] = g + 1;
    }
  }
}

void parse_charset(CffFont& font, ByteView data, std::uint64_t offset) {
  const std::size_t size = data.size();
  const std::size_t glyphs = font.charstrings.size();
  // The table lists an identifier for each glyph, but this map runs the other way, from SID or CID
  // to GID. When an identifier repeats, the later glyph wins.
  auto& charset = font.charset;
  if (offset == 0 || offset >= size) {
    for (std::size_t g = 0; g < glyphs; ++g) {
      charset[static_cast<std::uint32_t>(g)] = static_cast<std::uint32_t>(g);
    }
    return;
  }
  // Glyph 0 is .notdef and has no place in the table, so the listed glyphs start at GID 1.
  charset[0] = 0;
  auto at = static_cast<std::size_t>(offset);
  const std::uint8_t format = data[at++];
  std::size_t gid = 1;
  if (format == 0) {
    for (; gid < glyphs && size - at >= 2; ++gid, at += 2) {
      charset[read_be16(data, at)] = static_cast<std::uint32_t>(gid);
    }
    return;
  }
  if (glyphs <= 1) return;
  // Format 1 has an 8-bit count per range; every other format byte is read as
  // format 2, with a 16-bit count.
  const std::size_t range_size = format == 1 ? 3 : 4;
  while (gid < glyphs && size - at >= range_size) {
    const std::uint32_t first = read_be16(data, at);
    const std::uint32_t count = format == 1 ? data[at + 2] : read_be16(data, at + 2);
    at += range_size;
    // The count excludes the first identifier, hence the inclusive bound: first 10 with count 3
    // covers 10 to 13. The glyph check cuts off a range that runs past the last glyph.
    for (std::uint32_t k = 0; k <= count && gid < glyphs; ++k, ++gid) {
      charset[first + k] = static_cast<std::uint32_t>(gid);
    }
  }
}

std::optional<CffFont> parse_cff(Bytes bytes) {
  if (bytes.size() < 4) return std::nullopt;
  CffFont font;
  // The bytes move into shared ownership before a view of them is taken, so the INDEXes kept in
  // the font refer to storage that the font itself holds.
  font.program = std::make_shared<const Bytes>(std::move(bytes));
  const ByteView data(*font.program);
  const std::size_t size = data.size();

  // The third header byte is the header size. The name, Top DICT, string and global subroutine
  // INDEXes follow back to back, so they have to be read in this order, each moving the position
  // on.
  std::size_t position = data[2];
  std::optional<CffIndex> names = read_index(data, position);
  if (!names) return std::nullopt;
  std::optional<CffIndex> top_dicts = read_index(data, position);
  if (!top_dicts) return std::nullopt;
  std::optional<CffIndex> strings = read_index(data, position);
  if (!strings) return std::nullopt;
  std::optional<CffIndex> global_subrs = read_index(data, position);
  if (!global_subrs) return std::nullopt;
  if (top_dicts->empty()) return std::nullopt;

  DictBudget budget(size);
  // Only the first font of the program is used.
  const CffDict top = budget.parse(top_dicts->at(0));
  std::optional<double> charstrings_operand = top.number(kOpCharStrings);
  if (!charstrings_operand) return std::nullopt;
  const std::uint64_t charstrings_offset = offset_operand(charstrings_operand);
  if (charstrings_offset < 1 || charstrings_offset >= size) return std::nullopt;
  position = static_cast<std::size_t>(charstrings_offset);
  std::optional<CffIndex> charstrings = read_index(data, position);
  if (!charstrings || charstrings->empty()) return std::nullopt;

  font.charstrings = *charstrings;
  font.global_subrs = *global_subrs;
  font.strings = *strings;
  font.cid_keyed = top.entries.contains(kOpRos);
  font.encoding = offset_operand(top.number(kOpEncoding));
  if (const std::vector<double>* matrix = top.font_matrix();
      matrix && !matrix->empty() && matrix->front() > 0) {
    // A missing matrix, or one whose first value is not positive, leaves the font's default scale
    // in place.
    font.font_matrix_scale = matrix->front();
  }
  font.fd_select.assign(font.charstrings.size(), 0);
  // One slot and all-zero FD numbers let a font without Font DICTs use the same glyph to FD to
  // subroutines lookup as a CID-keyed one.
  font.local_subrs.assign(1, std::nullopt);

  if (!font.cid_keyed) {
    font.local_subrs[0] = private_subrs(data, top, &budget);
  } else {
    const std::uint64_t fd_array_offset = offset_operand(top.number(kOpFdArray));
    const std::uint64_t fd_select_offset = offset_operand(top.number(kOpFdSelect));
    if (fd_array_offset >= 1 && fd_array_offset < size) {
      position = static_cast<std::size_t>(fd_array_offset);
      std::optional<CffIndex> fd_array = read_index(data, position);
      // An unreadable FDArray rejects the font, while an absent or out-of-range offset only leaves
      // it without local subroutines.
      if (!fd_array) return std::nullopt;
      font.local_subrs.assign(std::max<std::size_t>(fd_array->size(), 1), std::nullopt);
      for (std::size_t i = 0; i < fd_array->size(); ++i) {
        // Both the Font DICT and the Private DICT it names are charged to the one budget.
        font.local_subrs[i] = private_subrs(data, budget.parse(fd_array->at(i)), &budget);
      }
    }
    if (fd_select_offset >= 1 && fd_select_offset < size) {
      parse_fd_select(data, fd_select_offset, font.fd_select);
    }
  }

  // Needs font.charstrings to be set, as the glyph count comes from there.
  parse_charset(font, data, offset_operand(top.number(kOpCharset)));
  return font;
}

std::string_view cff_string(const CffFont& font, std::uint32_t sid) {
  if (sid < std::size(kCffStandardStrings)) return kCffStandardStrings[sid];
  // SIDs past the standard table number the font's own strings from 0. An SID beyond those gives
  // an empty name.
  const std::size_t index = sid - std::size(kCffStandardStrings);
  if (index >= font.strings.size()) return {};
  return as_chars(font.strings.at(index));
}

std::optional<std::array<std::string, 256>> cff_builtin_encoding(const CffFont& font) {
  // Encoding values 0 and 1 stand for the predefined encodings, so there is no table in the
  // program to read.
  if (font.cid_keyed || font.encoding <= 1 || !font.program) return std::nullopt;
  const ByteView data(*font.program);
  const std::size_t size = data.size();
  if (font.encoding >= size) return std::nullopt;

  // The charset gives each glyph's SID; the codes of the encoding go to the
  // glyphs from GID 1 on, in order.
  std::vector<std::uint32_t> sid_of(font.charstrings.size(), 0);
  for (const auto& [sid, gid] : font.charset) {
    // A glyph whose SID was claimed by a later glyph keeps 0, the SID of .notdef, and so gets no
    // code.
    if (gid < sid_of.size()) sid_of[gid] = sid;
  }
  std::array<std::string, 256> names;
  bool any = false;
  auto assign = [&](std::uint32_t code, std::uint32_t sid) {
    // A range may run past the last code: first 250 with 10 more reaches 260, and the codes from
    // 256 on are dropped.
    if (code >= names.size()) return;
    const std::string_view name = cff_string(font, sid);
    if (name.empty() || name == ".notdef") return;
    names[code] = std::string(name);
    any = true;
  };
  auto glyph_sid = [&](std::size_t gid) { return gid < sid_of.size() ? sid_of[gid] : 0; };

  auto at = static_cast<std::size_t>(font.encoding);
  const std::uint8_t format = data[at++];
  std::size_t gid = 1;
  // The low seven bits hold the format and the top bit announces supplements. In format 0 the
  // codes are listed one by one for GID 1, 2 and so on.
  if ((format & 0x7F) == 0) {
    const std::size_t count = at < size ? data[at++] : 0;
    for (std::size_t k = 0; k < count && at < size; ++k, ++gid)
      assign(data[at++], glyph_sid(gid));
  } else if ((format & 0x7F) == 1) {
    const std::size_t ranges = at < size ? data[at++] : 0;
    for (std::size_t r = 0; r < ranges && size - at >= 2; ++r, at += 2) {
      const std::uint32_t first = data[at];
      const std::uint32_t left = data[at + 1];
      // The GID carries on across ranges: first 65 with 2 more gives codes 65, 66 and 67 to the
      // next three glyphs, and the next range continues with the fourth.
      for (std::uint32_t k = 0; k <= left; ++k, ++gid)
        assign(first + k, glyph_sid(gid));
    }
  } else {
    return std::nullopt;
  }
  // Supplements: further codes for glyphs named by SID.
  if ((format & 0x80) != 0 && at < size) {
    // Read last, so a supplement replaces the name that its code got from the main table.
    const std::size_t supplements = data[at++];
    for (std::size_t k = 0; k < supplements && size - at >= 3; ++k, at += 3)
      assign(data[at], read_be16(data, at + 1));
  }
  if (!any) return std::nullopt;
  return names;
}

} // namespace tolvex
