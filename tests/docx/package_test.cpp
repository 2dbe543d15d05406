/*
 * Builds small WordDocument values in memory, saves them with write_docx_package, reads the zip
 * back and compares names, order and bytes with literal expected text. The three tests that read a
 * package back go through write_and_read, then pick members by index after checking the count, or
 * look them up by name. Two more tests call the font helpers directly: one checks the XOR over the
 * leading 32 bytes, the other the GUID text that carries its key. The last test checks that a path
 * which cannot be created comes back as an error value.
 */
#include "docx/package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// Expected parts are compared byte for byte, so the lower-case utf-8 and the lack of a newline
// after the declaration are part of the check.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Only a prefix, ending in a slash. Tests append the last word, such as styles or image, to form a
// full Type value.
constexpr std::string_view kRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string text_of(const Bytes& bytes) { return std::string(as_chars(bytes)); }

// Writes the document into a folder that does not exist yet and reads the archive back.
std::vector<test::ZipMember> write_and_read(const WordDocument& document) {
  const test::TempDir dir;
  const fs::path folder = dir.path();
  // No step here creates the inner folder, so the write can succeed only if write_docx_package
  // creates it.
  const fs::path path = folder / "missing" / "out.docx";
  auto written = write_docx_package(path.string(), document);
  // The checks are EXPECT because a gtest ASSERT returns void and cannot be used in a function
  // with a result. Each later step therefore copes with failure itself: a failed read hands empty
  // bytes to read_zip, and a failed parse returns an empty vector.
  EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message());
  auto bytes = read_whole_file(path.string());
  EXPECT_TRUE(bytes.has_value());
  auto members = test::read_zip(bytes ? *bytes : Bytes{});
  EXPECT_TRUE(members.has_value()) << (members ? "" : members.error());
  return members ? *members : std::vector<test::ZipMember>{};
}

// Keeps the archive order, so comparing the result checks the order of the members as well as
// their presence.
std::vector<std::string> names_of(const std::vector<test::ZipMember>& members) {
  std::vector<std::string> names;
  for (const auto& member : members)
    names.push_back(member.name);
  return names;
}

// Returns a reference into the vector, which must outlive it. The first match wins, and an absent
// name throws, which gtest by default reports as a failure of the running test.
const test::ZipMember& member(const std::vector<test::ZipMember>& members, std::string_view name) {
  for (const auto& m : members) {
    if (m.name == name) return m;
  }
  throw std::runtime_error("no member " + std::string(name));
}

// Byte i is start + i modulo 256, so numbered_bytes(3, 200) gives 200, 201, 202. Different starts
// or lengths make buffers that can be told apart, and the pattern repeats after 256 bytes.
Bytes numbered_bytes(std::size_t size, std::uint8_t start = 0) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(start + i);
  return bytes;
}

// With no pictures or fonts the archive holds exactly six members, and neither an image content
// type nor a font relationship appears in the expected text.
TEST(DocxPackage, DocumentWithoutPicturesOrFonts) {
  WordDocument document;
  add_text_run(add_paragraph(add_section(document, 612, 792)), "hi", 11, "Calibri", false, false,
               "000000");
  const auto members = write_and_read(document);
  EXPECT_EQ(names_of(members),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                      "word/_rels/document.xml.rels", "word/styles.xml",
                                      "word/settings.xml"}));
  // ASSERT ends the test on a wrong count, because the indexing below would otherwise read past
  // the end.
  ASSERT_EQ(members.size(), 6u);
  EXPECT_EQ(text_of(members[0].data),
            std::string(kDeclaration) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />"
                "<Default Extension=\"xml\" ContentType=\"application/xml\" />"
                "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\" />"
                "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\" />"
                "<Override PartName=\"/word/settings.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\" /></Types>");
  EXPECT_EQ(text_of(members[1].data),
            std::string(kDeclaration) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                std::string(kRelType) +
                "officeDocument\" Target=\"word/document.xml\" /></Relationships>");
  // Compares with a direct call to write_document_xml, so this checks that the package stores that
  // output unchanged, not that the XML itself is right.
  EXPECT_EQ(members[2].data, write_document_xml(document, {}, {}, {}));
  // Targets here are relative to the word folder, so they lack the word/ prefix that the root
  // relationship above needs.
  EXPECT_EQ(text_of(members[3].data),
            std::string(kDeclaration) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                std::string(kRelType) +
                "styles\" Target=\"styles.xml\" /><Relationship Id=\"rId2\" Type=\"" +
                std::string(kRelType) + "settings\" Target=\"settings.xml\" /></Relationships>");
  // w:sz counts half-points, so 22 means 11 points.
  EXPECT_EQ(text_of(members[4].data),
            std::string(kDeclaration) + "<w:styles xmlns:w=\"" + std::string(kMainNs) +
                "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" "
                "w:hAnsi=\"Calibri\" w:eastAsia=\"宋体\" w:cs=\"Arial\" /><w:sz w:val=\"22\" />"
                "<w:szCs w:val=\"22\" /></w:rPr></w:rPrDefault><w:pPrDefault /></w:docDefaults>"
                "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
                "w:val=\"Normal\" /><w:qFormat /></w:style></w:styles>");
  EXPECT_EQ(text_of(members[5].data),
            std::string(kDeclaration) + "<w:settings xmlns:w=\"" + std::string(kMainNs) +
                "\"><w:zoom w:percent=\"100\" /><w:compat><w:compatSetting "
                "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
                "w:val=\"15\" /></w:compat></w:settings>");
}

