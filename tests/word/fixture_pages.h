// Pages of the committed fixtures, analysed as page extraction does, for the
// Word conversion suites and benchmarks.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "support/page_layouts.h"
#include "word/path_box.h"
#include "word/styled_lines.h"

namespace tolvex::test {

// The first line whose text starts with `prefix`; throws when there is none.
inline const TextLine& line_starting(const PageLayout& page, std::string_view prefix) {
  for (const TextLine& line : page.lines)
    if (line.text.starts_with(prefix)) return line;
  throw std::runtime_error("no line starts with " + std::string(prefix));
}

// The filled-only paths of the page as shaded boxes, in path order.
inline std::vector<ShadedBox> filled_boxes(const PageLayout& page) {
  std::vector<ShadedBox> boxes;
  for (const PaintedPath& path : page.paths) {
    if (!path.fill || path.stroke) continue;
    if (auto box = path_box(path))
      boxes.push_back({box->x0, box->y0, box->x1, box->y1, path.fill_color});
  }
  return boxes;
}

} // namespace tolvex::test
