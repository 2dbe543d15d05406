#include "base/unicode.h"

#include <gtest/gtest.h>

#include "base/bytes.h"

namespace tolvex {
namespace {

std::string lossy(std::string_view bytes) { return decode_utf8_lossy(as_bytes(bytes)); }

TEST(Unicode, LossyUtf8GivesOneReplacementPerMaximalSubpart) {
  const std::string r = utf8_of(kReplacementCharacter);
  struct Case {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"A\xC3\xA9", "A\xC3\xA9"},
      {"\xFF", r},
      {"\xE0\x80", r + r},         // E0 80 is not a prefix: two subparts
      {"\xE2\x82", r},             // truncated three-byte sequence: one subpart
      {"\xF0\x9F\x98", r},         // truncated four-byte sequence
      {"\xED\xA0\x80", r + r + r}, // encoded surrogate
      {"\xC3"
       "A",
       r + "A"},
      {"\xF4\x90\x80\x80", r + r + r + r}, // above U+10FFFF
  };
  for (const Case& c : cases)
    EXPECT_EQ(lossy(c.input), c.expected) << c.input;
}

TEST(Unicode, ValidationReportsPrefixAndSequenceLength) {
  EXPECT_FALSE(validate_utf8("plain \xC3\xA9").has_value());
  auto invalid = validate_utf8("ab\xFF");
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->valid_up_to, 2u);
  EXPECT_EQ(invalid->error_length, 1u);
  auto two = validate_utf8("\xE2\x82"
                           "x");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->valid_up_to, 0u);
  EXPECT_EQ(two->error_length, 2u);
  auto incomplete = validate_utf8("abc\xC3");
  ASSERT_TRUE(incomplete);
  EXPECT_EQ(incomplete->valid_up_to, 3u);
  EXPECT_FALSE(incomplete->error_length.has_value());
}

TEST(Unicode, Utf16BigEndianPairsAndLoneSurrogates) {
  auto decode = [](std::initializer_list<std::uint8_t> bytes) {
    Bytes data(bytes);
    return decode_utf16be(data);
  };
  const std::string r = utf8_of(kReplacementCharacter);
  EXPECT_EQ(decode({0x00, 0x41, 0x00}), "A");
  EXPECT_EQ(decode({0xD8, 0x3D, 0xDE, 0x00}), utf8_of(0x1F600));
  EXPECT_EQ(decode({0xD8, 0x00, 0x00, 0x41}), r + "A");
  EXPECT_EQ(decode({0xDC, 0x00}), r);
}

TEST(Unicode, WhiteSpaceIsTheFixedList) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x200B, 0xFEFF, 0x180E, 0x41}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  EXPECT_EQ(trim_white_space("\xC2\xA0 a b\xE3\x80\x80"), "a b");
  EXPECT_EQ(trim_leading_white_space("\xC2\xA0 a b\xE3\x80\x80"), "a b\xE3\x80\x80");
  EXPECT_EQ(trim_white_space(" \xE3\x80\x80"), "");
  EXPECT_TRUE(is_blank(" \t\xE2\x80\xA8"));
  EXPECT_FALSE(is_blank("\xE2\x80\x8B")); // zero-width space is not white space
}

TEST(Unicode, WhiteSpaceAtEitherEndOfAText) {
  struct Case {
    std::string_view text;
    bool starts, ends;
  } cases[] = {
      {"", false, false},
      {" a", true, false},
      {"a\t", false, true},
      {"\xC2\xA0x\xE3\x80\x80", true, true}, // no-break and ideographic space
      {"\xE2\x80\x8Bx\xE2\x80\x8B", false, false},
      {"\x80", false, false}, // a stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(starts_with_white_space(c.text), c.starts) << c.text;
    EXPECT_EQ(ends_with_white_space(c.text), c.ends) << c.text;
  }
}

