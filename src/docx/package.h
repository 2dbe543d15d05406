// The .docx package: the main document part, its relationships, the fixed parts
// (content types, styles, settings), the font table with one obfuscated part per
// embedded font, and the pictures as media parts, written as one ZIP archive.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

#include "base/bytes.h"
#include "docx/document_xml.h"
#include "docx/model.h"
#include "docx/table_xml.h"

namespace tolvex {

// Writes the document as a package at `path`, creating missing folders and
// replacing an existing file only once the new one is complete. Returns the
// error of the file system or the archive. The document is only read.
std::expected<void, std::error_code> write_docx_package(const std::string& path,
                                                        const WordDocument& document);

// Appends a media item for the element's picture ("image<n>.jpg" or ".png",
// relationship "rId<n + 100>") and maps the element to its position.
void register_media_item(std::vector<MediaItem>& media, RunPictureMap& map, const WordRun& run,
                         ByteView data, bool is_jpeg);
void register_media_item(std::vector<MediaItem>& media, CellPictureMap& map,
                         const WordTableCell& cell, ByteView data, bool is_jpeg);

Bytes write_content_types_xml(bool has_media, bool has_fonts);
Bytes write_root_rels_xml();
Bytes write_document_rels_xml(const std::vector<MediaItem>& media, bool has_fonts);
Bytes write_styles_xml();
Bytes write_settings_xml(bool has_fonts);
Bytes write_font_table_xml(const std::vector<WordFont>& fonts);
Bytes write_font_table_rels_xml(const std::vector<WordFont>& fonts);

// The 16 bytes identifying the font at `position` of the document's font list,
// derived from the position and the first 4096 bytes of its program, shaped as a
// version 4 UUID. The same inputs always give the same value.
using FontGuid = std::array<std::uint8_t, 16>;
FontGuid font_guid(std::size_t position, ByteView data);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal: the font
// table's fontKey.
std::string font_guid_text(const FontGuid& guid);

// A copy of the font program with its first 32 bytes XORed with the GUID's bytes
// in reverse order, as readers of embedded fonts expect.
Bytes obfuscate_embedded_font(ByteView data, const FontGuid& guid);

} // namespace tolvex
