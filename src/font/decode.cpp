// Decoding shown strings into glyphs: codes by font kind, their text and width,
// and the Symbol-font remap of private-use characters.
#include <algorithm>
#include <array>
#include <utility>

#include "base/unicode.h"
#include "font/limits.h"
#include "font/program.h"
#include "font/standard_widths.h"

namespace tolvex {

namespace {

struct SymbolPair {
  char32_t from;
  char32_t to;
};

// Private-use characters of Symbol fonts and the standard characters they stand
// for; other characters of U+F000..U+F0FF stay as they are. Sorted by `from`.
constexpr std::array<SymbolPair, 66> kSymbolRemap{{
    {0xF020, 0x0020}, {0xF022, 0x2200}, {0xF024, 0x2203}, {0xF027, 0x220B}, {0xF02A, 0x2217},
    {0xF02D, 0x2212}, {0xF040, 0x2245}, {0xF05C, 0x2234}, {0xF05E, 0x22A5}, {0xF060, 0x203E},
    {0xF0A2, 0x2032}, {0xF0A3, 0x2264}, {0xF0A4, 0x2044}, {0xF0A5, 0x221E}, {0xF0A6, 0x0192},
    {0xF0A7, 0x2663}, {0xF0A8, 0x2666}, {0xF0A9, 0x2665}, {0xF0AA, 0x2660}, {0xF0AB, 0x2194},
    {0xF0AC, 0x2190}, {0xF0AD, 0x2191}, {0xF0AE, 0x2192}, {0xF0AF, 0x2193}, {0xF0B0, 0x00B0},
    {0xF0B1, 0x00B1}, {0xF0B2, 0x2033}, {0xF0B3, 0x2265}, {0xF0B4, 0x00D7}, {0xF0B5, 0x221D},
    {0xF0B6, 0x2202}, {0xF0B7, 0x2022}, {0xF0B8, 0x00F7}, {0xF0B9, 0x2260}, {0xF0BA, 0x2261},
    {0xF0BB, 0x2248}, {0xF0BC, 0x2026}, {0xF0BF, 0x21B5}, {0xF0C4, 0x2297}, {0xF0C5, 0x2295},
    {0xF0C6, 0x2205}, {0xF0C7, 0x2229}, {0xF0C8, 0x222A}, {0xF0C9, 0x2283}, {0xF0CA, 0x2287},
    {0xF0CB, 0x2284}, {0xF0CC, 0x2282}, {0xF0CD, 0x2286}, {0xF0CE, 0x2208}, {0xF0CF, 0x2209},
    {0xF0D0, 0x2220}, {0xF0D1, 0x2207}, {0xF0D5, 0x220F}, {0xF0D6, 0x221A}, {0xF0D7, 0x22C5},
    {0xF0D8, 0x00AC}, {0xF0D9, 0x2227}, {0xF0DA, 0x2228}, {0xF0DB, 0x21D4}, {0xF0DC, 0x21D0},
    {0xF0DD, 0x21D1}, {0xF0DE, 0x21D2}, {0xF0DF, 0x21D3}, {0xF0E0, 0x25CA}, {0xF0E1, 0x3008},
    {0xF0E5, 0x2211},
}};

// A glyph whose text is exactly one listed private-use character gets the
// standard character instead.
void remap_symbol_text(Glyph& glyph) {
  // Every character of U+F000..U+F0FF is three bytes in UTF-8.
  if (glyph.text.size() != 3) return;
  std::size_t pos = 0;
  const char32_t c = next_code_point(glyph.text, pos);
  if (pos != 3 || c < 0xF000 || c > 0xF0FF) return;
  const auto* found = std::lower_bound(kSymbolRemap.begin(), kSymbolRemap.end(), c,
                                       [](const SymbolPair& p, char32_t v) { return p.from < v; });
  if (found == kSymbolRemap.end() || found->from != c) return;
  glyph.text = utf8_of(found->to);
}

bool is_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Big-endian UTF-16 units, a trailing odd byte ignored. A high surrogate followed
// by a low one is one character, one glyph whose code is the four bytes of the
// pair; a surrogate that is not part of a pair gives empty text.
template <class Visit> void visit_utf16(const Font& font, ByteView bytes, Visit& visit) {
  const std::size_t end = bytes.size() & ~std::size_t{1};
  for (std::size_t i = 0; i < end; i += 2) {
    const std::uint32_t unit = read_be16(bytes, i);
    Glyph glyph;
    glyph.code = unit;
    if (is_high_surrogate(unit) && i + 3 < end && is_low_surrogate(read_be16(bytes, i + 2))) {
      const std::uint32_t low = read_be16(bytes, i + 2);
      const char32_t c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      glyph.text = utf8_of(c);
      glyph.code = (unit << 16) | low;
      i += 2;
    } else if (!is_surrogate(unit)) {
      glyph.text = utf8_of(unit);
    }
    glyph.width = font.width_for_code(glyph.code);
    visit(glyph);
  }
}

// Two-byte big-endian codes, a trailing odd byte ignored; outline fonts carry no
// text.
template <class Visit>
void visit_two_byte(const Font& font, ByteView bytes, bool with_text, Visit& visit) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    Glyph glyph;
    glyph.code = read_be16(bytes, i);
    if (with_text) glyph.text = font.unicode_for_code(glyph.code);
    glyph.width = font.width_for_code(glyph.code);
    visit(glyph);
  }
}