// Media numbers follow the document across sections: the cell picture is 1, the inline and
// anchored pictures of the paragraph are 2 and 3, and the picture in the second section is 4.
TEST(DocxPackage, PicturesAreRegisteredInDocumentOrder) {
  WordDocument document;
  // This reference and p below point at parts of the document. Both are last used before the
  // second section is added, an order worth keeping because growing a container can move its
  // elements.
  WordSection& first = add_section(document, 612, 792);
  WordTable table;
  table.rows = 1;
  table.columns = 2;
  table.column_widths = {100, 100};
  WordTableCell with_picture;
  with_picture.picture = WordCellImage{numbered_bytes(5, 1), 40, 30, false, false};
  WordTableCell with_lines;
  with_lines.col = 1;
  // This picture sits in the text of a cell, not in its picture field, and must get no media item.
  // If it were counted, the archive would have eleven members and the paragraph pictures would
  // start at image3.
  WordRun line_picture = default_word_run();
  line_picture.content = RunPicture{.data = numbered_bytes(3, 200)}; // cell lines are not looked at
  with_lines.lines = {{line_picture}};
  table.cells = {with_picture, with_lines};
  add_table(first, table);
  WordParagraph& p = add_paragraph(first);
  add_inline_picture(p, numbered_bytes(4, 10), false, 10, 10, 0, 0, 0, 0, 0, false, false);
  // The true argument is what makes this image3.jpg, while the pictures given false become png.
  // The bytes are plain counters, so the extension cannot come from the data.
  add_anchored_picture(p, numbered_bytes(6, 20), true, 10, 10, 5, 5, 0, 0, 0, 0, 0, false, false);
  add_inline_picture(add_paragraph(add_section(document, 612, 792)), numbered_bytes(2, 30), false,
                     10, 10, 0, 0, 0, 0, 0, false, false);

  const auto members = write_and_read(document);
  const auto names = names_of(members);
  ASSERT_EQ(names.size(), 10u);
  // The six fixed members come first, so media start at index 6. One counter serves both
  // extensions, which is why the jpg is number 3 and not 1.
  EXPECT_EQ(std::vector<std::string>(names.begin() + 6, names.end()),
            (std::vector<std::string>{"word/media/image1.png", "word/media/image2.png",
                                      "word/media/image3.jpg", "word/media/image4.png"}));
  // Each payload has its own length and start value, so two swapped pictures would fail here.
  EXPECT_EQ(members[6].data, numbered_bytes(5, 1));
  EXPECT_EQ(members[7].data, numbered_bytes(4, 10));
  EXPECT_EQ(members[8].data, numbered_bytes(6, 20));
  EXPECT_EQ(members[9].data, numbered_bytes(2, 30));

  // The searched text runs from the xml default to the opening of the first Override, which pins
  // the image defaults between them. Both jpg and jpeg are expected although only jpg occurs as a
  // file extension.
  const std::string types = text_of(member(members, "[Content_Types].xml").data);
  EXPECT_NE(types.find("<Default Extension=\"xml\" ContentType=\"application/xml\" />"
                       "<Default Extension=\"png\" ContentType=\"image/png\" />"
                       "<Default Extension=\"jpg\" ContentType=\"image/jpeg\" />"
                       "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" /><Override"),
            std::string::npos)
      << types;
  const std::string rels = text_of(member(members, "word/_rels/document.xml.rels").data);
  const std::string type = std::string(kRelType) + "image";
  // Image ids are 100 plus the media number, which keeps them clear of rId1 and rId2 for styles
  // and settings.
  EXPECT_NE(
      rels.find("Target=\"settings.xml\" /><Relationship Id=\"rId101\" Type=\"" + type +
                "\" Target=\"media/image1.png\" /><Relationship Id=\"rId102\" Type=\"" + type +
                "\" Target=\"media/image2.png\" /><Relationship Id=\"rId103\" Type=\"" + type +
                "\" Target=\"media/image3.jpg\" /><Relationship Id=\"rId104\" Type=\"" + type +
                "\" Target=\"media/image4.png\" /></Relationships>"),
      std::string::npos)
      << rels;

  // Each picture refers to its own media item, in the order written.
  const std::string body = text_of(member(members, "word/document.xml").data);
  const auto at = [&](std::string_view id) { return body.find("r:embed=\"" + std::string(id)); };
  // The last id needs its own check. A missing id gives npos, the largest value, so the chain
  // below fails if one of the first three is absent but would still pass if rId104 were.
  ASSERT_NE(at("rId104"), std::string::npos) << body;
  EXPECT_LT(at("rId101"), at("rId102"));
  EXPECT_LT(at("rId102"), at("rId103"));
  EXPECT_LT(at("rId103"), at("rId104"));
  // The first picture must appear before the table closes, which ties it to the cell.
  EXPECT_LT(at("rId101"), body.find("</w:tbl>"));
}

// Two fonts and one picture add five members: the font table, its relationships, two font files
// and the image, with the fonts ahead of the media. The ampersand in the first name shows that
// names are escaped.
TEST(DocxPackage, EmbeddedFonts) {
  WordDocument document;
  add_section(document, 612, 792);
  // Both programs are longer than 32 bytes, so each has a changed head and an untouched tail.
  document.fonts = {WordFont{"Body & Co", numbered_bytes(100), FontStyle::Regular},
                    WordFont{"Heading", numbered_bytes(40, 7), FontStyle::Bold}};
  add_inline_picture(add_paragraph(document.sections[0]), numbered_bytes(3), true, 1, 1, 0, 0, 0, 0,
                     0, false, false);
  const auto members = write_and_read(document);
  EXPECT_EQ(names_of(members),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                      "word/_rels/document.xml.rels", "word/styles.xml",
                                      "word/settings.xml", "word/fontTable.xml",
                                      "word/_rels/fontTable.xml.rels", "word/fonts/font1.odttf",
                                      "word/fonts/font2.odttf", "word/media/image1.jpg"}));
  ASSERT_EQ(members.size(), 11u);

  const std::string types = text_of(members[0].data);
  EXPECT_NE(types.find("<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" /><Default "
                       "Extension=\"odttf\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.obfuscatedFont\" />"),
            std::string::npos);
  EXPECT_TRUE(types.ends_with("<Override PartName=\"/word/fontTable.xml\" "
                              "ContentType=\"application/vnd.openxmlformats-officedocument."
                              "wordprocessingml.fontTable+xml\" /></Types>"));
  // The font table uses rIdF1, a form that cannot collide with the numbered ids, and stands
  // between settings and the first image.
  EXPECT_NE(text_of(members[3].data)
                .find("Target=\"settings.xml\" /><Relationship Id=\"rIdF1\" Type=\"" +
                      std::string(kRelType) +
                      "fontTable\" Target=\"fontTable.xml\" /><Relationship Id=\"rId101\""),
            std::string::npos);
  // The embedding flag belongs between zoom and compat. The document without fonts has no such
  // element.
  EXPECT_NE(text_of(members[5].data)
                .find("<w:zoom w:percent=\"100\" /><w:embedTrueTypeFonts />"
                      "<w:compat>"),
            std::string::npos);

  // The keys are worked out again from position and plain font data, so the comparison relies on
  // font_guid giving the same result for the same input.
  const std::string key0 = font_guid_text(font_guid(0, document.fonts[0].data));
  const std::string key1 = font_guid_text(font_guid(1, document.fonts[1].data));
  // The style picks the element, embedRegular or embedBold. The r:id values refer to the font
  // table's own relationships, where numbering starts again at rId1.
  EXPECT_EQ(text_of(members[6].data),
            std::string(kDeclaration) + "<w:fonts xmlns:w=\"" + std::string(kMainNs) +
                "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships\"><w:font w:name=\"Body &amp; Co\"><w:family w:val=\"auto\" />"
                "<w:pitch w:val=\"variable\" /><w:embedRegular r:id=\"rId1\" w:fontKey=\"" +
                key0 +
                "\" w:subsetted=\"true\" /></w:font><w:font w:name=\"Heading\"><w:family "
                "w:val=\"auto\" /><w:pitch w:val=\"variable\" /><w:embedBold r:id=\"rId2\" "
                "w:fontKey=\"" +
                key1 + "\" w:subsetted=\"true\" /></w:font></w:fonts>");
  EXPECT_EQ(text_of(members[7].data),
            std::string(kDeclaration) +
                "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" +
                std::string(kRelType) +
                "font\" Target=\"fonts/font1.odttf\" /><Relationship Id=\"rId2\" Type=\"" +
                std::string(kRelType) + "font\" Target=\"fonts/font2.odttf\" /></Relationships>");

  // A reader recovers each program from the fontKey text alone.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string key = i == 0 ? key0 : key1;
    std::string hex;
    for (char c : key) {
      if (c != '{' && c != '}' && c != '-') hex += c;
    }
    // Without braces and dashes the text must leave 32 hex digits, which are 16 key bytes in text
    // order.
    ASSERT_EQ(hex.size(), 32u);
    // Font files start at index 8, after the six fixed members and the two font table parts.
    Bytes recovered = members[8 + i].data;
    for (std::size_t j = 0; j < 32 && j < recovered.size(); ++j) {
      const std::size_t k = 15 - j % 16; // key byte j is the fontKey's byte 15 - j
      // Two digits make one byte. For j = 0, k is 15 and substr(30, 2) takes the last pair; j = 16
      // gives k = 15 again, so the key is used twice.
      const auto byte = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
      // XOR undoes itself, so applying the same key byte to the stored byte restores the font
      // data.
      recovered[j] = static_cast<std::uint8_t>(recovered[j] ^ byte);
    }
    EXPECT_EQ(recovered, document.fonts[i].data) << i;
  }
}

