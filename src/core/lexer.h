// Cuts PDF syntax into tokens: the one tokenizer of every reader of PDF syntax
// (objects, cross-reference sections, object-stream headers, CMaps, content
// streams). It never fails: malformed input gives the best token it can, and the
// end of the data gives Eof every time it is asked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"

namespace tolvex {

enum class TokenKind : std::uint8_t {
  Eof,             // end of the data; also a single ">"
  Number,          // integers and reals alike
  String,          // literal "( … )" or hexadecimal "< … >"
  Name,            // "/Name", without the solidus
  ArrayStart,      // "["
  ArrayEnd,        // "]"
  DictionaryStart, // "<<"
  DictionaryEnd,   // ">>"
  Keyword,         // operators and syntax words ("obj", "R", "Tj" …), "{", "}" and a stray ")"
  True,
  False,
  Null
};

// "Eof", "Number", …, "Null": the kind's name as messages show it.
std::string_view token_kind_name(TokenKind kind);

// One token. `text()` is the text of a Name (escapes resolved) or Keyword,
// `bytes()` the content of a String (escapes resolved); both are empty for every
// other kind. When the token needed no decoding they view the lexer's data
// directly, so a token must not outlive the buffer it was read from; copies of a
// token stay valid on their own otherwise.
class Token {
public:
  TokenKind kind = TokenKind::Eof;
  double number = 0; // the value of a Number token

  Token() = default;
  // Only an owning token has content of its own to carry over.
  Token(const Token& other)
      : kind(other.kind), number(other.number), owns_(other.owns_), borrowed_(other.borrowed_),
        borrowed_size_(other.borrowed_size_) {
    if (owns_) owned_ = other.owned_;
  }
  Token(Token&& other) noexcept
      : kind(other.kind), number(other.number), owns_(other.owns_), borrowed_(other.borrowed_),
        borrowed_size_(other.borrowed_size_) {
    if (owns_) owned_ = std::move(other.owned_);
  }
  Token& operator=(const Token& other) {
    if (this != &other) assign(other, other.owned_);
    return *this;
  }
  Token& operator=(Token&& other) noexcept {
    if (this != &other) assign(other, std::move(other.owned_));
    return *this;
  }
  ~Token() = default;

  static Token of_kind(TokenKind kind) {
    Token token;
    token.kind = kind;
    return token;
  }
  static Token of_number(double value) {
    Token token;
    token.kind = TokenKind::Number;
    token.number = value;
    return token;
  }
  // A Keyword or Name token owning its text (the name without "/").
  static Token keyword(std::string text) { return owning(TokenKind::Keyword, std::move(text)); }
  static Token name(std::string text) { return owning(TokenKind::Name, std::move(text)); }
  static Token string(std::string_view content) {
    return owning(TokenKind::String, std::string(content));
  }

  std::string_view text() const {
    if (kind != TokenKind::Name && kind != TokenKind::Keyword) return {};
    return content();
  }
  ByteView bytes() const {
    if (kind != TokenKind::String) return {};
    return as_bytes(content());
  }
  bool is_keyword(std::string_view word) const {
    return kind == TokenKind::Keyword && content() == word;
  }

private:
  friend class Lexer;

  static Token owning(TokenKind kind, std::string content) {
    Token token;
    token.kind = kind;
    token.owned_ = std::move(content);
    token.owns_ = true;
    return token;
  }
  static Token borrowing(TokenKind kind, const std::uint8_t* begin, std::size_t size) {
    Token token;
    token.kind = kind;
    token.borrowed_ = begin;
    token.borrowed_size_ = size;
    return token;
  }

  template <class Content> void assign(const Token& other, Content&& content) {
    kind = other.kind;
    number = other.number;
    owns_ = other.owns_;
    borrowed_ = other.borrowed_;
    borrowed_size_ = other.borrowed_size_;
    if (owns_) {
      owned_ = std::forward<Content>(content);
    } else {
      owned_.clear();
    }
  }

  std::string_view content() const {
    if (owns_) return owned_;
    return {reinterpret_cast<const char*>(borrowed_), borrowed_size_};
  }

  bool owns_ = false;
  const std::uint8_t* borrowed_ = nullptr;
  std::size_t borrowed_size_ = 0;
  std::string owned_;
};

namespace detail {
inline constexpr std::uint8_t kWhiteSpace = 1;
inline constexpr std::uint8_t kDelimiter = 2;
// Regular bytes that a name or keyword cannot take over as they are: "#" and 0x80-0xFF.
inline constexpr std::uint8_t kNeedsDecoding = 4;
inline constexpr std::array<std::uint8_t, 256> kByteClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t byte : {0x00u, 0x09u, 0x0Au, 0x0Cu, 0x0Du, 0x20u})
    table[byte] = kWhiteSpace;
  for (char byte : std::string_view("()<>[]{}/%")) {
    table[static_cast<std::uint8_t>(byte)] = kDelimiter;
  }
  table['#'] = kNeedsDecoding;
  for (std::size_t byte = 0x80; byte < 0x100; ++byte)
    table[byte] = kNeedsDecoding;
  return table;
}();
} // namespace detail

// NUL, TAB, LF, FF, CR and space.
constexpr bool is_pdf_white_space(std::uint8_t byte) {
  return detail::kByteClass[byte] == detail::kWhiteSpace;
}
// ( ) < > [ ] { } / %
constexpr bool is_pdf_delimiter(std::uint8_t byte) {
  return detail::kByteClass[byte] == detail::kDelimiter;
}
// Every other byte, including 0x80-0xFF and the control bytes that are not white space.
constexpr bool is_pdf_regular(std::uint8_t byte) {
  return (detail::kByteClass[byte] & (detail::kWhiteSpace | detail::kDelimiter)) == 0;
}

// The data being read (borrowed, not copied) and the read position. Callers may
// start at any position and move it between calls; a position at or beyond the
// end reads as the end.
class Lexer {
public:
  ByteView data;
  std::uint64_t position = 0;

  Lexer() = default;
  explicit Lexer(ByteView bytes, std::uint64_t start = 0) : data(bytes), position(start) {}

  // Skips white space and comments, then reads one token and moves past it.
  // Every token other than Eof moves the position forward.
  Token next_token();

  // The bytes from the position up to the next white-space or delimiter byte, one
  // character per byte (U+0000-U+00FF as UTF-8); the position moves past them.
  std::string read_regular_run();

  // Moves past white space and comments, to the next token or the end.
  void skip_white_space_and_comments();

private:
  // The end of the regular run from `from`; `needs_decoding` tells whether it holds
  // "#" or a byte 0x80-0xFF.
  std::size_t regular_run_end(std::size_t from, bool& needs_decoding) const;
  Token read_number();
  Token read_keyword();
  Token read_name();
  Token read_literal_string();
  Token read_hex_string();
};

} // namespace tolvex
