// Page selection and extraction: every selected page interpreted and assembled
// into a PageLayout, with a cancellation test before each page and a progress
// report after it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "content/page.h"
#include "convert/context.h"
#include "core/document.h"
#include "core/page_range.h"
#include "layout/layout.h"

namespace tolvex {

// The zero-based page indices of a selection, in its order, duplicates kept and
// indices beyond the last page dropped; without a selection every page.
std::vector<std::size_t>
selected_page_indices(const Document& document,
                      const std::optional<std::vector<PageRange>>& selection);

// One PageLayout per entry of `indices`, in order. Before each entry the token
// is tested (a set token gives Cancelled and no pages); an index beyond the last
// page is skipped; after each extracted page the sink gets (1-based position in
// `indices`, number of entries). A page named twice is extracted twice.
// `options` say what interpretation may leave out (the text conversion leaves
// out images).
Result<std::vector<PageLayout>> extract_pages(const Document& document,
                                              std::span<const std::size_t> indices,
                                              const ConvertContext& context,
                                              const InterpretOptions& options = {});

// As extract_pages, handing each page to `visit` as soon as it is extracted
// instead of keeping them all: for callers that read one page at a time.
Result<void> extract_each_page(const Document& document, std::span<const std::size_t> indices,
                               const ConvertContext& context,
                               const std::function<void(PageLayout&&)>& visit,
                               const InterpretOptions& options = {});

// Every page in document order, without progress or cancellation.
std::vector<PageLayout> extract_all_pages(const Document& document);

} // namespace tolvex
