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

// The page selection of an extended conversion export: NULL or a text that is
// blank once trimmed of White_Space gives none (every page); any other text is
// parsed whole, and a parse failure gives the display text of its error.
ExportResult<std::optional<std::vector<PageRange>>> page_selection_arg(const char* text);

} // namespace tolvex