// The width of a simple font's code from its Widths entry, when it has one.
std::optional<double> listed_width(const Font& font, std::uint32_t code) {
  if (!font.widths) return std::nullopt;
  const std::int64_t k = std::int64_t{code} - std::int64_t{font.first_char};
  if (k < 0 || k >= static_cast<std::int64_t>(font.widths->size())) return std::nullopt;
  return (*font.widths)[static_cast<std::size_t>(k)] * font.width_scale;
}

// Whether the standard-family estimates of a simple font use the bold metrics;
// the name is searched once per string, not per glyph.
bool estimates_bold(const Font& font) {
  return font.standard_family != kNoStandardFamily && standard_width_bold(font.base_font);
}

// The width of a simple font's code without a Widths entry, given the code's text.
double unlisted_width(const Font& font, std::string_view text, bool bold) {
  if (font.standard_family != kNoStandardFamily && !text.empty()) {
    return estimate_standard_width_with(font.standard_family, bold, text) * font.width_scale;
  }
  return font.missing_width * font.width_scale;
}

template <class Visit> void visit_bytes(const Font& font, ByteView bytes, Visit& visit) {
  const bool bold = estimates_bold(font);
  for (std::uint8_t byte : bytes) {
    Glyph glyph;
    glyph.code = byte;
    glyph.text = font.unicode_for_code(byte);
    const std::optional<double> listed = listed_width(font, byte);
    glyph.width = listed ? *listed : unlisted_width(font, glyph.text, bold);
    visit(glyph);
  }
}

} // namespace

Glyph glyph_for_char(char32_t c) {
  Glyph glyph;
  glyph.text = utf8_of(c);
  glyph.width = c < 0x80 ? 500 : 1000;
  glyph.code = static_cast<std::uint32_t>(c);
  return glyph;
}

std::vector<Glyph> glyphs_from_decoded_text(std::u32string_view text) {
  std::vector<Glyph> glyphs;
  glyphs.reserve(text.size());
  for (char32_t c : text)
    glyphs.push_back(glyph_for_char(c));
  return glyphs;
}

std::vector<Glyph> glyphs_from_bytes(const Font& font, ByteView bytes) {
  std::vector<Glyph> glyphs;
  glyphs.reserve(bytes.size());
  auto keep = [&glyphs](Glyph& glyph) { glyphs.push_back(std::move(glyph)); };
  visit_bytes(font, bytes, keep);
  return glyphs;
}

void Font::for_each_glyph(ByteView bytes, FunctionRef<void(Glyph&)> visit) const {
  if (bytes.empty()) return;
  const bool symbol = lowered_contains_any(base_font, {"symbol"});
  auto each = [&](Glyph& glyph) {
    if (symbol) remap_symbol_text(glyph);
    visit(glyph);
  };
  if (composite && outline_glyphs) {
    visit_two_byte(*this, bytes, false, each);
  } else if (composite && utf16_codes) {
    visit_utf16(*this, bytes, each);
  } else if (composite && legacy_encoding) {
    // A malformed sequence adds no character; everything decoded around it stays.
    for (char32_t c : decode_legacy_cjk(*legacy_encoding, bytes).chars) {
      Glyph glyph = glyph_for_char(c);
      each(glyph);
    }
  } else if (composite) {
    visit_two_byte(*this, bytes, true, each);
  } else {
    visit_bytes(*this, bytes, each);
  }
}

void Font::build_byte_glyphs() {
  byte_glyphs.reset();
  if (composite) return;
  // All 256 codes in one string: a simple font gives one glyph per byte, in
  // order, and what is looked up once per string is looked up once.
  std::array<std::uint8_t, 256> codes{};
  for (std::size_t code = 0; code < codes.size(); ++code)
    codes[code] = static_cast<std::uint8_t>(code);
  auto table = std::make_shared<ByteGlyphTable>();
  bool fits = true;
  std::size_t code = 0;
  for_each_glyph(ByteView(codes), [&](Glyph& glyph) {
    if (!fits || code >= codes.size()) return;
    fits = glyph.text.size() <= kMaxByteGlyphTextBytes - table->texts.size();
    if (!fits) return;
    table->text_ends[code] = static_cast<std::uint32_t>(table->texts.size());
    table->texts += glyph.text;
    table->widths[code] = glyph.width;
    ++code;
  });
  if (!fits || code != codes.size()) return;
  table->text_ends[256] = static_cast<std::uint32_t>(table->texts.size());
  byte_glyphs = std::move(table);
}

std::vector<Glyph> Font::decode_glyphs(ByteView bytes) const {
  std::vector<Glyph> glyphs;
  glyphs.reserve(composite ? bytes.size() / 2 : bytes.size());
  for_each_glyph(bytes, [&glyphs](Glyph& glyph) { glyphs.push_back(std::move(glyph)); });
  return glyphs;
}

std::string Font::unicode_for_code(std::uint32_t code) const {
  if (to_unicode && !to_unicode->empty()) {
    if (std::optional<std::string> text = to_unicode->lookup(code); text && !text->empty()) {
      return std::move(*text);
    }
  }
  if (composite || !encoding_table) return {};
  if (const std::string* text = encoding_table->text(code)) return *text;
  return {};
}

double Font::width_for_code(std::uint32_t code) const {
  if (composite) {
    if (cid_widths) {
      if (std::optional<double> width = cid_widths->lookup(code)) return *width;
    }
    return default_width;
  }
  if (std::optional<double> listed = listed_width(*this, code)) return *listed;
  if (standard_family == kNoStandardFamily) return missing_width * width_scale;
  return unlisted_width(*this, unicode_for_code(code), estimates_bold(*this));
}

} // namespace tolvex
