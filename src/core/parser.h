// Turns tokens into objects: direct objects, references, arrays, dictionaries,
// streams with their data, and indirect objects ("n g obj … endobj"). Strings and
// stream data of an encrypted file are decrypted as they are read. The parser is
// strict where the lexer is forgiving: a malformed object fails with a Parse error
// and nothing is returned for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "core/cos.h"
#include "core/decryptor.h"
#include "core/lexer.h"
#include "core/limits.h"

namespace tolvex {

// Resolves a stream's Length given as a reference; nothing when it has no usable
// value. Object loading hands one in that loads the referenced object.
using LengthResolver = std::function<std::optional<std::int64_t>(ObjectRef)>;

// Whether parses that together read `read` bytes of a buffer of `size` bytes
// have spent their allowance (kParseReadFactor, kParseReadSlack).
constexpr bool parse_reading_spent(std::uint64_t read, std::uint64_t size) {
  const std::uint64_t allowance = size > (UINT64_MAX - kParseReadSlack) / kParseReadFactor
                                      ? UINT64_MAX
                                      : size * kParseReadFactor + kParseReadSlack;
  return read >= allowance;
}

struct IndirectObject {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  Object object;
};

// The state of parsing one byte buffer. The buffer is borrowed: it must outlive
// the parser and the tokens it hands out.
class Parser {
public:
  // Tokens given back by look-ahead; the last one pushed is read first.
  std::vector<Token> pushed_back;
  Lexer input;
  LengthResolver length_resolver;
  std::shared_ptr<const Decryptor> decryptor;
  // The indirect object being parsed (0 when none): strings and streams are
  // decrypted with this identity. parse_indirect_object sets it from the header.
  std::uint32_t object_number = 0;
  std::uint16_t generation = 0;

  explicit Parser(ByteView data, std::uint64_t position = 0) : input(data, position) {}
  Parser(ByteView data, std::uint64_t position, LengthResolver resolver,
         std::shared_ptr<const Decryptor> decryptor_to_use, std::uint32_t number = 0,
         std::uint16_t generation_number = 0)
      : input(data, position), length_resolver(std::move(resolver)),
        decryptor(std::move(decryptor_to_use)), object_number(number),
        generation(generation_number) {}

  // The next token: the top of `pushed_back` first, otherwise from the lexer.
  Token read_token();
  void push_back_token(Token token) { pushed_back.push_back(std::move(token)); }
  // True, and the token consumed, when the next token is the keyword `keyword`;
  // otherwise the token is pushed back.
  bool expect_keyword(std::string_view keyword);

  // One object: a number, a reference "n g R", a string, name, boolean, null,
  // array, dictionary or stream.
  Result<Object> parse_object();
  // The indirect object whose header starts at `offset`. Pushed-back tokens are
  // dropped first; "endobj" is consumed when present and not required.
  Result<IndirectObject> parse_indirect_object(std::uint64_t offset);
  // The data after the keyword "stream" that follows `dictionary`, found by its
  // Length or, failing that, by the first "endstream". A stream without one
  // leaves the position at the end of the data, which it has read.
  Result<Object> parse_stream_body(Dictionary dictionary);
  // A stream of `dictionary` and `data`, decrypted unless it is a cross-reference
  // stream.
  Stream finish_stream(Dictionary dictionary, ByteView data) const;
  // The decrypted bytes when a decryptor is set and an indirect object is being
  // parsed, otherwise a copy.
  Bytes decrypt_string_or_copy(ByteView bytes, bool is_stream, bool is_metadata) const;
};

} // namespace tolvex
