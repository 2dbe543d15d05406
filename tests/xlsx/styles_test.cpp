/*
 * Checks the styles part generated from a StyleRegistry: the fixed content that is present even
 * for an empty registry, the order of fonts and fills, and the attributes of each cell format. The
 * tests fill the registry directly instead of writing a sheet, then compare the whole part or one
 * element of it. The recurring point is the shift between registry and file: the file puts two
 * fixed fills first, so registry fill n is written as fill n + 2, while fonts and formats keep
 * their registry index.
 */
#include "xlsx/styles.h"

#include <string>

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// The text from the first "<name" up to and including "</name>".
std::string element(const std::string& xml, const std::string& name) {
  // The start tag is searched without its closing bracket so that attributes such as count may
  // follow. A name that begins a longer one would match that too, so pass names that no earlier
  // element starts with.
  const std::size_t begin = xml.find("<" + name);
  const std::size_t end = xml.find("</" + name + ">");
  if (begin == std::string::npos || end == std::string::npos) return "(no " + name + ")";
  // The 3 covers the "</" and ">" around the name in the end tag.
  return xml.substr(begin, end + name.size() + 3 - begin);
}

// Two fills are written although none is registered: spreadsheet programs reserve the first two
// places for none and gray125. Both borders are fixed as well, so a format's border flag directly
// selects border 0 or 1.
TEST(XlsxStyles, PlainRegistryGivesTheWholeFixedPart) {
  StyleRegistry styles;
  EXPECT_EQ(
      write_xlsx_styles_xml(styles),
      std::string(kXlsxDeclaration) +
          R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
          R"(<fonts count="1"><font><sz val="11" /><color rgb="FF000000" />)"
          R"(<name val="Calibri" /><family val="2" /></font></fonts>)"
          R"(<fills count="2"><fill><patternFill patternType="none" /></fill>)"
          R"(<fill><patternFill patternType="gray125" /></fill></fills>)"
          R"(<borders count="2"><border><left /><right /><top /><bottom /><diagonal /></border>)"
          R"(<border><left style="thin"><color rgb="FF000000" /></left>)"
          R"(<right style="thin"><color rgb="FF000000" /></right>)"
          R"(<top style="thin"><color rgb="FF000000" /></top>)"
          R"(<bottom style="thin"><color rgb="FF000000" /></bottom><diagonal /></border></borders>)"
          R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" /></cellStyleXfs>)"
          R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" /></cellXfs>)"
          R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0" /></cellStyles>)"
          R"(</styleSheet>)");
}

TEST(XlsxStyles, FontsAndFillsInRegistryOrder) {
  StyleRegistry styles;
  // The size key is in tenths of a point, so 95 is written as 9.5 and 105 as 10.5, and the default
  // 110 as plain 11. Colours get an opaque FF in front and keep leading zeros, as in FF0ABCEF.
  styles.font_id({95, {255, 0, 0}, true, true});
  styles.font_id({105, {0x0A, 0xBC, 0xEF}, false, true});
  styles.fill_index({0xFF, 0xF2, 0xCC});
  styles.fill_index({1, 2, 3});
  const std::string xml = write_xlsx_styles_xml(styles);
  EXPECT_EQ(
      element(xml, "fonts"),
      R"(<fonts count="3"><font><sz val="11" /><color rgb="FF000000" /><name val="Calibri" />)"
      R"(<family val="2" /></font>)"
      R"(<font><b /><i /><sz val="9.5" /><color rgb="FFFF0000" /><name val="Calibri" />)"
      R"(<family val="2" /></font>)"
      R"(<font><i /><sz val="10.5" /><color rgb="FF0ABCEF" /><name val="Calibri" />)"
      R"(<family val="2" /></font></fonts>)");
  // The count is 4: the two fixed fills plus the two registered, which keep the order in which
  // they were added.
  EXPECT_EQ(element(xml, "fills"),
            R"(<fills count="4"><fill><patternFill patternType="none" /></fill>)"
            R"(<fill><patternFill patternType="gray125" /></fill>)"
            R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFF2CC" />)"
            R"(<bgColor indexed="64" /></patternFill></fill>)"
            R"(<fill><patternFill patternType="solid"><fgColor rgb="FF010203" />)"
            R"(<bgColor indexed="64" /></patternFill></fill></fills>)");
}

TEST(XlsxStyles, CellFormats) {
  struct Case {
    CellXf format;
    const char* written;
  };
  // The leading members are fill, font, border and wrap. Fill 0 is written as fillId 2 and fill 3
  // as fillId 5, while no fill gives fillId 0. An apply attribute appears just where the format
  // departs from the default, and the alignment element lists nothing but the settings that
  // differ.
  const Case cases[] = {
      {{0u, 2, true, false, HorizontalAlign::General, VerticalAlign::Default},
       R"(<xf numFmtId="0" fontId="2" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" />)"},
      {{std::nullopt, 0, false, true, HorizontalAlign::General, VerticalAlign::Default},
       R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment wrapText="1" /></xf>)"},
      {{std::nullopt, 0, false, true, HorizontalAlign::Center, VerticalAlign::Top},
       R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="center" vertical="top" wrapText="1" /></xf>)"},
      {{3u, 1, false, false, HorizontalAlign::Right, VerticalAlign::Center},
       R"(<xf numFmtId="0" fontId="1" fillId="5" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="right" vertical="center" /></xf>)"},
      {{std::nullopt, 0, false, false, HorizontalAlign::Left, VerticalAlign::Default},
       R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="left" /></xf>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    StyleRegistry styles;
    // Format 0 is the default, so the first different one must be 1. The fonts and fills it refers
    // to were never registered here, which does not matter because the comparison covers the
    // cellXfs element alone.
    ASSERT_EQ(styles.style_id(c.format), 1u);
    const std::string xml = write_xlsx_styles_xml(styles);
    EXPECT_EQ(
        element(xml, "cellXfs"),
        std::string(
            R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" />)") +
            c.written + "</cellXfs>");
  }
}

} // namespace
} // namespace tolvex
