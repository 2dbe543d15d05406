// The styles part of a workbook package, "xl/styles.xml".
#pragma once

#include <string>

#include "xlsx/sheet_xml.h"

namespace tolvex {

// The complete text of the styles part: the registry's fonts, fills (after the
// two fixed ones, so fill index k is fillId k + 2) and cell formats in their
// order, the plain and the thin black border, and the one Normal cell style.
std::string write_xlsx_styles_xml(const StyleRegistry& styles);

} // namespace tolvex
