#include "core/lexer.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/cos.h"

namespace tolvex {

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// The value of a hexadecimal digit, or -1.
int hex_value(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

bool all_ascii(const std::uint8_t* begin, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (begin[i] >= 0x80) return false;
  }
  return true;
}

constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The nearest double of a text of digits with at most one point and perhaps an
// exponent (no leading sign), for texts beyond the fast path of read_number.
// Beyond the range of doubles it gives infinity when `overflows` (the text is
// too large), else 0 (too small).
double slow_decimal_value(const std::uint8_t* begin, const std::uint8_t* end, bool overflows) {
  double value = 0;
  const char* first = reinterpret_cast<const char*>(begin);
  const char* last = reinterpret_cast<const char*>(end);
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    return overflows ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return result.ec == std::errc() ? value : 0.0;
}

} // namespace

std::string_view token_kind_name(TokenKind kind) {
  switch (kind) {
  case TokenKind::Eof: return "Eof";
  case TokenKind::Number: return "Number";
  case TokenKind::String: return "String";
  case TokenKind::Name: return "Name";
  case TokenKind::ArrayStart: return "ArrayStart";
  case TokenKind::ArrayEnd: return "ArrayEnd";
  case TokenKind::DictionaryStart: return "DictionaryStart";
  case TokenKind::DictionaryEnd: return "DictionaryEnd";
  case TokenKind::Keyword: return "Keyword";
  case TokenKind::True: return "True";
  case TokenKind::False: return "False";
  case TokenKind::Null: return "Null";
  }
  return "Eof";
}

void Lexer::skip_white_space_and_comments() {
  const std::size_t size = data.size();
  std::size_t pos = position;
  while (pos < size) {
    std::uint8_t byte = data[pos];
    if (is_pdf_white_space(byte)) {
      ++pos;
    } else if (byte == '%') {
      // The comment runs up to the CR or LF, which is then skipped as white space.
      ++pos;
      while (pos < size && data[pos] != kCR && data[pos] != kLF)
        ++pos;
    } else {
      break;
    }
  }
  if (pos > position) position = pos;
}

std::size_t Lexer::regular_run_end(std::size_t from, bool& needs_decoding) const {
  const std::size_t size = data.size();
  std::uint8_t seen = 0;
  while (from < size) {
    std::uint8_t byte_class = detail::kByteClass[data[from]];
    if ((byte_class & (detail::kWhiteSpace | detail::kDelimiter)) != 0) break;
    seen |= byte_class;
    ++from;
  }
  needs_decoding = seen != 0;
  return from;
}

std::string Lexer::read_regular_run() {
  if (position >= data.size()) return {};
  std::size_t start = position;
  bool needs_decoding = false;
  std::size_t end = regular_run_end(start, needs_decoding);
  position = end;
  return latin1_to_string(data.subspan(start, end - start));
}

Token Lexer::next_token() {
  skip_white_space_and_comments();
  const std::size_t size = data.size();
  if (position >= size) return Token();
  const std::size_t pos = position;
  const std::uint8_t byte = data[pos];
  switch (byte) {
  case '(': return read_literal_string();
  case '/': return read_name();
  case '<':
    if (pos + 1 < size && data[pos + 1] == '<') {
      position = pos + 2;
      return Token::of_kind(TokenKind::DictionaryStart);
    }
    return read_hex_string();
  case '>':
    if (pos + 1 < size && data[pos + 1] == '>') {
      position = pos + 2;
      return Token::of_kind(TokenKind::DictionaryEnd);
    }
    // A lone ">" ends the reading: readers stop at Eof.
    position = pos + 1;
    return Token();
  case '[': position = pos + 1; return Token::of_kind(TokenKind::ArrayStart);
  case ']': position = pos + 1; return Token::of_kind(TokenKind::ArrayEnd);
  case '{':
  case '}':
  case ')':
    // A stray ")" becomes a keyword of its own so that every reader moves past it.
    position = pos + 1;
    return Token::borrowing(TokenKind::Keyword, data.data() + pos, 1);
  case '+':
  case '-':
  case '.': return read_number();
  default:
    if (is_digit(byte)) return read_number();
    return read_keyword();
  }
}

