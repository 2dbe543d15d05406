#include "font/standard_widths.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>

#include "base/unicode.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

TEST(StandardWidths, ClassifiesBaseFontNames) {
  struct Case {
    std::string_view name;
    std::uint8_t family;
  } cases[] = {
      {"TimesNewRomanPS-BoldMT", 1},
      {"Times-Roman", 1},
      {"MicrosoftSansSerif", 1}, // "serif" is in the name
      {"Arial-BoldMT", 2},
      {"ABCDEF+Helvetica-Heavy", 2},
      {"HELVETICA", 2},
      {"Helps", 2},
      {"Courier-Oblique", 3},
      {"Monotype Corsiva", 3},
      {"MonoArial", 3}, // fixed pitch is tested first
      {"Symbol", 0},
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classify_standard_family(c.name), c.family) << c.name;
}

// Every printable ASCII character against the core-font metrics, from
// tests/fixtures/standard_widths/make_widths.py.
TEST(StandardWidths, AsciiWidthsMatchTheCoreFontMetrics) {
  const std::map<std::string, std::uint8_t> families = {
      {"Times-Roman", 1}, {"Times-Bold", 1}, {"Helvetica", 2}, {"Helvetica-Bold", 2}};
  const auto rows = testing::fixture_rows("standard_widths/core_font_widths.txt");
  ASSERT_EQ(rows.size(), 4u * 95u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    unsigned code = 0;
    double width = 0;
    std::from_chars(row[1].data(), row[1].data() + row[1].size(), code);
    std::from_chars(row[2].data(), row[2].data() + row[2].size(), width);
    EXPECT_EQ(estimate_standard_width(families.at(row[0]), row[0], utf8_of(code)), width)
        << row[0] << " " << code;
  }
}

TEST(StandardWidths, EstimatesTexts) {
  struct Case {
    std::uint8_t family;
    std::string_view name;
    std::string_view text;
    double width;
  } cases[] = {
      {1, "TimesNewRomanPS-BoldMT", "A", 722},
      {1, "Times-Roman", "A", 722},
      {1, "TimesNewRomanPS-BoldMT", "a", 500},
      {1, "Times-Roman", "a", 444},
      {2, "Helvetica", "ffi", 778},
      {2, "ABCDEF+Helvetica-Heavy", "a", 556}, // bold table: a = 556 in both
      {2, "ABCDEF+Helvetica-Heavy", "b", 611},
      {2, "Arial-Black", "b", 611},
      {2, "Arial-SemiBold", "b", 611},
      {2, "ARIAL-BOLD", "b", 611},
      // A name beyond ASCII is lower-cased in full: the Kelvin sign becomes k.
      {2, "Arial-Blac\u212A", "b", 611},
      {2, "Arial-\u00C9bold", "b", 611},
      {2, "Arial-Bol\u00D0", "b", 556},
      // Accented letters count as their base letters through decomposition.
      {1, "Times-Roman", "\u00E9", 444},      // é as e
      {1, "Times-Roman", "\u00C5", 722},      // Å as A
      {2, "Helvetica", "\u1EA0", 667},        // Ạ as A
      {2, "Helvetica", "\u01FA", 667},        // Ǻ: A, ring, acute
      {2, "Helvetica-Bold", "\u00E7a", 1112}, // ç as c, then a
      // No ASCII base letter, CJK and ligatures above U+2E80: the family default.
      {1, "Times-Roman", "\u0142", 500}, // ł has no decomposition
      {2, "Helvetica", "\u0142", 556},
      {1, "Times-Roman", "\u4E2D", 500},
      {2, "Helvetica", "\u4E2D", 556},
      {2, "Helvetica", "\uFB00", 556},
      {1, "Times-Roman", "\x01", 500},
      {2, "Helvetica", "\u0391", 556}, // Greek capital alpha
      // Fixed widths of characters the core fonts carry beyond ASCII.
      {1, "Times-Roman", "\u00C6", 889},
      {2, "Helvetica", "\u00DF", 611},
      {1, "Times-Bold", "\u00F7", 564},
      {2, "Helvetica", "\u00D7", 584},
      {2, "Helvetica", "\u0153", 944},
      {1, "Times-Roman", "\u00A0", 250},
      {2, "Helvetica", "\u2013", 556},
      {1, "Times-Roman", "\u2014\u2026", 2000},
      {1, "Times-Roman", "\u2019", 333},
      {2, "Helvetica", "\u2018", 222},
      {1, "Times-Roman", "\u201C", 444},
      {2, "Helvetica", "\u201D", 333},
      {2, "Helvetica-Bold", "\u2022", 350},
      {1, "Times-Roman", "\uFB01", 556},
      {2, "Helvetica", "\uFB02", 500},
      // Fixed pitch and no family count characters, not bytes.
      {3, "Courier", "\u03B1\u03B2", 1200},
      {0, "Symbol", "\u03B1\u03B2", 1000},
      {3, "Courier", "ab", 1200},
      // An empty text is 0 for every class.
      {0, "Symbol", "", 0},
      {1, "Times-Roman", "", 0},
      {2, "Helvetica", "", 0},
      {3, "Courier", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(estimate_standard_width(c.family, c.name, c.text), c.width)
        << int{c.family} << " " << c.name << " " << c.text;
  }
}

} // namespace
} // namespace tolvex
