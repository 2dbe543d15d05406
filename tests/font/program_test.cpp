/*
 * Builds PDF font dictionaries from text, turns each into a Font with Font::from_dict, and checks
 * the fields that result. Objects a dictionary refers to, such as names, streams, descriptors and
 * descendants, are put in an ObjectStore first, because the font is read through that store's
 * resolver. The simple-font tests look mostly at the encoding table, the widths and the style; the
 * composite ones look at CID widths, the choice of decoding and whether glyphs are drawn as
 * outlines. Many cases feed in malformed values, which must lead to a default or a skipped entry,
 * never to a failed read.
 */
#include "font/program.h"

#include <gtest/gtest.h>

#include <string>

#include "font/standard_widths.h"
#include "object_store.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

using testing::ObjectStore;
using testing::parse_pdf_dict;

// The store has to hold the objects that dict refers to before this call. The name is the resource
// name, which stands in for BaseFont when the dictionary has none.
Font font_of(const ObjectStore& store, std::string_view dict, std::string_view name = "F1") {
  return Font::from_dict(store.resolver(), parse_pdf_dict(dict), name);
}

std::string slot(const Font& font, std::uint32_t code) {
  const std::string* text = font.encoding_table->text(code);
  return text ? *text : "<none>";
}

// With no BaseFont the resource name fills base_font, and the family and the italic style are then
// judged from that name. The subtype and encoding name stay empty instead of taking a guessed
// value.
TEST(FontRecord, BareDictionaryTakesDefaults) {
  const ObjectStore store;
  const Font font = font_of(store, "<< /Type /Font >>", "Helvetica-Oblique");
  EXPECT_EQ(font.resource_name, "Helvetica-Oblique");
  EXPECT_EQ(font.base_font, "Helvetica-Oblique");
  EXPECT_EQ(font.subtype, "");
  EXPECT_EQ(font.encoding_name, "");
  ASSERT_TRUE(font.encoding_table);
  EXPECT_EQ(*font.encoding_table, standard_encoding());
  EXPECT_EQ(font.missing_width, 500);
  EXPECT_FALSE(font.widths);
  EXPECT_EQ(font.standard_family, kSansSerifFamily); // from the resource name
  EXPECT_EQ(font.width_scale, 1.0);
  EXPECT_FALSE(font.composite);
  EXPECT_FALSE(font.to_unicode);
  EXPECT_FALSE(font.embedded);
  EXPECT_FALSE(font.bold);
  EXPECT_TRUE(font.italic); // "oblique" in the name
}

TEST(FontRecord, NamesAreReadThroughReferences) {
  ObjectStore store;
  store.add(5, "/Times-Bold");
  store.add(6, "/WinAnsiEncoding");
  const Font font = font_of(store, "<< /BaseFont 5 0 R /Subtype /Type1 /Encoding 6 0 R >>");
  EXPECT_EQ(font.base_font, "Times-Bold");
  EXPECT_EQ(font.subtype, "Type1");
  EXPECT_EQ(font.encoding_name, "WinAnsiEncoding");
  EXPECT_EQ(*font.encoding_table, win_ansi_encoding());
  EXPECT_TRUE(font.bold);
  EXPECT_EQ(font.standard_family, kSerifFamily);
}

// A number in Differences sets the current code, and each name fills that code and moves on by
// one. So 32 /space /A gives 32 a space and 33 an "A", then 65 starts again for /B. Code 66 shows
// that slots not mentioned keep the base table.
TEST(FontRecord, DifferencesOverlayTheBaseTable) {
  ObjectStore store;
  store.add(7, "<< /Type /Encoding /Differences [32 /space /A 65 /B] >>");
  const Font font = font_of(store, "<< /Subtype /Type1 /Encoding 7 0 R >>");
  EXPECT_EQ(font.encoding_name, ""); // a dictionary, not a name
  EXPECT_EQ(slot(font, 32), " ");
  EXPECT_EQ(slot(font, 33), "A");
  EXPECT_EQ(slot(font, 65), "B");
  EXPECT_EQ(slot(font, 66), "B"); // the standard table underneath
}

