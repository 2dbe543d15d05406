// Conversion of the exports' C arguments into library values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/page_range.h"
#include "ffi/guard.h"

namespace tolvex {

// A required C text: NULL gives "null string argument", bytes that are not
// UTF-8 give the UTF-8 error's text; otherwise an owned copy.
ExportResult<std::string> c_str_arg(const char* text);

// An optional C text such as a password: NULL gives no text.
ExportResult<std::optional<std::string>> optional_c_str_arg(const char* text);

// The files of a conversion export, read in the order the exports check them:
// input path, output path, then the password (may be NULL).
struct ConversionFiles {
  std::string input;
  std::string output;
  std::optional<std::string> password;
};
ExportResult<ConversionFiles> conversion_file_args(const char* input, const char* output,
                                                   const char* password);

// The page selection of an extended export: NULL, an empty text or White_Space
// alone select every page (nothing); any other text is parsed whole, and a text
// that does not parse fails with the display text of its error.
ExportResult<std::optional<std::vector<PageRange>>> page_selection_arg(const char* text);

} // namespace tolvex
