/*
 * Checks how a font program carried inside a PDF becomes a usable font record, or is turned down.
 * The first tests hand bytes straight to make_embedded_font and look at the names, style and
 * program it reports; the next two pin the style rules on plain strings. The last goes through
 * load_embedded_program, which picks a program from a font descriptor, resolves references through
 * a callback and decodes the stream. A refusal shows up as an empty result, so each test asserts
 * that a value exists before reading its fields.
 */
#include "font/embeddable.h"

#include <gtest/gtest.h>

#include <map>

#include "support/fixture_files.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

TEST(EmbeddedFont, KeepsEmbeddableSfntPrograms) {
  const Bytes editable = testing::fixture_bytes("sfnt/dejavu_fstype_0008.ttf");
  auto font = make_embedded_font("ABCDEF+DejaVuSans", editable);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->base_font, "ABCDEF+DejaVuSans");
  EXPECT_EQ(font->family, "DejaVu Sans");
  // The subfamily word "Book" counts as plain, so the reported style is normalised and not the
  // font's own wording.
  EXPECT_EQ(font->style, "Regular"); // "Book"
  EXPECT_EQ(font->program.get(), editable);

  auto otf = make_embedded_font("NotoSerifCJKtc-Bold",
                                testing::fixture_bytes("sfnt/noto_serif_cjk_tc_bold.otf"));
  ASSERT_TRUE(otf);
  EXPECT_EQ(otf->family, "Noto Serif CJK TC");
  EXPECT_EQ(otf->style, "Bold");

  auto bold_italic =
      make_embedded_font("DejaVuSerifCondensed-BoldItalic",
                         testing::fixture_bytes("sfnt/dejavu_serif_condensed_bold_italic.ttf"));
  ASSERT_TRUE(bold_italic);
  EXPECT_EQ(bold_italic->style, "Bold Italic");

  // The Apple signature "true" is an sfnt program too.
  Bytes apple = editable;
  // Only the four signature bytes change; the length and the rest of the font stay as they were,
  // so the names can still be read.
  apple.at(0) = 't', apple.at(1) = 'r', apple.at(2) = 'u', apple.at(3) = 'e';
  EXPECT_TRUE(make_embedded_font("F", apple));
}

