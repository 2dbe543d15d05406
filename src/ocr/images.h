// OCR pictures: pictures placed on a page and pictures inside table cells.
//
// A picture comes as its file in hexadecimal with a format name. Data that is
// empty, not hexadecimal, of an unknown format or neither a PNG file (by its
// signature) nor a JPEG file (by its start-of-image marker) refuses the
// picture, and the caller leaves it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "content/page_content.h"
#include "image/encoded_image.h"
#include "layout/tables.h"
#include "ocr/records.h"

namespace tolvex {

// OCR pictures are painted after everything extracted: their paint sequence
// numbers start here, plus the picture's position in its page's list.
inline constexpr std::uint64_t kOcrImageSeqBase = 1'000'000'000;

// PNG for "png" or an empty text, JPEG for "jpg" or "jpeg", in any ASCII letter
// case; nothing for anything else.
std::optional<ImageKind> ocr_picture_kind(std::string_view format);

// The cell picture, sized by its box × scale, at least 1 by 1 point.
std::optional<CellImage> ocr_cell_image(const OcrCellImage& image, double scale);

// The picture at `position` in its page's `images`, with its box as given (not
// scaled). A PNG gets its pixel size from its header; a JPEG gets 0 by 0.
std::optional<PlacedImage> ocr_image_to_placed_image(std::size_t position, const OcrImage& image);

} // namespace tolvex
