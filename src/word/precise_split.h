// Lines cut for precise placement: one line per baseline group and per piece
// between wide gaps, so that each piece gets a frame of its own.
#pragma once

#include <span>
#include <vector>

#include "layout/layout.h"

namespace tolvex {

std::vector<TextLine> split_lines_for_precise_layout(std::span<const TextLine> lines);

} // namespace tolvex
