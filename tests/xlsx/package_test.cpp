/*
 * Checks the finished xlsx package: sheet names, the list of parts, the links between them and
 * error handling. The content tests build a Workbook, let write_and_read save it to a temporary
 * folder and read the zip back, then compare parts by name. The naming tests skip the file and
 * call xlsx_sheet_names directly. Sheet number, relationship id, drawing number and media number
 * are counted by different rules, so the test with pictures uses three sheets, the middle one
 * without any.
 */
#include "xlsx/package.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/unicode.h"
#include "ooxml/zip.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"
#include "xlsx/sheet_xml.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// The naming tests need nothing but the name, so the sheet has no rows or pictures.
Worksheet named(std::string name) {
  Worksheet sheet;
  sheet.name = std::move(name);
  return sheet;
}

// The members of the package written for `workbook`, read back strictly.
std::vector<test::ZipMember> write_and_read(const Workbook& workbook) {
  // Must outlive both the write and the read below, as the book is stored inside this folder.
  const test::TempDir dir;
  const fs::path path = fs::path(dir.path()) / "book.xlsx";
  auto written = write_xlsx(path.string(), workbook);
  // ADD_FAILURE notes the error and carries on. ASSERT macros cannot be used here because they
  // return without a value, and this function returns a vector. A failed step therefore ends in an
  // empty list, which the callers' ASSERT on the part names then stops at.
  if (!written) ADD_FAILURE() << "write_xlsx: " << written.error().message();
  auto bytes = read_whole_file(path.string());
  if (!bytes) ADD_FAILURE() << "cannot read " << path;
  // A failed read passes an empty view, so the missing optional is not dereferenced.
  auto members = test::read_zip(bytes ? ByteView(*bytes) : ByteView{});
  if (!members) ADD_FAILURE() << "read_zip: " << members.error();
  return members ? *members : std::vector<test::ZipMember>{};
}

// Keeps the order in the zip, so the comparisons below fix the order of the parts too.
std::vector<std::string> names_of(const std::vector<test::ZipMember>& members) {
  std::vector<std::string> names;
  for (const auto& member : members)
    names.push_back(member.name);
  return names;
}

// A missing part is recorded as a failure before the empty string is returned. This matters for
// checks that something is absent: they would pass on an empty string, but the test still fails.
std::string text_of(const std::vector<test::ZipMember>& members, std::string_view name) {
  for (const auto& member : members)
    if (member.name == name) return std::string(as_chars(member.data));
  ADD_FAILURE() << "no part " << name;
  return {};
}

// Counts pieces, not bytes: 31 times a three-byte character gives 31 characters in 93 bytes.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += piece;
  return out;
}

TEST(XlsxPackage, ReplacesTheSevenCharactersOnly) {
  // Each forbidden character becomes one underscore, so the length in characters stays the same.
  // The doubled backslash is a single one in the name.
  EXPECT_EQ(replace_invalid_sheet_name_chars("a*b/c:d?e[f\\g]h"), "a_b_c_d_e_f_g_h");
  // Quotes, angle brackets and the ampersand are legal in a sheet name; they are dealt with by
  // escaping when the XML is written.
  EXPECT_EQ(replace_invalid_sheet_name_chars("'x' <&> \"y\" 表 !"), "'x' <&> \"y\" 表 !");
}

