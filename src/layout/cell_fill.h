// Filling one table cell from the runs a builder gave it: text and lines,
// alignment within the cell, insets and shading.
#pragma once

#include <optional>
#include <span>

#include "base/geometry.h"
#include "content/page_content.h"
#include "layout/tables.h"

namespace tolvex {

// A cell between x0 and x1 holding `runs`: its text and lines, the alignment of
// its text between x0 and x1, its insets (from its non-blank runs, each within
// the cell's width; 0 without such runs) and the given shading. Position, spans
// and vertical centring are the caller's.
TableCell fill_cell(std::span<const TextRun> runs, double x0, double x1,
                    std::optional<Rgb> shading);

// The same with the shading taken from the fill painted under the box x0, y0
// (bottom), x1, y1 (top).
TableCell fill_cell(std::span<const TextRun> runs, double x0, double y0, double x1, double y1,
                    std::span<const PaintedPath> paths);

} // namespace tolvex