Token Lexer::read_number() {
  const std::uint8_t* p = data.data() + position;
  const std::uint8_t* const end = data.data() + data.size();
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  const std::uint8_t* const digits_begin = p;

  // Digits after leading zeros go into the mantissa; with at most 15 of them and
  // at most 22 after the point, mantissa and power of ten are exact doubles and
  // one division rounds correctly. Longer texts take the slow path.
  // Leading zeros add nothing to the mantissa, so a digit is significant once
  // the mantissa is not 0. The mantissa wraps only after 19 significant digits,
  // where the slow path reads the text instead.
  std::uint64_t mantissa = 0;
  int significant = 0;
  auto take_digits = [&] {
    while (p != end && is_digit(*p)) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
      significant += mantissa != 0 ? 1 : 0;
    }
  };
  take_digits();
  const bool integer_nonzero = significant > 0;
  bool any_digit = p != digits_begin;
  std::size_t fraction_digits = 0;
  if (p != end && *p == '.') {
    ++p;
    const std::uint8_t* fraction_begin = p;
    take_digits();
    fraction_digits = static_cast<std::size_t>(p - fraction_begin);
    any_digit = any_digit || fraction_digits > 0;
  }
  // An exponent ("1e30", "2.5E-3") counts when at least one digit follows the
  // letter and its sign; otherwise the number ends before the letter.
  if (any_digit && p != end && (*p == 'e' || *p == 'E')) {
    const std::uint8_t* q = p + 1;
    bool negative_exponent = false;
    if (q != end && (*q == '+' || *q == '-')) negative_exponent = *q++ == '-';
    if (q != end && is_digit(*q)) {
      while (q != end && is_digit(*q))
        ++q;
      position = static_cast<std::uint64_t>(q - data.data());
      const double value =
          slow_decimal_value(digits_begin, q, significant > 0 && !negative_exponent);
      return Token::of_number(negative ? -value : value);
    }
  }
  position = static_cast<std::uint64_t>(p - data.data());

  // A text without any digit reads as 0.
  if (!any_digit) return Token::of_number(0.0);
  double value;
  if (significant <= 15 && fraction_digits < kPowersOfTen.size()) {
    value = static_cast<double>(mantissa);
    if (fraction_digits > 0) value /= kPowersOfTen[fraction_digits];
  } else {
    value = slow_decimal_value(digits_begin, p, integer_nonzero);
  }
  return Token::of_number(negative ? -value : value);
}

Token Lexer::read_keyword() {
  const std::size_t start = position;
  bool needs_decoding = false;
  const std::size_t end = regular_run_end(start, needs_decoding);
  position = end;
  const std::uint8_t* begin = data.data() + start;
  const std::size_t length = end - start;
  std::string_view word(reinterpret_cast<const char*>(begin), length);
  if (word == "true") return Token::of_kind(TokenKind::True);
  if (word == "false") return Token::of_kind(TokenKind::False);
  if (word == "null") return Token::of_kind(TokenKind::Null);
  if (!needs_decoding || all_ascii(begin, length)) {
    return Token::borrowing(TokenKind::Keyword, begin, length);
  }
  return Token::owning(TokenKind::Keyword, latin1_to_string(ByteView(begin, length)));
}

