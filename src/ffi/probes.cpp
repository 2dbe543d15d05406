// tolvex_probe_json and tolvex_probe_pages_json.
#include "ffi/probes.h"

#include <span>
#include <stdexcept>
#include <vector>

#include "base/unicode.h"
#include "convert/extract.h"
#include "ffi/args.h"
#include "ffi/guard.h"
#include "ffi/open.h"
#include "tolvex.h"

namespace tolvex {

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx, that is 0x80 to 0xBF.
bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Appends at most `limit` characters of `text`; returns how many it appended.
std::size_t append_characters(std::string& out, std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  std::size_t end = 0;
  // A character counts at its lead byte, and the loop stops only at the next lead byte, so a cut
  // never splits a sequence: with a limit of 1, the bytes C3 A9 61 keep C3 A9 and stop before 61.
  while (end < text.size()) {
    if (!is_continuation_byte(text[end])) {
      if (count == limit) break;
      ++count;
    }
    ++end;
  }
  out.append(text.substr(0, end));
  return count;
}

struct ProbeArguments {
  std::string path;
  std::optional<std::string> password;
};

ExportResult<ProbeArguments> probe_arguments(const char* path, const char* password) {
  // The path is checked first, so when both arguments are bad the host sees the path's error.
  auto path_text = c_str_arg(path);
  if (!path_text) return std::unexpected(std::move(path_text.error()));
  auto password_text = optional_c_str_arg(password);
  if (!password_text) return std::unexpected(std::move(password_text.error()));
  return ProbeArguments{std::move(*path_text), std::move(*password_text)};
}

} // namespace

JsonObject probe_summary_members(const ProbeSummary& summary) {
  // The object is returned unfinished so that tolvex_probe_json can append first_text before
  // closing it.
  JsonObject json;
  json.string("path", summary.path)
      .string("version", summary.version)
      .number("pages", summary.page_count)
      .string("title", summary.title)
      .string("author", summary.author)
      .string("producer", summary.producer)
      .boolean("is_encrypted", summary.encrypted);
  return json;
}

std::string page_text_prefix(const PageLayout& page, std::size_t limit) {
  std::string text;
  std::size_t left = limit;
  for (std::size_t i = 0; i < page.lines.size() && left > 0; ++i) {
    if (i > 0) {
      text.push_back('\n');
      // The line break uses up one character of the limit, and the loop condition keeps this from
      // going below zero. With a limit of 5, the lines "abc" and "def" give "abc", a line break
      // and "d".
      --left;
    }
    left -= append_characters(text, page.lines[i].text, left);
  }
  return text;
}

std::uint64_t page_characters(const PageLayout& page) {
  // Line breaks between lines are not counted here, unlike in page_text_prefix.
  std::uint64_t count = 0;
  for (const TextLine& line : page.lines)
    count += non_white_space_count(line.text);
  return count;
}

} // namespace tolvex

extern "C" {

char* tolvex_probe_json(const char* path, const char* password) {
  using namespace tolvex;
  return guarded_text("tolvex_probe_json", [&]() -> ExportResult<std::string> {
    auto args = probe_arguments(path, password);
    if (!args) return std::unexpected(std::move(args.error()));
    auto document = open_for_export(args->path, args->password);
    if (!document) return std::unexpected(std::move(document.error()));
    // Only the first page's text is reported: only that page is analysed, and
    // its pictures are not decoded.
    std::string first_text;
    // A document without pages reports an empty first_text instead of failing.
    if (!document->pages.empty()) {
      const std::size_t first = 0;
      auto pages = extract_pages(*document, std::span(&first, 1), ConvertContext{},
                                 InterpretOptions{.images = false});
      // The context carries no cancellation token, so an empty result breaks an assumption; the
      // throw makes the guard report a fault and return NULL.
      if (!pages) throw std::logic_error("no cancellation token was provided");
      first_text = page_text_prefix(pages->at(0), kProbeTextCharacters);
    }
    ProbeSummary summary = ProbeSummary::from_document(*document);
    // The reported path is the host's argument, whatever the summary held before.
    summary.path = args->path;
    return probe_summary_members(summary).string("first_text", first_text).finish();
  });
}

char* tolvex_probe_pages_json(const char* path, const char* password) {
  using namespace tolvex;
  return guarded_text("tolvex_probe_pages_json", [&]() -> ExportResult<std::string> {
    auto args = probe_arguments(path, password);
    if (!args) return std::unexpected(std::move(args.error()));
    auto document = open_for_export(args->path, args->password);
    if (!document) return std::unexpected(std::move(document.error()));
    // Each page is counted as soon as it is analysed, so a long document never
    // holds more than one page's layout at a time. Pictures are only counted:
    // they are decoded as far as telling whether they decode, never encoded.
    std::string array = "[";
    std::uint64_t number = 0;
    const std::vector<std::size_t> indices = selected_page_indices(*document, std::nullopt);
    auto done = extract_each_page(
        *document, indices, ConvertContext{},
        [&](PageLayout&& page) {
          // The counter doubles as the comma test: it is 0 at the first page, and the increment
          // below then numbers that page 1. Page numbers therefore follow the order of the
          // callbacks.
          if (number > 0) array.push_back(',');
          array += JsonObject()
                       .number("page", ++number)
                       .number("characters", page_characters(page))
                       .number("images", page.images.size())
                       .finish();
        },
        InterpretOptions{.image_bytes = false});
    if (!done) throw std::logic_error("no cancellation token was provided");
    array.push_back(']');
    // The array is JSON text already, so it goes in raw; adding it as a string would quote it.
    return JsonObject().raw("pages", array).finish();
  });
}
}
