/*
 * Converts between UTF-8, UTF-16 and code points, and builds text tests and transformations on
 * top. Most UTF-8 reading goes through decode_one, which either yields a character or measures the
 * ill-formed bytes; its callers decide whether to replace those or report them. Character
 * properties, lower-casing, decomposition and SASLprep come from ICU, while combining marks and
 * right-to-left ranges are small fixed tables and comparisons here. The functions share no mutable
 * state.
 */
#include "base/unicode.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include "base/bytes.h"

namespace tolvex {

namespace {

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// One UTF-8 sequence: on success its length and value; on failure length 0,
// `bad` the length of the maximal ill-formed subpart (at least 1) and `truncated`
// when the input ended inside an otherwise well-formed prefix.
struct Sequence {
  std::size_t length = 0;
  char32_t value = 0;
  std::size_t bad = 0;
  bool truncated = false;
};

// Decodes the UTF-8 sequence starting at bytes[pos].
Sequence decode_one(std::span<const std::uint8_t> bytes, std::size_t pos) {
  const std::uint8_t lead = bytes[pos];
  if (lead < 0x80) return {.length = 1, .value = lead};
  std::size_t need;
  char32_t value;
  // Bounds for the next continuation byte. Four leads narrow them for the first one: E0 and F0 to
  // refuse overlong forms, ED to refuse surrogates, F4 to refuse values above U+10FFFF.
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    // Covers stray continuation bytes, C0 and C1, which could only start overlong forms, and F5
    // upwards, which would exceed U+10FFFF.
    return {.bad = 1};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    // Here i counts the lead and the continuations accepted so far: E2 82 at the end of the input
    // gives bad = 2 and truncated.
    if (pos + i >= bytes.size()) return {.bad = i, .truncated = true};
    std::uint8_t byte = bytes[pos + i];
    if (byte < lower || byte > upper) return {.bad = i};
    // Only the first continuation byte has a narrowed range; later ones take the full 80 to BF.
    lower = 0x80;
    upper = 0xBF;
    value = (value << 6) | (byte & 0x3Fu);
  }
  return {.length = need + 1, .value = value};
}

// Looks the normalizer up once and keeps the result, including a null after a failure. ICU owns
// the instance, so it must not be deleted.
const icu::Normalizer2* nfd() {
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return instance;
}

} // namespace

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF have no UTF-8 form; replacing them here keeps the output
  // well-formed for any argument.
  if (c > 0x10FFFF || is_surrogate(c)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_of(char32_t code_point) {
  std::string out;
  append_utf8(out, code_point);
  return out;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Sequence sequence = decode_one(bytes, pos);
    if (sequence.length > 0) {
      out.append(reinterpret_cast<const char*>(bytes.data() + pos), sequence.length);
      pos += sequence.length;
    } else {
      // One replacement stands for the whole ill-formed subpart, so E2 82 41 becomes a single
      // U+FFFD and then A.
      append_utf8(out, kReplacementCharacter);
      pos += sequence.bad;
    }
  }
  return out;
}

std::optional<Utf8Error> validate_utf8(std::string_view text) {
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const Sequence sequence = decode_one(bytes, pos);
    if (sequence.length == 0) {
      Utf8Error error;
      error.valid_up_to = pos;
      // For input that merely stops inside a sequence error_length stays unset, which lets a
      // caller tell it from bytes that no continuation could repair.
      if (!sequence.truncated) error.error_length = sequence.bad;
      return error;
    }
    pos += sequence.length;
  }
  return std::nullopt;
}

std::string decode_utf16be(std::span<const std::uint8_t> bytes) {
  std::string out;
  // The division drops an odd last byte.
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) -> char32_t {
    return static_cast<char32_t>(read_be16(bytes, 2 * i));
  };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = unit_at(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      char32_t next = unit_at(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each surrogate supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate becomes U+FFFD and uses up only its own unit, so the unit after it is
    // still decoded by itself.
    append_utf8(out, is_surrogate(u) ? kReplacementCharacter : u);
  }
  return out;
}