TEST(XlsxPackage, SheetNames) {
  const std::string forty = repeated("abcdefghij", 4);
  const std::string forty_cjk = repeated("表", 40);
  struct Case {
    std::vector<std::string> given;
    std::vector<std::string> expected;
  };
  // A clash, judged without regard to case, adds a number from 2 upwards until the name is free:
  // DATA finds data2 taken and becomes DATA3, and a given X2 that clashes becomes X22. A blank
  // name is replaced by Sheet and its position, which may clash in turn, so an empty second name
  // after Sheet2 gives Sheet22. Names are cut to 31 characters, and a clashing long one to 28
  // before its number.
  const std::vector<Case> cases = {
      {{"Data", "data", "DATA"}, {"Data", "data2", "DATA3"}},
      {{"X", "X", "X"}, {"X", "X2", "X3"}},
      {{"X", "X", "X2"}, {"X", "X2", "X22"}},
      {{"a/b:c"}, {"a_b_c"}},
      {{"x", " \t\u3000 "}, {"x", "Sheet2"}},
      {{"Sheet2", ""}, {"Sheet2", "Sheet22"}},
      {{"  Page 1  "}, {"Page 1"}},
      {{forty, forty}, {forty.substr(0, 31), forty.substr(0, 28) + "2"}},
      // Characters, not bytes.
      {{forty_cjk, forty_cjk}, {repeated("表", 31), repeated("表", 28) + "2"}},
      // Full lower-casing finds the clash of a capital with its small letter.
      {{"ÄRGER", "ärger"}, {"ÄRGER", "ärger2"}},
      // What an XML reader would get back is what must be unique: TAB, LF and CR
      // read as spaces in an attribute, forbidden controls vanish.
      {{"a\tb", "a b", "a\x01 b"}, {"a b", "a b2", "a b3"}},
      {{"\x01\x02", "\x0B"}, {"Sheet1", "Sheet2"}},
      {{"bad\xFF"}, {"bad\uFFFD"}},
  };
  for (const Case& c : cases) {
    std::vector<Worksheet> sheets;
    for (const std::string& name : c.given)
      sheets.push_back(named(name));
    // The first given name is printed to tell which row failed.
    EXPECT_EQ(xlsx_sheet_names(sheets), c.expected) << c.given.front();
  }
}

// Forty characters are cut to 31, so all 1200 names start out the same and each after the first
// needs a number.
TEST(XlsxPackage, ManyClashingNamesStayUniqueAndShort) {
  const std::string forty = repeated("abcdefghij", 4);
  std::vector<Worksheet> sheets(1200, named(forty));
  const std::vector<std::string> names = xlsx_sheet_names(sheets);
  ASSERT_EQ(names.size(), sheets.size());
  // The first name has no number and the second gets 2, so index 998 gets 999. With 28 characters
  // kept, that fills the limit of 31 exactly.
  EXPECT_EQ(names[998], forty.substr(0, 28) + "999");
  // A fourth digit no longer fits after 28 characters, so one more is dropped: 27 and 4 make 31
  // again.
  EXPECT_EQ(names[999], forty.substr(0, 27) + "1000");
  // Lower-cased names go into the set, so two that differ only in case would fall together and
  // leave it smaller than the list.
  std::set<std::string> lowered;
  for (const std::string& name : names) {
    EXPECT_LE(code_point_count(name), 31u) << name;
    lowered.insert(to_lower_full(name));
  }
  EXPECT_EQ(lowered.size(), names.size());
}