TEST(EmbeddedFont, RefusesRestrictedOrForeignPrograms) {
  // In OpenType's OS/2 table an fsType of 0x0002 forbids embedding and 0x0200 allows bitmaps only,
  // whereas the 0x0008 used above permits editable embedding.
  EXPECT_FALSE(make_embedded_font("F", testing::fixture_bytes("sfnt/dejavu_fstype_0002.ttf")));
  EXPECT_FALSE(make_embedded_font("F", testing::fixture_bytes("sfnt/dejavu_fstype_0200.ttf")));
  // A bare CFF program (as FontFile3 of subtype Type1C) is not an sfnt.
  EXPECT_FALSE(make_embedded_font("F", Bytes{0x01, 0x00, 0x04, 0x02, 0x00, 0x01, 0x01, 0x01}));
  // Three bytes are too short to hold the four-byte signature, even though they match its start.
  EXPECT_FALSE(make_embedded_font("F", Bytes{0x00, 0x01, 0x00}));
  // An sfnt signature without a usable name table.
  EXPECT_FALSE(make_embedded_font("F", Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
}

// The subfamily decides when it names a weight or slant, or is a plain word such as Regular, Book
// or Roman; the base font name is then ignored. Otherwise the base font name is searched: "Medium"
// with "Foo-HeavyItalic" gives "Bold Italic". Case and surrounding blanks do not matter, and some
// German, French and Catalan words are understood.
TEST(EmbeddedFont, StyleFromSubfamilyAndBaseFont) {
  struct Case {
    std::string_view subfamily;
    std::string_view base_font;
    std::string_view style;
  } cases[] = {
      {"Negreta cursiva", "F", "Bold Italic"},
      {"Fett", "F", "Bold"},
      {"Kursiv", "F", "Italic"},
      {"Gras", "F", "Bold"},
      {"Oblique", "F", "Italic"},
      {"DemiBold", "F", "Bold"},
      {"Black", "F", "Bold"},
      {"Regular", "Arial-BoldMT", "Regular"},
      {"Medium", "Foo-Bold", "Bold"},
      {"Medium", "Foo-Black", "Bold"},
      {"Medium", "Foo-HeavyItalic", "Bold Italic"},
      {"Book", "Foo-Italic", "Regular"},
      {" Roman ", "Foo-BoldItalic", "Regular"},
      {"Bold", "Foo-Italic", "Bold"}, // a subfamily with "bold" says all
      {"Condensed", "Foo-Italic", "Italic"},
      {"", "Foo-BoldItalic", "Bold Italic"},
      {"ITALIC", "F", "Italic"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(embedded_font_style(c.subfamily, c.base_font), c.style)
        << c.subfamily << " / " << c.base_font;
  }
}

// The whole trimmed text has to be a plain word: "regular" is not styled, but "regular italic" is.
// An empty subfamily counts as styled, while "demibold" does not. All inputs here are lower case,
// so nothing is pinned about capitals.
TEST(EmbeddedFont, StyledSubfamily) {
  EXPECT_FALSE(is_styled_subfamily("  regular\t"));
  EXPECT_FALSE(is_styled_subfamily("book"));
  EXPECT_FALSE(is_styled_subfamily("normal"));
  EXPECT_FALSE(is_styled_subfamily("demibold"));
  EXPECT_TRUE(is_styled_subfamily("medium"));
  EXPECT_TRUE(is_styled_subfamily("regular italic"));
  EXPECT_TRUE(is_styled_subfamily(""));
}

// The Filter entry has to match the compressed data, since it is what tells the loader to inflate
// the stream.
Object flate_stream(const Bytes& data) {
  return Stream(Dictionary{{"Filter", Object::name("FlateDecode")}}, test::deflate(data));
}

Object plain_stream(const Bytes& data) { return Stream(Dictionary{}, data); }

TEST(EmbeddedFont, LoadsTheDescriptorsProgram) {
  const Bytes ttf = testing::fixture_bytes("sfnt/dejavu_fstype_0008.ttf");
  const Bytes otf = testing::fixture_bytes("sfnt/noto_serif_cjk_tc_bold.otf");
  const Bytes cff = {0x01, 0x00, 0x04, 0x02, 0x00, 0x01, 0x01, 0x01};
  // Declares FlateDecode over bytes that are not deflate data, so the stream exists but decoding
  // it fails.
  const Object broken =
      Stream(Dictionary{{"Filter", Object::name("FlateDecode")}}, to_bytes("not deflate data"));
  // References resolve through a table of objects, as the file's lookups would.
  const std::map<std::uint32_t, Object> objects = {{7, flate_stream(ttf)}, {8, Object::number(3)}};
  // Makes a single lookup, which is enough because no entry in the table is itself a reference. An
  // unknown number such as 9 gives a null object, and direct objects pass through unchanged.
  const ObjectResolver resolve = [&](const Object& object) {
    if (auto ref = object.as_ref()) {
      auto it = objects.find(ref->number);
      return it == objects.end() ? Object() : it->second;
    }
    return object;
  };

  // An empty family means that no font may be loaded. The "Type 1 program only" row stores a valid
  // TrueType font under FontFile, which shows that the key counts and not just the bytes.
  struct Case {
    const char* what;
    Dictionary descriptor;
    std::optional<std::string> family;
  } cases[] = {
      {"FontFile2, compressed", {{"FontFile2", flate_stream(ttf)}}, "DejaVu Sans"},
      {"FontFile2 by reference", {{"FontFile2", Object::reference(7, 0)}}, "DejaVu Sans"},
      {"FontFile3 OpenType", {{"FontFile3", plain_stream(otf)}}, "Noto Serif CJK TC"},
      {"FontFile2 before FontFile3",
       {{"FontFile3", plain_stream(otf)}, {"FontFile2", plain_stream(ttf)}},
       "DejaVu Sans"},
      {"a FontFile2 that is no stream does not count",
       {{"FontFile2", Object::reference(8, 0)}, {"FontFile3", plain_stream(otf)}},
       "Noto Serif CJK TC"},
      {"a FontFile2 that fails to decode ends the search",
       {{"FontFile2", broken}, {"FontFile3", plain_stream(otf)}},
       std::nullopt},
      {"a bare CFF program", {{"FontFile3", plain_stream(cff)}}, std::nullopt},
      {"a Type 1 program only", {{"FontFile", plain_stream(ttf)}}, std::nullopt},
      {"a missing object", {{"FontFile2", Object::reference(9, 0)}}, std::nullopt},
      {"no program", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto font = load_embedded_program(c.descriptor, "ABCDEF+Font", resolve);
    // Stops the test on a mismatch, so that past the next line both optionals hold a value and can
    // be dereferenced.
    ASSERT_EQ(font.has_value(), c.family.has_value()) << c.what;
    if (!font) continue;
    EXPECT_EQ(font->family, *c.family) << c.what;
    EXPECT_EQ(font->base_font, "ABCDEF+Font") << c.what;
  }
  // Loaded again from a compressed stream so that the stored program can be compared with the
  // uncompressed original.
  const auto loaded =
      load_embedded_program({{"FontFile2", flate_stream(ttf)}}, "ABCDEF+Font", resolve);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->program.get(), ttf); // the decoded program, unchanged
}

} // namespace
} // namespace tolvex