// The counter moves on even when a code is out of range. In [-1 /a /b], /a at -1 is dropped and /b
// lands on 0; slot 255 staying empty shows that -1 did not wrap round. In [300 /a 255 /b /c], /b
// takes the last slot and /c is dropped at 256.
TEST(FontRecord, DifferencesPassOverCodesOutsideTheTable) {
  const ObjectStore store;
  struct Case {
    std::string_view differences;
    std::uint32_t code;
    std::string text;
  } cases[] = {
      {"[300 /a 255 /b /c]", 255, "b"},
      {"[300 /a 255 /b /c]", 44, ","},     // /a at 300 set nothing: 44 = 300 - 256 untouched
      {"[300 /a 255 /b /c]", 0, "<none>"}, // /c counts 256, which is not slot 0
      {"[-1 /a /b]", 0, "b"},
      {"[-1 /a /b]", 255, "<none>"},
      {"[65 /g123]", 65, "A"},    // a name without text keeps the base slot
      {"[65 1 0 R /B]", 65, "B"}, // a reference is passed over
      {"[65 (x) /B]", 65, "B"},   // so is any other element
      {"[65.9 /B]", 65, "B"},     // numbers truncate
      {"[100000000000000000000000000000 /a 97 /uni0041]", 97, "A"}, // a huge counter saturates
      {"[97 /f_i]", 97, "a"},                                       // not split at underscores
      {"[97 /ffi]", 97, "ffi"},                                     // letters, not the ligature
  };
  for (const Case& c : cases) {
    const Font font = font_of(store, "<< /Subtype /Type1 /Encoding << /Differences " +
                                         std::string(c.differences) + " >> >>");
    EXPECT_EQ(slot(font, c.code), c.text) << c.differences << " code " << c.code;
  }
}

// Code 0x80 is not in Differences, so its text can only come from the table that BaseEncoding
// names. Code 1 shows that Differences can also fill a low control code.
TEST(FontRecord, BaseEncodingNamesTheTableUnderDifferences) {
  const ObjectStore store;
  const Font font = font_of(store, "<< /Subtype /TrueType /Encoding << /BaseEncoding "
                                   "/MacRomanEncoding /Differences [1 /Euro] >> >>");
  EXPECT_EQ(slot(font, 1), "\u20AC");
  EXPECT_EQ(slot(font, 0x80), "\u00C4"); // Mac Roman
}

// A number, an array and a string are neither a name nor a dictionary, so the value is ignored as
// if Encoding were absent.
TEST(FontRecord, EncodingOfAnotherKindGivesTheStandardTable) {
  const ObjectStore store;
  for (std::string_view encoding : {"5", "[/A]", "(x)"}) {
    const Font font =
        font_of(store, "<< /Subtype /Type1 /Encoding " + std::string(encoding) + " >>");
    EXPECT_EQ(*font.encoding_table, standard_encoding()) << encoding;
  }
}

