// Pages of the committed fixtures, analysed as page extraction does, for the
// Word conversion suites and benchmarks.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/page.h"
#include "core/document.h"
#include "layout/layout.h"
#include "word/path_box.h"
#include "word/styled_lines.h"

namespace tolvex::test {

// The page analysed as page extraction does.
inline PageLayout analyse_page(const Document& document, const Page& page) {
  PageContent content = interpret_page(page, document.file);
  const auto& box = page.media_box;
  return layout_page(std::move(content.runs), std::move(content.images), std::move(content.paths),
                     content.failed_images, box.x1 - box.x0, box.y1 - box.y0, page.rotation);
}

// Page `index` (zero-based) of tests/fixtures/<relative>; throws (which fails
// the test) when the file does not open.
inline PageLayout fixture_page(const std::string& relative, std::size_t index = 0) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/" + relative);
  if (!document) throw std::runtime_error(document.error().display());
  return analyse_page(*document, document->pages.at(index));
}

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
