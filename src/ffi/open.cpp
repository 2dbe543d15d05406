#include "ffi/open.h"

namespace tolvex {

ExportResult<Document> open_for_export(const std::string& path,
                                       const std::optional<std::string>& password) {
  auto document = Document::open(path, password.value_or(std::string()));
  if (!document) return std::unexpected(error_to_string(document.error()));
  return std::move(*document);
}

std::string error_to_string(const Error& error) { return error.display(); }

} // namespace tolvex
