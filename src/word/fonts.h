// Font families for the Word conversion: which family name each piece of text
// carries, and which font programs of the PDF go into the Word package.
//
// Family names come from keyword rules over the PDF base-font name, with rule
// sets of their own for Korean, Japanese and Chinese text. Programs are embedded
// only for documents that hold right-to-left text; a PDF font whose program is
// embedded then takes the embedded family instead of the keyword rules.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"

namespace tolvex {

// The family and style under which a PDF font's program is embedded.
struct EmbeddedFamily {
  std::string family;
  bool bold = false;
  bool italic = false;

  friend bool operator==(const EmbeddedFamily&, const EmbeddedFamily&) = default;
};

// Keyed by the PDF base-font name exactly as the font dictionary gives it,
// subset prefix included.
using EmbeddedFamilies = std::map<std::string, EmbeddedFamily, std::less<>>;

struct FontChoice {
  std::vector<WordFont> fonts; // the programs to embed, in the order of the package's font parts
  EmbeddedFamilies families;   // every base-font name whose program is embedded
};

// The family key of a PDF font name: a blank name gives "Arial"; a six-letter
// upper-case subset prefix with its '+' is removed; anything else stays whole.
std::string normalize_font_name(std::string_view name);

// At least one Alphabetic character.
bool has_letter(std::string_view text);

// At least one character of the CJK radicals, symbols and punctuation, kana,
// Bopomofo, CJK ideographs (with extension A and the supplementary planes),
// Hangul syllables, compatibility ideographs or half- and full-width forms.
bool contains_cjk(std::string_view text);

// At least one character at U+2E80 or above outside U+FB00..U+FB4F (the Latin
// and Hebrew presentation forms): the code-point test of East Asian text that
// precise placement uses instead of contains_cjk.
bool has_east_asian_code_point(std::string_view text);

// The family for a PDF font name; with `east_asian`, one of the Chinese
// families.
std::string map_font_family(std::string_view name, bool east_asian);

// The family for a PDF font name showing `text`: Korean text (Hangul anywhere)
// takes the Korean rules, else text with kana the Japanese ones, else text with
// CJK characters, or a name of a Chinese family, the Chinese ones; everything
// else map_font_family(name, false).
std::string map_font_family_for_script(std::string_view name, std::string_view text);

// Bold for a style holding "bold", "black" or "heavy"; italic for "italic" or
// "oblique"; case ignored.
FontStyle font_style_from_name(std::string_view style);

// The embedded family of the name when there is one, else map_font_family.
std::string font_family_for_name(const EmbeddedFamilies& families, std::string_view name,
                                 bool east_asian);

// The embedded family of the name when there is one, else
// map_font_family_for_script.
std::string font_family_for_text(const EmbeddedFamilies& families, std::string_view name,
                                 std::string_view text);

// (bold, italic) of a run: its own flags, each also set when the run's font is
// embedded in that style.
std::pair<bool, bool> font_style_for_run(const TextRun& run, const EmbeddedFamilies& families);

// Programs embedded per conversion: none above 8 MiB, at most 12 MiB in all.
inline constexpr std::size_t kMaxEmbeddedProgram = std::size_t{8} * 1024 * 1024;
inline constexpr std::size_t kMaxEmbeddedTotal = std::size_t{12} * 1024 * 1024;

// The programs to embed for the pages and the families of the fonts that use
// them. Nothing unless some line of some page holds right-to-left text. Fonts of
// common families, and fonts without a family name, are never embedded; equal
// programs are embedded once; of several programs of one family and style only
// the longest is a candidate; the size limits above apply in page order.
FontChoice choose_embedded_fonts(std::span<const PageLayout> pages);

} // namespace tolvex
