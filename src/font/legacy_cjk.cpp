/*
 * Decodes byte strings in four CJK encodings to code points, and picks an encoding from words in a
 * font's text. decode_legacy_cjk chooses a step function, which decode_with calls at each read
 * position; the returned Step says what to append and how far to move, so nothing else carries
 * over between calls. For multi-byte sequences a step checks the byte ranges, computes a linear
 * pointer from the bytes and maps it to a character through the included tables or a fixed rule.
 */
#include "font/legacy_cjk.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tolvex {

namespace {

// Start of a run in which pointers and code points rise together; the run lasts until the next
// entry's pointer.
struct Gb18030Range {
  std::uint32_t pointer;
  char32_t code_point;
};

#include "font/legacy_cjk_data.inc"

// What the bytes at one read position decode to: `count` characters (none for a
// malformed sequence) from `length` bytes.
struct Step {
  // Must be at least 1 in every returned step, or decode_with would stay at the same position
  // forever.
  std::size_t length = 1;
  std::size_t count = 0;
  std::array<char32_t, 2> chars{};
};

constexpr Step character(char32_t c, std::size_t length) { return {length, 1, {c, 0}}; }
constexpr Step malformed(std::size_t length) { return {length, 0, {}}; }

// A lead byte whose trail gave no character: an ASCII trail is not part of the
// bad sequence and is read again by itself.
constexpr Step bad_pair(std::uint8_t trail) { return malformed(trail < 0x80 ? 1 : 2); }

constexpr bool in(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; }

// 0 stands for "no code point": no index maps a pointer to U+0000.
template <std::size_t N>
char32_t look_up(const std::array<std::uint16_t, N>& index, std::size_t pointer) {
  // A pointer past the table gives the same 0 as an unmapped slot, so callers test for one value.
  return pointer < N ? index[pointer] : 0;
}

// The index holds the low 16 bits, and a bit set in kBig5Plane2 adds 0x20000. Pointer 1000, for
// instance, uses bit 8 of word 31. Returning early on 0 also keeps pointers beyond the index away
// from `at`, which throws when out of range.
char32_t big5_code_point(std::size_t pointer) {
  char32_t low = look_up(kBig5Index, pointer);
  if (low == 0) return 0;
  bool plane2 = (kBig5Plane2.at(pointer / 32) >> (pointer % 32)) & 1U;
  return plane2 ? 0x20000 | low : low;
}

char32_t gb18030_ranges_code_point(std::uint32_t pointer) {
  // Pointers 39420 to 188999 are a gap between the two mapped areas. The upper area, 189000 to
  // 1237575, has 1,048,576 pointers, one for each code point from U+10000 to U+10FFFF.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // upper_bound finds the first range that starts after the pointer, so the one before it holds
  // the pointer.
  auto after = std::upper_bound(
      kGb18030Ranges.begin(), kGb18030Ranges.end(), pointer,
      [](std::uint32_t p, const Gb18030Range& range) { return p < range.pointer; });
  // The first range starts at pointer 0, so `after` is never the first.
  const Gb18030Range& range = *(after - 1);
  return range.code_point + (pointer - range.pointer);
}

Step gb18030_step(ByteView bytes, std::size_t i) {
  std::uint8_t first = bytes[i];
  if (first < 0x80) return character(first, 1);
  if (first == 0x80) return character(0x20AC, 1);
  if (first == 0xFF) return malformed(1);
  std::size_t left = bytes.size() - i;
  // A sequence cut off by the end of the string is one error for all its bytes.
  if (left < 2) return malformed(left);
  std::uint8_t second = bytes[i + 1];
  // A digit as second byte marks the four-byte form; two-byte trails start at 0x40.
  if (in(second, 0x30, 0x39)) {
    if (left < 3) return malformed(left);
    std::uint8_t third = bytes[i + 2];
    // Only the lead is dropped here, so the bytes after it are read again: 81 30 41 gives one
    // error, then "0" and "A".
    if (!in(third, 0x81, 0xFE)) return malformed(1);
    if (left < 4) return malformed(left);
    std::uint8_t fourth = bytes[i + 3];
    if (!in(fourth, 0x30, 0x39)) return malformed(1);
    // Mixed-radix number: 10 values for the fourth byte, 126 for the third and 10 for the second
    // give the weights 10, 1260 and 12600. Bytes 90 30 81 30 give 15 * 12600 = 189000.
    std::uint32_t pointer = (first - 0x81U) * 12600U + (second - 0x30U) * 1260U +
                            (third - 0x81U) * 10U + (fourth - 0x30U);
    char32_t c = gb18030_ranges_code_point(pointer);
    return c != 0 ? character(c, 4) : malformed(4);
  }
  if (!in(second, 0x40, 0x7E) && !in(second, 0x80, 0xFE)) return bad_pair(second);
  // Closes the hole at 0x7F: trail 0x7E becomes 62 and 0x80 becomes 63, giving 190 consecutive
  // slots per lead.
  std::size_t offset = second < 0x7F ? 0x40 : 0x41;
  char32_t c = look_up(kGb18030Index, std::size_t{first - 0x81U} * 190U + (second - offset));
  return c != 0 ? character(c, 2) : bad_pair(second);
}

Step big5_step(ByteView bytes, std::size_t i) {
  std::uint8_t lead = bytes[i];
  if (lead < 0x80) return character(lead, 1);
  if (!in(lead, 0x81, 0xFE)) return malformed(1);
  if (bytes.size() - i < 2) return malformed(1);
  std::uint8_t trail = bytes[i + 1];
  if (!in(trail, 0x40, 0x7E) && !in(trail, 0xA1, 0xFE)) return bad_pair(trail);
  // Joins the two trail ranges: 0x7E becomes 62 and 0xA1 becomes 63, so each lead has 157 slots.
  std::size_t offset = trail < 0x7F ? 0x40 : 0x62;
  std::size_t pointer = std::size_t{lead - 0x81U} * 157U + (trail - offset);
  // Four pointers stand for a letter followed by a combining mark.
  switch (pointer) {
  // Reached by bytes 88 62: 7 * 157 + 34 = 1133. These pairs are handled before the index because
  // a lookup there yields a single code point.
  case 1133: return {2, 2, {0x00CA, 0x0304}};
  case 1135: return {2, 2, {0x00CA, 0x030C}};
  case 1164: return {2, 2, {0x00EA, 0x0304}};
  case 1166: return {2, 2, {0x00EA, 0x030C}};
  default: break;
  }
  char32_t c = big5_code_point(pointer);
  return c != 0 ? character(c, 2) : bad_pair(trail);
}

Step shift_jis_step(ByteView bytes, std::size_t i) {
  std::uint8_t lead = bytes[i];
  if (lead <= 0x80) return character(lead, 1);
  // Half-width katakana take one byte: A1 gives U+FF61 and DF gives U+FF9F.
  if (in(lead, 0xA1, 0xDF)) return character(0xFF61 - 0xA1 + char32_t{lead}, 1);
  if (!in(lead, 0x81, 0x9F) && !in(lead, 0xE0, 0xFC)) return malformed(1);
  if (bytes.size() - i < 2) return malformed(1);
  std::uint8_t trail = bytes[i + 1];
  if (!in(trail, 0x40, 0x7E) && !in(trail, 0x80, 0xFC)) return bad_pair(trail);
  std::size_t offset = trail < 0x7F ? 0x40 : 0x41;
  // Makes the two lead ranges consecutive: 0x9F becomes 30 and 0xE0 becomes 31.
  std::size_t lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
  std::size_t pointer = (lead - lead_offset) * 188U + trail - offset;
  // User-defined area: rows 95 to 114 map onto the private-use characters.
  if (pointer >= 8836 && pointer <= 10715) {
    return character(static_cast<char32_t>(0xE000 - 8836 + pointer), 2);
  }
  char32_t c = look_up(kJis0208Index, pointer);
  return c != 0 ? character(c, 2) : bad_pair(trail);
}

Step euc_kr_step(ByteView bytes, std::size_t i) {
  std::uint8_t lead = bytes[i];
  if (lead < 0x80) return character(lead, 1);
  if (!in(lead, 0x81, 0xFE)) return malformed(1);
  if (bytes.size() - i < 2) return malformed(1);
  std::uint8_t trail = bytes[i + 1];
  if (!in(trail, 0x41, 0xFE)) return bad_pair(trail);
  // Trails 0x41 to 0xFE count as one unbroken run of 190 slots, so no second offset is needed.
  char32_t c = look_up(kEucKrIndex, (lead - 0x81U) * 190U + (trail - 0x41U));
  return c != 0 ? character(c, 2) : bad_pair(trail);
}

template <class StepFn> LegacyText decode_with(ByteView bytes, StepFn step) {
  LegacyText out;
  // One slot per byte is enough, since no step yields more characters than the bytes it consumes.
  out.chars.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    Step s = step(bytes, i);
    if (s.count == 0) out.malformed = true;
    out.chars.append(s.chars.data(), s.count);
    i += s.length;
  }
  return out;
}

} // namespace

