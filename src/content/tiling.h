// The one colour that stands for a coloured tiling pattern: the fill colours
// its cell paints, weighted by the area each fill covers, with images counted by
// their average colour. A small reader of its own runs the cell's content; it
// knows only the operators that paint areas, set fill colours or scale, and it
// gives up after kMaxTilingOperators operators.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/geometry.h"
#include "content/limits.h"
#include "core/cos.h"

namespace tolvex {

class PdfFile;

// The pattern as found in /Pattern (possibly a reference): a pattern stream, or a
// dictionary whose /Contents is a stream or an array of streams. Nothing for a
// pattern that is not coloured (a PaintType other than 1), whose content does
// not decode, that runs past the operator budget or that paints no area.
std::optional<Rgb> tiling_pattern_color(const PdfFile& file, const Object& pattern);

// The average colour of the image XObject `name` in the resources' /XObject;
// nothing when it is missing, not an image, or too large to average.
std::optional<Rgb> xobject_average_color(const PdfFile& file, const Dictionary& resources,
                                         std::string_view name);

} // namespace tolvex
