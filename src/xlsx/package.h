// The workbook package: a whole Workbook written as one .xlsx file.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "xlsx/model.h"

namespace tolvex {

// The name with each of "*", "/", ":", "?", "[", "\" and "]" replaced by "_".
std::string replace_invalid_sheet_name_chars(std::string_view name);

// The names the sheets carry in the package, in order: the given name with the
// invalid characters replaced, characters XML cannot hold dropped (TAB, LF and CR
// become spaces, as an XML reader would read them in an attribute) and white space
// trimmed, "Sheet{c}" for a blank one, cut to 31 characters; a name whose lower-case
// form is taken already becomes its first 28 characters followed by a counter
// from 2 (shorter still once the counter has more than three digits, so that no
// name passes 31 characters).
std::vector<std::string> xlsx_sheet_names(std::span<const Worksheet> sheets);

// Writes the workbook at `path` as a complete package: content types, package and
// workbook relationships, application properties, workbook, styles, one
// worksheet part per sheet (a single empty "Sheet1" for a workbook without
// sheets) and the drawing and media parts of the sheets with pictures. Every part
// is built in memory; the file is replaced only by the final write_zip, whose
// error is returned unchanged.
std::expected<void, std::error_code> write_xlsx(const std::string& path, const Workbook& workbook);

} // namespace tolvex
