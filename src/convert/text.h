// PDF to plain text: the selected pages' lines in layout order, right-to-left
// lines in reading order, optionally without page furniture, written as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "convert/context.h"
#include "core/document.h"
#include "core/page_range.h"
#include "layout/layout.h"

namespace tolvex {

enum class LineEnding : std::uint8_t { Crlf = 0, Lf = 1, Cr = 2 };

struct TextOptions {
  // Absent: every page.
  std::optional<std::vector<PageRange>> pages;
  // Lines of a page joined by the line ending; otherwise by one space.
  bool keep_line_breaks = true;
  // Drop running headers and footers and runs repeated on every page.
  bool remove_marginalia = false;
  LineEnding line_ending = LineEnding::Crlf;
};

struct TextReport {
  std::uint64_t characters = 0;    // Unicode characters written, line endings included
  std::uint64_t removed_lines = 0; // lines dropped as page furniture
  std::uint64_t pages = 0;         // extracted pages
};

// Converts the selected pages and writes the text to `output_path` (the file is
// replaced only once complete; missing folders are not created). Fails with
// Cancelled when the context's token is set before a page or before writing, and
// with Io "<path>: <system text>" when the file cannot be written.
Result<TextReport> convert_text(const Document& document, const std::string& output_path,
                                const TextOptions& options, const ConvertContext& context);

// For every index below the page count, in order: the media box width when the
// page's rotation is 90 or 270, else its height. Indices beyond the last page are
// skipped, as extraction skips them.
std::vector<double> selected_page_heights(std::span<const std::size_t> indices,
                                          const Document& document);

// The text of extracted pages: each page's output lines joined by the line ending
// (or one space), two line endings before every page after the first, nothing
// after the last line. `heights` holds one band height per page.
struct TextBody {
  std::string text;
  std::uint64_t removed_lines = 0;
};
TextBody build_text_body(std::span<const PageLayout> pages, std::span<const double> heights,
                         const TextOptions& options);

} // namespace tolvex
