/*
 * Opens documents for the exports and turns core errors into the text that ExportResult carries.
 * open_for_conversion first compares the input and output files, then hands over to
 * open_for_export.
 */
#include "ffi/open.h"

#include "base/bytes.h"

namespace tolvex {

ExportResult<Document> open_for_export(const std::string& path,
                                       const std::optional<std::string>& password) {
  auto document = Document::open(path, password.value_or(std::string()));
  if (!document) return std::unexpected(error_to_string(document.error()));
  // Moves the document out of the core result, whose error type differs from the one returned
  // here.
  return std::move(*document);
}

ExportResult<Document> open_for_conversion(const std::string& input, const std::string& output,
                                           const std::optional<std::string>& password) {
  if (same_file(input, output)) {
    return std::unexpected(
        error_to_string(Error::io("the output path names the input file: " + output)));
  }
  return open_for_export(input, password);
}

std::string error_to_string(const Error& error) { return error.display(); }

} // namespace tolvex
