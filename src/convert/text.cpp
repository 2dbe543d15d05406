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

// What to drop as page furniture; empty sets drop nothing.
struct Furniture {
  HeaderFooterTexts band_texts;
  RepeatedRuns repeated;
  // Page numbers differ from page to page, so no band text catches them; where
  // most pages carry one, the page-number lines of the band go with the other
  // furniture. Like band texts, this needs at least three pages.
  bool page_numbers = false;
};

Furniture collect_furniture(std::span<const PageLayout> pages, std::span<const double> heights) {
  Furniture furniture;
  furniture.band_texts = collect_header_footer_texts(pages, heights);
  furniture.repeated = collect_repeated_runs(pages);
  furniture.page_numbers = pages.size() >= 3 && pages_have_page_numbers(pages);
  return furniture;
}

// Appends pages one at a time to the text.
class TextAssembler {
public:
  TextAssembler(const TextOptions& options, const Furniture& furniture)
      : furniture_(furniture), eol_(line_ending_text(options.line_ending)),
        joint_(options.keep_line_breaks ? eol_ : std::string_view(" ")) {}

  void add_page(const PageLayout& page, double height) {
    std::string& out = body_.text;
    if (pages_++ > 0) {
      out += eol_;
      out += eol_;
    }
    bool first_line = true;
    for (const TextLine& line : page.lines) {
      std::optional<std::string_view> text = output_text(line, height);
      if (!text) {
        ++body_.removed_lines;
        continue;
      }
      if (!first_line) out += joint_;
      out += *text;
      first_line = false;
    }
  }

  std::uint64_t pages() const { return pages_; }
  TextBody finish() && { return std::move(body_); }

private:
  // The line's text in reading order, valid until the next line; nothing when
  // the line is furniture.
  std::optional<std::string_view> output_text(const TextLine& line, double height) {
    const Furniture& f = furniture_;
    if ((!f.band_texts.empty() || f.page_numbers) && in_band(line, height) &&
        ((f.page_numbers && is_page_number_line(line.text)) ||
         f.band_texts.contains(normalize_text_key(line.text)))) {
      return std::nullopt;
    }
    if (!line_has_repeated_run(line, f.repeated)) return logical_text(line);
    std::optional<TextLine> rebuilt = line_without_repeated_runs(line, f.repeated);
    if (!rebuilt) return std::nullopt;
    reordered_ = line_text_logical_order(*rebuilt);
    return reordered_;
  }

  // A line without right-to-left text is in reading order already: its own
  // text serves without a copy.
  std::string_view logical_text(const TextLine& line) {
    if (!line_has_rtl(line)) return line.text;
    reordered_ = line_text_logical_order(line);
    return reordered_;
  }

  const Furniture& furniture_;
  std::string_view eol_;
  std::string_view joint_;
  TextBody body_;
  std::string reordered_; // the last line put into reading order
  std::uint64_t pages_ = 0;
};

} // namespace

TextBody build_text_body(std::span<const PageLayout> pages, std::span<const double> heights,
                         const TextOptions& options) {
  if (heights.size() < pages.size()) {
    throw std::invalid_argument("build_text_body: one height per page is needed");
  }
  const Furniture furniture =
      options.remove_marginalia ? collect_furniture(pages, heights) : Furniture{};
  TextAssembler assembler(options, furniture);
  for (std::size_t i = 0; i < pages.size(); ++i)
    assembler.add_page(pages[i], heights[i]);
  return std::move(assembler).finish();
}

std::vector<double> selected_page_heights(std::span<const std::size_t> indices,
                                          const Document& document) {
  std::vector<double> heights;
  heights.reserve(indices.size());
  for (std::size_t index : indices) {
    if (index >= document.pages.size()) continue;
    const Page& page = document.pages[index];
    const bool sideways = page.rotation == 90 || page.rotation == 270;
    heights.push_back(sideways ? page.media_box.width() : page.media_box.height());
  }
  return heights;
}

Result<TextReport> convert_text(const Document& document, const std::string& output_path,
                                const TextOptions& options, const ConvertContext& context) {
  const std::vector<std::size_t> indices = selected_page_indices(document, options.pages);
  const std::vector<double> heights = selected_page_heights(indices, document);
  // The text needs no pictures and no paths: images are not decoded at all,
  // paths not kept. It holds the invisible text a reader could select, such as
  // a scan's recognised text.
  InterpretOptions interpret;
  interpret.images = false;
  interpret.paths = false;
  interpret.invisible_text = true;

  TextBody body;
  std::uint64_t page_count = 0;
  if (options.remove_marginalia) {
    // Furniture is found across all pages, so they are kept until the text is built.
    Result<std::vector<PageLayout>> pages = extract_pages(document, indices, context, interpret);
    if (!pages) return fail(std::move(pages.error()));
    body = build_text_body(*pages, heights, options);
    page_count = pages->size();
  } else {
    // Otherwise each page is turned into text as soon as it is extracted.
    const Furniture none;
    TextAssembler assembler(options, none);
    Result<void> done = extract_each_page(
        document, indices, context,
        [&](PageLayout&& page) { assembler.add_page(page, heights.at(assembler.pages())); },
        interpret);
    if (!done) return fail(std::move(done.error()));
    page_count = assembler.pages();
    body = std::move(assembler).finish();
  }

  if (Result<void> cancelled = check_cancelled(context); !cancelled) {
    return fail(std::move(cancelled.error()));
  }
  if (auto written = write_file_atomically(output_path, as_bytes(body.text), false); !written) {
    return fail(Error::io(output_path + ": " + os_error_description(written.error())));
  }
  return TextReport{code_point_count(body.text), body.removed_lines, page_count};
}

} // namespace tolvex
