// Unicode helpers: UTF-8 and UTF-16 coding, White_Space, and the ICU-backed
// properties (Alphabetic, Uppercase, full lower-casing, canonical decomposition).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvex {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of a scalar value; surrogates and values above U+10FFFF
// are written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
std::string utf8_of(char32_t code_point);

// Decodes UTF-8, replacing each maximal ill-formed subpart by one U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// Where UTF-8 validation failed: `valid_up_to` bytes form a valid prefix; then
// either an invalid sequence of `error_length` (1 to 3) bytes, or (no length) the
// input ends inside a sequence.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::size_t> error_length;
};
std::optional<Utf8Error> validate_utf8(std::string_view bytes);

// Decodes big-endian UTF-16 units: an odd last byte is dropped, a surrogate that
// is not part of a pair gives U+FFFD (the unit after an unpaired high surrogate is
// decoded by itself).
std::string decode_utf16be(std::span<const std::uint8_t> bytes);

// Reads the scalar value at `pos` of valid UTF-8 text and moves past it; ill-formed
// bytes give U+FFFD and advance by one. Requires pos < text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos);

// Number of scalar values in UTF-8 text.
std::size_t code_point_count(std::string_view text);

// Unicode White_Space: the 25 characters of the property.
constexpr bool is_white_space(char32_t c) {
  switch (c) {
  case 0x09:
  case 0x0A:
  case 0x0B:
  case 0x0C:
  case 0x0D:
  case 0x20:
  case 0x85:
  case 0xA0:
  case 0x1680:
  case 0x2028:
  case 0x2029:
  case 0x202F:
  case 0x205F:
  case 0x3000: return true;
  default: return c >= 0x2000 && c <= 0x200A;
  }
}

// Number of characters that are not White_Space, the characters that reports count.
std::uint64_t non_white_space_count(std::string_view text);

// The text without White_Space at either end, or at its start only.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_leading_white_space(std::string_view text);
// True when the text holds only White_Space (or nothing).
bool is_blank(std::string_view text);
// Whether the first (last) character of the text is White_Space; false for an
// empty text.
bool starts_with_white_space(std::string_view text);
bool ends_with_white_space(std::string_view text);

// The text with only the characters that XML 1.0 allows within the Basic
// Multilingual Plane: TAB, LF, CR, U+0020..U+D7FF and U+E000..U+FFFD. Everything
// else, every character beyond U+FFFF included, is dropped; an ill-formed byte
// sequence becomes U+FFFD.
std::string keep_xml_bmp_chars(std::string_view text);

// Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic and their presentation
// forms: U+0590..U+08FF, U+FB1D..U+FDFF and U+FE70..U+FEFC.
bool is_rtl_code_point(char32_t c);
// The combining marks that right-to-left ordering keeps with their base: the
// general diacritics, and those of Cyrillic, Hebrew, Arabic, Syriac, Thaana,
// NKo, Samaritan and Mandaic, the variation selectors and the half marks.
bool is_combining_mark(char32_t c);
// The Arabic-Indic digits, plain (U+0660..U+0669) and extended (U+06F0..U+06F9).
bool is_arabic_indic_digit(char32_t c);
// Right-to-left letters in reading order, with their marks and perhaps white
// space or punctuation, but no letter or digit of another direction: at least
// two of them (a ligature such as lam-alef, or a word mapped from one glyph).
bool is_rtl_letters(std::string_view text);
// The clusters of such a text (each a character with the combining marks after
// it) in reverse order: the order in which the page shows them, left to right.
std::string visual_order_of_rtl_letters(std::string_view text);

bool is_alphabetic(char32_t c);
bool is_uppercase(char32_t c);
// Unicode Numeric in the general-category sense: Nd, Nl or No.
bool is_numeric(char32_t c);
// Full lower-casing of UTF-8 text with the root locale: multi-character
// mappings and the final-sigma rule included.
std::string to_lower_full(std::string_view text);
// Whether `text` contains one of `words`, byte for byte.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> words);
// Whether to_lower_full(text) contains one of `words` (given in lower case). An
// ASCII text is searched as it stands, without making the lower-cased copy.
bool lowered_contains_any(std::string_view text, std::initializer_list<std::string_view> words);
// The full canonical decomposition of one character (the character itself when it
// has none).
std::u32string canonical_decomposition(char32_t c);

// The SASLprep form (RFC 4013, with the Unicode 3.2 tables that stringprep
// defines) of a password given as UTF-8, unassigned code points allowed. Nothing
// when the text is not valid UTF-8 or holds a character the profile prohibits.
std::optional<std::string> saslprep(std::string_view text);

} // namespace tolvex
