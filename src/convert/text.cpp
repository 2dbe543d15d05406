#include "convert/text.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/unicode.h"
#include "convert/extract.h"
#include "convert/marginalia.h"
#include "core/document.h"
#include "layout/bidi.h"

namespace tolvex {

namespace {

std::string_view line_ending_text(LineEnding ending) {
  switch (ending) {
  case LineEnding::Lf: return "\n";
  case LineEnding::Cr: return "\r";
  case LineEnding::Crlf: break;
  }
  return "\r\n";
}

bool in_band(const TextLine& line, double height) {
  return line.y1 <= 0.15 * height || line.y0 >= 0.85 * height;
}

} // namespace

TextBody build_text_body(std::span<const PageLayout> pages, std::span<const double> heights,
                         const TextOptions& options) {
  if (heights.size() < pages.size()) {
    throw std::invalid_argument("build_text_body: one height per page is needed");
  }
  HeaderFooterTexts band_texts;
  RepeatedRuns repeated;
  // Page numbers differ from page to page, so no band text catches them; where
  // most pages carry one, the page-number lines of the band go with the other
  // furniture. Like band texts, this needs at least three pages.
  bool drop_page_numbers = false;
  if (options.remove_marginalia) {
    band_texts = collect_header_footer_texts(pages, heights);
    repeated = collect_repeated_runs(pages);
    drop_page_numbers = pages.size() >= 3 && pages_have_page_numbers(pages);
  }
  const std::string_view eol = line_ending_text(options.line_ending);
  const std::string_view joint = options.keep_line_breaks ? eol : std::string_view(" ");

  TextBody body;
  std::string& out = body.text;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      out += eol;
      out += eol;
    }
    bool first_line = true;
    auto emit = [&](const std::string& text) {
      if (!first_line) out += joint;
      out += text;
      first_line = false;
    };
    for (const TextLine& line : pages[i].lines) {
      if ((!band_texts.empty() || drop_page_numbers) && in_band(line, heights[i]) &&
          ((drop_page_numbers && is_page_number_line(line.text)) ||
           band_texts.contains(normalize_text_key(line.text)))) {
        ++body.removed_lines;
        continue;
      }
      if (line_has_repeated_run(line, repeated)) {
        std::vector<TextRun> kept;
        RunCursor cursor{line.runs};
        while (std::optional<TextRun> run = next_run_outside_repeated(cursor, repeated)) {
          kept.push_back(std::move(*run));
        }
        std::optional<TextLine> rebuilt = build_text_line(std::move(kept));
        if (!rebuilt) {
          ++body.removed_lines;
          continue;
        }
        emit(line_text_logical_order(*rebuilt));
        continue;
      }
      emit(line_text_logical_order(line));
    }
  }
  return body;
}

std::vector<double> selected_page_heights(std::span<const std::size_t> indices,
                                          const Document& document) {
  std::vector<double> heights;
  heights.reserve(indices.size());
  for (std::size_t index : indices) {
    if (index >= document.pages.size()) continue;
    const Page& page = document.pages[index];
    const bool sideways = page.rotation == 90 || page.rotation == 270;
    heights.push_back(sideways ? page.media_box[2] - page.media_box[0]
                               : page.media_box[3] - page.media_box[1]);
  }
  return heights;
}

Result<TextReport> convert_text(const Document& document, const std::string& output_path,
                                const TextOptions& options, const ConvertContext& context) {
  const std::vector<std::size_t> indices = selected_page_indices(document, options.pages);
  Result<std::vector<PageLayout>> pages = extract_pages(document, indices, context);
  if (!pages) return fail(std::move(pages.error()));
  const std::vector<double> heights = selected_page_heights(indices, document);
  TextBody body = build_text_body(*pages, heights, options);
  const std::uint64_t page_count = pages->size();
  pages->clear();
  pages->shrink_to_fit();

  if (Result<void> cancelled = check_cancelled(context); !cancelled) {
    return fail(std::move(cancelled.error()));
  }
  if (auto written = write_file_atomically(output_path, as_bytes(body.text), false); !written) {
    return fail(Error::io(output_path + ": " + os_error_description(written.error())));
  }
  return TextReport{code_point_count(body.text), body.removed_lines, page_count};
}

} // namespace tolvex