Token Lexer::read_name() {
  const std::size_t start = position + 1; // after "/"
  bool needs_decoding = false;
  const std::size_t end = regular_run_end(start, needs_decoding);
  position = end;
  const std::uint8_t* begin = data.data() + start;
  const std::size_t length = end - start;
  if (!needs_decoding) return Token::borrowing(TokenKind::Name, begin, length);

  // "#" and two hexadecimal digits stand for one byte; the digits are regular
  // bytes, so an escape never reaches past the run. Every byte then maps to the
  // character of the same value: names are never read as UTF-8.
  std::string text;
  text.reserve(length + 8);
  bool decoded = false;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t value = begin[i];
    if (value == '#' && i + 2 < length && hex_value(begin[i + 1]) >= 0 &&
        hex_value(begin[i + 2]) >= 0) {
      value = static_cast<std::uint8_t>(hex_value(begin[i + 1]) * 16 + hex_value(begin[i + 2]));
      i += 2;
      decoded = true;
    } else if (value >= 0x80) {
      decoded = true;
    }
    append_latin1(text, ByteView(&value, 1));
  }
  // A "#" that escapes nothing leaves the name as it is written.
  if (!decoded) return Token::borrowing(TokenKind::Name, begin, length);
  return Token::owning(TokenKind::Name, std::move(text));
}

Token Lexer::read_literal_string() {
  const std::size_t size = data.size();
  const std::uint8_t* bytes = data.data();
  const std::size_t start = position + 1; // after "("
  std::size_t pos = start;
  std::size_t depth = 1;

  // Fast path: no escape and no CR, so the content is the bytes themselves.
  while (pos < size) {
    std::uint8_t byte = bytes[pos];
    if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (--depth == 0) {
        position = pos + 1;
        return Token::borrowing(TokenKind::String, bytes + start, pos - start);
      }
    } else if (byte == '\\' || byte == kCR) {
      break;
    }
    ++pos;
  }
  if (pos >= size) {
    // Unterminated: the string ends with the data.
    position = size;
    return Token::borrowing(TokenKind::String, bytes + start, size - start);
  }

  std::string out(reinterpret_cast<const char*>(bytes + start), pos - start);
  while (pos < size) {
    std::uint8_t byte = bytes[pos++];
    switch (byte) {
    case '(':
      ++depth;
      out += '(';
      break;
    case ')':
      if (--depth == 0) {
        position = pos;
        return Token::owning(TokenKind::String, std::move(out));
      }
      out += ')';
      break;
    case kCR:
      out += '\n';
      if (pos < size && bytes[pos] == kLF) ++pos;
      break;
    case '\\': {
      if (pos >= size) break; // a final backslash gives nothing
      std::uint8_t escaped = bytes[pos++];
      switch (escaped) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case kCR:
        if (pos < size && bytes[pos] == kLF) ++pos;
        break;
      case kLF: break;
      default:
        if (escaped >= '0' && escaped <= '7') {
          // One to three octal digits, computed in 8 bits.
          unsigned value = static_cast<unsigned>(escaped - '0');
          for (int extra = 0; extra < 2 && pos < size && bytes[pos] >= '0' && bytes[pos] <= '7';
               ++extra) {
            value = value * 8 + static_cast<unsigned>(bytes[pos++] - '0');
          }
          out += static_cast<char>(value & 0xFF);
        } else {
          // "\(", "\)", "\\" and any other byte stand for themselves.
          out += static_cast<char>(escaped);
        }
      }
      break;
    }
    default: out += static_cast<char>(byte);
    }
  }
  position = size;
  return Token::owning(TokenKind::String, std::move(out));
}

Token Lexer::read_hex_string() {
  const std::size_t size = data.size();
  const std::uint8_t* bytes = data.data();
  std::size_t pos = position + 1; // after "<"
  std::string out;
  int high = -1;
  while (pos < size) {
    std::uint8_t byte = bytes[pos++];
    if (byte == '>') break;
    int value = hex_value(byte);
    if (value < 0) continue; // anything but a digit is skipped
    if (high < 0) {
      high = value;
    } else {
      out += static_cast<char>(high * 16 + value);
      high = -1;
    }
  }
  // An odd final digit is completed with 0.
  if (high >= 0) out += static_cast<char>(high * 16);
  position = pos;
  return Token::owning(TokenKind::String, std::move(out));
}

} // namespace tolvex
