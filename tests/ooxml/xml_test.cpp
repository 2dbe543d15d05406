/*
 * Checks the helpers that append XML to a string held by the caller: end tags, attributes, escaped
 * text and integers. Text passes through two filters on its way out, one that escapes markup and
 * one that drops or replaces characters XML cannot carry. Numbers are rounded to integers first
 * and then written in decimal.
 */
#include "ooxml/xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numeric.h"

namespace tolvex {
namespace {

TEST(XmlText, DeclarationAndEndTag) {
  EXPECT_EQ(kXmlDeclaration, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  EXPECT_EQ(kXmlDeclaration.size(), 38u);
  std::string out = "<w:p>";
  xml_write_end_tag(out, "w:p");
  EXPECT_EQ(out, "<w:p></w:p>");
}

// Values are written between double quotes, so a double quote must be escaped while an apostrophe
// can stay. Each attribute brings its own leading space, and an empty value is still written.
TEST(XmlText, AttributeValuesEscapeQuoteAmpersandAndAngles) {
  struct Case {
    std::string_view name, value, expected;
  } cases[] = {
      {"w:val", "\"&<>'", " w:val=\"&quot;&amp;&lt;&gt;'\""},
      {"w:val", "", " w:val=\"\""},
      {"w:eastAsia", "宋体", " w:eastAsia=\"宋体\""},
      {"w:name", "Café 😀", " w:name=\"Café 😀\""},
  };
  for (const Case& c : cases) {
    std::string out;
    xml_write_attribute(out, c.name, c.value);
    EXPECT_EQ(out, c.expected) << c.value;
  }
  // Attributes chain in the order given.
  std::string out = "<w:rFonts";
  // The writer returns the string it was given, so the inner call appends first, then the outer
  // one, then the closing characters.
  xml_write_attribute(xml_write_attribute(out, "w:ascii", "Calibri"), "w:cs", "Arial") += " />";
  EXPECT_EQ(out, "<w:rFonts w:ascii=\"Calibri\" w:cs=\"Arial\" />");
}

// Quotes have no special meaning between tags, so they stay as they are here, unlike in attribute
// values.
TEST(XmlText, ElementTextEscapesAmpersandAndAnglesOnly) {
  struct Case {
    std::string_view text, expected;
  } cases[] = {
      {"\"'&<", "\"'&amp;&lt;"},
      {"a > b", "a &gt; b"},
      {"", ""},
      {"é宋体😀", "é宋体😀"},
  };
  for (const Case& c : cases) {
    std::string out = "<w:t>";
    xml_write_escaped_text(out, c.text);
    EXPECT_EQ(out, "<w:t>" + std::string(c.expected)) << c.text;
  }
}

TEST(XmlText, CharactersXmlForbidsAreDroppedAndBrokenUtf8Replaced) {
  struct Case {
    // Some literals are split after a hex escape because the escape would otherwise take in a
    // following letter such as b as another digit. The case with a zero byte gives its length,
    // since the view would otherwise stop at that byte.
    std::string_view text, expected;
  } cases[] = {
      {"a\x01"
       "b\x1F"
       "c",
       "abc"},
      {std::string_view("x\0y", 3), "xy"},
      {"\t\n\r", "\t\n\r"},
      {"a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF"
       "c",
       "abc"},                          // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}, // U+FFFD itself stays
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                    // a byte that never starts UTF-8
      {"\xC3", "\xEF\xBF\xBD"},                                 // cut short at the end
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // an encoded surrogate
      {"\xC2\x85", "\xC2\x85"},                                 // C1 controls are allowed
  };
  for (const Case& c : cases) {
    std::string text;
    xml_write_escaped_text(text, c.text);
    EXPECT_EQ(text, c.expected);
    // None of these inputs holds a character that needs escaping, so the attribute writer must
    // give the same result as the text writer.
    std::string attribute;
    xml_write_attribute(attribute, "v", c.text);
    EXPECT_EQ(attribute, " v=\"" + std::string(c.expected) + "\"");
  }
}

TEST(XmlText, IntegersInPlainDecimal) {
  struct Case {
    std::int64_t value;
    std::string_view expected;
  } cases[] = {
      {0, "0"},
      {22, "22"},
      {-1, "-1"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_integer(c.value), c.expected);
  EXPECT_EQ(format_unsigned(0), "0");
  EXPECT_EQ(format_unsigned(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");

  // A measure is rounded and saturated before it is written.
  std::string out;
  // NaN has no integer value and becomes 0.
  xml_write_integer_attribute(out, "w:w", round_ties_even_to<std::int64_t>(std::nan("")));
  // 2e301 is far beyond 64 bits and is held at the largest value instead of overflowing.
  xml_write_integer_attribute(out, "w:h", round_ties_even_to<std::int64_t>(1e300 * 20));
  xml_write_integer_attribute(out, "w:x", round_ties_even_to<std::int64_t>(-12.5 * 20));
  EXPECT_EQ(out, " w:w=\"0\" w:h=\"9223372036854775807\" w:x=\"-250\"");
}

} // namespace
} // namespace tolvex
