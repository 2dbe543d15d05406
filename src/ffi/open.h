// Opening a document for an export, and the texts of core errors.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "core/document.h"
#include "ffi/guard.h"

namespace tolvex {

// Opens the document with the password (none = the empty password); a failure
// is the display text of the core error.
ExportResult<Document> open_for_export(const std::string& path,
                                       const std::optional<std::string>& password);

// Opens the input of a conversion as open_for_export does, after making sure
// that the output would not overwrite it: an output path that names the input
// file, also through a link or another spelling of the path, fails with
// "io error: the output path names the input file: OUTPUT" before anything is
// read or written. (Save and merge copy their inputs first and accept it.)
ExportResult<Document> open_for_conversion(const std::string& input, const std::string& output,
                                           const std::optional<std::string>& password);

// The display text of a core error, for failures after the opening.
std::string error_to_string(const Error& error);

} // namespace tolvex
