/*
 * Turns a finished WordDocument into the bytes of each package part and hands them to write_zip as
 * one list, so the whole package is held in memory until that last call. Pictures are registered
 * first, because the document XML, the document relationships and the content types all depend on
 * the resulting media list. The relationship ids and part names tie the parts together, so the
 * functions that write a reference and those that write its target must build the same text. For
 * fonts, the GUID is derived twice from the same position and bytes: once for the font table's key
 * and once to scramble the font part.
 */
#include "docx/package.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <variant>

#include "ooxml/xml.h"
#include "ooxml/zip.h"

namespace tolvex {

namespace {

// The relationship types are identifiers that readers compare as exact text, not addresses to
// fetch; changing a single character hides the target part from them.
constexpr std::string_view kOfficeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kStylesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kSettingsType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
constexpr std::string_view kFontTableType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";
constexpr std::string_view kImageType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr std::string_view kFontType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/font";
constexpr std::string_view kWordCompatibilityUri = "http://schemas.microsoft.com/office/word";

// Only the font GUID derivation uses this multiplier.
constexpr std::uint64_t kGuidPositionMultiplier = 0x9E3779B97F4A7C15;
// The starting value and multiplier of the 64-bit FNV-1a hash, used by font_guid.
constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325;
constexpr std::uint64_t kFnvPrime = 0x100000001B3;
constexpr std::size_t kGuidHashedBytes = 4096;
constexpr std::size_t kObfuscatedBytes = 32;

// Takes the number from the list size before the append and returns the zero-based index of the
// new item. The third picture, a JPEG, gets number 3, the name "image3.jpg", the id "rId103" and
// index 2. Adding 100 keeps the picture ids clear of rId1 and rId2, which write_document_rels_xml
// gives to the styles and settings.
std::size_t append_media_item(std::vector<MediaItem>& media, ByteView data, bool is_jpeg) {
  const std::uint64_t number = media.size() + 1;
  const std::string digits = format_unsigned(number);
  MediaItem item;
  item.name = "image" + digits + (is_jpeg ? ".jpg" : ".png");
  // The bytes are copied because the document is only read; write_docx_package later moves this
  // copy into the archive entry.
  item.data.assign(data.begin(), data.end());
  item.relationship_id = "rId" + format_unsigned(number + 100);
  item.number = number;
  media.push_back(std::move(item));
  return media.size() - 1;
}

void write_default(std::string& out, std::string_view extension, std::string_view content_type) {
  out += "<Default";
  xml_write_attribute(out, "Extension", extension);
  // xml_write_attribute returns the output string, so the tag can be closed on the same line as
  // its last attribute.
  xml_write_attribute(out, "ContentType", content_type) += " />";
}

void write_override(std::string& out, std::string_view part, std::string_view content_type) {
  out += "<Override";
  xml_write_attribute(out, "PartName", part);
  xml_write_attribute(out, "ContentType", content_type) += " />";
}

void write_relationship(std::string& out, std::string_view id, std::string_view type,
                        std::string_view target) {
  out += "<Relationship";
  xml_write_attribute(out, "Id", id);
  xml_write_attribute(out, "Type", type);
  xml_write_attribute(out, "Target", target) += " />";
}

// Leaves the Relationships element open; each caller adds its entries and then writes the end tag.
std::string relationships_start() {
  std::string out(kXmlDeclaration);
  out += "<Relationships";
  xml_write_attribute(out, "xmlns", kPackageRelationshipsNamespace) += '>';
  return out;
}

std::string_view embed_element(FontStyle style) {
  switch (style) {
  // Regular leaves the switch and shares the final return, so a value outside the enumeration is
  // also written as a regular font.
  case FontStyle::Regular: break;
  case FontStyle::Bold: return "w:embedBold";
  case FontStyle::Italic: return "w:embedItalic";
  case FontStyle::BoldItalic: return "w:embedBoldItalic";
  }
  return "w:embedRegular";
}

// Takes a 1-based number and gives a path relative to the word folder. The font relationships use
// it as it is, while the archive entry puts "word/" in front.
std::string font_part_name(std::size_t n) { return "fonts/font" + format_unsigned(n) + ".odttf"; }

} // namespace

void register_media_item(std::vector<MediaItem>& media, RunPictureMap& map, const WordRun& run,
                         ByteView data, bool is_jpeg) {
  // The key is the address of the run, so the map is only usable while the document's runs stay
  // where they are. Registering the same run again would add a second media item and point the map
  // at that one.
  map[&run] = append_media_item(media, data, is_jpeg);
}

void register_media_item(std::vector<MediaItem>& media, CellPictureMap& map,
                         const WordTableCell& cell, ByteView data, bool is_jpeg) {
  map[&cell] = append_media_item(media, data, is_jpeg);
}

Bytes write_content_types_xml(bool has_media, bool has_fonts) {
  std::string out(kXmlDeclaration);
  out += "<Types";
  xml_write_attribute(out, "xmlns", kContentTypesNamespace) += '>';
  // A Default covers every part with that extension, and an Override replaces it for one named
  // part. The main document, styles, settings and font table all end in .xml, so without their
  // overrides they would count as plain XML.
  write_default(out, "rels", "application/vnd.openxmlformats-package.relationships+xml");
  write_default(out, "xml", "application/xml");
  if (has_media) {
    write_default(out, "png", "image/png");
    write_default(out, "jpg", "image/jpeg");
    write_default(out, "jpeg", "image/jpeg");
  }
  if (has_fonts) {
    write_default(out, "odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont");
  }
  write_override(
      out, "/word/document.xml",
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
  write_override(out, "/word/styles.xml",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
  write_override(out, "/word/settings.xml",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
  if (has_fonts) {
    write_override(out, "/word/fontTable.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml");
  }
  xml_write_end_tag(out, "Types");
  return to_bytes(out);
}

Bytes write_root_rels_xml() {
  std::string out = relationships_start();
  // Readers start from this relationship to find the main document part; its target is relative to
  // the package root.
  write_relationship(out, "rId1", kOfficeDocumentType, "word/document.xml");
  xml_write_end_tag(out, "Relationships");
  return to_bytes(out);
}

// Targets are relative to the word folder. The ids must be unique within this part: rId1 and rId2
// are fixed, "rIdF1" cannot equal an id made of "rId" and digits, and pictures start at rId101.
Bytes write_document_rels_xml(const std::vector<MediaItem>& media, bool has_fonts) {
  std::string out = relationships_start();
  write_relationship(out, "rId1", kStylesType, "styles.xml");
  write_relationship(out, "rId2", kSettingsType, "settings.xml");
  if (has_fonts) write_relationship(out, "rIdF1", kFontTableType, "fontTable.xml");
  for (const MediaItem& item : media) {
    write_relationship(out, item.relationship_id, kImageType, "media/" + item.name);
  }
  xml_write_end_tag(out, "Relationships");
  return to_bytes(out);
}

Bytes write_styles_xml() {
  std::string out(kXmlDeclaration);
  out += "<w:styles";
  xml_write_attribute(out, "xmlns:w", kWordprocessingMainNamespace) += '>';
  out += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts";
  xml_write_attribute(out, "w:ascii", "Calibri");
  xml_write_attribute(out, "w:hAnsi", "Calibri");
  xml_write_attribute(out, "w:eastAsia", "宋体");
  xml_write_attribute(out, "w:cs", "Arial") += " />";
  // Font sizes are in half-points, so 22 means 11 points, the same as the default size of a
  // WordRun.
  out += "<w:sz w:val=\"22\" /><w:szCs w:val=\"22\" /></w:rPr></w:rPrDefault><w:pPrDefault />"
         "</w:docDefaults>";
  out += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
         "<w:name w:val=\"Normal\" /><w:qFormat /></w:style>";
  xml_write_end_tag(out, "w:styles");
  return to_bytes(out);
}

Bytes write_settings_xml(bool has_fonts) {
  std::string out(kXmlDeclaration);
  out += "<w:settings";
  xml_write_attribute(out, "xmlns:w", kWordprocessingMainNamespace) += '>';
  out += "<w:zoom w:percent=\"100\" />";
  // The schema fixes the order of the settings elements, so this one has to stand between the zoom
  // and the compat block.
  if (has_fonts) out += "<w:embedTrueTypeFonts />";
  out += "<w:compat><w:compatSetting";
  xml_write_attribute(out, "w:name", "compatibilityMode");
  xml_write_attribute(out, "w:uri", kWordCompatibilityUri);
  // Mode 15 makes Word use its modern layout; without the setting it opens the file in
  // compatibility mode.
  xml_write_attribute(out, "w:val", "15") += " /></w:compat>";
  xml_write_end_tag(out, "w:settings");
  return to_bytes(out);
}

Bytes write_font_table_xml(const std::vector<WordFont>& fonts) {
  std::string out(kXmlDeclaration);
  out += "<w:fonts";
  xml_write_attribute(out, "xmlns:w", kWordprocessingMainNamespace);
  xml_write_attribute(out, "xmlns:r", kOfficeRelationshipsNamespace) += '>';
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const WordFont& font = fonts[i];
    out += "<w:font";
    xml_write_attribute(out, "w:name", font.name) += '>';
    out += "<w:family w:val=\"auto\" /><w:pitch w:val=\"variable\" />";
    out += '<';
    out += embed_element(font.style);
    // The id counts from 1 but the GUID takes the zero-based index. The first font has id rId1,
    // which write_font_table_rels_xml points at fonts/font1.odttf, and its key comes from
    // font_guid(0, data). These ids belong to the font table's own relationships part, so they do
    // not clash with rId1 of the document.
    xml_write_attribute(out, "r:id", "rId" + format_unsigned(i + 1));
    xml_write_attribute(out, "w:fontKey", font_guid_text(font_guid(i, font.data)));
    xml_write_attribute(out, "w:subsetted", "true") += " />";
    xml_write_end_tag(out, "w:font");
  }
  xml_write_end_tag(out, "w:fonts");
  return to_bytes(out);
}

Bytes write_font_table_rels_xml(const std::vector<WordFont>& fonts) {
  std::string out = relationships_start();
  for (std::size_t n = 1; n <= fonts.size(); ++n) {
    write_relationship(out, "rId" + format_unsigned(n), kFontType, font_part_name(n));
  }
  xml_write_end_tag(out, "Relationships");
  return to_bytes(out);
}

FontGuid font_guid(std::size_t position, ByteView data) {
  // The position is mixed into the starting value, so the same font program listed twice gets two
  // different hashes. Position 0 leaves the FNV starting value unchanged, and an empty program is
  // hashed to the starting value alone.
  std::uint64_t h =
      (static_cast<std::uint64_t>(position) * kGuidPositionMultiplier) ^ kFnvOffsetBasis;
  // The limit keeps large fonts cheap to hash, and the minimum keeps first() within the data of a
  // font shorter than 4096 bytes.
  for (std::uint8_t byte : data.first(std::min(data.size(), kGuidHashedBytes))) {
    h = (h ^ byte) * kFnvPrime;
  }
  FontGuid guid{};
  // An xorshift generator stretches the 64-bit hash to 16 bytes, giving the low byte of its state
  // after each round.
  std::uint64_t x = h;
  for (std::uint8_t& byte : guid) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    byte = static_cast<std::uint8_t>(x & 0xFF);
  }
  // Sets the version digit to 4 and the two top bits of byte 8 to binary 10, as a version 4 UUID
  // requires. For example, 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
  guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0F) | 0x40);
  guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
  return guid;
}