// The font's own table is found by its name even with a subset prefix and a style suffix, as in
// ABCDEF+Symbol,Bold. Wingdings has no table here and gets the standard one.
TEST(FontRecord, StandardSymbolicFontsUseTheirOwnTables) {
  ObjectStore store;
  struct Case {
    std::string_view dict;
    const EncodingTable& base; // the table, before any Differences
    std::uint32_t code;
    std::string_view text;
  } cases[] = {
      {"<< /Subtype /Type1 /BaseFont /Symbol >>", symbol_encoding(), 0xB4, "\u00D7"},
      {"<< /Subtype /Type1 /BaseFont /ABCDEF+Symbol,Bold >>", symbol_encoding(), 0x61, "\u03B1"},
      {"<< /Subtype /Type1 /BaseFont /ZapfDingbats >>", zapf_dingbats_encoding(), 0x33, "\u2713"},
      // Differences without a BaseEncoding lie over the font's own table.
      {"<< /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [65 /A] >> >>",
       symbol_encoding(), 0xCE, "\u2208"},
      // A named encoding, or a BaseEncoding, is taken as it stands.
      {"<< /Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding >>", win_ansi_encoding(),
       0xB4, "\u00B4"},
      {"<< /Subtype /Type1 /BaseFont /Symbol /Encoding << /BaseEncoding /StandardEncoding >> >>",
       standard_encoding(), 0xB4, "\u00B7"},
      {"<< /Subtype /Type1 /BaseFont /Wingdings >>", standard_encoding(), 0xB4, "\u00B7"},
  };
  for (const Case& c : cases) {
    const Font font = font_of(store, c.dict);
    EXPECT_EQ(slot(font, c.code), c.text) << c.dict;
    // Code 0x20 is not touched by the Differences case, so it must show the base table in every
    // row. The text is dereferenced unchecked, so a table added to the cases needs an entry at
    // 0x20.
    EXPECT_EQ(slot(font, 0x20), *c.base.text(0x20)) << c.dict;
    // With [65 /A] laid over it the table no longer equals its base, so only the changed slot is
    // compared. The other rows compare the whole table.
    if (c.dict.find("Differences") != std::string_view::npos) {
      EXPECT_EQ(slot(font, 65), "A");
    } else {
      EXPECT_EQ(*font.encoding_table, c.base) << c.dict;
    }
  }
}

// A Type 1 font without Encoding takes the encoding its program defines.
class Type1Program : public ::testing::Test {
protected:
  // Length1 is passed apart from the text so that a test can make it shorter or longer than the
  // cleartext. Each call stores objects 4 and 5 anew, so a test that calls this several times
  // relies on the new stream taking the place of the old one.
  Font font(std::string_view cleartext, std::string_view length1, std::string_view rest = "") {
    store_.add(4, "<< /Type /FontDescriptor /FontFile 5 0 R >>");
    store_.add_stream(5, "<< /Length1 " + std::string(length1) + " >>",
                      std::string(cleartext) + std::string(rest));
    return font_of(store_, "<< /Subtype /Type1 /BaseFont /Foo /FontDescriptor 4 0 R >>");
  }
  ObjectStore store_;
};

TEST_F(Type1Program, BuiltInEncodingReplacesTheStandardTable) {
  const std::string text = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                           "dup 65 /A put\ndup 66 /.notdef put\nreadonly def\n";
  // Length1 is exactly the size of the cleartext, so the scan must stop before the binary part,
  // although that part holds a well-formed entry for 67.
  const Font f = font(text, std::to_string(text.size()), "\x80\x81 binary dup 67 /C put");
  EXPECT_EQ(slot(f, 65), "A");
  EXPECT_EQ(slot(f, 66), "<none>");
  EXPECT_EQ(slot(f, 67), "<none>"); // beyond Length1
  EXPECT_EQ(slot(f, 32), "<none>"); // no standard table underneath
}

// An entry counts only as dup, a number, a name with its slash, and put. Thus 66 fails for want of
// a slash and 67 because it ends in get, while neither keeps the scan from reading the entries
// after it. Code 68 is set twice and the later /E wins. Length1 is 1000, more than the stream
// holds, so the scan must also end with the data.
TEST_F(Type1Program, ScanSkipsBrokenLinesAndKeepsTheLastOfACode) {
  const Font f = font("dup x /A put dup 66 B put dup +67 /C get dup 68 /D put dup 68 /E put "
                      "dup -1 /F put dup + /G put dup 70 /uni0046 put",
                      "1000");
  EXPECT_EQ(slot(f, 66), "<none>");
  EXPECT_EQ(slot(f, 67), "<none>");
  EXPECT_EQ(slot(f, 68), "E");
  EXPECT_EQ(slot(f, 70), "F");
}

// Three ways to end with no slot set: a Length1 of 0 leaves nothing to scan, 300 is outside the
// table, and /g99 has no text. The standard table is then used whole, whereas a single usable
// entry would replace it.
TEST_F(Type1Program, StandardTableWhenTheScanFindsNothing) {
  EXPECT_EQ(*font("dup 65 /A put", "0").encoding_table, standard_encoding());
  EXPECT_EQ(*font("dup 300 /A put", "100").encoding_table, standard_encoding());
  EXPECT_EQ(*font("dup 65 /g99 put", "100").encoding_table, standard_encoding());
}

