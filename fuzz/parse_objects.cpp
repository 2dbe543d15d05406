// The lexer and the object parser alone: every token of the input, then every
// object from the start to the end of the data, then an indirect object at each
// "obj" keyword, with stream data decoded without a file behind it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/filters.h"
#include "core/lexer.h"
#include "core/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  const ByteView bytes(data, size);

  Lexer lexer(bytes);
  for (;;) {
    const std::uint64_t before = lexer.position;
    const Token token = lexer.next_token();
    if (token.kind == TokenKind::Eof && lexer.position >= size) break;
    // Every token but Eof moves forward; a lone ">" is an Eof that moves too.
    if (lexer.position <= before) __builtin_trap();
    (void)token.text();
    (void)token.bytes();
  }

  auto decode = [](const Object& object) {
    if (const Stream* stream = object.as_stream()) (void)decode_stream_data(*stream);
  };

  Parser parser(bytes);
  parser.length_resolver = [](ObjectRef ref) -> std::optional<std::int64_t> {
    return static_cast<std::int64_t>(ref.number);
  };
  while (parser.input.position < size) {
    const std::uint64_t before = parser.input.position;
    auto object = parser.parse_object();
    if (object) decode(*object);
    if (parser.input.position <= before && parser.pushed_back.empty()) break;
    if (parser.input.position <= before) parser.pushed_back.clear();
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int headers = 0;
  for (std::size_t at = text.find("obj"); at != std::string_view::npos && headers < 64;
       at = text.find("obj", at + 1), ++headers) {
    std::size_t start = at;
    for (int fields = 0; fields < 2 && start > 0; ++fields) {
      while (start > 0 && is_pdf_white_space(data[start - 1]))
        --start;
      while (start > 0 && data[start - 1] >= '0' && data[start - 1] <= '9')
        --start;
    }
    Parser indirect(bytes);
    auto object = indirect.parse_indirect_object(start);
    if (object) decode(object->object);
  }
  return 0;
}
