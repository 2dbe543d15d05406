/*
 * Resolves a glyph name to text by trying tables first and hexadecimal spellings second.
 * glyph_name_to_unicode asks list_lookup, which scans a few overrides and then binary-searches the
 * included name table; after a miss, parse_hex and scalar_text handle names that spell out a code
 * point. The tables are constant and checked at compile time, so lookups need no set-up and change
 * no state.
 */
#include "font/glyph_names.h"

#include <cstddef>
#include <cstdint>

#include "base/unicode.h"

namespace tolvex {

namespace {

// Name and text lie back to back in kGlyphNameStrings, the name first at `offset`. The one-byte
// lengths limit each to 255 bytes.
struct GlyphNameEntry {
  std::uint32_t offset;
  std::uint8_t name_length;
  std::uint8_t text_length;
};

#include "font/glyph_names_data.inc"

constexpr std::string_view entry_name(const GlyphNameEntry& entry) {
  return std::string_view(kGlyphNameStrings + entry.offset, entry.name_length);
}

constexpr std::string_view entry_text(const GlyphNameEntry& entry) {
  return std::string_view(kGlyphNameStrings + entry.offset + entry.name_length, entry.text_length);
}

// The strict comparison rules out duplicate names as well as wrong order, which the binary search
// in list_lookup depends on. The last entry must end exactly one byte before the end of the string
// array, so data and entries cannot drift apart in length.
constexpr bool table_is_sorted() {
  for (std::size_t i = 1; i < kGlyphNameCount; ++i) {
    if (!(entry_name(kGlyphNameEntries[i - 1]) < entry_name(kGlyphNameEntries[i]))) return false;
  }
  const GlyphNameEntry& last = kGlyphNameEntries[kGlyphNameCount - 1];
  return last.offset + last.name_length + last.text_length + 1 == sizeof(kGlyphNameStrings);
}
static_assert(table_is_sorted(), "the glyph-name table must be sorted and complete");

// Names whose text differs from the list: the letters rather than the ligature
// characters, which few fonts that use these names actually mean.
struct Override {
  std::string_view name;
  std::string_view text;
};
constexpr Override kOverrides[] = {{"ff", "ff"}, {"ffi", "ffi"}, {"ffl", "ffl"}};

std::optional<std::string_view> list_lookup(std::string_view name) {
  for (const Override& entry : kOverrides) {
    if (entry.name == name) return entry.text;
  }
  // The search keeps the half-open range [lo, hi); an absent name ends it with lo == hi.
  std::size_t lo = 0, hi = kGlyphNameCount;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::string_view candidate = entry_name(kGlyphNameEntries[mid]);
    if (candidate == name) return entry_text(kGlyphNameEntries[mid]);
    if (candidate < name) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return std::nullopt;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digits as one hexadecimal number, a "+" in front skipped; nothing when
// another byte is met or no digit remains.
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
  // The "+" uses up one digit position: "uni+041" passes "+041" here and gives 0x41. A second "+"
  // fails as a non-digit.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit); // at most six digits
  }
  return value;
}

// Surrogates and values above U+10FFFF are refused, and a failed parse_hex passes straight through
// as nothing.
std::optional<std::string> scalar_text(std::optional<std::uint32_t> value) {
  if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
  return utf8_of(static_cast<char32_t>(*value));
}

} // namespace

std::optional<std::string> glyph_name_to_unicode(std::string_view name) {
  if (auto text = list_lookup(name)) return std::string(*text);
  // This must come before name.front() below, which is undefined on an empty view.
  if (name.empty()) return std::nullopt;
  if (name.starts_with("uni") && name.size() >= 7) {
    if (auto text = scalar_text(parse_hex(name.substr(3, 4)))) return text;
  }
  if (name.front() == 'u' && (name.size() == 5 || name.size() == 7)) {
    return scalar_text(parse_hex(name.substr(1)));
  }
  return std::nullopt;
}

} // namespace tolvex