// The scale is the size of the first matrix element times 1000, so 0.01 gives 10 and -0.001 gives
// 1. A zero, a first element that is no number, an array of five, or a value that is no array
// gives 1.0. The rows with 0.01 in fourth place show that it is not used as a substitute.
TEST(FontRecord, Type3WidthScaleFromFontMatrix) {
  const ObjectStore store;
  struct Case {
    std::string_view matrix;
    double scale;
  } cases[] = {
      {"[0.001 0 0 0.001 0 0]", 1.0},
      {"[0.01 0 0 0.01 0 0]", 10.0},
      {"[-0.001 0 0 0.001 0 0]", 1.0},
      {"[0 0 0 0.001 0 0]", 1.0},
      {"[0.01 0 0 0.01 0]", 1.0},
      {"[/x 0 0 0.01 0 0]", 1.0},
      {"5", 1.0},
  };
  for (const Case& c : cases) {
    const Font font = font_of(store, "<< /Subtype /Type3 /FontMatrix " + std::string(c.matrix) +
                                         " /Widths [100] >>");
    EXPECT_DOUBLE_EQ(font.width_scale, c.scale) << c.matrix;
  }
  // Other subtypes ignore FontMatrix.
  EXPECT_EQ(font_of(store, "<< /Subtype /Type1 /FontMatrix [0.01 0 0 0.01 0 0] >>").width_scale,
            1.0);
}

// Any one sign is enough: a FontWeight from 600 up, a flag bit, or a word in the name. 262144 is 1
// << 18 and makes the font bold, 64 is 1 << 6 and makes it italic, and 32 does neither. Names are
// matched without regard to case. Rows with an empty descriptor leave the name alone to decide.
TEST(FontRecord, StyleFromDescriptorAndName) {
  const ObjectStore store;
  struct Case {
    std::string_view base_font;
    std::string_view descriptor;
    bool bold;
    bool italic;
  } cases[] = {
      {"Foo", "/FontWeight 600", true, false},  {"Foo", "/FontWeight 599.9", false, false},
      {"Foo", "/Flags 262144", true, false},    {"Foo", "/Flags 64", false, true},
      {"Foo", "/Flags 32", false, false},       {"Arial,BoldItalic", "", true, true},
      {"ABCDEF+Foo-Demibold", "", true, false}, {"Foo-Heavy", "", true, false},
      {"Foo-Black", "", true, false},           {"FOO-OBLIQUE", "", false, true},
  };
  for (const Case& c : cases) {
    const Font font =
        font_of(store, "<< /Subtype /TrueType /BaseFont /" + std::string(c.base_font) +
                           " /FontDescriptor << " + std::string(c.descriptor) + " >> >>");
    EXPECT_EQ(font.bold, c.bold) << c.base_font << " " << c.descriptor;
    EXPECT_EQ(font.italic, c.italic) << c.base_font << " " << c.descriptor;
  }
}

// The reference 9 0 R is one element, so the array holds three widths: 250 for code 32, 333 for 33
// and, since /x is no number, the missing width 321 for 34. Filling the place instead of dropping
// it keeps later widths on their codes.
TEST(FontRecord, WidthsAndMissingWidth) {
  ObjectStore store;
  store.add(9, "333");
  const Font font =
      font_of(store, "<< /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /Widths [250 9 0 R /x] "
                     "/FontDescriptor << /MissingWidth 321 >> >>");
  EXPECT_EQ(font.first_char, 32);
  ASSERT_TRUE(font.widths);
  EXPECT_EQ(*font.widths, (std::vector<double>{250, 333, 321}));
  EXPECT_EQ(font.missing_width, 321);
  EXPECT_EQ(font.standard_family, kNoStandardFamily); // it has widths
}

