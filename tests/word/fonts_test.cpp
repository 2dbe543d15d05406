/*
 * Checks how a font name, with the text set in it, becomes a font family for the document, and
 * which embedded font programs go along with it. Tables of names drive the keyword rules for
 * western and East Asian families. choose_embedded_fonts goes through the fonts of the pages and
 * returns the programs to embed, together with a map from full font name to family, bold and
 * italic. The family and style lookups ask such a map first and fall back to the name, the text or
 * the run when the name has no entry.
 */
#include "word/fonts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

struct NameCase {
  std::string name;
  std::string expected;
};

// A prefix is cut when six upper-case letters and a plus sign open the name and something follows.
// Three or seven letters, a digit among the six or a space in front leave the name as it is. An
// empty or blank name becomes Arial.
TEST(WordFonts, NormalizeFontNameDropsOnlyAWholeSubsetPrefix) {
  const std::vector<NameCase> cases = {
      {"ABCDEF+Arial", "Arial"},
      {"ABCDEF+TimesNewRomanPS-BoldMT", "TimesNewRomanPS-BoldMT"},
      {"ÀBCDÉF+Frutiger", "Frutiger"}, // upper-case letters beyond ASCII count
      {"ABCDEF+", "ABCDEF+"},          // nothing after the plus sign
      {"abcdef+Arial", "abcdef+Arial"},
      {" ABCDEF+Arial", " ABCDEF+Arial"},
      {"ABCDE1+Arial", "ABCDE1+Arial"},
      {"ABCDEFG+Arial", "ABCDEFG+Arial"},
      {"ABC+Arial", "ABC+Arial"},
      {"", "Arial"},
      {" \t ", "Arial"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(normalize_font_name(c.name), c.expected) << c.name;
}

TEST(WordFonts, LettersAndCjkCharacters) {
  EXPECT_TRUE(has_letter("12a"));
  // Letters are not limited to ASCII: a Chinese character counts as one.
  EXPECT_TRUE(has_letter("宋"));
  EXPECT_FALSE(has_letter("123-+ "));
  EXPECT_TRUE(contains_cjk("abc中"));
  EXPECT_TRUE(contains_cjk("한"));
  // Four bytes in UTF-8 and beyond the 16-bit range, so the check has to work on whole code
  // points.
  EXPECT_TRUE(contains_cjk("\xF0\xA0\x80\x80")); // U+20000
  // The ideographic comma is punctuation, yet it marks text as CJK. Hebrew below is not ASCII
  // either and doesn't count, so a test for high bytes would not do.
  EXPECT_TRUE(contains_cjk("、"));
  EXPECT_FALSE(contains_cjk("abc שלום"));
}

TEST(WordFonts, WesternFamiliesFromKeywords) {
  // Keywords are found inside longer names, and they come before the cutting of style words:
  // DejaVuSansMono becomes Courier New, while DejaVuSans-BoldOblique matches no keyword and just
  // loses its style. A name without letters, such as 123, gives Arial. A separator with nothing
  // before or after it cuts nothing.
  const std::vector<NameCase> cases = {
      {"ABCDEF+Arial-BoldMT", "Arial"},
      {"Helvetica-Oblique", "Arial"},
      {"Times-Roman", "Times New Roman"},
      {"DejaVuSansMono", "Courier New"},
      {"Symbol", "Segoe UI Symbol"},
      {"Wingdings-Regular", "Wingdings"},
      {"Wingdings2", "Wingdings 2"},
      {"Wingdings3", "Wingdings 3"},
      {"Wingdings-32", "Wingdings 2"},
      {"ZapfDingbats", "Wingdings"},
      {"Calibri-Bold", "Calibri"},
      {"Cambria", "Cambria"},
      {"Georgia-Italic", "Georgia"},
      {"Verdana", "Verdana"},
      {"Tahoma", "Tahoma"},
      {"ABCDEF+Frutiger", "Frutiger"},
      {"123", "Arial"},
      {"", "Arial"},
      // A face name keeps only its family: style words after the last '-' or
      // ',' go, anything else stays.
      {"BAAAAA+LiberationSerif-Bold", "LiberationSerif"},
      {"DejaVuSans-BoldOblique", "DejaVuSans"},
      {"Garamond,Italic", "Garamond"},
      {"Futura-SemiBoldMT", "Futura"},
      {"Futura-Display", "Futura-Display"},
      {"Optima-", "Optima-"},
      {"-Bold", "-Bold"},
      {"Frutiger-55", "Frutiger-55"},
  };
  for (const NameCase& c : cases) {
    // The flag selects the western rules; with true, as in the next test, the same Arial gives 宋体.
    EXPECT_EQ(map_font_family(c.name, false), c.expected) << c.name;
  }
}

TEST(WordFonts, EastAsianFamiliesFromKeywords) {
  // Keywords match in Latin and in Chinese spelling, and a subset prefix doesn't hinder them. An
  // empty name and one without a known keyword both end at 宋体.
  const std::vector<NameCase> cases = {
      {"", "宋体"},
      {"ABCDEF+SimSun", "宋体"},
      {"SimHei", "黑体"},
      {"KaiTi_GB2312", "楷体"},
      {"方正楷体", "楷体"},
      {"FangSong", "仿宋"},
      {"MicrosoftYaHei-Bold", "微软雅黑"},
      {"NotoSansCJKsc-Regular", "等线"},
      {"Source Han Sans", "等线"},
      {"Arial", "宋体"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(map_font_family(c.name, true), c.expected) << c.name;
  }
}

TEST(WordFonts, FamiliesByScriptOfTheText) {
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  // The rows follow the order of decision: Hangul, then kana, then Chinese, then western. Dotum
  // with both kana and Hangul is therefore treated as Korean. The name matters within the script
  // found: SimHei set with kana gives MS Gothic and not a Chinese family. These rules differ from
  // those of map_font_family, which gives 等线 for Source Han Sans, where Source Han Sans SC gives
  // 黑体 here.
  const std::vector<Case> cases = {
      // Korean: Hangul anywhere wins over kana, Chinese characters and names.
      {"SimSun", "한국어", "Malgun Gothic"},
      {"ABCDEF+Batang", "한글", "Batang"},
      {"굴림체", "가", "Gulim"},
      {"Dotum", "カナと한글", "Dotum"},
      {"MS-Mincho", "漢字 한", "Malgun Gothic"},
      // Japanese: kana in the text.
      {"MS-Gothic", "カタカナ", "MS Gothic"},
      {"Yu Gothic UI", "ひらがな", "Yu Gothic"},
      {"メイリオ", "ひらがな", "Meiryo"},
      {"HiraginoSans-W3", "かな", "Hiragino Sans"},
      {"SimHei", "かな", "MS Gothic"},
      {"Frutiger", "かな", "MS Mincho"},
      // Japanese written only in Chinese characters takes the Chinese rules.
      {"MS-Mincho", "日本語", "宋体"},
      // Chinese: CJK text or a Chinese family name.
      {"Source Han Sans SC", "Latin", "黑体"},
      {"Source Han Serif", "Latin", "宋体"},
      {"SourceHanSansCN", "中文", "宋体"},
      {"SourceHanSansCN", "Latin", "SourceHanSansCN"},
      {"ABCDEF+FZKai-Z03", "Latin", "楷体"},
      {"STFangsong", "中", "仿宋"},
      {"PingFangSC", "中", "微软雅黑"},
      {"方正隶书", "中", "隶书"},
      {"YouYuan", "中", "幼圆"},
      {"DengXian", "中", "等线"},
      {"Noto Sans SC", "中", "等线"},
      {"PMingLiU", "中", "MingLiU"},
      {"MicrosoftJhengHei", "中", "Microsoft JhengHei"},
      {"Arial", "中文", "宋体"},
      // Otherwise the western rules.
      {"Arial", "abc", "Arial"},
      {"ABCDEF+Frutiger", "", "Frutiger"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_font_family_for_script(c.name, c.text), c.expected) << c.name << " / " << c.text;
  }
}

// Case is ignored, and heavy weights such as Black and Heavy count as bold. A name that holds
// words for both gives the combined style, and an empty one is Regular.
TEST(WordFonts, StyleFromStyleName) {
  EXPECT_EQ(font_style_from_name("Regular"), FontStyle::Regular);
  EXPECT_EQ(font_style_from_name(""), FontStyle::Regular);
  EXPECT_EQ(font_style_from_name("Bold"), FontStyle::Bold);
  EXPECT_EQ(font_style_from_name("BLACK"), FontStyle::Bold);
  EXPECT_EQ(font_style_from_name("Heavy"), FontStyle::Bold);
  EXPECT_EQ(font_style_from_name("Italic"), FontStyle::Italic);
  EXPECT_EQ(font_style_from_name("Oblique"), FontStyle::Italic);
  EXPECT_EQ(font_style_from_name("Bold Italic"), FontStyle::BoldItalic);
}

TEST(WordFonts, EmbeddedFamiliesWinOverKeywords) {
  // The key is the full font name with its prefix; the value holds the family and then the bold
  // and italic flags.
  const EmbeddedFamilies families = {{"ABCDEF+Arial", {"Vazir", true, false}}};
  EXPECT_EQ(font_family_for_name(families, "ABCDEF+Arial", false), "Vazir");
  EXPECT_EQ(font_family_for_name(families, "Arial", false), "Arial"); // byte for byte
  // Frutiger has no entry, so the flag for East Asian text decides, as in map_font_family.
  EXPECT_EQ(font_family_for_name(families, "Frutiger", true), "宋体");
  // The entry wins even over the script of the text; without one, the Chinese text leads to 宋体 in
  // the next line.
  EXPECT_EQ(font_family_for_text(families, "ABCDEF+Arial", "中文"), "Vazir");
  EXPECT_EQ(font_family_for_text(families, "Arial", "中文"), "宋体");

  TextRun run;
  run.font_name = "ABCDEF+Arial";
  run.italic = true;
  // The pair is bold, then italic. Bold comes from the entry and italic from the run, so the two
  // sources are combined and neither replaces the other.
  EXPECT_EQ(font_style_for_run(run, families), std::make_pair(true, true));
  run.font_name = "Other";
  // No entry under this name: what remains is the italic flag of the run itself.
  EXPECT_EQ(font_style_for_run(run, families), std::make_pair(false, true));
}

// ---- Choice of the programs to embed -----------------------------------------------

constexpr std::size_t kMiB = 1024 * 1024;

// Different seeds give different contents even at equal size, which the comparisons of programs
// below rely on. The check on size keeps an empty program from being written to.
Bytes program_of(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size, seed);
  if (size > 0) bytes[0] = static_cast<std::uint8_t>(seed + 1);
  return bytes;
}

// The base font is the name that later serves as key in the families map; the family is the name
// under which the program is embedded.
EmbeddedFont font_of(std::string base_font, std::string family, std::string style,
                     const Bytes& program) {
  return {std::move(base_font), std::move(family), std::move(style), Cow<Bytes>(program)};
}

// The run takes its copy of the text before the line moves it away; the other way round the run
// could end up empty. No font in these tests is called F, so a font is chosen without any run
// using it.
TextLine line_with(std::string text) {
  TextLine line;
  TextRun run;
  run.text = text;
  run.font_name = "F";
  line.text = std::move(text);
  line.runs.push_back(std::move(run));
  return line;
}

// The Hebrew line is on by default because a document without right-to-left text embeds nothing.
PageLayout page_of(std::vector<EmbeddedFont> fonts, bool rtl = true) {
  PageLayout page;
  page.lines.push_back(line_with("Hello"));
  if (rtl) page.lines.push_back(line_with("שלום"));
  page.fonts = std::move(fonts);
  return page;
}

TEST(WordFontChoice, LeftToRightDocumentEmbedsNothing) {
  const Bytes program = program_of(100, 1);
  std::vector<PageLayout> pages = {
      page_of({font_of("ABCDEF+Frutiger", "Frutiger", "Regular", program)}, false),
      page_of({}, false)};
  const FontChoice choice = choose_embedded_fonts(pages);
  EXPECT_TRUE(choice.fonts.empty());
  EXPECT_TRUE(choice.families.empty());

  // Right-to-left text on any page, even one without fonts, opens the choice.
  pages.push_back(page_of({}, true));
  EXPECT_EQ(choose_embedded_fonts(pages).fonts.size(), 1U);
}

TEST(WordFontChoice, CommonAndNamelessFamiliesAreNeverEmbedded) {
  const Bytes program = program_of(100, 1);
  const Bytes other = program_of(120, 2);
  // Each font of the first page fails for one reason: Arial or 宋体 in the base font, Times New
  // Roman as family, or a blank family. Both names are thus checked, and a harmless family doesn't
  // save a common base font.
  const std::vector<PageLayout> pages = {
      page_of({font_of("ABCDEF+Arial-BoldMT", "Vazir", "Bold", program),
               font_of("Vazir", "Times New Roman", "Regular", program),
               font_of("ABCDEF+宋体", "Song", "Regular", program),
               font_of("ABCDEF+Nazli", " \t", "Regular", program)}),
      // A name passed over earlier is considered afresh.
      page_of({font_of("ABCDEF+Nazli", "Nazli", "Regular", other)}),
  };
  const FontChoice choice = choose_embedded_fonts(pages);
  ASSERT_EQ(choice.fonts.size(), 1U);
  // The data is that of the second page, so the nameless font seen first left nothing behind under
  // ABCDEF+Nazli.
  EXPECT_EQ(choice.fonts[0], (WordFont{"Nazli", other, FontStyle::Regular}));
  const EmbeddedFamilies expected = {{"ABCDEF+Nazli", {"Nazli", false, false}}};
  EXPECT_EQ(choice.families, expected);
}

TEST(WordFontChoice, OneProgramUnderSeveralNamesIsEmbeddedOnce) {
  const Bytes program = program_of(300, 7);
  const Bytes second = program_of(200, 8);
  // The second page brings a copy of the same bytes under another name, so programs are recognised
  // by content and not by address.
  const std::vector<PageLayout> pages = {
      page_of({font_of("AAAAAA+Vazir", "Vazir", "Regular", program)}),
      page_of({font_of("BBBBBB+Vazir", "Vazir", "Bold", Bytes(program)),
               font_of("Nazli-BoldItalic", "Nazli", "Bold Italic", second),
               // The first program met for a name stays its program.
               font_of("AAAAAA+Vazir", "Other", "Regular", program_of(900, 9))}),
  };
  const FontChoice choice = choose_embedded_fonts(pages);
  // Three names lead to two programs, in the order in which they were first met. The 900 bytes
  // offered later for AAAAAA+Vazir appear nowhere.
  const std::vector<WordFont> fonts = {{"Vazir", program, FontStyle::Regular},
                                       {"Nazli", second, FontStyle::BoldItalic}};
  EXPECT_EQ(choice.fonts, fonts);
  // The second name met the program first registered as Regular, so it takes that style.
  const EmbeddedFamilies families = {{"AAAAAA+Vazir", {"Vazir", false, false}},
                                     {"BBBBBB+Vazir", {"Vazir", false, false}},
                                     {"Nazli-BoldItalic", {"Nazli", true, true}}};
  EXPECT_EQ(choice.families, families);
}

TEST(WordFontChoice, LongestProgramOfAFamilyAndStyleIsChosen) {
  const Bytes shorter = program_of(100, 1);
  const Bytes longer = program_of(150, 2);
  const Bytes tie_first = program_of(80, 3);
  const Bytes tie_second = program_of(80, 4);
  const std::vector<PageLayout> pages = {page_of({
      font_of("AAAAAA+Vazir-Bold", "Vazir", "Bold", shorter),
      font_of("BBBBBB+Vazir-Bold", "VAZIR", "Bold", longer),
      font_of("CCCCCC+Vazir", "Vazir", "Regular", tie_first),
      font_of("DDDDDD+Vazir", "Vazir", "Regular", tie_second),
  })};
  const FontChoice choice = choose_embedded_fonts(pages);
  // Vazir and VAZIR form one family, and the spelling of the chosen program is kept. Bold and
  // Regular are separate groups: 150 bytes beat 100 in the first, and at 80 against 80 the later
  // one wins.
  const std::vector<WordFont> fonts = {{"VAZIR", longer, FontStyle::Bold},
                                       {"Vazir", tie_second, FontStyle::Regular}};
  EXPECT_EQ(choice.fonts, fonts);
  // The names whose own program was not chosen also point to the family that was, so their text
  // uses the embedded font.
  const EmbeddedFamilies families = {{"AAAAAA+Vazir-Bold", {"VAZIR", true, false}},
                                     {"BBBBBB+Vazir-Bold", {"VAZIR", true, false}},
                                     {"CCCCCC+Vazir", {"Vazir", false, false}},
                                     {"DDDDDD+Vazir", {"Vazir", false, false}}};
  EXPECT_EQ(choice.families, families);
}

TEST(WordFontChoice, SizeLimitsPassOverLargePrograms) {
  const Bytes huge = program_of(9 * kMiB, 1);
  const Bytes small = program_of(1000, 2);
  const Bytes five_a = program_of(5 * kMiB, 3);
  const Bytes five_b = program_of(5 * kMiB, 4);
  const Bytes four = program_of(4 * kMiB, 5);
  const Bytes two = program_of(2 * kMiB, 6);
  const std::vector<PageLayout> pages = {page_of({
      font_of("Small", "Alpha", "Regular", small),
      font_of("Huge", "Alpha", "Regular", huge), // chosen for the group, too large
      font_of("FiveA", "Beta", "Regular", five_a), font_of("FiveB", "Gamma", "Regular", five_b),
      font_of("Four", "Delta", "Regular", four), // 14 MiB would exceed the total
      font_of("Two", "Epsilon", "Regular", two), // 12 MiB exactly
  })};
  // Beta and Gamma make 10 MiB. Delta would make 14 and is passed over, but the search goes on,
  // and Epsilon fills up to 12. In Alpha the larger Huge has displaced Small, and Small doesn't
  // step in when Huge turns out to be too large.
  const FontChoice choice = choose_embedded_fonts(pages);
  std::vector<std::string> names;
  std::size_t total = 0;
  for (const WordFont& font : choice.fonts) {
    names.push_back(font.name);
    total += font.data.size();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Gamma", "Epsilon"}));
  // The total may reach the limit exactly.
  EXPECT_EQ(total, kMaxEmbeddedTotal);
  EXPECT_EQ(choice.families.size(), 3U);
  // A name whose group embeds nothing gets no entry, so the lookups treat it by the keyword rules
  // again.
  EXPECT_FALSE(choice.families.contains("Small"));
  EXPECT_FALSE(choice.families.contains("Huge"));
  EXPECT_FALSE(choice.families.contains("Four"));
  EXPECT_EQ(choice.families.at("Two").family, "Epsilon");
}

} // namespace
} // namespace tolvex
