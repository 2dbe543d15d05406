// PDF to Word: the selected pages extracted, merged with OCR results when the
// host passed some, shrunk where too large, stripped of page furniture and
// turned into one section each by the precise or the flowing page builder;
// then the package is written and the counts are reported.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "content/page_content.h"
#include "convert/context.h"
#include "convert/marginalia.h"
#include "core/document.h"
#include "core/page_range.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "ocr/records.h"

namespace tolvex {

struct WordOptions {
  std::optional<std::vector<PageRange>> pages; // absent: every page
  bool flowing = false;                        // reflow body text; otherwise precise placement
  bool remove_marginalia = false; // drop running headers, footers and page-number lines
  bool detect_tables = true;      // on pages that carry no tables of their own
  bool include_images = true;     // hand the pages' pictures to the builders
};

struct WordReport {
  // The warnings joined by "；" and closed by "。"; absent when there is none.
  std::optional<std::string> warning;
  std::string_view mode = "precise"; // the mode asked for: "precise" or "flowing"
  std::uint64_t pages = 0;           // extracted pages, a page selected twice counted twice
  std::uint64_t removed_marginal_lines = 0;
  std::uint64_t characters = 0; // non-white-space characters of body lines and table cells
  std::uint64_t images = 0;     // pictures the page builders placed
  std::uint64_t tables = 0;     // tables handed to the page builders
  std::uint64_t ocr_pages = 0;
  std::uint64_t ocr_characters = 0;
};

// Converts the selected pages and writes the package at `output_path`
// (missing folders are created; an existing file is replaced only by a
// complete package). `ocr`, when given, is merged into the pages first. Fails
// with Cancelled when the context's token is found set before a page is
// extracted, before a page is converted or before the package is written (then
// nothing is written), and with Io "<path>: <system text>" when the package
// cannot be written.
Result<WordReport> convert_word(const Document& document, const std::string& output_path,
                                const WordOptions& options, const ConvertContext& context,
                                const OcrDocument* ocr = nullptr);

// The Word model of the selected pages and the report of the conversion, as
// convert_word makes them before writing: the same steps, failures and tests of
// the token, except the last test before writing.
struct WordConversion {
  WordDocument document;
  WordReport report;
};
Result<WordConversion> build_word_document(const Document& document, const WordOptions& options,
                                           const ConvertContext& context,
                                           const OcrDocument* ocr = nullptr);

// `start` plus the non-white-space characters of every cell text of the tables.
std::uint64_t count_table_characters(std::span<const Table> tables, std::uint64_t start);

// Whether the centre of the line's box lies in the box of some table grown by 2
// points on every side (edges included).
bool line_inside_table(const TextLine& line, std::span<const Table> tables);

// Whether a detected table is a program listing laid out in columns: at least 3
// rows and 2 columns, no vertical rule, more than two rows with text and at
// least half of those holding code punctuation (";", "{", "}", "#define",
// "#include", comment marks, "->", "(*").
bool table_looks_like_code(const Table& table);

// The page furniture of one conversion.
struct WordFurniture {
  HeaderFooterTexts header_footer_texts; // with furniture removal only
  HeaderFooterTexts repeated_line_texts; // flowing mode only; for the flowing builder
  RepeatedRuns repeated_runs;            // always
  bool page_numbers = false;             // with furniture removal only
};

// What one page hands to its builder.
struct WordPageParts {
  std::vector<TextLine> column_lines;  // unrotated lines before the triage, for column detection
  std::vector<TextLine> body_lines;    // unrotated lines kept, not inside a table
  std::vector<TextLine> rotated_lines; // lines of 1 degree or more, kept
  std::vector<Table> tables;           // the page's OCR tables or the detected ones
  std::uint64_t removed_marginal_lines = 0;
  std::uint64_t characters = 0; // of the body lines and the tables' cells
};

// One page's lines and tables made ready for its builder: repeated runs
// stripped, lines split for precise placement (precise mode), tables taken from
// OCR or detected (code listings dropped), furniture lines removed, rotated
// lines set apart and lines inside tables left to the tables. `width` and
// `height` are the page's size after scaling.
WordPageParts prepare_word_page(const PageLayout& page, double width, double height,
                                const WordFurniture& furniture, const WordOptions& options);

} // namespace tolvex
