// Conversion of the exports' C arguments into library values.
#pragma once

#include <optional>
#include <string>

#include "ffi/guard.h"

namespace tolvex {

// A required C text: NULL gives "null string argument", bytes that are not
// UTF-8 give the UTF-8 error's text; otherwise an owned copy.
ExportResult<std::string> c_str_arg(const char* text);

// An optional C text such as a password: NULL gives no text.
ExportResult<std::optional<std::string>> optional_c_str_arg(const char* text);

} // namespace tolvex
