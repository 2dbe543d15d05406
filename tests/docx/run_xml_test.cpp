/*
 * Checks the WordprocessingML for run properties and text runs by comparing strings. Property
 * tests start from default_word_run, change some fields and pass the run through properties, then
 * compare the whole w:rPr or cut out one tag with element. An empty result from element means the
 * property was left out, which is how the tests show that values close to the default write
 * nothing. Tables of cases cover edge values such as NaN, negative and huge numbers.
 */
#include "docx/run_xml.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string properties(const WordRun& run) {
  std::string out;
  write_run_properties(out, run);
  return out;
}

// The element `name` with its attributes as written, or "" when absent.
std::string element(const std::string& xml, const std::string& name) {
  // The character after the name is part of the search, so w:sz does not match w:szCs. A tag with
  // attributes is tried first, then one without.
  std::size_t start = xml.find("<" + name + " ");
  if (start == std::string::npos) start = xml.find("<" + name + ">");
  if (start == std::string::npos) return "";
  // Stops at the next closing bracket, so this relies on attribute values having theirs escaped,
  // as the font name case below expects.
  return xml.substr(start, xml.find('>', start) + 1 - start);
}

// One font name fills all four slots and 11 points becomes 22 half-points. Bold, spacing, scale,
// shift and underline at their defaults write nothing.
TEST(RunXml, DefaultRun) {
  EXPECT_EQ(properties(default_word_run()),
            "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" "
            "w:cs=\"Calibri\" /><w:color w:val=\"000000\" /><w:sz w:val=\"22\" />"
            "<w:szCs w:val=\"22\" /></w:rPr>");
}

TEST(RunXml, EveryPropertyInItsPlace) {
  WordRun run = default_word_run();
  run.font = "Times New Roman";
  run.color = "#1f4e79";
  run.size = 12;
  run.spacing = -0.5;
  run.scale = 0.9;
  run.baseline_shift = 3;
  run.highlight = "#ffff00";
  run.bold = run.italic = run.strike = run.underline = run.rtl = true;
  run.vertical_align = VerticalTextAlign::Superscript;
  EXPECT_EQ(properties(run),
            "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
            "w:eastAsia=\"Times New Roman\" w:cs=\"Times New Roman\" /><w:b /><w:i />"
            "<w:strike /><w:color w:val=\"1F4E79\" /><w:spacing w:val=\"-10\" />"
            "<w:w w:val=\"90\" /><w:position w:val=\"6\" /><w:sz w:val=\"24\" />"
            "<w:szCs w:val=\"24\" /><w:u w:val=\"single\" w:color=\"1F4E79\" />"
            "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\" />"
            "<w:vertAlign w:val=\"superscript\" /><w:rtl /></w:rPr>");

  run.vertical_align = VerticalTextAlign::Subscript;
  EXPECT_EQ(element(properties(run), "w:vertAlign"), "<w:vertAlign w:val=\"subscript\" />");
}

// A name made only of blanks falls back to Calibri, but a name with visible characters keeps its
// outer blanks. Non-ASCII names pass through as UTF-8 bytes.
TEST(RunXml, FontNames) {
  struct Case {
    std::string font, written;
  } cases[] = {
      {"", "Calibri"},
      {" \t\xE3\x80\x80", "Calibri"}, // blanks only, U+3000 included
      {" Arial ", " Arial "},
      {"\xE5\xAE\x8B\xE4\xBD\x93", "\xE5\xAE\x8B\xE4\xBD\x93"},
      {"A\"&<>", "A&quot;&amp;&lt;&gt;"},
  };
  for (const Case& c : cases) {
    WordRun run = default_word_run();
    run.font = c.font;
    const std::string f = c.written;
    EXPECT_EQ(element(properties(run), "w:rFonts"), "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" +
                                                        f + "\" w:eastAsia=\"" + f + "\" w:cs=\"" +
                                                        f + "\" />")
        << c.font;
  }
}

