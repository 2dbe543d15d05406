/*
 * Feeds CMap text to parse_to_unicode and checks the resulting map from character codes to UTF-8
 * text. Extracted CMap files come first, then small inline CMaps that isolate one rule each: how
 * targets decode, how blocks start and end, which entry wins, and how ranges count upward. Lookups
 * sample chosen codes, while code_count, where it is used, also catches codes that were mapped by
 * mistake. The last test keeps huge ranges affordable by requiring that they are not expanded code
 * by code.
 */
#include "font/cmap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/unicode.h"
#include "support/fixture_files.h"

namespace tolvex {
namespace {

ToUnicodeMap parse(std::string_view text) { return parse_to_unicode(as_bytes(text)); }

// One lookup and its expected result. An empty optional, written {} in the tables, means the code
// is unmapped, which is not the same as being mapped to an empty string.
struct Expect {
  std::uint32_t code;
  std::optional<std::string> text;
};

void expect_codes(const ToUnicodeMap& map, std::initializer_list<Expect> expectations,
                  std::string_view label) {
  // Uses EXPECT rather than ASSERT, so one wrong code does not hide the others; the label tells
  // which table row failed.
  for (const Expect& e : expectations) {
    EXPECT_EQ(map.lookup(e.code), e.text) << label << " code " << e.code;
  }
}

// CMaps that real producers wrote, extracted by tests/fixtures/tounicode/make_cmaps.sh.
TEST(ToUnicode, RealProducers) {
  struct Case {
    const char* file;
    std::uint64_t codes;
    // Text for U+0000 is written std::string(1, '\0') because a plain "\0" literal would convert
    // to an empty string.
    std::initializer_list<Expect> expectations;
  } cases[] = {
      {"word_bfchar_bfrange.cmap",
       19,
       {{0x46, "H"}, {0x157, "q"}, {0x158, "r"}, {0x15C, "s"}, {0x40D, "\u2019"}, {0x47, {}}}},
      {"word_surrogates.cmap",
       11,
       {{0x74A, "\U0001D45B"},
        {0x7E8, "\U0001D70B"},
        {0xB35, "1"},
        {0xB36, "2"},
        {0xBB6, "\u221E"}}},
      // Empty targets map nothing.
      {"weasyprint_one_line.cmap",
       1,
       {{0x3, {}}, {0x3F2, {}}, {0x3A3, "\u062D\u064E\u0628\u064A\u0628\u064A "}}},
      {"weasyprint_long_target.cmap",
       4,
       {{0x4B, "\u062D\u064E\u0628\u064A\u0628\u064A h"}, {0x44, "a"}, {0x4C, "i"}}},
      {"one_byte_ranges.cmap",
       44,
       {{0x2C, ","}, {0x41, "A"}, {0x46, "F"}, {0x47, {}}, {0x4A, "J"}, {0x61, "a"}, {0x79, "y"}}},
      {"range_array.cmap",
       84,
       {{0x00, std::string(1, '\0')},
        {0x01, "1"},
        {0x2A, "fi"},
        {0x38, "fl"},
        {0x53, "V"},
        {0x54, {}}}},
      {"no_spaces.cmap",
       44,
       {{0x02, "\""},
        {0x03, "("},
        {0x04, ")"},
        {0x10, "C"},
        {0x14, "G"},
        {0x3C, "\u201C"},
        {0x3F, "\u2019"}}},
      {"crlf.cmap", 48, {{0x01, std::string(1, '\0')}, {0x11, "\u00AE"}, {0x30, "\u25CA"}}},
      {"reportlab.cmap",
       137,
       {{0x41, "A"}, {0x80, "\u00E9"}, {0x82, "\uFB01"}, {0x88, "\u03B1"}, {0x89, {}}}},
  };
  for (const Case& c : cases) {
    const ToUnicodeMap map =
        parse_to_unicode(testing::fixture_bytes(std::string("tounicode/") + c.file));
    // The expectations sample only a few codes, so the total is what reveals surplus or lost
    // entries elsewhere in the file.
    EXPECT_EQ(map.code_count(), c.codes) << c.file;
    expect_codes(map, c.expectations, c.file);
  }
}

TEST(ToUnicode, BfcharTargets) {
  struct Case {
    // Spliced unquoted into the CMap, so a case can be a hex string, name, literal string, number
    // or array. Only strings and known glyph names give text; an array, valid as a bfrange target,
    // maps nothing here.
    std::string_view target;
    std::optional<std::string> text;
  } cases[] = {
      {"<0041>", "A"},
      {"/A", "A"},
      {"/uni0042", "B"},
      {"/nosuchglyph", {}},
      {"<00660066>", "ff"},
      {"<41>", "A"}, // odd length: Latin-1
      {"<E9>", "\u00E9"},
      {"<414243>", "ABC"},
      {"<D800>", "\uFFFD"}, // lone high surrogate
      {"<D800 0041>", "\uFFFDA"},
      {"<D83D DE00>", "\U0001F600"},
      {"(AB)", "\u4142"}, // a literal string is a string too
      {"<>", {}},
      {"65", {}},
      {"[<0041>]", {}},
  };
  for (const Case& c : cases) {
    // The source is fixed at <01>, so looking up code 1 shows what the target alone produced.
    const std::string cmap = "1 beginbfchar <01> " + std::string(c.target) + " endbfchar";
    EXPECT_EQ(parse(cmap).lookup(1), c.text) << c.target;
  }
}

TEST(ToUnicode, BfcharSourcesAndBlockStructure) {
  // Sources: one or two bytes give the same code; longer ones keep their last four.
  expect_codes(parse("beginbfchar <41> <0061> <0000000042> <0062> endbfchar"),
               {{0x41, "a"}, {0x42, "b"}}, "sources");
  // An empty source is passed over by itself; the next string is the source.
  expect_codes(parse("beginbfchar <> <01> <0041> endbfchar"), {{1, "A"}}, "empty source");
  // A declared count means nothing; codespace, names and numbers around are skipped.
  expect_codes(parse("/CMapName /X def 1 begincodespacerange <00> <FF> endcodespacerange\n"
                     "1 beginbfchar <01> <0041> begincmap <02> <0042> <03> <0043> endbfchar"),
               {{1, "A"}, {2, "B"}, {3, "C"}}, "counts");
  // A last source without target takes the end keyword as its target; reading goes
  // on to the next end keyword, passing over a beginbfrange.
  expect_codes(parse("beginbfchar <01> <0041> <02> endbfchar beginbfrange <03> <0043> "
                     "<04> <0044> endbfchar <05> <0045>"),
               {{1, "A"}, {2, {}}, {3, "C"}, {4, "D"}, {5, {}}}, "missing target");
  // Data ending inside a block keeps what was read.
  expect_codes(parse("beginbfchar <01> <0041> <02>"), {{1, "A"}, {2, {}}}, "truncated");
  // A stray ">" ends the block; reading goes on outside it.
  expect_codes(parse("beginbfchar <01> <0041> > <02> <0042> beginbfchar <03> <0043> endbfchar"),
               {{1, "A"}, {2, {}}, {3, "C"}}, "stray >");
}

TEST(ToUnicode, LaterEntriesWin) {
  // Only a target that yields text replaces an earlier one: code 1 moves from A to B, but the
  // empty string for code 2 and the unknown name for code 3 leave C and D in place.
  expect_codes(parse("beginbfchar <01> <0041> <01> <0042> <02> <0043> <02> <> <03> <0044> "
                     "<03> /nosuchglyph endbfchar"),
               {{1, "B"}, {2, "C"}, {3, "D"}}, "bfchar");
  // Ranges and single codes overwrite parts of each other; the untouched parts of
  // an incrementing range keep counting from its own start.
  const ToUnicodeMap map =
      parse("beginbfrange <00> <0F> <0041> endbfrange beginbfchar <05> <007A> endbfchar "
            "beginbfrange <08> <09> <2A> <0E> <12> <0061> endbfrange");
  // The first range maps code n to U+0041 + n, so after code 5 is replaced, code 6 is still 0x41 +
  // 6 = 0x47, G. Target <2A> has an odd length and gives the same asterisk to both 8 and 9. The
  // last range overwrites 0E and 0F and extends to 12, which is a + 4 = e.
  expect_codes(map,
               {{0x04, "E"},
                {0x05, "z"},
                {0x06, "G"},
                {0x07, "H"},
                {0x08, "*"},
                {0x09, "*"},
                {0x0A, "K"},
                {0x0D, "N"},
                {0x0E, "a"},
                {0x12, "e"},
                {0x13, {}}},
               "overlaps");
  // Codes 00 to 12 are mapped without a gap, which is 0x13 or 19 codes, however many pieces the
  // overlaps leave.
  EXPECT_EQ(map.code_count(), 0x13u);
  // A range inside an earlier one splits it into both sides.
  expect_codes(parse("beginbfrange <0000> <FFFF> <0041> <0010> <0010> <007A> endbfrange"),
               {{0x0F, "P"}, {0x10, "z"}, {0x11, "R"}, {0xFFFF, "@"}}, "split");
}

TEST(ToUnicode, BfrangeTargets) {
  struct Case {
    const char* label;
    std::string_view entry;
    // Counting adds to the last two bytes of the target only, and the bytes before them stay
    // fixed. D835DC00 plus 2 becomes D835DC02, which is U+1D402. The sum wraps at 16 bits: FFFF
    // plus 1 is 0000, and in the 65536-code case 0x0041 + 0xFFFF leaves 0x0040, the @ sign.
    std::initializer_list<Expect> expectations;
  } cases[] = {
      {"incrementing", "<0001> <0003> <0041>", {{1, "A"}, {2, "B"}, {3, "C"}, {4, {}}}},
      {"four bytes", "<0041> <0043> <00410042>", {{0x41, "AB"}, {0x42, "AC"}, {0x43, "AD"}}},
      {"prefix stays",
       "<0041> <0043> <004100420043>",
       {{0x41, "ABC"}, {0x42, "ABD"}, {0x43, "ABE"}}},
      {"surrogate pair", "<01> <03> <D835DC00>", {{1, "\U0001D400"}, {3, "\U0001D402"}}},
      {"carry into the byte before", "<01> <02> <00FF>", {{1, "\u00FF"}, {2, "\u0100"}}},
      {"two-byte wrap", "<01> <02> <FFFF>", {{1, "\uFFFF"}, {2, std::string(1, '\0')}}},
      {"odd target: same text", "<20> <22> <41>", {{0x20, "A"}, {0x22, "A"}}},
      {"array", "<20> <22> [/A /nosuchglyph /C]", {{0x20, "A"}, {0x21, {}}, {0x22, "C"}}},
      {"array of strings",
       "<20> <23> [<0041> <> 7 <00660069> <41>]",
       {{0x20, "A"}, {0x21, {}}, {0x22, "fi"}, {0x23, "A"}}},
      {"array longer than the range",
       "<20> <20> [<0041> <0042>] <21> <21> <0043>",
       {{0x20, "A"}, {0x21, "C"}}},
      {"array shorter than the range", "<20> <22> [<0041>]", {{0x20, "A"}, {0x21, {}}}},
      {"empty string", "<20> <22> <>", {{0x20, {}}}},
      {"name target", "<20> <22> /A", {{0x20, {}}}},
      {"missing end", "<20> /x <21> <21> <0042>", {{0x20, {}}, {0x21, "B"}}},
      {"reversed", "<22> <20> <0041> <23> <23> <0042>", {{0x20, {}}, {0x22, {}}, {0x23, "B"}}},
      {"65536 codes", "<0000> <FFFF> <0041>", {{0, "A"}, {0xFFFF, "@"}}},
      {"65537 codes skipped",
       "<0000> <10000> <0041> <20> <20> <0042>",
       {{0, {}}, {0x41, {}}, {0x20, "B"}}},
      {"skipped array",
       "<0000> <10000> [<0041> <0042>] <20> <20> <0043>",
       {{0, {}}, {1, {}}, {0x20, "C"}}},
  };
  // Several entries carry a second, valid range after the odd one. It proves that the parser
  // consumed exactly the right tokens and picked up again at the next source. A skipped array, for
  // instance, must be passed over whole, or its strings would be taken for codes. Inside an array,
  // an empty string or unknown name uses up a code, but the number 7 does not.
  for (const Case& c : cases) {
    const std::string cmap = "1 beginbfrange " + std::string(c.entry) + " endbfrange";
    expect_codes(parse(cmap), c.expectations, c.label);
  }
}

TEST(ToUnicode, NothingToMap) {
  // In each case here the map is empty altogether, rather than holding codes with empty text.
  // Codespace and CID ranges contain hex strings too, but they say nothing about Unicode text, so
  // they must not be read as mappings.
  EXPECT_TRUE(parse("").empty());
  EXPECT_TRUE(parse("1 begincodespacerange <0000> <FFFF> endcodespacerange").empty());
  EXPECT_TRUE(parse("/Adobe-Japan1-UCS2 usecmap").empty());
  EXPECT_TRUE(parse("1 begincidrange <0000> <00FF> 1 endcidrange").empty());
  EXPECT_TRUE(parse("beginbfchar <01> <> endbfchar").empty());
}

TEST(ToUnicode, FullRangesStayRanges) {
  // 4096 ranges of 65,536 codes each: 268 million codes from 200 kB of CMap.
  std::string cmap = "beginbfrange\n";
  for (std::uint32_t block = 0; block < 4096; ++block) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string high;
    // Shifts of 12, 8, 4 and 0 give the four hex digits of the block, which become the upper half
    // of the code: block 0x0FFF covers 0FFF0000 to 0FFFFFFF.
    for (int shift = 12; shift >= 0; shift -= 4)
      high += kHex[(block >> shift) & 0xF];
    cmap += "<" + high + "0000> <" + high + "FFFF> <0041>\n";
  }
  cmap += "endbfrange";
  const ToUnicodeMap map = parse(cmap);
  EXPECT_EQ(map.code_count(), 4096ull * 65536ull);
  // The second code of the last block, so U+0041 + 1. The next lookup is the first code past all
  // 4096 blocks.
  EXPECT_EQ(map.lookup(0x0FFF0001), "B");
  EXPECT_EQ(map.lookup(0x10000000), std::nullopt);
}

} // namespace
} // namespace tolvex