// A stream that decodes but maps nothing gives a map that is present and empty; one that fails to
// decode, or a name in place of a stream, gives none. The difference matters for composite fonts,
// where mere presence decides between text and outlines.
TEST(FontRecord, ToUnicodeIsPresentWhenItsStreamDecodes) {
  ObjectStore store;
  store.add_stream(5, "<< >>", "1 beginbfchar <41> <0042> endbfchar");
  store.add_stream(6, "<< >>", "nothing here");
  store.add_stream(7, "<< /Filter /FlateDecode >>", "not deflate data");
  const Font mapped = font_of(store, "<< /Subtype /Type1 /ToUnicode 5 0 R >>");
  ASSERT_TRUE(mapped.to_unicode);
  EXPECT_EQ(mapped.to_unicode->lookup(0x41), "B");
  const Font empty = font_of(store, "<< /Subtype /Type1 /ToUnicode 6 0 R >>");
  ASSERT_TRUE(empty.to_unicode);
  EXPECT_TRUE(empty.to_unicode->empty());
  EXPECT_FALSE(font_of(store, "<< /Subtype /Type1 /ToUnicode 7 0 R >>").to_unicode);
  EXPECT_FALSE(font_of(store, "<< /Subtype /Type1 /ToUnicode /Identity-H >>").to_unicode);
}

// base_font keeps the subset prefix from the dictionary, while the family, with its space, is the
// name stored in the font program.
TEST(FontRecord, EmbeddedTrueTypeProgram) {
  ObjectStore store;
  store.add_stream(8, "<< >>", testing::fixture_bytes("sfnt/dejavu_sans.ttf"));
  const Font font = font_of(store, "<< /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans "
                                   "/FontDescriptor << /FontFile2 8 0 R >> >>");
  ASSERT_TRUE(font.embedded);
  EXPECT_EQ(font.embedded->base_font, "ABCDEF+DejaVuSans");
  EXPECT_EQ(font.embedded->family, "DejaVu Sans");
}

// ---- Composite fonts ------------------------------------------------------------

std::string type0(std::string_view encoding, std::string_view descendant,
                  std::string_view base_font = "Foo") {
  // The descendant goes inside the array brackets, so it may be a reference, an inline dictionary
  // or "" for an empty array. The encoding and base font follow a slash and must therefore be
  // plain name text.
  return "<< /Subtype /Type0 /BaseFont /" + std::string(base_font) + " /Encoding /" +
         std::string(encoding) + " /DescendantFonts [" + std::string(descendant) + "] >>";
}

TEST(FontRecord, CompositeFontReadsItsDescendant) {
  ObjectStore store;
  // W mixes two forms. 1 [500 /x 600] counts up from CID 1, and /x uses up CID 2 without giving it
  // a width; 10 20 700 covers both ends of its range. The style flags sit in the descendant's
  // descriptor, so bold and italic show that it is the one read.
  store.add(3, "<< /Subtype /CIDFontType2 /DW 800 /W [1 [500 /x 600] 10 20 700 30] "
               "/FontDescriptor << /Flags 64 /FontWeight 700 >> >>");
  const Font font = font_of(store, type0("Identity-H", "3 0 R"));
  EXPECT_TRUE(font.composite);
  EXPECT_FALSE(font.encoding_table);
  EXPECT_EQ(font.default_width, 800);
  ASSERT_TRUE(font.cid_widths);
  EXPECT_EQ(font.cid_widths->lookup(1), 500);
  EXPECT_EQ(font.cid_widths->lookup(2), std::nullopt);
  EXPECT_EQ(font.cid_widths->lookup(3), 600);
  EXPECT_EQ(font.cid_widths->lookup(10), 700);
  EXPECT_EQ(font.cid_widths->lookup(20), 700);
  EXPECT_EQ(font.cid_widths->lookup(21), std::nullopt);
  EXPECT_EQ(font.cid_widths->lookup(30), std::nullopt); // a trailing lone number
  EXPECT_TRUE(font.bold);
  EXPECT_TRUE(font.italic);
  EXPECT_FALSE(font.legacy_encoding);
  EXPECT_FALSE(font.utf16_codes);
}

