// ToUnicode CMaps: the parse, then the text of every one-byte code, of the
// two-byte codes the input's own bytes spell and of the codes around them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "font/cmap.h"

namespace {

void look_up(const tolvex::ToUnicodeMap& map, std::uint32_t code) {
  const std::optional<std::string> text = map.lookup(code);
  // A stored text is never empty.
  if (text && text->empty()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  const ToUnicodeMap map = parse_to_unicode(ByteView(data, size));
  if (map.empty() != (map.code_count() == 0)) __builtin_trap();
  if (map.empty()) return 0;
  for (std::uint32_t code = 0; code < 256; ++code)
    look_up(map, code);
  for (std::size_t i = 0; i + 1 < size && i < 4096; ++i) {
    const std::uint32_t code = (std::uint32_t{data[i]} << 8) | data[i + 1];
    look_up(map, code);
    look_up(map, code + 1);
    look_up(map, code - 1);
  }
  look_up(map, 0xFFFFFFFFu);
  return 0;
}
