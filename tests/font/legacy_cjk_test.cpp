#include "font/legacy_cjk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {
namespace {

struct Case {
  LegacyEncoding encoding;
  std::vector<std::uint8_t> bytes;
  std::u32string expected;
};

std::string describe(const Case& c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "encoding " + std::to_string(static_cast<int>(c.encoding)) + ", bytes";
  for (std::uint8_t b : c.bytes) {
    text += ' ';
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}

// Expected characters come from Python's codecs (gb18030, big5hkscs, cp950,
// cp932, cp949), which agree with the WHATWG decoders on all of these. Where the
// WHATWG tables differ from those codecs the case says so.
TEST(LegacyCjk, DecodesRepresentativeCharacters) {
  using enum LegacyEncoding;
  const std::vector<Case> cases = {
      {Gbk, {0xC4, 0xE3, 0xBA, 0xC3, 0x41}, U"\u4F60\u597DA"},
      // The GBK extension rows below 0xA1 and the ideographic space.
      {Gbk, {0x81, 0x40, 0xA1, 0xA1}, U"\u4E02\u3000"},
      // A single 0x80 is the euro sign.
      {Gbk, {0x80, 0x41}, U"\u20ACA"},
      // Four-byte sequences: the first and last BMP ranges and the supplementary planes.
      {Gbk, {0x81, 0x30, 0x81, 0x30}, U"\u0080"},
      {Gbk, {0x84, 0x31, 0xA4, 0x39}, U"\uFFFF"},
      {Gbk, {0x90, 0x30, 0x81, 0x30}, U"\U00010000"},
      {Gbk, {0xE3, 0x32, 0x9A, 0x35}, U"\U0010FFFF"},
      // WHATWG maps this pointer to U+E7C7 (Python's codec says U+1E3F, which
      // WHATWG gives to A8 BC instead).
      {Gbk, {0x81, 0x35, 0xF4, 0x37, 0xA8, 0xBC}, U"\uE7C7\u1E3F"},
      {Big5, {0xA4, 0x40, 0xA4, 0xA4, 0xB0, 0xEA}, U"\u4E00\u4E2D\u570B"},
      // Hong Kong rows, one of them in plane 2, and the last pointer.
      {Big5, {0x87, 0x45, 0xFE, 0xFE}, U"\U00027267\u79D4"},
      // A pointer that stands for a letter and a combining mark.
      {Big5, {0x88, 0x62, 0x41}, U"\u00CA\u0304A"},
      {ShiftJis, {0x82, 0xA0, 0x93, 0xFA, 0xB1, 0x5C, 0x80}, U"\u3042\u65E5\uFF71\\\u0080"},
      // NEC/IBM extension, the wave dash row, and the user-defined area.
      {ShiftJis, {0xFC, 0x4B, 0x81, 0x60, 0xF0, 0x40}, U"\u9ED1\uFF5E\uE000"},
      {EucKr, {0xB0, 0xA1, 0xC7, 0xD1, 0x20}, U"\uAC00\uD55C "},
      // The unified Hangul extension below the KS X 1001 rows.
      {EucKr, {0x81, 0x41}, U"\uAC02"},
  };
  for (const Case& c : cases) {
    LegacyText result = decode_legacy_cjk(c.encoding, c.bytes);
    EXPECT_EQ(result.chars, c.expected) << describe(c);
    EXPECT_FALSE(result.malformed) << describe(c);
  }
}

// A malformed sequence gives no character; what comes before and after it is
// kept. How many bytes the bad sequence takes follows the WHATWG decoders: an
// ASCII trail byte is read again on its own, a non-ASCII one goes with its lead.
TEST(LegacyCjk, MalformedSequencesKeepTheirNeighbours) {
  using enum LegacyEncoding;
  const std::vector<Case> cases = {
      // Bytes that cannot start a sequence.
      {Gbk, {0x41, 0xFF, 0x42}, U"AB"},
      {Big5, {0x41, 0x80, 0x42}, U"AB"},
      {ShiftJis, {0x41, 0xA0, 0xFD, 0x42}, U"AB"},
      {EucKr, {0x41, 0xFF, 0x42}, U"AB"},
      // An ASCII byte where a trail was expected is not swallowed.
      {Gbk, {0xC4, 0x7F, 0xC4, 0xE3}, U"\u007F\u4F60"},
      {Big5, {0xA4, 0x30, 0xA4, 0x40}, U"0\u4E00"},
      {ShiftJis, {0x82, 0x20, 0x82, 0xA0}, U" \u3042"},
      {EucKr, {0xC9, 0x41, 0xB0, 0xA1}, U"A\uAC00"},
      // A trail in range whose pointer has no character: an ASCII trail still
      // comes out by itself.
      {ShiftJis, {0x85, 0x40}, U"@"},
      // A non-ASCII trail byte goes down with its lead.
      {ShiftJis, {0x82, 0xFD, 0x41}, U"A"},
      {Big5, {0xA4, 0x80, 0x41}, U"A"},
      {EucKr, {0xC9, 0xA1, 0x41}, U"A"},
      {Gbk, {0x81, 0xFF, 0x41}, U"A"},
      // A broken four-byte sequence gives up only its first byte: 30 is read as
      // '0', then 81 41 as a two-byte character.
      {Gbk, {0x81, 0x30, 0x81, 0x41, 0x42}, U"0\u4E04B"},
      {Gbk, {0x81, 0x30, 0x41}, U"0A"},
      // Complete four-byte sequences outside the ranges take all four bytes.
      {Gbk, {0x84, 0x31, 0xA5, 0x30, 0x41}, U"A"},
      {Gbk, {0xE3, 0x32, 0x9A, 0x36, 0x41}, U"A"},
      {Gbk, {0xFE, 0x39, 0xFE, 0x39, 0x41}, U"A"},
      // Several errors in one string.
      {EucKr, {0xFF, 0xB0, 0xA1, 0xC9, 0x41, 0xFF}, U"\uAC00A"},
  };
  for (const Case& c : cases) {
    LegacyText result = decode_legacy_cjk(c.encoding, c.bytes);
    EXPECT_EQ(result.chars, c.expected) << describe(c);
    EXPECT_TRUE(result.malformed) << describe(c);
  }
}

// A sequence cut off by the end of the string is malformed; the bytes it had
// gathered are dropped with it.
TEST(LegacyCjk, SequenceCutOffByTheEndOfTheString) {
  using enum LegacyEncoding;
  const std::vector<Case> cases = {
      {Gbk, {0x41, 0xC4}, U"A"},
      {Gbk, {0x41, 0x81, 0x30}, U"A"},
      {Gbk, {0x41, 0x81, 0x30, 0x81}, U"A"},
      {Big5, {0x41, 0xA4}, U"A"},
      {ShiftJis, {0x41, 0x82}, U"A"},
      {EucKr, {0x41, 0xB0}, U"A"},
  };
  for (const Case& c : cases) {
    LegacyText result = decode_legacy_cjk(c.encoding, c.bytes);
    EXPECT_EQ(result.chars, c.expected) << describe(c);
    EXPECT_TRUE(result.malformed) << describe(c);
  }
}

TEST(LegacyCjk, EmptyStringDecodesToNothing) {
  for (LegacyEncoding e : {LegacyEncoding::Gbk, LegacyEncoding::Big5, LegacyEncoding::ShiftJis,
                           LegacyEncoding::EucKr}) {
    LegacyText result = decode_legacy_cjk(e, {});
    EXPECT_TRUE(result.chars.empty());
    EXPECT_FALSE(result.malformed);
  }
}

// Every two-byte and four-byte pattern decodes without reading outside the input
// (the sanitizers watch this) and never yields more characters than bytes.
TEST(LegacyCjk, EveryLeadAndTrailPairIsHandled) {
  for (LegacyEncoding e : {LegacyEncoding::Gbk, LegacyEncoding::Big5, LegacyEncoding::ShiftJis,
                           LegacyEncoding::EucKr}) {
    for (int lead = 0; lead < 256; ++lead) {
      for (int trail = 0; trail < 256; ++trail) {
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(lead),
                                      static_cast<std::uint8_t>(trail)};
        LegacyText result = decode_legacy_cjk(e, bytes);
        ASSERT_LE(result.chars.size(), 2U);
        for (char32_t c : result.chars) {
          ASSERT_TRUE(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
        }
      }
    }
  }
}

TEST(LegacyCjk, FontNamesChooseTheEncoding) {
  using enum LegacyEncoding;
  const std::vector<std::pair<std::string_view, std::optional<LegacyEncoding>>> cases = {
      {"simsun gbk-euc-h", Gbk},
      {"foo gb18030-h", Gbk},
      {"stsong-light unigb-ucs2-h", std::nullopt},
      {"mingliu eten-b5-h", Big5},
      {"mingliu-big5 identity-h", Big5},
      {"msgothic 90ms-rksj-h", ShiftJis},
      {"batang ksc-euc-h", EucKr},
      {"gulim-korean identity-h", EucKr},
      {"simsun identity-h", std::nullopt},
      {"foo unijis-utf8-h", std::nullopt},
      // Earlier lists win: a GBK word beats a Big5 word.
      {"big5 gbk", Gbk},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(legacy_encoding_named_in(text), expected) << text;
  }
}

} // namespace
} // namespace tolvex
