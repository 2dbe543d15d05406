// Font records over font dictionaries built in memory, and the decoding of a
// shown string. Section 0 is the font dictionary in PDF syntax, section 1 the
// shown string's bytes as they stand; sections 2, 3, ... are objects 1 0 R,
// 2 0 R, ... (descendants, descriptors, font programs, ToUnicode and encoding
// objects). See object_sections.h.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/file.h"
#include "font/program.h"
#include "object_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  const std::vector<ByteView> sections = fuzz::split_sections(ByteView(data, size));
  const Object main = fuzz::parse_section(sections[0]);
  const Dictionary* dict = main.as_dict();
  if (dict == nullptr) return 0;
  const ByteView shown = sections.size() > 1 ? sections[1] : ByteView();
  const PdfFile file = fuzz::file_with_objects(sections, 2);

  const Font font = Font::from_dict(file, *dict, "F1");
  if (font.composite != (font.subtype == "Type0")) __builtin_trap();
  if (font.encoding_table.has_value() == font.composite) __builtin_trap();

  const std::vector<Glyph> glyphs = font.decode_glyphs(shown);
  std::size_t visited = 0;
  font.for_each_glyph(shown, [&](Glyph& glyph) {
    if (visited >= glyphs.size() || !(glyph == glyphs[visited])) __builtin_trap();
    ++visited;
  });
  if (visited != glyphs.size()) __builtin_trap();
  if (glyphs.size() > shown.size()) __builtin_trap();

  std::size_t outlines = 0;
  for (const Glyph& glyph : glyphs) {
    (void)font.unicode_for_code(glyph.code);
    (void)font.takes_word_spacing(glyph.code);
    if (font.outline_glyphs && !glyph.text.empty()) __builtin_trap();
    // Each glyph's work is capped by the charstring runner; a few suffice.
    if (font.cff && outlines < 64) {
      std::vector<Subpath> out;
      (void)font.glyph_outline(glyph.code, out);
      ++outlines;
    }
  }
  return 0;
}
