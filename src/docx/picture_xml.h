// DrawingML pictures inside WordprocessingML runs, inline or anchored behind the
// text at a page position, and the drawing elements shapes and table cells share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "docx/model.h"

namespace tolvex {

// The `graphicData` uri of a picture; the document root declares it as `xmlns:pic`.
inline constexpr std::string_view kPictureNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/picture";

// Points to EMU (12700 per point), rounded half to even, saturating; NaN gives 0.
std::int64_t points_to_emu(double points);

// Appends `<w:r><w:drawing>` with the picture, anchored (`wp:anchor`,
// behind the text, positioned from the page's edges) or inline (`wp:inline`),
// then `</w:drawing></w:r>`. The picture's bytes live in the package under the
// media item's relationship id. An anchored picture takes `stacking` as its
// place in the stack of floating objects (`relativeHeight`).
void write_picture_run(std::string& out, const RunPicture& picture, const MediaItem& media_item,
                       std::uint32_t stacking = 0);

// Appends `<wp:extent cx="…" cy="…" />`.
void write_extent(std::string& out, std::int64_t cx, std::int64_t cy);

// Appends the element ("wp:positionH" or "wp:positionV") with `relativeFrom`
// ("page" or "margin") holding the offset as its `wp:posOffset`.
void write_position(std::string& out, std::string_view element, std::string_view relative_from,
                    std::int64_t offset);

// Appends `<wp:docPr id="n" name="Picture n" />` for the media item's number n.
void write_doc_properties(std::string& out, const MediaItem& media_item);

// Appends the picture's `a:graphic` element; cx and cy are the extent in EMU.
void write_picture_graphic(std::string& out, const RunPicture& picture, const MediaItem& media_item,
                           std::int64_t cx, std::int64_t cy);

} // namespace tolvex
