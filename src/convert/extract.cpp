/*
 * Turns selected pages of a document into PageLayout values. A selection is first resolved to
 * zero-based indices; extract_each_page then walks them in order, interprets each page within
 * range, lays it out and hands the result to a visitor. extract_pages collects through that same
 * loop and extract_all_pages builds on it in turn, so skipping and ordering behave alike in all
 * three. One content cache lives for a single walk and is not kept between calls.
 */
#include "convert/extract.h"

#include <functional>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "content/page.h"

namespace tolvex {

namespace {

// One page, interpreted and assembled, with the page's fonts moved in.
PageLayout extract_page(const Document& document, const Page& page, ContentCache& cache,
                        const InterpretOptions& options) {
  PageContent content = interpret_page(page, document.file, cache, options);
  PageLayout layout = layout_page(std::move(content.runs), std::move(content.images),
                                  std::move(content.paths), content.failed_images,
                                  page.media_box.width(), page.media_box.height(), page.rotation);
  // layout_page is not given the fonts, so they are attached to its result here.
  layout.fonts = std::move(content.fonts);
  return layout;
}

} // namespace

std::vector<std::size_t>
selected_page_indices(const Document& document,
                      const std::optional<std::vector<PageRange>>& selection) {
  if (selection) return expand_page_ranges(*selection, document.pages.size());
  std::vector<std::size_t> all(document.pages.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  return all;
}

Result<void> extract_each_page(const Document& document, std::span<const std::size_t> indices,
                               const ConvertContext& context,
                               const std::function<void(PageLayout&&)>& visit,
                               const InterpretOptions& options) {
  // Fonts, pictures and forms that several pages share are built once.
  ContentCache cache;
  // Counts entries, skipped ones included: with 5 pages and indices {0, 9, 2} the sink gets (1, 3)
  // and (3, 3).
  std::uint64_t position = 0;
  for (std::size_t index : indices) {
    // Tested before the range check, so a set token stops the walk even at an entry that would be
    // skipped. Pages already visited stay with the caller.
    if (auto cancelled = check_cancelled(context); !cancelled) {
      return std::unexpected(std::move(cancelled.error()));
    }
    ++position;
    if (index >= document.pages.size()) continue;
    visit(extract_page(document, document.pages[index], cache, options));
    report_progress(context, position, indices.size());
  }
  return {};
}

Result<std::vector<PageLayout>> extract_pages(const Document& document,
                                              std::span<const std::size_t> indices,
                                              const ConvertContext& context,
                                              const InterpretOptions& options) {
  std::vector<PageLayout> pages;
  pages.reserve(indices.size());
  Result<void> done = extract_each_page(
      document, indices, context, [&](PageLayout&& page) { pages.push_back(std::move(page)); },
      options);
  // Pages collected before the cancellation are discarded with the vector.
  if (!done) return std::unexpected(std::move(done.error()));
  return pages;
}

std::vector<PageLayout> extract_all_pages(const Document& document) {
  const std::vector<std::size_t> indices = selected_page_indices(document, std::nullopt);
  Result<std::vector<PageLayout>> pages = extract_pages(document, indices, ConvertContext{});
  // Cancellation is the only error extract_each_page returns, and a default context has no token.
  if (!pages) throw std::logic_error("no cancellation token was provided");
  return std::move(*pages);
}

} // namespace tolvex
