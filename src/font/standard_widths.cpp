/*
 * Estimates how wide a text runs when a font gives no widths of its own, using nothing but the
 * font's name and fixed metric tables. The name is first reduced to a family class and, for the
 * serif and sans serif classes, a bold flag; the class and flag then pick one of four tables. The
 * text is walked one code point at a time, and each character adds a table entry, a special width,
 * the width of its base letter or a flat fallback, tried in that order. Fixed-pitch and
 * unclassified fonts skip the tables and multiply the character count by a constant. There is no
 * mutable shared state, so calls are independent of each other.
 */
#include "font/standard_widths.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/unicode.h"

namespace tolvex {

namespace {

using WidthTable = std::array<std::uint16_t, 95>; // U+0020..U+007E

// Character 39 is quoteright in Times-Roman and Helvetica-Bold but quotesingle in
// Times-Bold and Helvetica; character 96 is grave in all four.
// clang-format off
constexpr WidthTable kTimesRoman = {
     250, 333, 408, 500, 500, 833, 778, 333, 333, 333, 500, 564, 250, 333, 250, 278,  // 32..47
     500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,  // 48..63
     921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  // 64..79
     556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,  // 80..95
     333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,  // 96..111
     500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541,       // 112..126
};
// Element k belongs to U+0020 + k, so 'A' (65) is element 33, 722 here. The order and the count of
// 95 must stay intact, because a dropped entry shifts the width of every later character.
constexpr WidthTable kTimesBold = {
     250, 333, 555, 500, 500,1000, 833, 278, 333, 333, 500, 570, 250, 333, 250, 278,  // 32..47
     500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 570, 570, 570, 500,  // 48..63
     930, 722, 667, 722, 722, 667, 611, 778, 778, 389, 500, 778, 667, 944, 722, 778,  // 64..79
     611, 778, 722, 556, 667, 722, 722,1000, 722, 722, 667, 333, 278, 333, 581, 500,  // 80..95
     333, 500, 556, 444, 556, 444, 333, 500, 556, 278, 333, 556, 278, 833, 556, 500,  // 96..111
     556, 556, 444, 389, 333, 556, 500, 722, 500, 500, 444, 394, 220, 394, 520,       // 112..126
};
constexpr WidthTable kHelvetica = {
     278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // 32..47
     556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 48..63
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // 64..79
     667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 80..95
     333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 96..111
     556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // 112..126
};
constexpr WidthTable kHelveticaBold = {
     278, 333, 474, 556, 556, 889, 722, 278, 333, 333, 389, 584, 278, 333, 278, 278,  // 32..47
     556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,  // 48..63
     975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,  // 64..79
     667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,  // 80..95
     333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,  // 96..111
     611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,       // 112..126
};
// clang-format on

bool in_printable_ascii(char32_t c) { return c >= 0x20 && c <= 0x7E; }

// Widths of characters outside printable ASCII that the core fonts carry, the
// same for regular and bold: {Times, Helvetica}; nothing for other characters.
std::optional<std::array<std::uint16_t, 2>> special_width(char32_t c) {
  // None of these characters has a canonical decomposition that yields a printable ASCII
  // character, so without an entry here they would get the flat fallback width.
  switch (c) {
  case 0x00C6:
  case 0x00E6: return std::array<std::uint16_t, 2>{889, 889};
  case 0x00D8:
  case 0x00DF:
  case 0x00F8: return std::array<std::uint16_t, 2>{500, 611};
  case 0x00D7:
  case 0x00F7: return std::array<std::uint16_t, 2>{564, 584};
  case 0x0152:
  case 0x0153: return std::array<std::uint16_t, 2>{944, 944};
  case 0x00A0: return std::array<std::uint16_t, 2>{250, 278};
  case 0x2013: return std::array<std::uint16_t, 2>{500, 556};
  case 0x2014:
  case 0x2026: return std::array<std::uint16_t, 2>{1000, 1000};
  case 0x2018:
  case 0x2019: return std::array<std::uint16_t, 2>{333, 222};
  case 0x201C:
  case 0x201D: return std::array<std::uint16_t, 2>{444, 333};
  case 0x2022: return std::array<std::uint16_t, 2>{350, 350};
  case 0xFB01:
  case 0xFB02: return std::array<std::uint16_t, 2>{556, 500};
  default: return std::nullopt;
  }
}

} // namespace

std::uint8_t classify_standard_family(std::string_view base_font) {
  const std::string name = to_lower_full(base_font);
  // Fixed pitch is tested first because a name may match several groups: one holding both "arial"
  // and "mono" must get class 3, not 2.
  if (contains_any(name, {"courier", "mono"})) return kFixedPitchFamily;
  if (contains_any(name, {"helps", "helvetica", "arial"})) return kSansSerifFamily;
  if (contains_any(name, {"times", "roman", "serif"})) return kSerifFamily;
  return kNoStandardFamily;
}

double estimate_standard_width(std::uint8_t family, std::string_view base_font,
                               std::string_view text) {
  // The other classes have no bold metrics, so their names are not searched for a weight.
  const bool uses_weight = family == kSerifFamily || family == kSansSerifFamily;
  return estimate_standard_width_with(family, uses_weight && standard_width_bold(base_font), text);
}

bool standard_width_bold(std::string_view base_font) {
  return lowered_contains_any(base_font, {"bold", "black", "heavy", "semibold"});
}

double estimate_standard_width_with(std::uint8_t family, bool bold, std::string_view text) {
  if (text.empty()) return 0.0;
  // Any class value other than serif or sans serif ends here. Code points are counted, not bytes:
  // three characters give 1800 for fixed pitch and 1500 otherwise.
  if (family != kSerifFamily && family != kSansSerifFamily) {
    const double per_char = family == kFixedPitchFamily ? 600.0 : 500.0;
    return per_char * static_cast<double>(code_point_count(text));
  }
  const bool serif = family == kSerifFamily;
  const WidthTable& table =
      serif ? (bold ? kTimesBold : kTimesRoman) : (bold ? kHelveticaBold : kHelvetica);
  // These equal the digit widths of the chosen family's tables, regular and bold alike.
  const double fallback = serif ? 500.0 : 556.0;

  double total = 0.0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // This call has to advance pos, since nothing else in the loop does.
    const char32_t c = next_code_point(text, pos);
    if (in_printable_ascii(c)) {
      // "Hi" in regular Helvetica adds element 40 (722) and element 73 (222), 944 in total.
      total += table.at(c - 0x20);
      continue;
    }
    if (auto special = special_width(c)) {
      total += (*special)[serif ? 0 : 1];
      continue;
    }
    double width = fallback;
    // Characters from U+2E80 up skip the decomposition and keep the fallback.
    if (c < 0x2E80) {
      // An accented letter counts as its base letter: the first printable ASCII
      // character of its canonical decomposition.
      for (char32_t part : canonical_decomposition(c)) {
        // U+00E9 decomposes to 'e' and a combining accent, so in Times-Roman it counts 444.
        // Stopping at the first match keeps later parts from replacing that width; with no match
        // the fallback stands.
        if (in_printable_ascii(part)) {
          width = table.at(part - 0x20);
          break;
        }
      }
    }
    total += width;
  }
  return total;
}

} // namespace tolvex