std::string font_guid_text(const FontGuid& guid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "{";
  for (std::size_t i = 0; i < guid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[guid[i] >> 4];
    text += kHex[guid[i] & 0x0F];
  }
  text += '}';
  return text;
}

Bytes obfuscate_embedded_font(ByteView data, const FontGuid& guid) {
  Bytes result(data.begin(), data.end());
  const std::size_t end = std::min(result.size(), kObfuscatedBytes);
  for (std::size_t j = 0; j < end; ++j) {
    // Byte 0 is combined with guid[15], byte 15 with guid[0], and byte 16 starts again at
    // guid[15]. XOR undoes itself, so a reader restores the font by applying the same key; a font
    // shorter than 32 bytes is changed over its whole length.
    result[j] = static_cast<std::uint8_t>(result[j] ^ guid[15 - j % 16]);
  }
  return result;
}

std::expected<void, std::error_code> write_docx_package(const std::string& path,
                                                        const WordDocument& document) {
  // Every picture of a paragraph or a table cell becomes its own media part, in
  // document order; pictures inside cell lines and text boxes are not stored.
  std::vector<MediaItem> media;
  // Both maps are keyed by addresses inside the document, which stay valid because it is held by
  // const reference and not copied here.
  RunPictureMap run_pictures;
  CellPictureMap cell_pictures;
  for (const WordSection& section : document.sections) {
    for (const WordBlock& block : section.blocks) {
      if (const auto* table = std::get_if<TableBlock>(&block)) {
        for (const WordTableCell& cell : table->table.cells) {
          if (cell.picture) {
            register_media_item(media, cell_pictures, cell, cell.picture->data,
                                cell.picture->is_jpeg);
          }
        }
      } else {
        for (const WordRun& run : std::get<ParagraphBlock>(block).paragraph.runs) {
          if (const RunPicture* picture = run.picture()) {
            register_media_item(media, run_pictures, run, picture->data, picture->is_jpeg);
          }
        }
      }
    }
  }

  const bool has_media = !media.empty();
  const bool has_fonts = !document.fonts.empty();
  std::vector<ZipEntry> entries;
  // Six parts are always written; fonts add the font table, its relationships and one part each.
  // Two fonts and three pictures make 6 + 4 + 3 = 13 entries.
  entries.reserve(6 + (has_fonts ? 2 + document.fonts.size() : 0) + media.size());
  entries.push_back({"[Content_Types].xml", write_content_types_xml(has_media, has_fonts)});
  entries.push_back({"_rels/.rels", write_root_rels_xml()});
  // The media list must be complete by now, since the document XML refers to pictures by their ids
  // and numbers.
  entries.push_back(
      {"word/document.xml", write_document_xml(document, run_pictures, cell_pictures, media)});
  entries.push_back({"word/_rels/document.xml.rels", write_document_rels_xml(media, has_fonts)});
  entries.push_back({"word/styles.xml", write_styles_xml()});
  entries.push_back({"word/settings.xml", write_settings_xml(has_fonts)});
  if (has_fonts) {
    entries.push_back({"word/fontTable.xml", write_font_table_xml(document.fonts)});
    entries.push_back({"word/_rels/fontTable.xml.rels", write_font_table_rels_xml(document.fonts)});
    for (std::size_t i = 0; i < document.fonts.size(); ++i) {
      const Bytes& data = document.fonts[i].data;
      // The index and data must be the same as in write_font_table_xml; otherwise the key in the
      // font table would not match the one used here and readers could not restore the font.
      entries.push_back(
          {"word/" + font_part_name(i + 1), obfuscate_embedded_font(data, font_guid(i, data))});
    }
  }
  // Moving the bytes avoids a second copy of each picture. It empties the media items, so it comes
  // after the parts that read the list.
  for (MediaItem& item : media)
    entries.push_back({"word/media/" + item.name, std::move(item.data)});
  return write_zip(path, entries);
}

} // namespace tolvex
