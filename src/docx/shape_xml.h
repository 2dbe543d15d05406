// Floating word-processing shapes: vector drawings as custom geometry behind the
// text, and text boxes holding one paragraph of runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "docx/model.h"

namespace tolvex {

// The `graphicData` uri of a shape; the document root declares it as `xmlns:wps`.
inline constexpr std::string_view kWordprocessingShapeNamespace =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// Appends one run holding the shape anchored on the page, with `id` as its
// drawing object id and `stacking` as its place in the stack of floating
// objects (`relativeHeight`: higher is drawn on top).
void write_shape_run(std::string& out, const DrawingShape& shape, std::uint64_t id,
                     std::uint32_t stacking = 1);

// Appends `<a:solidFill><a:srgbClr val="…" /></a:solidFill>`.
void write_solid_fill(std::string& out, std::string_view color);

// Appends `<a:pt x="…" y="…" />` with the point in EMU.
void write_path_point(std::string& out, double x, double y);

} // namespace tolvex
