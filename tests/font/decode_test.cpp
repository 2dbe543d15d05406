/*
 * Checks how a Font turns the bytes of a shown string into glyphs, each with text, a width and a
 * code. Some fonts are filled in field by field to isolate one decoding path; others go through
 * Font::from_dict, which also resolves streams from an ObjectStore and can prepare a byte table.
 * The tests cover simple, two-byte, UTF-16, legacy-encoded and outline fonts, and the order in
 * which text and width sources are tried. The byte table must give the same glyphs as decoding
 * code by code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font/program.h"
#include "font/standard_widths.h"
#include "object_store.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

using testing::ObjectStore;
using testing::parse_pdf_dict;

// Strings with zero bytes are spelled as numbers, because a string_view made from a plain literal
// ends at the first zero.
Bytes bytes_of(std::initializer_list<std::uint8_t> values) { return Bytes(values); }

// Built without from_dict, so no dictionary decides anything and a test sets just the fields it is
// about. With no widths given, codes come out 500 wide.
Font simple_font() {
  Font font;
  font.base_font = "Foo";
  font.encoding_table = standard_encoding();
  return font;
}

// With no further flag set, a composite font reads its string as two-byte codes, high byte first.
Font composite_font() {
  Font font;
  font.base_font = "Foo";
  font.composite = true;
  return font;
}

std::shared_ptr<const ToUnicodeMap> to_unicode(std::string_view cmap) {
  return std::make_shared<const ToUnicodeMap>(parse_to_unicode(as_bytes(cmap)));
}

// Puts a bar after every glyph, so glyphs without text stay visible: A followed by an empty glyph
// reads "A||", not "A|".
std::string texts(const std::vector<Glyph>& glyphs) {
  std::string out;
  for (const Glyph& glyph : glyphs)
    out += glyph.text + "|";
  return out;
}

TEST(DecodeGlyphs, EmptyStringGivesNoGlyphsForEveryKind) {
  Font utf16 = composite_font();
  utf16.utf16_codes = true;
  Font legacy = composite_font();
  legacy.legacy_encoding = LegacyEncoding::Gbk;
  Font outline = composite_font();
  outline.outline_glyphs = true;
  // The three flagged fonts are composite fonts with one field changed, so together with the two
  // plain ones each decoding path meets empty input.
  for (const Font& font : {simple_font(), composite_font(), utf16, legacy, outline}) {
    EXPECT_TRUE(font.decode_glyphs({}).empty());
  }
}

TEST(DecodeGlyphs, SimpleFontOneGlyphPerByte) {
  Font font = simple_font();
  font.first_char = 32;
  // Indexed by code minus first_char: 32 takes 250 and 33 takes 333. Codes on either side, 31 and
  // 34, fall back to missing_width. The scale applies to both sources, giving 500, 666 and 800.
  font.widths = std::vector<double>{250, 333};
  font.missing_width = 400;
  font.width_scale = 2;
  const std::vector<Glyph> glyphs = font.decode_glyphs(as_bytes(" !\x1f\"\xe1"));
  ASSERT_EQ(glyphs.size(), 5u);
  EXPECT_EQ(glyphs[0], (Glyph{" ", 500, 32}));
  EXPECT_EQ(glyphs[1], (Glyph{"!", 666, 33}));
  EXPECT_EQ(glyphs[2], (Glyph{"", 800, 31})); // no slot text, below FirstChar
  EXPECT_EQ(glyphs[3], (Glyph{"\"", 800, 34}));
  EXPECT_EQ(glyphs[4], (Glyph{"\u00C6", 800, 0xE1})); // AE in the standard table
}

TEST(DecodeGlyphs, NegativeFirstCharCountsFromBelowZero) {
  Font font = simple_font();
  font.first_char = -2;
  font.widths = std::vector<double>{1, 2, 3};
  // Code 0 lies two places after -2, so it takes the third width; code 1 is already past the end
  // of the array.
  EXPECT_EQ(font.width_for_code(0), 3);
  EXPECT_EQ(font.width_for_code(1), 500);
  // The offset is 4294967295 - 2147483647 = 2147483648, one more than a signed 32-bit integer
  // holds. It has to count as past the end and not turn into a negative index.
  font.first_char = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(font.width_for_code(0xFFFFFFFFu), 500);
}

TEST(DecodeGlyphs, Type3WidthsAreScaled) {
  ObjectStore store;
  const Font font = Font::from_dict(
      store.resolver(),
      parse_pdf_dict("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 "
                     "/Widths [100] /Encoding << /Differences [65 /A] >> >>"),
      "T3");
  const std::vector<Glyph> glyphs = font.decode_glyphs(as_bytes("AB"));
  ASSERT_EQ(glyphs.size(), 2u);
  // A matrix scale of 0.01 is ten times the usual 0.001, so the width of 100 becomes 1000 in
  // thousandths of the text size.
  EXPECT_EQ(glyphs[0], (Glyph{"A", 1000, 65}));
  EXPECT_EQ(glyphs[1], (Glyph{"B", 5000, 66})); // missing width 500, scaled too
}

TEST(DecodeGlyphs, StandardFamilyEstimatesOnlyCodesWithText) {
  Font font = simple_font();
  font.base_font = "Helvetica";
  font.standard_family = kSansSerifFamily;
  // A value no estimate below gives, so a result of 123 can only be the fallback.
  font.missing_width = 123;
  EXPECT_EQ(font.width_for_code('A'), estimate_standard_width(kSansSerifFamily, "Helvetica", "A"));
  EXPECT_EQ(font.width_for_code('A'), 667);
  EXPECT_EQ(font.width_for_code(0x01), 123); // no text: no estimate

  // Shown strings take the same estimates, the bold metrics for a bold name.
  font.base_font = "ABCDEF+Helvetica-Bold";
  font.width_scale = 2;
  const std::vector<Glyph> glyphs = font.decode_glyphs(as_bytes("A\x01"));
  ASSERT_EQ(glyphs.size(), 2u);
  // 722 is the bold estimate for A, where the regular face gave 667, so the subset prefix does not
  // hide the name. Estimates are scaled like any other width, and width_for_code returns the
  // scaled value too.
  EXPECT_EQ(glyphs[0].width, 2 * 722);
  EXPECT_EQ(glyphs[0].width, font.width_for_code('A'));
  EXPECT_EQ(glyphs[1].width, 2 * 123);
}

TEST(DecodeGlyphs, ToUnicodeWinsOverTheCodeTable) {
  Font simple = simple_font();
  // Three outcomes in one string: A has a mapping, B has an empty target, and C is not listed. The
  // last two both fall back to the encoding table.
  simple.to_unicode = to_unicode("2 beginbfchar <41> <FB01> <42> <> endbfchar");
  EXPECT_EQ(texts(simple.decode_glyphs(as_bytes("ABC"))), "\uFB01|B|C|");

  // An empty map falls through to the table.
  simple.to_unicode = to_unicode("");
  EXPECT_EQ(texts(simple.decode_glyphs(as_bytes("AB"))), "A|B|");

  Font composite = composite_font();
  composite.to_unicode = to_unicode("1 beginbfchar <0003> <0066 0069> endbfchar");
  composite.default_width = 700;
  const std::vector<Glyph> glyphs = composite.decode_glyphs(bytes_of({0, 3, 0, 4, 9}));
  ASSERT_EQ(glyphs.size(), 2u); // the odd last byte is ignored
  EXPECT_EQ(glyphs[0], (Glyph{"fi", 700, 3}));
  // A composite font has no code table to fall back on, so the unmapped code 4 has empty text, yet
  // the glyph stays because its width still moves the text position.
  EXPECT_EQ(glyphs[1], (Glyph{"", 700, 4}));
}

TEST(DecodeGlyphs, CompositeWidthsFromWAndDW) {
  ObjectStore store;
  const Font font =
      Font::from_dict(store.resolver(),
                      parse_pdf_dict("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts "
                                     "[<< /DW 900 /W [3 [250] /x 5 6 300] >>] >>"),
                      "F0");
  // The W array mixes two forms: 3 [250] lists widths from CID 3 on, and 5 6 300 gives one width
  // to a range. The stray name between them is passed over without losing the range. CID 4 is in
  // neither, so it takes DW.
  EXPECT_EQ(font.width_for_code(3), 250);
  EXPECT_EQ(font.width_for_code(4), 900);
  EXPECT_EQ(font.width_for_code(6), 300);
}

TEST(DecodeGlyphs, Utf16Units) {
  Font font = composite_font();
  font.utf16_codes = true;
  font.default_width = 1000;
  auto widths = std::make_shared<CidWidths>();
  widths->set(0x41, 600);
  font.cid_widths = widths;

  std::vector<Glyph> glyphs = font.decode_glyphs(bytes_of({0x00, 0x41, 0x4E, 0x2D, 0x00}));
  // The fifth byte is half a unit and gives no glyph.
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0], (Glyph{"A", 600, 0x41}));
  EXPECT_EQ(glyphs[1], (Glyph{"\u4E2D", 1000, 0x4E2D}));

  // A surrogate pair is one character; its code is the four bytes of the pair.
  glyphs = font.decode_glyphs(bytes_of({0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41}));
  ASSERT_EQ(glyphs.size(), 2u);
  // The character is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Widths are looked up by code, and
  // none is set for the pair, so the default applies.
  EXPECT_EQ(glyphs[0], (Glyph{"\U0001F600", 1000, 0xD83DDE00}));
  EXPECT_EQ(glyphs[1].text, "A");

  // Surrogates outside a pair carry no text but keep their advance.
  glyphs = font.decode_glyphs(bytes_of({0xDE, 0x00, 0xD8, 0x3D, 0x00, 0x41, 0xD8, 0x3D}));
  // A low surrogate comes first, then a high one followed by an ordinary unit, then a high one at
  // the end. The unit after the unpaired high surrogate must still be read on its own, or the A
  // would be lost.
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_EQ(glyphs[0], (Glyph{"", 1000, 0xDE00}));
  EXPECT_EQ(glyphs[1], (Glyph{"", 1000, 0xD83D}));
  EXPECT_EQ(glyphs[2].text, "A");
  EXPECT_EQ(glyphs[3], (Glyph{"", 1000, 0xD83D}));
}

TEST(DecodeGlyphs, LegacyEncodingIgnoresFontWidths) {
  Font font = composite_font();
  font.legacy_encoding = LegacyEncoding::Gbk;
  // An implausible width that would show up at once if it were used. Instead a two-byte character
  // is 1000 wide and a one-byte character 500. The glyph code is the decoded Unicode value, 4F60,
  // not the GBK bytes C4 E3.
  font.default_width = 1;
  const std::vector<Glyph> glyphs = font.decode_glyphs(bytes_of({0xC4, 0xE3, 0xBA, 0xC3, 0x41}));
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0], (Glyph{"\u4F60", 1000, 0x4F60}));
  EXPECT_EQ(glyphs[1], (Glyph{"\u597D", 1000, 0x597D}));
  EXPECT_EQ(glyphs[2], (Glyph{"A", 500, 0x41}));
}

TEST(DecodeGlyphs, LegacyEncodingKeepsTextAroundAMalformedSequence) {
  Font font = composite_font();
  // Only the single byte FF may be dropped: skipping two would swallow BA and leave C3 to pair
  // with the wrong byte.
  font.legacy_encoding = LegacyEncoding::Gbk;
  // 0xFF cannot start a GBK sequence; 0x81 at the end is cut off.
  EXPECT_EQ(texts(font.decode_glyphs(bytes_of({0xC4, 0xE3, 0xFF, 0xBA, 0xC3, 0x81}))),
            "\u4F60|\u597D|");
}

TEST(DecodeGlyphs, OutlineFontsCarryNoText) {
  Font font = composite_font();
  font.outline_glyphs = true;
  font.to_unicode = nullptr;
  auto widths = std::make_shared<CidWidths>();
  widths->set(7, 321);
  font.cid_widths = widths;
  font.default_width = 999;
  const std::vector<Glyph> glyphs = font.decode_glyphs(bytes_of({0x00, 0x07, 0x12, 0x34, 0x56}));
  ASSERT_EQ(glyphs.size(), 2u);
  // Widths are still found by code, 7 here and the default for 0x1234, although neither glyph has
  // text. The odd last byte 0x56 is dropped as in other two-byte strings.
  EXPECT_EQ(glyphs[0], (Glyph{"", 321, 7}));
  EXPECT_EQ(glyphs[1], (Glyph{"", 999, 0x1234}));
}

TEST(DecodeGlyphs, GlyphOutlinesComeFromTheCffProgram) {
  ObjectStore store;
  store.add_stream(5, "<< >>", testing::fixture_bytes("cff/noto-sans-cjk-jp-subset.cff"));
  const Font font =
      Font::from_dict(store.resolver(),
                      parse_pdf_dict("<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts "
                                     "[<< /FontDescriptor << /FontFile3 5 0 R >> >>] >>"),
                      "C0");
  // Nobody sets the flag by hand here: from_dict must have turned it on for this embedded CFF
  // program. The outline lookup below depends on that program.
  ASSERT_TRUE(font.outline_glyphs);
  // The first glyph listed with an outline in the fixture's table.
  std::uint32_t cid = 0;
  for (const auto& row : testing::fixture_rows("cff/noto-sans-cjk-jp-subset.txt")) {
    // Skips rows that are not six fields long, the # heading, the row starting with 0, and rows
    // whose third field is a dash. The CID is the second field.
    if (row.size() == 6 && row[0] != "#" && row[0] != "0" && row[2] != "-") {
      cid = static_cast<std::uint32_t>(std::stoul(row[1]));
      break;
    }
  }
  // Zero doubles as the mark for "no row matched", so a changed fixture stops the test here
  // instead of asking for the wrong glyph.
  ASSERT_NE(cid, 0u);
  std::vector<Subpath> outline;
  EXPECT_TRUE(font.glyph_outline(cid, outline));
  EXPECT_FALSE(outline.empty());

  Font without = composite_font();
  // The vector still holds the outline from the call above, so only the return value tells that a
  // font without a program has none.
  EXPECT_FALSE(without.glyph_outline(cid, outline));
}

// Every byte read through the table of a record built from its dictionary, as
// the code-by-code decoding of the same record gives it.
std::vector<Glyph> table_glyphs(const Font& font, ByteView bytes) {
  std::vector<Glyph> glyphs;
  // Copies the text of each view into an owned string, so the result can be compared with what
  // decode_glyphs returns.
  font.visit_glyphs(bytes, [&glyphs](const GlyphView& glyph) {
    glyphs.push_back(Glyph{std::string(glyph.text), glyph.width, glyph.code});
  });
  return glyphs;
}

TEST(DecodeGlyphs, ByteTableAgreesWithCodeByCodeDecoding) {
  ObjectStore store;
  store.add_stream(7, "<< >>",
                   "2 beginbfchar <41> <0041 0301> <F0> <F022> endbfchar "
                   "1 beginbfrange <61> <63> <0078> endbfrange");
  // Chosen to send the table through different sources: estimated standard widths, explicit widths
  // with a fallback, scaled Type 3 widths, ToUnicode over an encoding, and a Symbol font where
  // <F0> maps to the private-use character F022.
  const char* dicts[] = {
      "<< /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
      "<< /Subtype /TrueType /BaseFont /ABCDEF+Symbol /ToUnicode 7 0 R /FirstChar 60 "
      "/Widths [100 200 300 400] /FontDescriptor << /MissingWidth 321 >> >>",
      "<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /Widths [100] "
      "/Encoding << /Differences [65 /A /fi] >> >>",
      "<< /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding /ToUnicode 7 0 R >>",
  };
  Bytes every_byte;
  // The counter is wider than a byte because a std::uint8_t would wrap from 255 to 0 and the loop
  // would never end.
  for (unsigned byte = 0; byte < 256; ++byte)
    every_byte.push_back(static_cast<std::uint8_t>(byte));
  for (const char* dict : dicts) {
    const Font font = Font::from_dict(store.resolver(), parse_pdf_dict(dict), "F1");
    ASSERT_TRUE(font.byte_glyphs) << dict;
    // A copy of the same font without its table has to decode each code afresh. The second
    // comparison checks that visit_glyphs gives the same glyphs on that path too.
    Font by_code = font;
    by_code.byte_glyphs.reset();
    EXPECT_EQ(table_glyphs(font, every_byte), by_code.decode_glyphs(every_byte)) << dict;
    EXPECT_EQ(table_glyphs(by_code, every_byte), by_code.decode_glyphs(every_byte)) << dict;
  }
}

TEST(DecodeGlyphs, CodesMappedToLongTextsAreDecodedCodeByCode) {
  // 256 codes of 600 characters each: more than the byte table keeps.
  std::string target;
  for (int i = 0; i < 600; ++i)
    target += "0041";
  ObjectStore store;
  store.add_stream(
      7, "<< >>", "1 beginbfrange <00> <FF> [" + [&] {
        // Writes one array element for each code from 00 to FF, which comes to 256 * 600 = 153,600
        // characters of text.
        std::string all;
        for (int i = 0; i < 256; ++i)
          all += "<" + target + "> ";
        return all;
      }() + "] endbfrange");
  const Font font = Font::from_dict(
      store.resolver(), parse_pdf_dict("<< /Subtype /TrueType /ToUnicode 7 0 R >>"), "F1");
  // The table is left out for this font, and visit_glyphs must still give the full text of every
  // code.
  EXPECT_FALSE(font.byte_glyphs);
  const std::vector<Glyph> glyphs = table_glyphs(font, bytes_of({0x10, 0xFF}));
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[1].text, std::string(600, 'A'));
}

TEST(DecodeGlyphs, SymbolFontsRemapPrivateUseCharacters) {
  Font font = simple_font();
  font.base_font = "ABCDEF+Symbol";
  // Only a text that is a single private-use character is remapped, and only where a replacement
  // exists: F022 and F0E5 change, F041 stays, and the doubled F022 is left alone.
  font.to_unicode = to_unicode("4 beginbfchar <01> <F022> <02> <F041> <03> <F022F022> <04> <F0E5> "
                               "endbfchar");
  EXPECT_EQ(texts(font.decode_glyphs(bytes_of({1, 2, 3, 4}))),
            "\u2200|\uF041|\uF022\uF022|\u2211|");
  // The width and the code stay those of the code.
  EXPECT_EQ(font.decode_glyphs(bytes_of({1})).front(), (Glyph{"\u2200", 500, 1}));

  // The same map under another font name keeps F022, so the remapping depends on the base font
  // name.
  font.base_font = "Wingdings";
  EXPECT_EQ(texts(font.decode_glyphs(bytes_of({1}))), "\uF022|");

  Font composite = composite_font();
  // Here the private-use character comes from the UTF-16 code itself and not from a ToUnicode map,
  // and the name is a variant of Symbol.
  composite.base_font = "SymbolMT";
  composite.utf16_codes = true;
  EXPECT_EQ(texts(composite.decode_glyphs(bytes_of({0xF0, 0xB7}))), "\u2022|");
}

TEST(DecodeGlyphs, WordSpacingTakesOnlyTheOneByteSpace) {
  Font simple = simple_font();
  Font two_byte = composite_font();
  Font utf16 = composite_font();
  utf16.utf16_codes = true;
  Font legacy = composite_font();
  legacy.legacy_encoding = LegacyEncoding::Big5;
  EXPECT_TRUE(simple.takes_word_spacing(32));
  EXPECT_FALSE(simple.takes_word_spacing(33));
  // Code 32 in a two-byte font stands for the bytes 00 20, so the number alone does not decide;
  // the kind of font does.
  EXPECT_FALSE(two_byte.takes_word_spacing(32));
  EXPECT_FALSE(utf16.takes_word_spacing(32));
  // A legacy encoding decodes U+0020 from the single byte 20 only.
  const std::vector<Glyph> glyphs = legacy.decode_glyphs(as_bytes("a b"));
  ASSERT_EQ(glyphs.size(), 3u);
  // For a legacy encoding the code is the Unicode value, so the middle glyph has code 0x20.
  EXPECT_TRUE(legacy.takes_word_spacing(glyphs[1].code));
}

} // namespace
} // namespace tolvex
