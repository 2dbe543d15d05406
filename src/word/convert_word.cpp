/*
 * Builds a Word document from a PDF in two loops over the pages. Facts that need the whole
 * document come first: page sizes, rotation and image counts, recurring texts and runs, and the
 * font choice. The second loop then prepares one page, builds its section, adds its counts to the
 * report and releases its layout. Preparation sorts a page's lines into furniture, rotated lines,
 * table content and body text, and that sorting feeds both the builder and the choice between
 * flowing and precise placement. Failure or cancellation returns early, and the package is written
 * only from a finished model.
 */
#include "word/convert_word.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/bytes.h"
#include "base/unicode.h"
#include "convert/extract.h"
#include "docx/model.h"
#include "docx/package.h"
#include "layout/detect_tables.h"
#include "layout/page_scale.h"
#include "ocr/page_merge.h"
#include "word/classify.h"
#include "word/flowing_page.h"
#include "word/fonts.h"
#include "word/precise_page.h"
#include "word/text_frames.h"

namespace tolvex {

namespace {

// A NaN angle fails the comparison and so counts as rotated; written with >= it would pass for
// body text.
bool is_rotated(const TextLine& line) { return !(std::fabs(line.angle) < kUnrotatedAngle); }

// Texts that make a row of a table read as program code.
constexpr std::string_view kCodeMarks[] = {";",  "{",  "}",  "#define", "#include",
                                           "/*", "*/", "//", "->",      "(*"};

// A plain substring search, so one semicolon in a sentence is enough to mark a row. The share
// demanded by table_looks_like_code keeps single hits like that from deciding for the table.
bool row_looks_like_code(std::string_view text) {
  for (std::string_view mark : kCodeMarks) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

// The page's lines with the runs repeated on every page taken out. A line that
// keeps none of its text is dropped and counted.
std::vector<TextLine> strip_repeated_runs(std::span<const TextLine> lines,
                                          const RepeatedRuns& repeated, std::uint64_t& removed) {
  std::vector<TextLine> stripped;
  stripped.reserve(lines.size());
  for (const TextLine& line : lines) {
    // Lines without a repeated run are copied unchanged; the others go through a rebuild that may
    // leave nothing.
    if (!line_has_repeated_run(line, repeated)) {
      stripped.push_back(line);
      continue;
    }
    if (std::optional<TextLine> rebuilt = line_without_repeated_runs(line, repeated)) {
      stripped.push_back(std::move(*rebuilt));
    } else {
      ++removed;
    }
  }
  return stripped;
}

bool in_header_or_footer_band(const TextLine& line, double height) {
  // y grows upwards, and the line must lie wholly inside a band. On a page 800 points high that
  // means a top edge at or below 120, or a bottom edge at or above 680.
  return line.y1 <= 0.15 * height || line.y0 >= 0.85 * height;
}

bool is_furniture_line(const TextLine& line, double height, const WordFurniture& furniture) {
  // Both place and text must match, so a header's wording quoted in mid-page stays. An empty text
  // set, as when furniture removal is off, ends the test before the key is computed.
  if (!furniture.header_footer_texts.empty() && in_header_or_footer_band(line, height) &&
      furniture.header_footer_texts.contains(normalize_text_key(line.text))) {
    return true;
  }
  // Page numbers go wherever they stand on the page.
  return furniture.page_numbers && is_page_number_line(line.text);
}

std::vector<Table> page_tables(const PageLayout& page, std::span<const TextLine> detection_lines,
                               double width, double height, const WordOptions& options) {
  // Tables the OCR results brought are used as they are.
  if (!page.tables.empty()) return page.tables;
  if (!options.detect_tables || page.rotation_normalised) return {};
  std::vector<Table> detected =
      options.flowing ? detect_tables_for_word_flowing(page.paths, detection_lines, width, height)
                      : detect_tables_for_word_precise(page.paths, detection_lines, width, height);
  // Rejecting a listing here, before the lines are sorted, keeps its text in the document: with
  // the table gone, line_inside_table no longer claims those lines and they stay body text.
  std::erase_if(detected, [](const Table& table) { return table_looks_like_code(table); });
  return detected;
}

// Whether one of the page detectors finds the page unfit for reflowing. The
// detectors see the page's pictures even when the builder gets none.
bool needs_precise_placement(const WordPageParts& parts, const PageLayout& page, double width,
                             double height) {
  const std::span<const TextLine> body = parts.body_lines;
  const std::span<const Table> tables = parts.tables;
  const std::span<const PaintedPath> paths = page.paths;
  const std::span<const PlacedImage> images = page.images;
  // Column detection gets the lines from before the sorting, so furniture and table text still
  // count there, while the other line tests see body lines. The first detector that says yes ends
  // the chain.
  return page_has_columns(parts.column_lines, paths, tables, images, width, height) ||
         page_looks_like_diagram(paths, body, tables, images, width, height) ||
         page_has_ruled_text(paths, body, tables, images, width, height) ||
         page_has_framed_regions(paths, body, tables, width, height) || tables_overlap(tables) ||
         page_looks_like_poster(body, tables, paths, images) ||
         page_has_filled_grid(paths, body, tables, width, height) ||
         page_looks_like_title(body, tables, width, height) ||
         page_has_mostly_dashed_paths(paths, body, tables) ||
         page_has_line_grid(paths, body, width, height);
}

std::string decimal(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // code needs no test. No terminator is written; the length comes from the returned pointer.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// The report's warning: what the output cannot show as the PDF did.
std::optional<std::string> conversion_warning(std::uint64_t image_rotated,
                                              std::uint64_t text_rotated,
                                              std::uint64_t failed_images) {
  std::vector<std::string> warnings;
  if (image_rotated > 0) {
    warnings.push_back(decimal(image_rotated) + " 个图片型旋转页已按 /Rotate 输出");
  }
  if (text_rotated > 0) {
    warnings.push_back(decimal(text_rotated) +
                       " 个含文本的旋转页按未旋转版面输出（Word 正文无法旋转）");
  }
  if (failed_images > 0) {
    warnings.push_back(decimal(failed_images) +
                       " 张图片使用了未实现的编码（CCITT/JBIG2/JPX 等），已跳过");
  }
  if (warnings.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& warning : warnings) {
    if (!joined.empty()) joined += "；";
    joined += warning;
  }
  joined += "。";
  return joined;
}

WordFurniture collect_furniture(std::span<const PageLayout> pages, std::span<const double> heights,
                                const WordOptions& options) {
  WordFurniture furniture;
  // With removal off the text set stays empty and the page-number flag false, which
  // is_furniture_line reads as nothing to remove.
  if (options.remove_marginalia) {
    furniture.header_footer_texts = collect_header_footer_texts(pages, heights);
    furniture.page_numbers = pages_have_page_numbers(pages);
  }
  if (options.flowing) furniture.repeated_line_texts = collect_repeated_line_texts(pages);
  // Gathered whatever the options say, so the count of removed lines can be above zero even when
  // furniture removal is off.
  furniture.repeated_runs = collect_repeated_runs(pages);
  return furniture;
}

} // namespace

std::uint64_t count_table_characters(std::span<const Table> tables, std::uint64_t start) {
  for (const Table& table : tables) {
    for (const TableCell& cell : table.cells)
      start += non_white_space_count(cell.text);
  }
  return start;
}

// Testing the centre lets a line stick out of the table at one end and still belong to it. With a
// left edge at 100, a centre at 98.5 is inside and one at 97.5 is not. A NaN coordinate fails the
// comparisons, so such a line stays outside.
bool line_inside_table(const TextLine& line, std::span<const Table> tables) {
  constexpr double kReach = 2;
  const double cx = (line.x0 + line.x1) / 2;
  const double cy = (line.y0 + line.y1) / 2;
  for (const Table& table : tables) {
    if (cx >= table.x0 - kReach && cx <= table.x1 + kReach && cy >= table.y0 - kReach &&
        cy <= table.y1 + kReach) {
      return true;
    }
  }
  return false;
}

bool table_looks_like_code(const Table& table) {
  if (table.rows < 3 || table.columns < 2) return false;
  // A single vertical rule is enough to keep the table.
  for (bool rule : table.column_rules) {
    if (rule) return false;
  }
  // Row texts: the texts of a row's cells in cell order, without separators.
  // Cells are grouped by one stable sort, so a grid of any size costs only its
  // cells.
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  order.reserve(table.cells.size());
  for (std::size_t i = 0; i < table.cells.size(); ++i) {
    // Cells whose row number lies beyond the table's row count take no part in the test.
    if (table.cells[i].row < table.rows) order.emplace_back(table.cells[i].row, i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // A new text starts whenever the row number changes, so rows without cells get no entry.
    // Joining without separators also finds a mark split over two cells, such as "-" followed by
    // ">".
    if (i == 0 || order[i].first != order[i - 1].first) rows.emplace_back();
    rows.back() += table.cells[order[i].second].text;
  }
  std::uint64_t with_text = 0;
  std::uint64_t code_like = 0;
  for (const std::string& text : rows) {
    if (is_blank(text)) continue;
    ++with_text;
    if (row_looks_like_code(text)) ++code_like;
  }
  // With 5 rows of text, 3 code-like rows give 6 >= 5 and the table is a listing; 2 give 4 and it
  // is not.
  return with_text > 2 && 2 * code_like >= with_text;
}

WordPageParts prepare_word_page(const PageLayout& page, double width, double height,
                                const WordFurniture& furniture, const WordOptions& options) {
  WordPageParts parts;
  // The removal counter is passed by reference, so lines emptied here and furniture lines dropped
  // below add up in the same field.
  std::vector<TextLine> stripped =
      strip_repeated_runs(page.lines, furniture.repeated_runs, parts.removed_marginal_lines);
  // Must be taken before the next statement, which in flowing mode moves the stripped lines away.
  // Table detection therefore sees lines before any split for precise layout.
  const std::vector<TextLine> detection_lines = collect_unrotated_lines(stripped);
  const std::vector<TextLine> layout_lines =
      options.flowing ? std::move(stripped) : split_lines_for_precise_layout(stripped);
  parts.column_lines = collect_unrotated_lines(layout_lines);
  // The tables must be known before the loop below, which leaves out lines that fall inside them.
  parts.tables = page_tables(page, detection_lines, width, height, options);

  for (const TextLine& line : layout_lines) {
    // The order of the tests matters. Furniture goes first, so a rotated page number is removed as
    // well; rotation comes before the table test, so a rotated line lying over a table is kept on
    // its own.
    if (is_furniture_line(line, height, furniture)) {
      ++parts.removed_marginal_lines;
    } else if (is_rotated(line)) {
      parts.rotated_lines.push_back(line);
    } else if (!line_inside_table(line, parts.tables)) {
      // A line inside a table reaches the document through the table's cells.
      parts.body_lines.push_back(line);
    }
  }
  // Rotated lines are not counted, although they do reach the builder.
  for (const TextLine& line : parts.body_lines)
    parts.characters += non_white_space_count(line.text);
  parts.characters = count_table_characters(parts.tables, parts.characters);
  return parts;
}

Result<WordConversion> build_word_document(const Document& document, const WordOptions& options,
                                           const ConvertContext& context, const OcrDocument* ocr) {
  WordConversion conversion;
  WordReport& report = conversion.report;
  WordDocument& word = conversion.document;
  report.mode = options.flowing ? "flowing" : "precise";

  // These indices run parallel to the extracted pages: entry k is the document page behind
  // pages[k]. The OCR merge and the rotation lookup below both rely on that.
  const std::vector<std::size_t> indices = selected_page_indices(document, options.pages);
  Result<std::vector<PageLayout>> extracted = extract_pages(document, indices, context);
  if (!extracted) return fail(std::move(extracted.error()));
  std::vector<PageLayout> pages = std::move(*extracted);
  report.pages = pages.size();

  if (ocr != nullptr) {
    const OcrMergeCounts merged = apply_ocr_pages(*ocr, pages, indices);
    report.ocr_pages = merged.pages;
    report.ocr_characters = merged.characters;
  }
  // Page sizes may change in these steps, so widths and heights are read only afterwards.
  downscale_large_pages(pages);
  if (ocr != nullptr) unify_page_sizes(pages);

  std::vector<double> widths, heights;
  widths.reserve(pages.size());
  heights.reserve(pages.size());
  std::uint64_t image_rotated = 0, text_rotated = 0, failed_images = 0;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const PageLayout& page = pages[k];
    widths.push_back(page.width);
    heights.push_back(page.height);
    failed_images += page.failed_images;
    const std::int32_t rotation = document.pages.at(indices.at(k)).rotation;
    if (rotation == 90 || rotation == 180 || rotation == 270) {
      // Other rotation values, 0 among them, count nowhere. A rotated page counts as an image page
      // when its layout was normalised, otherwise as a text page.
      ++(page.rotation_normalised ? image_rotated : text_rotated);
    }
  }
  report.warning = conversion_warning(image_rotated, text_rotated, failed_images);

  // Furniture and fonts are found by looking across the pages, so both must be settled before the
  // loop below starts emptying them.
  const WordFurniture furniture = collect_furniture(pages, heights, options);
  FontChoice fonts = choose_embedded_fonts(pages);
  // Only the font list moves into the document; the families stay behind in the local variable for
  // the page builders.
  word.fonts = std::move(fonts.fonts);

  for (std::size_t k = 0; k < pages.size(); ++k) {
    if (Result<void> cancelled = check_cancelled(context); !cancelled) {
      return fail(std::move(cancelled.error()));
    }
    const PageLayout& page = pages[k];
    const double width = widths[k];
    const double height = heights[k];
    const WordPageParts parts = prepare_word_page(page, width, height, furniture, options);
    const std::span<const PlacedImage> images = options.include_images
                                                    ? std::span<const PlacedImage>(page.images)
                                                    : std::span<const PlacedImage>();

    WordSection& section = add_section(word, width, height);
    std::uint64_t placed = 0;
    // A flowing conversion can still place single pages precisely. The flag passed to the precise
    // builder is then false, which tells such a page from one in a precise conversion.
    if (options.flowing && !needs_precise_placement(parts, page, width, height)) {
      placed = build_flowing_page(section, parts.body_lines, parts.rotated_lines, images,
                                  parts.tables, page.paths, furniture.repeated_line_texts, width,
                                  height, fonts.families);
    } else {
      placed =
          build_precise_page(section, parts.body_lines, parts.rotated_lines, images, page.paths,
                             parts.tables, width, height, !options.flowing, fonts.families);
    }
    report.removed_marginal_lines += parts.removed_marginal_lines;
    report.characters += parts.characters;
    report.tables += parts.tables.size();
    report.images += placed;
    // The section holds what the page gave; its pictures and paths can go.
    pages[k] = PageLayout{};
  }
  return conversion;
}

Result<WordReport> convert_word(const Document& document, const std::string& output_path,
                                const WordOptions& options, const ConvertContext& context,
                                const OcrDocument* ocr) {
  Result<WordConversion> conversion = build_word_document(document, options, context, ocr);
  if (!conversion) return fail(std::move(conversion.error()));
  if (Result<void> cancelled = check_cancelled(context); !cancelled) {
    return fail(std::move(cancelled.error()));
  }
  // The model is complete here, so a failed write loses no partial state; the error carries the
  // path and the system's text.
  if (auto written = write_docx_package(output_path, conversion->document); !written) {
    return fail(Error::io(output_path + ": " + os_error_description(written.error())));
  }
  return std::move(conversion->report);
}

} // namespace tolvex