// A workbook without sheets is written as if it held one empty sheet called Sheet1. The list of
// names fixes the smallest package, with no drawing or media parts.
TEST(XlsxPackage, EmptyWorkbookGivesOneEmptySheet) {
  const auto members = write_and_read(Workbook{});
  ASSERT_EQ(names_of(members), (std::vector<std::string>{
                                   "[Content_Types].xml",
                                   "_rels/.rels",
                                   "docProps/app.xml",
                                   "xl/workbook.xml",
                                   "xl/_rels/workbook.xml.rels",
                                   "xl/styles.xml",
                                   "xl/worksheets/sheet1.xml",
                               }));
  const std::string declaration(kXlsxDeclaration);
  // Apart from the rels and xml defaults, each part needs an Override that gives its type. Part
  // names start with a slash here, unlike the names in the zip.
  EXPECT_EQ(
      text_of(members, "[Content_Types].xml"),
      declaration +
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />)"
          R"(<Default Extension="xml" ContentType="application/xml" />)"
          R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml" />)"
          R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml" />)"
          R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml" />)"
          R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml" />)"
          R"(</Types>)");
  EXPECT_EQ(
      text_of(members, "_rels/.rels"),
      declaration +
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml" />)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml" />)"
          R"(</Relationships>)");
  // The sheet count stands twice, as the i4 value and as the size of the titles vector, and must
  // match the number of titles that follow.
  EXPECT_EQ(
      text_of(members, "docProps/app.xml"),
      declaration +
          R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties")"
          R"( xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
          R"(<Application>Tolvex</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>)"
          R"(<HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>)"
          R"(</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>)"
          R"(<TitlesOfParts><vt:vector size="1" baseType="lpstr"><vt:lpstr>Sheet1</vt:lpstr>)"
          R"(</vt:vector></TitlesOfParts><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>)"
          R"(<HyperlinksChanged>false</HyperlinksChanged><AppVersion>16.0300</AppVersion></Properties>)");
  // The r:id is resolved through the workbook relationships checked next, so rId1 has to mean the
  // same sheet in both parts.
  EXPECT_EQ(text_of(members, "xl/workbook.xml"),
            declaration +
                R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1" /></sheets></workbook>)");
  // Sheets take the first ids and the styles part the one after the last sheet, here rId2.
  EXPECT_EQ(
      text_of(members, "xl/_rels/workbook.xml.rels"),
      declaration +
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml" />)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml" />)"
          R"(</Relationships>)");
  const std::string sheet = text_of(members, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<sheetData></sheetData>"), std::string::npos) << sheet;
  StyleRegistry styles;
  // The stored part must be exactly what the sheet writer gives for a default Worksheet and a new
  // style registry, so the package adds nothing of its own.
  EXPECT_EQ(sheet, write_worksheet_xml(Worksheet{}, styles, false));
}

// The tests here look at names, types and bytes but not at the size, so any ordinary width and
// height will do.
SheetImage picture(std::string_view bytes, std::string_view extension) {
  SheetImage image;
  image.data = to_bytes(bytes);
  image.extension = extension;
  image.width = 20;
  image.height = 10;
  return image;
}

