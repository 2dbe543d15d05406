// The exports that write PDF files: saving selected pages of one document and
// merging every page of several documents. Pages are copied as PDF objects.
#include <optional>
#include <span>
#include <vector>

#include "core/page_range.h"
#include "core/writer.h"
#include "ffi/args.h"
#include "ffi/guard.h"
#include "ffi/open.h"
#include "tolvex.h"

namespace tolvex {

namespace {

Result<void> write_pages(std::span<const PagePair> pairs, const std::string& output) {
  OutputDocument out;
  build_output_document(out, pairs);
  return write_output_document(out, output);
}

// Every page of the document in document order, or the pages at `indices` in
// their order (repeats repeat; indices beyond the last page are skipped).
Result<void> save_pages(const Document& document,
                        const std::optional<std::vector<std::size_t>>& indices,
                        const std::string& output) {
  std::vector<PagePair> pairs;
  if (!indices) {
    pairs.reserve(document.pages.size());
    for (const Page& page : document.pages)
      pairs.push_back(PagePair{&document.file, &page});
  } else {
    pairs.reserve(indices->size());
    for (std::size_t index : *indices) {
      if (index < document.pages.size()) {
        pairs.push_back(PagePair{&document.file, &document.pages[index]});
      }
    }
  }
  return write_pages(pairs, output);
}

Result<void> save_selected_pages(const Document& document, std::span<const PageRange> ranges,
                                 const std::string& output) {
  return save_pages(document, expand_page_ranges(ranges, document.pages.size()), output);
}

Result<void> merge_documents(std::span<const Document> documents, const std::string& output) {
  std::size_t count = 0;
  for (const Document& document : documents)
    count += document.pages.size();
  std::vector<PagePair> pairs;
  pairs.reserve(count);
  for (const Document& document : documents) {
    for (const Page& page : document.pages)
      pairs.push_back(PagePair{&document.file, &page});
  }
  return write_pages(pairs, output);
}

ExportResult<std::int32_t> status_of(const Result<void>& result) {
  if (!result) return std::unexpected(error_to_string(result.error()));
  return 0;
}

} // namespace

} // namespace tolvex

extern "C" {

int32_t tolvex_save(const char* input, const char* password, const char* output,
                    const char* pages) {
  using namespace tolvex;
  return guarded_status("tolvex_save", [&]() -> ExportResult<std::int32_t> {
    auto args = file_arguments(input, password, output);
    if (!args) return std::unexpected(std::move(args.error()));
    auto document = open_for_export(args->input, args->password);
    if (!document) return std::unexpected(std::move(document.error()));
    // The selection is read only once the document is open, so a missing input
    // is reported before a bad selection.
    if (pages == nullptr) return status_of(save_pages(*document, std::nullopt, args->output));
    auto selection = c_str_arg(pages);
    if (!selection) return std::unexpected(std::move(selection.error()));
    auto ranges = parse_page_ranges(*selection);
    if (!ranges) return std::unexpected(error_to_string(ranges.error()));
    return status_of(save_selected_pages(*document, *ranges, args->output));
  });
}

int32_t tolvex_merge(const char* output, const char* const* inputs, size_t count,
                     const char* password) {
  using namespace tolvex;
  return guarded_status("tolvex_merge", [&]() -> ExportResult<std::int32_t> {
    if (inputs == nullptr || count == 0) return std::unexpected<std::string>("no input files");
    auto output_text = c_str_arg(output);
    if (!output_text) return std::unexpected(std::move(output_text.error()));
    auto password_text = optional_c_str_arg(password);
    if (!password_text) return std::unexpected(std::move(password_text.error()));
    // Every input is read whole and stays open until the output is written, so
    // the output may be one of the inputs.
    std::vector<Document> documents;
    for (std::size_t i = 0; i < count; ++i) {
      auto path = c_str_arg(inputs[i]);
      if (!path) return std::unexpected(std::move(path.error()));
      auto document = open_for_export(*path, *password_text);
      if (!document) return std::unexpected(std::move(document.error()));
      documents.push_back(std::move(*document));
    }
    return status_of(merge_documents(documents, *output_text));
  });
}
}
