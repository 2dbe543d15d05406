// The font record built from a PDF font dictionary, and the decoding of shown
// strings into glyphs with their Unicode text, width and code.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/function_ref.h"
#include "base/geometry.h"
#include "core/cos.h"
#include "core/filters.h"
#include "font/cff.h"
#include "font/cid_widths.h"
#include "font/cmap.h"
#include "font/embeddable.h"
#include "font/encodings.h"
#include "font/legacy_cjk.h"

namespace tolvex {

class PdfFile;

// One decoded character code of a shown string.
struct Glyph {
  // The code's Unicode text; empty for a code without mapping, for an outline
  // font and for a lone surrogate unit; several characters for a ToUnicode entry
  // that maps to several.
  std::string text;
  // Advance width in thousandths of text space, before font size, character
  // spacing and horizontal scale.
  double width = 0;
  // The byte of a simple font, the big-endian two-byte code of a composite font,
  // the UTF-16 unit (or the four bytes of a surrogate pair) of a font whose codes
  // are UTF-16, the scalar value of a character decoded from a legacy encoding.
  std::uint32_t code = 0;

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// A glyph as the visitors of Font::visit_glyphs see it: the text stays where
// the decoder keeps it.
struct GlyphView {
  std::string_view text;
  double width = 0;
  std::uint32_t code = 0;
};

// What a simple font's 256 one-byte codes decode to, worked out once when the
// record is built, so that showing a string is one table lookup per byte.
struct ByteGlyphTable {
  std::array<double, 256> widths{};
  // The text of code c is texts[text_ends[c] .. text_ends[c + 1]).
  std::array<std::uint32_t, 257> text_ends{};
  std::string texts;

  std::string_view text(std::uint8_t code) const {
    const std::uint32_t begin = text_ends[code];
    return std::string_view(texts).substr(begin, text_ends[code + 1u] - begin);
  }
};

// Everything needed to turn the bytes of shown strings into text, widths and,
// for composite fonts with a CFF program and no ToUnicode map, glyph outlines.
// Complete when from_dict returns and read-only afterwards. Copies are cheap: the
// large parts (program, ToUnicode map, width map) are shared.
struct Font {
  std::string resource_name; // the key under which the font was found
  std::string base_font;     // BaseFont, subset prefix included; else the resource name
  std::string subtype;       // the Subtype name, or empty
  std::string encoding_name; // the Encoding entry when it is a name, or empty
  // The one-byte code table; present exactly for simple fonts.
  std::optional<EncodingTable> encoding_table;
  // Widths of a simple font, element k for code first_char + k, in the font's
  // width units (Type3 glyph units before width_scale).
  std::optional<std::vector<double>> widths;
  // The CFF program of a composite font's descendant (FontFile3), when it parsed.
  std::shared_ptr<const CffFont> cff;
  // An embeddable sfnt program.
  std::optional<EmbeddedFont> embedded;
  // Present exactly when the font's ToUnicode stream decoded; it may map nothing.
  std::shared_ptr<const ToUnicodeMap> to_unicode;
  double missing_width = 500;
  // The descendant's W array; present (maybe empty) exactly when W is an array.
  std::shared_ptr<const CidWidths> cid_widths;
  double default_width = 1000;
  // Factor applied to simple-font widths: 1000 x FontMatrix[0] for Type3.
  double width_scale = 1.0;
  // Composite fonts only: the legacy CJK encoding of the shown strings.
  std::optional<LegacyEncoding> legacy_encoding;
  std::int32_t first_char = 0;
  bool bold = false;
  bool italic = false;
  bool composite = false;   // Subtype is Type0
  bool utf16_codes = false; // composite font whose two-byte codes are UTF-16 units
  // Composite font with a CFF program and no ToUnicode map: glyphs are painted as
  // outlines and carry no text.
  bool outline_glyphs = false;
  // Simple fonts without Widths: classify_standard_family of base_font.
  std::uint8_t standard_family = 0;
  // Set by from_dict for simple fonts: for_each_glyph's answer for every byte.
  // A record assembled or changed by hand has none and decodes code by code.
  std::shared_ptr<const ByteGlyphTable> byte_glyphs;

  // Builds the record of a font dictionary. Never fails: an entry that is
  // absent, of the wrong kind or undecodable leaves its field at the default.
  // `resolve` follows references as the file's lookups do.
  static Font from_dict(const ObjectResolver& resolve, const Dictionary& dict,
                        std::string_view resource_name);
  // The same with the file's lookups.
  static Font from_dict(const PdfFile& file, const Dictionary& dict,
                        std::string_view resource_name);

  // The glyphs of a shown string, in string order.
  std::vector<Glyph> decode_glyphs(ByteView bytes) const;
  // The same glyphs handed one at a time to `visit`, which may move from them, so
  // that a long string never holds all its glyphs at once.
  void for_each_glyph(ByteView bytes, FunctionRef<void(Glyph&)> visit) const;
  // The same glyphs as views; a simple font built by from_dict takes them from
  // its byte table without a call per glyph.
  template <class Visit> void visit_glyphs(ByteView bytes, Visit&& visit) const {
    if (const ByteGlyphTable* table = byte_glyphs.get()) {
      for (const std::uint8_t code : bytes) {
        visit(GlyphView{table->text(code), table->widths[code], code});
      }
      return;
    }
    for_each_glyph(bytes, [&visit](Glyph& glyph) {
      visit(GlyphView{glyph.text, glyph.width, glyph.code});
    });
  }
  // Fills byte_glyphs from the record's other fields (simple fonts only).
  void build_byte_glyphs();
  // The Unicode text of a code (possibly empty).
  std::string unicode_for_code(std::uint32_t code) const;
  // The width of a code in thousandths of text space.
  double width_for_code(std::uint32_t code) const;
  // Appends the outline of the code's glyph, in glyph space, to `out`. False when
  // the font has no CFF program; otherwise what the program's glyph_outline says.
  bool glyph_outline(std::uint32_t code, std::vector<Subpath>& out) const;
  // Whether word spacing applies to a glyph of this font with this code: only to
  // the one-byte code 32, which is every code 32 of a simple font and the space
  // that a legacy encoding decodes from the single byte 20. A two-byte code whose
  // value is 32 never takes it.
  bool takes_word_spacing(std::uint32_t code) const {
    return code == 32 && (!composite || legacy_encoding.has_value());
  }
};

// One glyph per byte: text and width of the byte as a code.
std::vector<Glyph> glyphs_from_bytes(const Font& font, ByteView bytes);
// One glyph per character of already decoded text (glyph_for_char).
std::vector<Glyph> glyphs_from_decoded_text(std::u32string_view text);
// The glyph of one character: that character as text, width 500 below U+0080 and
// 1000 otherwise, the scalar value as code.
Glyph glyph_for_char(char32_t c);

} // namespace tolvex
