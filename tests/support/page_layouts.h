// Pages of the committed fixtures analysed as page extraction does (interpreted,
// then laid out at the media box's size and the page's rotation), for the suites
// of layout and the modules above it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "content/page.h"
#include "core/document.h"
#include "layout/layout.h"

namespace tolvex::test {

// The page analysed as page extraction does.
inline PageLayout analyse_page(const Document& document, const Page& page) {
  PageContent content = interpret_page(page, document.file);
  const auto& box = page.media_box;
  return layout_page(std::move(content.runs), std::move(content.images), std::move(content.paths),
                     content.failed_images, box.x1 - box.x0, box.y1 - box.y0, page.rotation);
}

// tests/fixtures/<relative>, opened; throws (which fails the test) when the
// file does not open.
inline Document fixture_document(const std::string& relative) {
  auto document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/" + relative);
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

// Page `index` (zero-based) of tests/fixtures/<relative>.
inline PageLayout fixture_page(const std::string& relative, std::size_t index = 0) {
  const Document document = fixture_document(relative);
  return analyse_page(document, document.pages.at(index));
}

// Every page of tests/fixtures/<relative>, in order.
inline std::vector<PageLayout> fixture_pages(const std::string& relative) {
  const Document document = fixture_document(relative);
  std::vector<PageLayout> pages;
  pages.reserve(document.pages.size());
  for (const Page& page : document.pages)
    pages.push_back(analyse_page(document, page));
  return pages;
}

} // namespace tolvex::test
