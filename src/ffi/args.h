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

// The paths and password of an export that reads one file and writes another,
// converted in this order: input, output, then the password when it is not NULL.
struct FileArguments {
  std::string input;
  std::string output;
  std::optional<std::string> password;
};
ExportResult<FileArguments> file_arguments(const char* input, const char* password,
                                           const char* output);

// The page selection of an extended conversion export: NULL or a text that is
// blank once trimmed of White_Space gives none (every page); any other text is
// parsed whole, and a parse failure gives the display text of its error.
ExportResult<std::optional<std::vector<PageRange>>> page_selection_arg(const char* text);

} // namespace tolvex