// Needs pos < text.size() and always moves pos forward, so loops over it end. On ill-formed input
// it steps a single byte, unlike decode_utf8_lossy: E2 82 41 reads as two replacements and then A.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const Sequence sequence = decode_one(bytes, pos);
  if (sequence.length == 0) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += sequence.length;
  return sequence.value;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) {
    // Counts every byte that is not of the form 10xxxxxx, which is one per character in
    // well-formed text.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::uint64_t non_white_space_count(std::string_view text) {
  std::uint64_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    // ASCII is tested directly, without the cost of decoding a sequence.
    if (byte < 0x80) {
      ++pos;
      if (!is_white_space(byte)) ++count;
    } else if (!is_white_space(next_code_point(text, pos))) {
      ++count;
    }
  }
  return count;
}

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    // Decoding advances a copy, so begin moves past a character only once it has proved to be
    // white space.
    std::size_t pos = begin;
    if (!is_white_space(next_code_point(text, pos))) break;
    begin = pos;
  }
  return text.substr(begin);
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_leading_white_space(text);
  std::size_t end = text.size();
  while (end > 0) {
    // UTF-8 cannot be decoded backwards, so the loop below backs over continuation bytes to the
    // lead byte and decodes forwards from there.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t pos = start;
    if (!is_white_space(next_code_point(text, pos))) break;
    end = start;
  }
  return text.substr(0, end);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::string keep_xml_bmp_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(text, pos);
    // Characters above U+FFFF fail every range and are dropped, as are U+FFFE, U+FFFF and the
    // other control characters; nothing marks the gap.
    const bool kept = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
                      (c >= 0xE000 && c <= 0xFFFD);
    if (!kept) continue;
    if (c == kReplacementCharacter)
      append_utf8(out, c); // also stands for ill-formed bytes
    else
      out.append(text.substr(start, pos - start));
  }
  return out;
}

bool starts_with_white_space(std::string_view text) {
  std::size_t pos = 0;
  return !text.empty() && is_white_space(next_code_point(text, pos));
}

bool ends_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
    --start;
  return is_white_space(next_code_point(text, start));
}

namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// Must stay in ascending order without overlaps, because is_combining_mark stops at the first
// range that starts beyond the character.
constexpr CodeRange kCombiningMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0711, 0x0711},
    {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x0816, 0x0819}, {0x081B, 0x0823},
    {0x0825, 0x0827}, {0x0829, 0x082D}, {0x0859, 0x085B}, {0x08D3, 0x08E1}, {0x08E3, 0x0902},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

} // namespace

bool is_arabic_indic_digit(char32_t c) {
  return (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

bool is_rtl_code_point(char32_t c) {
  // The ranges also take in marks and Arabic-Indic digits, so a caller that wants letters must
  // exclude those itself, as is_rtl_letters does.
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC);
}

bool is_combining_mark(char32_t c) {
  for (const CodeRange& range : kCombiningMarks) {
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

// True when at least two characters other than combining marks are present, at least one is
// right-to-left, and none is a digit, another numeric character or a letter from outside the
// right-to-left ranges. Spaces and punctuation count towards the two but never decide the
// direction.
bool is_rtl_letters(std::string_view text) {
  std::size_t bases = 0;
  bool rtl = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    if (is_combining_mark(c)) continue;
    ++bases;
    // Arabic-Indic digits lie inside the right-to-left range, so they are excluded here and then
    // rejected below. The bounds 0xAA and 0xB2 are the first non-ASCII alphabetic and numeric
    // characters, which spares lower ones the ICU lookup.
    if (is_rtl_code_point(c) && !is_arabic_indic_digit(c)) {
      rtl = true;
    } else if (is_arabic_indic_digit(c) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z') || (c >= 0xAA && is_alphabetic(c)) ||
               (c >= 0xB2 && is_numeric(c))) {
      return false;
    }
  }
  return rtl && bases >= 2;
}

// Reverses the order of clusters, each a character with the combining marks after it, so that
// marks stay behind their base: a base, its mark and a second base come out as the second base,
// the first base and its mark.
std::string visual_order_of_rtl_letters(std::string_view text) {
  std::vector<std::string_view> clusters;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = next_code_point(text, pos);
    // The first character opens a cluster even if it is a mark, since there is no base before it
    // to join.
    if (at > 0 && !is_combining_mark(c)) {
      clusters.push_back(text.substr(start, at - start));
      start = at;
    }
  }
  if (start < text.size()) clusters.push_back(text.substr(start));
  std::string out;
  out.reserve(text.size());
  for (auto it = clusters.rbegin(); it != clusters.rend(); ++it)
    out += *it;
  return out;
}

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_uppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

// Goes by general category, so 5, Ⅷ and ½ count, but an ideograph that means a number does not,
// being classed as a letter.
bool is_numeric(char32_t c) {
  const std::int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  source.toLower(icu::Locale::getRoot());
  std::string out;
  source.toUTF8String(out);
  return out;
}

// An empty word is found in any text, while an empty list gives false.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [text](std::string_view word) {
    return text.find(word) != std::string_view::npos;
  });
}

