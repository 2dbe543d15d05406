#include "font/glyph_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolvex {
namespace {

TEST(GlyphNames, NamesAndRules) {
  struct Case {
    std::string_view name;
    std::optional<std::string> text;
  } cases[] = {
      // The Adobe Glyph List, beyond the plain Latin names.
      {"A", "A"},
      {"z", "z"},
      {"iacute", "\u00ED"},
      {"Scaron", "\u0160"},
      {"fraction", "\u2044"},
      {"onehalf", "\u00BD"},
      {"circumflex", "\u02C6"},
      {"Euro", "\u20AC"},
      {"AE", "\u00C6"},                    // second entry of the table
      {"zukatakana", "\u30BA"},            // last entry
      {"dalethatafpatah", "\u05D3\u05B2"}, // a name for two characters
      // Targets of their own: letters instead of the ff ligatures, the first
      // character where the list offers a choice.
      {"ff", "ff"},
      {"ffi", "ffi"},
      {"ffl", "ffl"},
      {"fi", "\uFB01"},
      {"fl", "\uFB02"},
      {"hyphen", "-"},
      {"minus", "\u2212"},
      {"space", " "},
      {"periodcentered", "\u00B7"},
      {"macron", "\u00AF"},
      {"mu", "\u00B5"},
      {"quotesingle", "'"},
      {"grave", "`"},
      // uniXXXX: four digits, anything after them ignored.
      {"uni20AC", "\u20AC"},
      {"uni20ac", "\u20AC"},
      {"uni00410042", "A"},
      {"uni0041.sc", "A"},
      {"uni+041", "A"},
      {"uniD800", std::nullopt},
      {"uni004", std::nullopt},
      {"uni00G1", std::nullopt},
      // uXXXX and uXXXXXX, never five digits.
      {"u0041", "A"},
      {"u01F600", "\U0001F600"},
      {"u1F600", std::nullopt},
      {"u110000", std::nullopt},
      {"uDFFF", std::nullopt},
      {"u+041", "A"},
      // Nothing else is recognised.
      {"", std::nullopt},
      {"a.sc", std::nullopt},
      {"f_f", std::nullopt},
      {"g123", std::nullopt},
      {"cid42", std::nullopt},
      {"Iacute ", std::nullopt},
      {"IACUTE", std::nullopt},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},
      {"uni\xC3\xA9\xC3\xA9", std::nullopt}, // non-ASCII after "uni": neither rule
      {"u\xC3\xA9\xC3\xA9", std::nullopt},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(glyph_name_to_unicode(c.name), c.text) << c.name;
}

TEST(GlyphNames, LookupIsByteExact) {
  // A name with an embedded NUL must not match its prefix.
  EXPECT_EQ(glyph_name_to_unicode(std::string_view("A\0", 2)), std::nullopt);
  EXPECT_EQ(glyph_name_to_unicode(std::string_view("Aacute", 5)), std::nullopt); // "Aacut"
}

} // namespace
} // namespace tolvex
