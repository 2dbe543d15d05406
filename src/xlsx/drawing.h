// The parts that carry a sheet's pictures: the sheet's relationships, its
// drawing with one one-cell anchor per picture, the drawing's relationships and
// one media part per picture.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ooxml/zip.h"
#include "xlsx/model.h"

namespace tolvex {

// The extension of a picture's media part: "png" for a PNG picture and "jpg" for
// any other, so that every media part falls under one of the two content types
// the package declares.
std::string_view media_extension(const SheetImage& image);

// Appends the picture parts of sheet number `sheet_number` (1-based among all
// sheets), in this order: "xl/worksheets/_rels/sheet{i}.xml.rels",
// "xl/drawings/drawing{i}.xml", "xl/drawings/_rels/drawing{i}.xml.rels" and
// "xl/media/image{m}.{ext}" for each picture. `next_media` is the package-wide
// number of the sheet's first picture (1 for the first sheet with pictures) and
// is advanced past the sheet's pictures.
void write_sheet_drawing_parts(std::uint32_t sheet_number, const Worksheet& worksheet,
                               std::uint64_t& next_media, std::vector<ZipEntry>& entries);

} // namespace tolvex
