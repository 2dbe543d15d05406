// CFF programs: the parse, then the outline of the glyph of every code of the
// charset (the first 512 codes of a larger one: the work of each glyph is capped
// by the charstring runner, the number of glyphs drawn is the caller's).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "font/cff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  std::optional<CffFont> font = parse_cff(Bytes(data, data + size));
  if (!font) return 0;
  if (font->charstrings.empty() || font->local_subrs.empty() || !(font->font_matrix_scale > 0))
    __builtin_trap();
  if (font->fd_select.size() != font->charstrings.size()) __builtin_trap();

  std::vector<std::uint32_t> codes;
  for (const auto& [code, gid] : font->charset) {
    if (gid >= font->charstrings.size()) __builtin_trap();
    codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  if (codes.size() > 512) codes.resize(512);
  for (std::uint32_t code : codes) {
    std::vector<Subpath> out;
    const bool drawn = font->glyph_outline(code, out);
    if (drawn != !out.empty()) __builtin_trap();
    for (const Subpath& subpath : out) {
      if (subpath.segments.empty() || subpath.segments.front().kind != SegmentKind::Move)
        __builtin_trap();
    }
  }
  // Codes outside the charset draw nothing and leave the output alone.
  std::vector<Subpath> none;
  if (!font->charset.contains(0xFFFFFFFFu) && font->glyph_outline(0xFFFFFFFFu, none))
    __builtin_trap();
  return 0;
}