// All leading # signs are dropped, then exactly six characters must remain or the result is
// 000000. They are upper-cased but not checked as hex digits, so zzzzzz passes, and ab#cde counts
// as six because its # is not leading.
TEST(RunXml, ColourTexts) {
  struct Case {
    std::string color, written;
  } cases[] = {
      {"#ff0000", "FF0000"}, {"##00aa00", "00AA00"}, {"a0b0c", "000000"},
      {"red", "000000"},     {"", "000000"},         {"1234567", "000000"},
      {"zzzzzz", "ZZZZZZ"},  {"#", "000000"},        {"ab#cde", "AB#CDE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(docx_color_text(c.color), c.written) << c.color;
    WordRun run = default_word_run();
    run.color = c.color;
    run.underline = true;
    std::string xml = properties(run);
    EXPECT_EQ(element(xml, "w:color"), "<w:color w:val=\"" + c.written + "\" />") << c.color;
    EXPECT_EQ(element(xml, "w:u"), "<w:u w:val=\"single\" w:color=\"" + c.written + "\" />");
  }
}

TEST(RunXml, NumericProperties) {
  struct Case {
    double size = 11, spacing = 0, scale = 1, shift = 0;
    // A case names only what it changes. An element text left at its empty default means that the
    // element must be absent.
    std::string sz, spacing_element = {}, scale_element = {}, position_element = {};
  } cases[] = {
      {.size = 10.25, .sz = "20"},
      {.size = 10.75, .sz = "22"},
      {.size = 0.5, .sz = "2"},
      {.size = 0, .sz = "2"},
      {.size = kNaN, .sz = "2"},
      {.size = -4, .sz = "2"},
      {.size = 1e300, .sz = "9223372036854775807"},
      {.spacing = 0.02, .sz = "22"},
      {.spacing = 0.005, .sz = "22"},
      {.spacing = kNaN, .sz = "22"},
      {.spacing = -0.5, .sz = "22", .spacing_element = "<w:spacing w:val=\"-10\" />"},
      {.spacing = 0.125, .sz = "22", .spacing_element = "<w:spacing w:val=\"2\" />"},
      {.spacing = -0.125, .sz = "22", .spacing_element = "<w:spacing w:val=\"-2\" />"},
      {.scale = 1.004, .sz = "22"},
      {.scale = 0.999, .sz = "22"},
      {.scale = 1.0049, .sz = "22"},
      {.scale = kNaN, .sz = "22"},
      {.scale = 1.006, .sz = "22", .scale_element = "<w:w w:val=\"101\" />"},
      {.scale = 0.9949, .sz = "22", .scale_element = "<w:w w:val=\"99\" />"},
      {.scale = 0.004, .sz = "22", .scale_element = "<w:w w:val=\"1\" />"},
      {.scale = -3, .sz = "22", .scale_element = "<w:w w:val=\"1\" />"},
      {.scale = 7.0, .sz = "22", .scale_element = "<w:w w:val=\"600\" />"},
      {.scale = 0.625, .sz = "22", .scale_element = "<w:w w:val=\"63\" />"}, // halves go up
      {.shift = 0.2, .sz = "22"},
      {.shift = kNaN, .sz = "22"},
      {.shift = 3, .sz = "22", .position_element = "<w:position w:val=\"6\" />"},
      {.shift = -1.75, .sz = "22", .position_element = "<w:position w:val=\"-4\" />"},
  };
  // Scale rounds to whole percent within 1 to 600: 0.004 is raised to 1 and 7.0 is cut to 600.
  // Halves go up here, unlike for size and spacing, so 62.5 gives 63. A result of 100, as from
  // 1.0049, writes nothing, and neither does NaN.
  for (const Case& c : cases) {
    WordRun run = default_word_run();
    run.size = c.size;
    run.spacing = c.spacing;
    run.scale = c.scale;
    run.baseline_shift = c.shift;
    std::string xml = properties(run);
    // Adds the full XML to failure messages, which shows which case of the table went wrong.
    SCOPED_TRACE(xml);
    EXPECT_EQ(element(xml, "w:sz"), "<w:sz w:val=\"" + c.sz + "\" />");
    // The complex-script size must match the main size in each case.
    EXPECT_EQ(element(xml, "w:szCs"), "<w:szCs w:val=\"" + c.sz + "\" />");
    EXPECT_EQ(element(xml, "w:spacing"), c.spacing_element);
    EXPECT_EQ(element(xml, "w:w"), c.scale_element);
    EXPECT_EQ(element(xml, "w:position"), c.position_element);
  }
}

// The fill colour loses its # and is upper-cased just as text colours are.
TEST(RunXml, Shading) {
  std::string out;
  write_shading(out, "#d9d9d9");
  EXPECT_EQ(out, "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9D9D9\" />");
}

TEST(RunXml, TextRunPreservesSpacesAndEscapes) {
  WordRun run = default_word_run();
  std::string out;
  write_text_run(out, run);
  // A run without text writes nothing at all, not even its properties, so the next call starts
  // from an empty string.
  EXPECT_EQ(out, "");

  run.text_mut() = " a<b & \"c\" ";
  write_text_run(out, run);
  // The preserve attribute keeps the outer spaces from being dropped by a reader. Quotes stay
  // plain in element text, whereas in the font attribute they become entities.
  EXPECT_EQ(out, "<w:r>" + properties(run) +
                     "<w:t xml:space=\"preserve\"> a&lt;b &amp; \"c\" </w:t></w:r>");
}

} // namespace
} // namespace tolvex