TEST(FontRecord, WidthRangesAreCappedAndStoredAsRanges) {
  ObjectStore store;
  // The first range, 0 to 4294967295, is cut at 65535. The list then gives 1 to 6 to CIDs
  // 4294967290 to 4294967295 and wraps, so 7 and 8 land on CIDs 0 and 1 and win over the range's
  // 5.
  store.add(3, "<< /W [0 4294967295 5 4294967290 [1 2 3 4 5 6 7 8] 70100 70050 9 /x 7 7 8] >>");
  const Font font = font_of(store, type0("Identity-H", "3 0 R"));
  ASSERT_TRUE(font.cid_widths);
  EXPECT_EQ(font.cid_widths->lookup(65535), 5);
  EXPECT_EQ(font.cid_widths->lookup(65536), std::nullopt);
  // A list runs on past the last CID to 0 and 1, over the range.
  EXPECT_EQ(font.cid_widths->lookup(4294967295u), 6);
  EXPECT_EQ(font.cid_widths->lookup(0), 7);
  EXPECT_EQ(font.cid_widths->lookup(1), 8);
  EXPECT_EQ(font.cid_widths->lookup(70060), std::nullopt); // reversed range sets nothing
  EXPECT_EQ(font.cid_widths->lookup(7), 8);                // "/x" skipped, then 7 7 8
  // The range counts 65536 CIDs, and the list adds the six above it. CIDs 0, 1 and 7 already lie
  // in the range and are not counted twice.
  EXPECT_EQ(font.cid_widths->cid_count(), 65536u + 6);

  // A million-CID W array costs one range, not a million entries.
  store.add(4, "<< /W [0 999999 250 2000000 [1] 99999999999999 -99999999999999 3] >>");
  const Font wide = font_of(store, type0("Identity-H", "4 0 R"));
  EXPECT_EQ(wide.cid_widths->cid_count(), 65536u + 1);
}

// A missing W, or one that is no array, leaves cid_widths unset, while an empty array gives a
// table that is present but empty.
TEST(FontRecord, CompositeFontWithoutWidthArrays) {
  ObjectStore store;
  store.add(3, "<< /W 5 >>");
  EXPECT_FALSE(font_of(store, type0("Identity-H", "3 0 R")).cid_widths);
  EXPECT_FALSE(font_of(store, type0("Identity-H", "<< >>")).cid_widths);
  const Font empty = font_of(store, type0("Identity-H", "<< /W [] >>"));
  ASSERT_TRUE(empty.cid_widths);
  EXPECT_TRUE(empty.cid_widths->empty());
}

TEST(FontRecord, CompositeFontWithoutUsableDescendant) {
  const ObjectStore store;
  // A number, an empty array and a reference to an absent object. GBK-EUC-H would select Gbk if
  // the descendant were a dictionary, even an empty one, so the unset legacy_encoding shows that
  // reading stopped early.
  for (std::string_view descendant : {"5", "", "9 0 R"}) {
    const Font font = font_of(store, type0("GBK-EUC-H", descendant));
    EXPECT_TRUE(font.composite) << descendant;
    EXPECT_EQ(font.default_width, 1000) << descendant;
    EXPECT_FALSE(font.legacy_encoding) << descendant; // finished before the choice
    EXPECT_FALSE(font.cid_widths) << descendant;
  }
  EXPECT_TRUE(font_of(store, "<< /Subtype /Type0 >>").composite);
}

