/*
 * Checks the tables that turn a character code into UTF-8 text, and the functions that pick a
 * table from a name. Three tables are compared code by code with a fixture file: published_tables
 * reads it into maps and expect_table walks all 256 codes, empty slots included. Hand-picked slots
 * then cover the two symbolic tables and codes past 255. The selection tests compare addresses, so
 * they rely on each accessor returning the same object on every call.
 */
#include "font/encodings.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>

#include "base/unicode.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

// The whole text must be digits of the given base: "20AC" in base 16 gives 0x20AC, while a
// trailing blank fails the test. Text without leading digits gives 0.
std::uint32_t parse_uint(std::string_view text, int base = 10) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// The published tables, from tests/fixtures/encodings/make_tables.py.
std::map<std::string, std::map<std::uint32_t, std::string>> published_tables() {
  std::map<std::string, std::map<std::uint32_t, std::string>> tables;
  for (const auto& row : testing::fixture_rows("encodings/published_tables.txt")) {
    EXPECT_EQ(row.size(), 3u);
    // A row whose third field is not a U+ value leaves its code out of the map, and expect_table
    // then demands an empty slot there. The size test also guards the indexing, since the check
    // above does not stop the loop.
    if (row.size() != 3 || !row[2].starts_with("U+")) continue;
    const char32_t character = parse_uint(std::string_view(row[2]).substr(2), 16);
    tables[row[0]][parse_uint(row[1])] = utf8_of(character);
  }
  return tables;
}

// Compares both ways: a code missing from the expected map must have no text, and a listed one
// must have exactly that text. A fatal assertion leaves this function only, so the caller goes on
// to its next table.
void expect_table(const EncodingTable& table, const std::map<std::uint32_t, std::string>& expected,
                  std::string_view label) {
  // Looking up a label the fixture lacks yields an empty map; this reports that once instead of as
  // a failure for every filled slot.
  ASSERT_FALSE(expected.empty()) << label;
  for (std::uint32_t code = 0; code < 256; ++code) {
    const std::string* text = table.text(code);
    auto it = expected.find(code);
    if (it == expected.end()) {
      EXPECT_EQ(text, nullptr) << label << " code " << code << " should be empty";
    } else {
      ASSERT_NE(text, nullptr) << label << " code " << code;
      EXPECT_EQ(*text, it->second) << label << " code " << code;
    }
  }
}

TEST(Encodings, BuiltInTablesMatchThePublishedTables) {
  // Not const, because operator[] may insert an empty map for a missing label.
  auto tables = published_tables();
  expect_table(standard_encoding(), tables["standard"], "standard");
  expect_table(win_ansi_encoding(), tables["winansi"], "winansi");
  expect_table(mac_roman_encoding(), tables["macroman"], "macroman");
}

// Picks slots that are easy to get wrong. Standard code 39 is the right quotation mark U+2019 and
// not the ASCII apostrophe, and Mac Roman 202 is a plain space where WinAnsi 160 is U+00A0. Codes
// 256 and 0xFFFFFFFF must give no text, so a code may not be cut down to its low byte.
TEST(Encodings, NotableSlots) {
  struct Case {
    const EncodingTable& table;
    std::uint32_t code;
    const char* text; // nullptr: empty slot
  } cases[] = {
      {standard_encoding(), 65, "A"},
      {standard_encoding(), 39, "\u2019"},
      {standard_encoding(), 96, "\u2018"},
      {standard_encoding(), 200, "\u00A8"},
      {standard_encoding(), 164, "\u2044"},
      {standard_encoding(), 190, nullptr},
      {win_ansi_encoding(), 128, "\u20AC"},
      // The codes without a glyph show a bullet (writers use 127 for one).
      {win_ansi_encoding(), 129, "\u2022"},
      {win_ansi_encoding(), 127, "\u2022"},
      {win_ansi_encoding(), 157, "\u2022"},
      {win_ansi_encoding(), 31, nullptr},
      {win_ansi_encoding(), 160, "\u00A0"},
      {win_ansi_encoding(), 173, "\u00AD"},
      // Mac Roman is the Mac OS Roman chart of PDF, not Latin-1.
      {mac_roman_encoding(), 128, "\u00C4"},
      {mac_roman_encoding(), 165, "\u2022"},
      {mac_roman_encoding(), 219, "\u00A4"},
      {mac_roman_encoding(), 202, " "},
      {mac_roman_encoding(), 173, nullptr}, // notequal has no code in PDF
      {mac_roman_encoding(), 240, nullptr},
      {mac_roman_encoding(), 31, nullptr},
      // The standard symbolic fonts' own tables.
      {symbol_encoding(), 0x61, "\u03B1"}, // alpha
      {symbol_encoding(), 0xB4, "\u00D7"}, // multiply, not the Latin acute accent
      {symbol_encoding(), 0xCE, "\u2208"}, // element
      {symbol_encoding(), 0xDB, "\u21D4"}, // arrowdblboth
      {symbol_encoding(), 0xA5, "\u221E"}, // infinity
      {symbol_encoding(), 0xA0, "\u20AC"}, // Euro
      {symbol_encoding(), 0xE6, "\u239B"}, // parenlefttp, a piece of a large parenthesis
      {symbol_encoding(), 0xF0, nullptr},  // the Apple logo
      {symbol_encoding(), 0x7F, nullptr},
      {zapf_dingbats_encoding(), 0x21, "\u2701"},
      {zapf_dingbats_encoding(), 0x33, "\u2713"},
      {zapf_dingbats_encoding(), 0x25, "\u260E"},
      {zapf_dingbats_encoding(), 0x6E, "\u25A0"},
      {zapf_dingbats_encoding(), 0x80, "\u2768"},
      {zapf_dingbats_encoding(), 0xAC, "\u2460"},
      {zapf_dingbats_encoding(), 0xB6, "\u2776"},
      {zapf_dingbats_encoding(), 0xD5, "\u2192"},
      {zapf_dingbats_encoding(), 0xFE, "\u27BE"},
      {zapf_dingbats_encoding(), 0xF0, nullptr},
      {zapf_dingbats_encoding(), 0x7F, nullptr},
      {standard_encoding(), 256, nullptr},
      {standard_encoding(), 0xFFFFFFFF, nullptr},
  };
  for (const Case& c : cases) {
    const std::string* text = c.table.text(c.code);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr) << c.code;
    } else {
      // Must be fatal, since the next line dereferences the pointer. The message prints the code
      // in decimal, so 0xB4 appears as 180.
      ASSERT_NE(text, nullptr) << c.code;
      EXPECT_EQ(*text, c.text) << c.code;
    }
  }
}

