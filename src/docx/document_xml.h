// The main document part, word/document.xml: sections of paragraphs and tables,
// each section closed by its page size and margins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.h"
#include "docx/model.h"
#include "docx/table_xml.h"
#include "ooxml/xml.h"

namespace tolvex {

inline constexpr std::string_view kWordprocessingMainNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// From a paragraph run (by address) to the position of its picture in the media
// list. Only looked up, never iterated.
using RunPictureMap = std::unordered_map<const WordRun*, std::size_t>;

// The whole part. Picture runs and cells find their media item through the maps;
// one that is not registered is written without its picture.
Bytes write_document_xml(const WordDocument& document, const RunPictureMap& run_pictures,
                         const CellPictureMap& cell_pictures, const std::vector<MediaItem>& media);

// Appends the `w:sectPr` of a section: a new page of its size with its margins.
void write_section_properties(std::string& out, const WordSection& section);

} // namespace tolvex