// Only the text is lowered, so the words must already be in lower case or they cannot match.
bool lowered_contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The lowered temporary lives until contains_any returns, so the view of it stays valid during
  // the search.
  if (!ascii) return contains_any(to_lower_full(text), words);
  // Lower-casing ASCII changes A to Z alone, one byte for one; a short text is
  // lowered on the stack.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::array<char, 64> buffer;
  if (text.size() <= buffer.size()) {
    std::transform(text.begin(), text.end(), buffer.begin(), lower);
    return contains_any(std::string_view(buffer.data(), text.size()), words);
  }
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
  return contains_any(lowered, words);
}

// Returns c itself when it has no decomposition, is not a valid scalar value, or ICU offers no
// normalizer, so the result is never empty for such input. U+00E9 gives U+0065 U+0301.
std::u32string canonical_decomposition(char32_t c) {
  const icu::Normalizer2* normalizer = nfd();
  if (normalizer == nullptr || c > 0x10FFFF || is_surrogate(c)) return std::u32string(1, c);
  icu::UnicodeString decomposed;
  if (!normalizer->getDecomposition(static_cast<UChar32>(c), decomposed)) {
    return std::u32string(1, c);
  }
  std::u32string out;
  for (std::int32_t i = 0; i < decomposed.length();) {
    UChar32 cp = decomposed.char32At(i);
    out.push_back(static_cast<char32_t>(cp));
    // ICU stores UTF-16, so a character above U+FFFF takes two units and the index must skip both.
    i += U16_LENGTH(cp);
  }
  return out;
}

std::optional<std::string> saslprep(std::string_view text) {
  // fromUTF8 would quietly turn ill-formed bytes into U+FFFD, and a different string would be
  // prepared, so they are refused first.
  if (validate_utf8(text).has_value()) return std::nullopt;
  // ICU lengths are signed 32-bit; a quarter of that range leaves room for the casts below and for
  // growth.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
    return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  UStringPrepProfile* profile = usprep_openByType(USPREP_RFC4013_SASLPREP, &status);
  if (U_FAILURE(status) || profile == nullptr) return std::nullopt;
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // Normalisation may lengthen the text: measure first.
  std::int32_t need = usprep_prepare(profile, source.getBuffer(), source.length(), nullptr, 0,
                                     USPREP_ALLOW_UNASSIGNED, nullptr, &status);
  std::optional<std::string> result;
  // The measuring call has no buffer, so an overflow is its expected outcome and need holds the
  // length. Other errors, such as a prohibited character, leave the result empty.
  if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
    // ICU calls do nothing when handed a failed status, so the overflow must be cleared before the
    // second pass.
    status = U_ZERO_ERROR;
    icu::UnicodeString prepared;
    UChar* buffer = prepared.getBuffer(need + 1);
    std::int32_t length = usprep_prepare(profile, source.getBuffer(), source.length(), buffer,
                                         need + 1, USPREP_ALLOW_UNASSIGNED, nullptr, &status);
    // getBuffer leaves the string locked until releaseBuffer, so this runs on failure too, with
    // length 0.
    prepared.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_SUCCESS(status)) {
      std::string out;
      prepared.toUTF8String(out);
      result = std::move(out);
    }
  }
  usprep_close(profile);
  return result;
}

} // namespace tolvex
