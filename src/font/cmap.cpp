#include "font/cmap.h"

#include <utility>

#include "base/unicode.h"
#include "core/cos.h"
#include "core/lexer.h"
#include "font/glyph_names.h"
#include "font/limits.h"

namespace tolvex {

namespace {

std::string incremented_text(std::string_view target, std::uint32_t k) {
  std::string bytes(target);
  const std::size_t width = bytes.size() >= 4 ? 4 : bytes.size();
  const std::size_t start = bytes.size() - width;
  std::uint32_t value = 0;
  for (std::size_t i = start; i < bytes.size(); ++i) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  }
  value += k; // wraps modulo 2^32; a two-byte target keeps only its low 16 bits below
  for (std::size_t i = bytes.size(); i-- > start;) {
    bytes[i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return decode_utf16be(as_bytes(bytes));
}

// The next token, passing over the keywords that carry no mapping.
Token next_cmap_token(Lexer& lexer) {
  for (;;) {
    Token token = lexer.next_token();
    if (token.is_keyword("begincmap") || token.is_keyword("endcmap") ||
        token.is_keyword("usecmap") || token.is_keyword("def")) {
      continue;
    }
    return token;
  }
}

// A source code: the string's bytes as one big-endian number, keeping only the
// last four bytes of a longer string.
std::uint32_t code_value(ByteView bytes) {
  const std::size_t start = bytes.size() > 4 ? bytes.size() - 4 : 0;
  return static_cast<std::uint32_t>(read_be(bytes, start, bytes.size() - start));
}

// The text a target token stands for; empty when it gives none. Names are taken
// only where `names_allowed` (bfchar targets and array elements).
std::string target_text(const Token& token, bool names_allowed) {
  if (token.kind == TokenKind::String) {
    const ByteView bytes = token.bytes();
    if (bytes.empty()) return {};
    if (bytes.size() % 2 == 1) return latin1_to_string(bytes);
    return decode_utf16be(bytes);
  }
  if (token.kind == TokenKind::Name && names_allowed) {
    return glyph_name_to_unicode(token.text()).value_or(std::string());
  }
  return {};
}

bool is_source(const Token& token) {
  return token.kind == TokenKind::String && !token.bytes().empty();
}

void skip_array(Lexer& lexer) {
  for (;;) {
    const Token token = next_cmap_token(lexer);
    if (token.kind == TokenKind::ArrayEnd || token.kind == TokenKind::Eof) return;
  }
}

// A block ends at its end keyword or at Eof (the end of the data, or a stray ">",
// after which the outer loop reads on).
void read_bfchar_block(Lexer& lexer, ToUnicodeMap& map) {
  for (;;) {
    const Token source = next_cmap_token(lexer);
    if (source.kind == TokenKind::Eof || source.is_keyword("endbfchar")) return;
    // Anything but a string, and an empty string, is passed over by itself.
    if (!is_source(source)) continue;
    const std::uint32_t code = code_value(source.bytes());
    // Whatever comes next is this entry's target, even an end keyword.
    const Token target = next_cmap_token(lexer);
    map.set(code, target_text(target, true));
  }
}

void read_range_array(Lexer& lexer, ToUnicodeMap& map, std::uint32_t lo, std::uint32_t hi) {
  std::uint64_t code = lo;
  for (;;) {
    const Token element = next_cmap_token(lexer);
    if (element.kind == TokenKind::ArrayEnd || element.kind == TokenKind::Eof) return;
    if (element.kind != TokenKind::String && element.kind != TokenKind::Name) continue;
    // Elements beyond the range are read and ignored.
    if (code <= hi) map.set(static_cast<std::uint32_t>(code), target_text(element, true));
    ++code;
  }
}

void read_bfrange_block(Lexer& lexer, ToUnicodeMap& map) {
  for (;;) {
    const Token first = next_cmap_token(lexer);
    if (first.kind == TokenKind::Eof || first.is_keyword("endbfrange")) return;
    if (!is_source(first)) continue;
    const std::uint32_t lo = code_value(first.bytes());

    const Token last = next_cmap_token(lexer);
    if (!is_source(last)) continue; // the entry ends; the token is consumed
    const std::uint32_t hi = code_value(last.bytes());

    const Token target = next_cmap_token(lexer);
    if (hi < lo || hi - lo > kMaxCodeRangeSpan) {
      if (target.kind == TokenKind::ArrayStart) skip_array(lexer);
      continue;
    }
    if (target.kind == TokenKind::ArrayStart) {
      read_range_array(lexer, map, lo, hi);
    } else if (target.kind == TokenKind::String && !target.bytes().empty()) {
      const ByteView bytes = target.bytes();
      if (bytes.size() % 2 == 1) {
        map.set_range(lo, hi, latin1_to_string(bytes)); // the same text for every code
      } else {
        map.set_incrementing_range(lo, hi, Bytes(bytes.begin(), bytes.end()));
      }
    }
    // An empty string or any other token stores nothing for the range.
  }
}

} // namespace

std::optional<std::string> ToUnicodeMap::lookup(std::uint32_t code) const {
  const auto* found = segments_.find(code);
  if (!found) return std::nullopt;
  const Segment& segment = found->second.value;
  const std::string& value = values_.at(segment.value);
  if (!segment.incrementing) return value;
  return incremented_text(value, code - segment.first);
}

void ToUnicodeMap::set(std::uint32_t code, std::string text) {
  set_range(code, code, std::move(text));
}

void ToUnicodeMap::set_range(std::uint32_t lo, std::uint32_t hi, std::string text) {
  if (text.empty() || hi < lo) return;
  values_.push_back(std::move(text));
  segments_.assign(lo, hi, Segment{lo, static_cast<std::uint32_t>(values_.size() - 1), false});
}

void ToUnicodeMap::set_incrementing_range(std::uint32_t lo, std::uint32_t hi, Bytes target) {
  if (target.empty() || target.size() % 2 != 0 || hi < lo) return;
  values_.emplace_back(as_chars(target));
  segments_.assign(lo, hi, Segment{lo, static_cast<std::uint32_t>(values_.size() - 1), true});
}

ToUnicodeMap parse_to_unicode(ByteView data) {
  ToUnicodeMap map;
  Lexer lexer(data);
  for (;;) {
    const Token token = lexer.next_token();
    if (token.kind == TokenKind::Eof) break;
    if (token.is_keyword("beginbfchar")) read_bfchar_block(lexer, map);
    if (token.is_keyword("beginbfrange")) read_bfrange_block(lexer, map);
  }
  return map;
}

} // namespace tolvex