// Addresses are compared, so an equal copy would not pass. PDFDocEncoding shares the WinAnsi
// table, and a name in the wrong case, an unsupported name or no name at all gives the standard
// one.
TEST(Encodings, TableByNameIsExactAndFallsBackToStandard) {
  EXPECT_EQ(&encoding_table_by_name("WinAnsiEncoding"), &win_ansi_encoding());
  EXPECT_EQ(&encoding_table_by_name("PDFDocEncoding"), &win_ansi_encoding());
  EXPECT_EQ(&encoding_table_by_name("MacRomanEncoding"), &mac_roman_encoding());
  EXPECT_EQ(&encoding_table_by_name("StandardEncoding"), &standard_encoding());
  EXPECT_EQ(&encoding_table_by_name("winansiencoding"), &standard_encoding());
  EXPECT_EQ(&encoding_table_by_name("MacExpertEncoding"), &standard_encoding());
  EXPECT_EQ(&encoding_table_by_name(std::nullopt), &standard_encoding());
}

// Returns a pointer, null when the font is not one of the standard symbolic ones, so there is no
// fallback table here. A subset tag of six capitals and a plus sign is skipped, as is a style
// after a comma. "Symbola" shows that starting with "Symbol" is not enough, and "abcdef+Symbol"
// that a lower-case tag is not a tag.
TEST(Encodings, StandardSymbolicFontsByName) {
  EXPECT_EQ(standard_symbolic_encoding("Symbol"), &symbol_encoding());
  EXPECT_EQ(standard_symbolic_encoding("ABCDEF+Symbol"), &symbol_encoding());
  EXPECT_EQ(standard_symbolic_encoding("Symbol,Bold"), &symbol_encoding());
  EXPECT_EQ(standard_symbolic_encoding("SymbolMT"), &symbol_encoding());
  EXPECT_EQ(standard_symbolic_encoding("ZapfDingbats"), &zapf_dingbats_encoding());
  EXPECT_EQ(standard_symbolic_encoding("Dingbats"), &zapf_dingbats_encoding());
  for (std::string_view other : {"symbol", "Symbola", "abcdef+Symbol", "Wingdings", "Helvetica"})
    EXPECT_EQ(standard_symbolic_encoding(other), nullptr) << other;
}

// The code is the code point itself, written as UTF-8: 160 becomes the two bytes C2 A0. The values
// are the ends of the two printable Latin-1 ranges, 32 to 126 and 160 to 255.
TEST(Encodings, Latin1Char) {
  EXPECT_EQ(latin1_char(32), " ");
  EXPECT_EQ(latin1_char(126), "~");
  EXPECT_EQ(latin1_char(160), "\u00A0");
  EXPECT_EQ(latin1_char(255), "\u00FF");
}

} // namespace
} // namespace tolvex
