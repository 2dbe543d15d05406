// Embeddable TrueType/OpenType programs: a font's sfnt program kept whole, with
// its family name and style, for converters that embed fonts in their output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/cow.h"
#include "core/cos.h"
#include "core/filters.h"

namespace tolvex {

struct EmbeddedFont {
  std::string base_font; // the font's BaseFont name
  std::string family;    // from the program's name table; never empty
  std::string style;     // "Regular", "Bold", "Italic" or "Bold Italic"
  // The whole decoded program, shared between copies (a page's fonts are copied
  // into every page's results).
  Cow<Bytes> program;
};

// An embeddable font made from a decoded program: nothing unless the program
// starts with an sfnt signature ("true", "OTTO" or 00 01 00 00), its name table
// gives a family, and its fsType allows embedding (neither the restricted-licence
// bit 0x0002 nor the bitmap-only bit 0x0200).
std::optional<EmbeddedFont> make_embedded_font(std::string_view base_font, Bytes program);

// The embeddable program of a font descriptor: its FontFile2 stream, or without
// one its FontFile3 stream, decoded and made into an EmbeddedFont as above.
// A stream that fails to decode gives nothing (a FontFile3 is then not tried).
// `resolve` follows references as the file's lookups do.
std::optional<EmbeddedFont> load_embedded_program(const Dictionary& descriptor,
                                                  std::string_view base_font,
                                                  const ObjectResolver& resolve);

// The style of a program from its subfamily name and the font's base-font name:
// the subfamily's own words decide first; only a subfamily that names a style of
// its own (see is_styled_subfamily) lets the base-font name add bold or italic.
std::string embedded_font_style(std::string_view subfamily, std::string_view base_font);

// False for a lower-case subfamily that means the plain style ("book", "roman",
// "normal" or "regular", white space around it ignored) or that contains "bold";
// true otherwise.
bool is_styled_subfamily(std::string_view lower_subfamily);

} // namespace tolvex