// The sizes cover an empty font, one shorter than the changed range, one exactly as long and one
// longer. The length must stay the same in each case.
TEST(DocxPackage, ObfuscationCoversTheFirst32Bytes) {
  FontGuid guid{};
  // Sixteen different key bytes, 0x10 to 0x1F, make a wrong byte order visible.
  for (std::size_t i = 0; i < guid.size(); ++i)
    guid[i] = static_cast<std::uint8_t>(0x10 + i);
  for (std::size_t size : {0u, 20u, 32u, 100u}) {
    const Bytes data = numbered_bytes(size);
    const Bytes result = obfuscate_embedded_font(data, guid);
    ASSERT_EQ(result.size(), size);
    for (std::size_t j = 0; j < size; ++j) {
      // The key runs backwards: byte 0 is XORed with 0x1F, byte 15 with 0x10, and byte 16 starts
      // again at 0x1F. From byte 32 on the data must come through as it was.
      const std::uint8_t expected =
          j < 32 ? static_cast<std::uint8_t>(data[j] ^ (0x10 + 15 - j % 16)) : data[j];
      EXPECT_EQ(result[j], expected) << size << " byte " << j;
    }
  }
}

// Index 4095 is the last byte that counts and 4096 the first that does not. Changing one bit at
// each pins the limit from both sides.
TEST(DocxPackage, FontKeysFromPositionAndFirst4096Bytes) {
  const Bytes data = numbered_bytes(5000);
  Bytes changed_late = data;
  changed_late[4096] ^= 1;
  Bytes changed_early = data;
  changed_early[4095] ^= 1;
  const std::string key = font_guid_text(font_guid(0, data));
  // The same input must give the same key, so a random GUID would fail here.
  EXPECT_EQ(key, font_guid_text(font_guid(0, data)));
  EXPECT_EQ(key, font_guid_text(font_guid(0, changed_late)));
  EXPECT_NE(key, font_guid_text(font_guid(0, changed_early)));
  // Position counts too: the same data at positions 0 and 1 gets two keys.
  EXPECT_NE(key, font_guid_text(font_guid(1, data)));

  // The position also sets the data length, so the loop includes an empty font at 0 and lengths up
  // to 63.
  for (std::size_t position = 0; position < 64; ++position) {
    const std::string text = font_guid_text(font_guid(position, numbered_bytes(position)));
    ASSERT_EQ(text.size(), 38u);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    for (std::size_t dash : {9u, 14u, 19u, 24u})
      EXPECT_EQ(text[dash], '-') << text;
    // The text is laid out as {8-4-4-4-12}. Index 15 opens the third group and holds the UUID
    // version digit, 4; index 20 opens the fourth and holds the variant digit, 8, 9, A or B.
    EXPECT_EQ(text[15], '4') << text;
    EXPECT_NE(std::string_view("89AB").find(text[20]), std::string_view::npos) << text;
    EXPECT_EQ(text.find_first_not_of("{}-0123456789ABCDEF"), std::string::npos) << text;
  }
}

// A regular file stands where a parent folder is needed, so the write has to fail, and it must do
// so through the returned value because an exception would fail the test.
TEST(DocxPackage, FileSystemErrorIsReturned) {
  const test::TempDir dir;
  const fs::path folder = dir.path();
  const fs::path blocker = folder / "file";
  // Without this file in the way the write could succeed, so the test stops if it cannot be made.
  ASSERT_TRUE(write_file_atomically(blocker.string(), as_bytes("keep"), false).has_value());
  auto written = write_docx_package((blocker / "out.docx").string(), WordDocument{});
  EXPECT_FALSE(written.has_value());
  // The failed write must leave the file in its way untouched.
  auto kept = read_whole_file(blocker.string());
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(as_chars(*kept), "keep");
}

} // namespace
} // namespace tolvex
