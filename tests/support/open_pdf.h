// Opening built files in the suites of core and the modules above it.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "core/file.h"
#include "support/pdf_builder.h"

namespace tolvex::test {

// The built file, opened under the name `path`; throws (which fails the test)
// when it does not open.
inline PdfFile open_ok(const PdfBuilder& pdf, std::string path = "in.pdf") {
  auto file = PdfFile::from_bytes(std::move(path), pdf.bytes());
  if (!file) throw std::runtime_error(file.error().display());
  return std::move(*file);
}

} // namespace tolvex::test