LegacyText decode_legacy_cjk(LegacyEncoding encoding, ByteView bytes) {
  switch (encoding) {
  case LegacyEncoding::Gbk: return decode_with(bytes, gb18030_step);
  case LegacyEncoding::Big5: return decode_with(bytes, big5_step);
  case LegacyEncoding::ShiftJis: return decode_with(bytes, shift_jis_step);
  case LegacyEncoding::EucKr: return decode_with(bytes, euc_kr_step);
  }
  // Reached only for a value that is none of the enumerators; the result is empty and not marked
  // malformed.
  return {};
}

// The search is case-sensitive, so the caller must lower-case the text first. The first matching
// entry wins: a text with both "gb1" and "ksc" gives Gbk.
std::optional<LegacyEncoding> legacy_encoding_named_in(std::string_view lowered_text) {
  struct Words {
    LegacyEncoding encoding;
    std::array<std::string_view, 6> words;
  };
  static constexpr std::array<Words, 4> kWords = {{
      {LegacyEncoding::Gbk, {"gbk", "gb-euc", "gb2312", "gb18030", "euc-cn", "gb1"}},
      {LegacyEncoding::Big5, {"big5", "eten", "b5"}},
      {LegacyEncoding::ShiftJis, {"sjis", "shift-jis", "90ms-rksj"}},
      {LegacyEncoding::EucKr, {"euc-kr", "ksc", "korean"}},
  }};
  for (const Words& entry : kWords) {
    for (std::string_view word : entry.words) {
      // Shorter word lists are padded with empty views, which `find` would match in any text;
      // without the empty check Big5 would be returned for everything that is not GBK.
      if (!word.empty() && lowered_text.find(word) != std::string_view::npos) {
        return entry.encoding;
      }
    }
  }
  return std::nullopt;
}

} // namespace tolvex