TEST(Unicode, IcuPropertiesAndCaseMapping) {
  EXPECT_TRUE(is_alphabetic(U'é'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_uppercase(U'Ä'));
  EXPECT_FALSE(is_uppercase(U'ä'));
  for (char32_t c : {U'7', U'\u0663', U'\u00B2', U'\u2167', U'\u00BD'})
    EXPECT_TRUE(is_numeric(c));
  for (char32_t c : {U'a', U'.', U'\u05D0'})
    EXPECT_FALSE(is_numeric(c));
  // Final sigma at the end of a word, the plain form for a sigma on its own.
  EXPECT_EQ(to_lower_full("\u039F\u0394\u039F\u03A3 \u03A3"), "\u03BF\u03B4\u03BF\u03C2 \u03C3");
  EXPECT_EQ(to_lower_full("ÀB\xC4\xB0"), "àbi\xCC\x87"); // İ lower-cases to i + U+0307
  EXPECT_EQ(canonical_decomposition(U'é'), (std::u32string{U'e', 0x0301}));
  EXPECT_EQ(canonical_decomposition(U'A'), std::u32string(1, U'A'));
}

TEST(Unicode, RightToLeftLettersOfOneGlyphInShownOrder) {
  struct Case {
    std::string_view text;
    bool letters;
  } cases[] = {
      {"\u0644\u0627", true},              // lam, alef: the lam-alef ligature
      {"\u062D\u064E\u0628 ", true},       // with a mark and a space
      {"\u05E9\u05DC\u05D5\u05DD.", true}, // Hebrew, with punctuation
      {"\u0644", false},                   // one letter
      {"\u0644\u064E", false},             // one letter and its mark
      {"\u0644a", false},                  // a Latin letter
      {"\u0644\u0663", false},             // an Arabic-Indic digit reads left to right
      {"\u0644\u00E9", false},             // a letter of another script
      {"fi", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_rtl_letters(c.text), c.letters) << c.text;
  EXPECT_EQ(visual_order_of_rtl_letters("\u0644\u0627"), "\u0627\u0644");
  // Marks stay behind their letter; the space ends up first.
  EXPECT_EQ(visual_order_of_rtl_letters("\u062D\u064E\u0628 "), " \u0628\u062D\u064E");
}

TEST(Unicode, LoweredTextContainsWords) {
  struct Case {
    std::string_view text;
    bool found;
  } cases[] = {
      {"ABCDEF+SymbolMT", true},
      {"Arial,BOLD", true},
      {"Symbo", false},
      {"", false},
      {"Sym bol", false},
      {"SYMBOL\xC3\x80", true},
      {"\xC3\x80"
       "bolD",
       true},
      {"\xC3\x80", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowered_contains_any(c.text, {"symbol", "bold"}), c.found) << c.text;
  }
  EXPECT_TRUE(lowered_contains_any("\xE2\x84\xAA", {"k"})); // the Kelvin sign lowers to k
  EXPECT_FALSE(lowered_contains_any("K", {"K"}));           // the words are lower case
}

TEST(Unicode, SaslprepUsesTheUnicode32Tables) {
  // U+2F874 decomposed to U+5F33 in Unicode 3.2 (U+5F53 since a later corrigendum).
  EXPECT_EQ(saslprep("Password\xF0\xAF\xA1\xB4!"), "Password\xE5\xBC\xB3!");
  EXPECT_EQ(saslprep("I\xC2\xADX"), "IX"); // soft hyphen maps to nothing
  EXPECT_EQ(saslprep("a\xC2\xA0"
                     "b"),
            "a b");                          // no-break space maps to space
  EXPECT_EQ(saslprep("\xE2\x85\xA8"), "IX"); // compatibility form of Roman nine
  EXPECT_EQ(saslprep("plain"), "plain");
  EXPECT_EQ(saslprep("a\x07"
                     "b"),
            std::nullopt);                      // control characters are prohibited
  EXPECT_EQ(saslprep("caf\xE9"), std::nullopt); // not UTF-8
}

} // namespace
} // namespace tolvex