// Each sheet is filled before the next one is added, so no reference is used across a later
// add_sheet. The names cover escaping and a clash in case only, and the two png pictures lie on
// different sheets.
TEST(XlsxPackage, SheetsWithPicturesAndSharedStyles) {
  Workbook workbook;
  Worksheet& first = add_sheet(workbook, "R&D \"plan\"");
  cell_mut(first, 0, 0).text = "plain";
  cell_mut(first, 1, 0).text = "bold";
  cell_mut(first, 1, 0).bold = true;
  first.images.push_back(picture("png one", "png"));
  first.images.push_back(picture("jpeg one", "jpg"));
  Worksheet& second = add_sheet(workbook, "data");
  cell_mut(second, 0, 0).text = "italic";
  cell_mut(second, 0, 0).italic = true;
  Worksheet& third = add_sheet(workbook, "DATA");
  third.images.push_back(picture("png two", "png"));

  const auto members = write_and_read(workbook);
  // Drawings take their sheet's number, so there is a drawing1 and a drawing3 but no drawing2.
  // Media numbers run on through the workbook instead, which makes the third sheet's picture
  // image3.
  ASSERT_EQ(names_of(members), (std::vector<std::string>{
                                   "[Content_Types].xml",
                                   "_rels/.rels",
                                   "docProps/app.xml",
                                   "xl/workbook.xml",
                                   "xl/_rels/workbook.xml.rels",
                                   "xl/styles.xml",
                                   "xl/worksheets/sheet1.xml",
                                   "xl/worksheets/sheet2.xml",
                                   "xl/worksheets/sheet3.xml",
                                   "xl/worksheets/_rels/sheet1.xml.rels",
                                   "xl/drawings/drawing1.xml",
                                   "xl/drawings/_rels/drawing1.xml.rels",
                                   "xl/media/image1.png",
                                   "xl/media/image2.jpg",
                                   "xl/worksheets/_rels/sheet3.xml.rels",
                                   "xl/drawings/drawing3.xml",
                                   "xl/drawings/_rels/drawing3.xml.rels",
                                   "xl/media/image3.png",
                               }));
  EXPECT_EQ(text_of(members, "xl/media/image2.jpg"), "jpeg one");
  EXPECT_EQ(text_of(members, "xl/media/image3.png"), "png two");

  const std::string types = text_of(members, "[Content_Types].xml");
  // Picture types are declared once for each extension, although two of the pictures are png.
  // Drawings need an Override for each part, because the xml default would give them the wrong
  // type.
  EXPECT_NE(
      types.find(
          R"(<Override PartName="/xl/worksheets/sheet3.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml" />)"
          R"(<Default Extension="png" ContentType="image/png" />)"
          R"(<Default Extension="jpg" ContentType="image/jpeg" />)"
          R"(<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml" />)"
          R"(<Override PartName="/xl/drawings/drawing3.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml" />)"
          R"(</Types>)"),
      std::string::npos)
      << types;
  EXPECT_EQ(types.find("drawing2"), std::string::npos);

  // Quotes are escaped here because the name stands in an attribute; in docProps/app.xml it is
  // element text, where only the ampersand is. Both parts must use the final name DATA2, not the
  // given DATA.
  EXPECT_NE(text_of(members, "xl/workbook.xml")
                .find(R"(<sheets><sheet name="R&amp;D &quot;plan&quot;" sheetId="1" r:id="rId1" />)"
                      R"(<sheet name="data" sheetId="2" r:id="rId2" />)"
                      R"(<sheet name="DATA2" sheetId="3" r:id="rId3" /></sheets>)"),
            std::string::npos);
  EXPECT_NE(text_of(members, "docProps/app.xml")
                .find(R"(<vt:i4>3</vt:i4>)"
                      R"(</vt:variant></vt:vector></HeadingPairs><TitlesOfParts>)"
                      R"(<vt:vector size="3" baseType="lpstr"><vt:lpstr>R&amp;D "plan"</vt:lpstr>)"
                      R"(<vt:lpstr>data</vt:lpstr><vt:lpstr>DATA2</vt:lpstr></vt:vector>)"),
            std::string::npos);
  // Three sheets take rId1 to rId3, which moves styles to rId4.
  EXPECT_NE(
      text_of(members, "xl/_rels/workbook.xml.rels")
          .find(
              R"(Target="worksheets/sheet3.xml" />)"
              R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml" /></Relationships>)"),
      std::string::npos);

  // One registry for the whole workbook: the second sheet's italic cell takes
  // the style after the first sheet's bold one, and the styles part holds both.
  EXPECT_NE(text_of(members, "xl/worksheets/sheet2.xml").find(R"(<c r="A1" s="2" t="inlineStr">)"),
            std::string::npos)
      << text_of(members, "xl/worksheets/sheet2.xml");
  // Three formats in all: the default at index 0, bold at 1 and italic at 2.
  EXPECT_NE(text_of(members, "xl/styles.xml").find(R"(<cellXfs count="3">)"), std::string::npos);
  // The drawing element appears only in a sheet that has pictures; the second sheet, checked next,
  // has none. The id is rId1 although the part is drawing3, since ids count within one sheet's
  // relationships.
  EXPECT_NE(text_of(members, "xl/worksheets/sheet3.xml").find("<drawing r:id=\"rId1\" />"),
            std::string::npos);
  EXPECT_EQ(text_of(members, "xl/worksheets/sheet2.xml").find("<drawing"), std::string::npos);
}

TEST(XlsxPackage, FileSystemErrorIsReturnedUnchanged) {
  const test::TempDir dir;
  const fs::path folder = dir.path();
  const fs::path blocker = folder / "file";
  // Creates an ordinary file where the path below needs a folder, so nothing can be created under
  // it.
  ASSERT_TRUE(write_zip(blocker.string(), std::vector<ZipEntry>{{"a", to_bytes("b")}}));
  const std::string path = (blocker / "book.xlsx").string();
  // The expected error is taken from write_zip on the same path instead of being spelled out, so
  // the test does not depend on how a platform reports it.
  auto expected = write_zip(path, std::vector<ZipEntry>{});
  ASSERT_FALSE(expected);
  auto written = write_xlsx(path, Workbook{});
  ASSERT_FALSE(written);
  // The whole error is compared, so write_xlsx may not wrap it or add text of its own.
  EXPECT_EQ(written.error(), expected.error());
}

} // namespace
} // namespace tolvex