// The encoding name and the base font name both count: SimSun-GBK supplies Gbk where UniGB-UTF8-H
// settles nothing, but SimSun alone does not. GBK-EUC-H and KSC-EUC-H share "EUC" and still
// differ, so that part cannot decide by itself. No row sets both utf16 and a legacy encoding.
TEST(FontRecord, DecodingChoiceFromEncodingAndBaseFont) {
  const ObjectStore store;
  struct Case {
    std::string_view encoding;
    std::string_view base_font;
    bool utf16;
    std::optional<LegacyEncoding> legacy;
  } cases[] = {
      {"UniGB-UCS2-H", "STSong-Light", true, std::nullopt},
      {"UniJIS-UTF16-V", "Foo", true, std::nullopt},
      {"UniJIS-UTF8-H", "Foo", false, std::nullopt},
      {"UniGB-UTF8-H", "SimSun-GBK", false, LegacyEncoding::Gbk},
      {"GBK-EUC-H", "Foo", false, LegacyEncoding::Gbk},
      {"ETen-B5-H", "Foo", false, LegacyEncoding::Big5},
      {"90ms-RKSJ-H", "Foo", false, LegacyEncoding::ShiftJis},
      {"KSC-EUC-H", "Foo", false, LegacyEncoding::EucKr},
      {"Identity-H", "MingLiU-Big5", false, LegacyEncoding::Big5},
      {"Identity-H", "SimSun", false, std::nullopt},
      {"UCS2-GBK-H", "Foo", false, LegacyEncoding::Gbk}, // "ucs2" counts only after "uni"
  };
  for (const Case& c : cases) {
    // The empty descendant is enough to reach the choice and carries no font program, which would
    // rule it out.
    const Font font = font_of(store, type0(c.encoding, "<< >>", c.base_font));
    EXPECT_EQ(font.utf16_codes, c.utf16) << c.encoding << " " << c.base_font;
    EXPECT_EQ(font.legacy_encoding, c.legacy) << c.encoding << " " << c.base_font;
  }
}

class CffDescendant : public ::testing::Test {
protected:
  // Object 3 is the descendant, which leads through descriptor 4 to the CFF program in 5. Object 6
  // is an empty stream for use as ToUnicode. GoogleTest runs this on a new fixture for each test,
  // so a test may overwrite an object without affecting the others.
  void SetUp() override {
    store_.add(3, "<< /Subtype /CIDFontType0 /FontDescriptor 4 0 R >>");
    store_.add(4, "<< /FontFile3 5 0 R >>");
    store_.add_stream(5, "<< /Subtype /CIDFontType0C >>",
                      testing::fixture_bytes("cff/noto-sans-cjk-jp-subset.cff"));
    store_.add_stream(6, "<< >>", "");
  }
  ObjectStore store_;
};

TEST_F(CffDescendant, WithoutToUnicodeGlyphsAreOutlines) {
  // GBK-EUC-H is used because it selects Gbk when there is no program, so an unset legacy_encoding
  // proves that the program made the difference.
  const Font font = font_of(store_, type0("GBK-EUC-H", "3 0 R"));
  ASSERT_TRUE(font.cff);
  EXPECT_TRUE(font.outline_glyphs);
  EXPECT_FALSE(font.legacy_encoding); // a program rules the choice out
  EXPECT_FALSE(font.embedded);        // a bare CFF program is not embeddable
}

TEST_F(CffDescendant, ToUnicodeKeepsTheText) {
  // The dictionary is written out because type0() has no place for ToUnicode. Object 6 maps
  // nothing, yet its presence alone turns outlines off. UniGB-UCS2-H would otherwise set
  // utf16_codes, so the program still rules out the decoding choice.
  const Font font = font_of(store_, "<< /Subtype /Type0 /Encoding /UniGB-UCS2-H /ToUnicode 6 0 R "
                                    "/DescendantFonts [3 0 R] >>");
  ASSERT_TRUE(font.cff);
  EXPECT_FALSE(font.outline_glyphs);
  EXPECT_FALSE(font.utf16_codes);
  EXPECT_FALSE(font.legacy_encoding);
}

TEST_F(CffDescendant, UnparsableProgramLeavesNoOutlines) {
  // Takes the place of the program stored by SetUp. Since it does not parse, the font is treated
  // as having no program, and the encoding name decides again, giving utf16_codes.
  store_.add_stream(5, "<< >>", "not a CFF program");
  const Font font = font_of(store_, type0("UniGB-UCS2-H", "3 0 R"));
  EXPECT_FALSE(font.cff);
  EXPECT_FALSE(font.outline_glyphs);
  EXPECT_TRUE(font.utf16_codes);
}

} // namespace
} // namespace tolvex
