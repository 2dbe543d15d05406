// sfnt programs: their names and embedding permission, and the embeddable font
// made from them.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "font/embeddable.h"
#include "font/ttf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  const ByteView program(data, size);
  const std::optional<SfntNames> names = read_sfnt_names(program);
  // When the name reader returns a result at all, the family name in it must not be empty.
  if (names && names->family.empty()) __builtin_trap();
  const std::optional<EmbeddedFont> font =
      make_embedded_font("ABCDEF+Fuzz-BoldItalic", Bytes(data, data + size));
  if (!font) return 0;
  // A font can come only from a program whose names were read; testing names first also guards the
  // dereference after it. The embedded program must keep the input's byte count.
  if (!names || font->family != names->family || font->program.get().size() != size)
    __builtin_trap();
  if (font->style != "Regular" && font->style != "Bold" && font->style != "Italic" &&
      font->style != "Bold Italic") {
    __builtin_trap();
  }
  return 0;
}
