// The Word exports: the plain one (every page, pictures, furniture kept, a
// status) and the extended ones (options, page selection, OCR results,
// progress, cancellation, a JSON report).
#include "ffi/convert_word.h"

#include <optional>
#include <string>
#include <utility>

#include "ffi/args.h"
#include "ffi/guard.h"
#include "ffi/json.h"
#include "ffi/open.h"
#include "ocr/records.h"

namespace tolvex {

// Builds the JSON returned by the extended Word exports. The counts come straight from the
// conversion's report, and the output path is the one the host passed in.
std::string word_report_json(std::string_view output, const WordReport& report) {
  JsonObject json;
  json.string("output", output)
      .number("pages", report.pages)
      .string("mode", report.mode)
      .number("removed_marginal_lines", report.removed_marginal_lines)
      .number("characters", report.characters)
      .number("images", report.images)
      .number("tables", report.tables)
      .number("ocr_pages", report.ocr_pages)
      .number("ocr_characters", report.ocr_characters);
  // Hosts find the warning member in every report, either as text or as null.
  if (report.warning) {
    json.string("warning", *report.warning);
  } else {
    json.null("warning");
  }
  return json.finish();
}

// The common body of the extended Word exports, run under the guard with the name of the calling
// export. It checks the cheap arguments first, then opens the document, reads the OCR text,
// converts and reports. The first step that fails ends the call with its error text, so this order
// decides which error a host sees when several arguments are bad.
char* convert_word_with_context(const WordExportArguments& args, const ConvertContext& context,
                                std::string_view export_name) {
  return guarded_text(export_name, [&]() -> ExportResult<std::string> {
    auto files = file_arguments(args.input, args.password, args.output);
    if (!files) return std::unexpected(std::move(files.error()));
    // Parsed before the document is opened, so a bad page selection is reported ahead of a missing
    // input.
    auto selection = page_selection_arg(args.pages);
    if (!selection) return std::unexpected(std::move(selection.error()));
    auto document = open_for_conversion(files->input, files->output, files->password);
    if (!document) return std::unexpected(std::move(document.error()));
    // The OCR text is read only once the document has opened, so a missing
    // input is reported before a bad OCR text.
    std::optional<OcrDocument> ocr;
    // Null means that no OCR results were given, and ocr stays empty. An empty string is not null,
    // so it goes to the parser like any other text.
    if (args.ocr_json != nullptr) {
      auto text = c_str_arg(args.ocr_json);
      if (!text) return std::unexpected(std::move(text.error()));
      auto parsed = parse_ocr_json(*text);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      ocr = std::move(*parsed);
    }
    WordOptions options;
    options.pages = std::move(*selection);
    // Only mode 1 selects flowing output. Every other value, including 0 and 2, leaves it off
    // without an error, unlike the flags below, where any nonzero value counts as yes.
    options.flowing = args.mode == 1;
    options.detect_tables = args.detect_tables != 0;
    options.include_images = args.include_images != 0;
    options.remove_marginalia = args.remove_marginalia != 0;
    // The OCR document is passed as a pointer to the local value, or null without one, so it has
    // to stay alive until the conversion returns.
    auto report = convert_word(*document, files->output, options, context, ocr ? &*ocr : nullptr);
    if (!report) return std::unexpected(error_to_string(report.error()));
    return word_report_json(files->output, *report);
  });
}

char* convert_word_ex_impl(const WordExportArguments& args, tolvex_progress_fn progress, void* user,
                           tolvex_cancel_token* cancel, std::string_view export_name) {
  // The sink lives on this stack frame, and the context points to it. That holds because the
  // conversion finishes before this function returns.
  HostProgressSink sink(progress, user);
  return convert_word_with_context(args, host_context(sink, cancel), export_name);
}

} // namespace tolvex

extern "C" {

// Does its own short run instead of using the shared body, since it returns a status and takes no
// page selection, OCR text, progress callback or cancel handle.
int32_t tolvex_convert_word(const char* input, const char* password, const char* output,
                            int32_t mode, int32_t detect_tables) {
  using namespace tolvex;
  return guarded_status("tolvex_convert_word", [&]() -> ExportResult<std::int32_t> {
    auto files = file_arguments(input, password, output);
    if (!files) return std::unexpected(std::move(files.error()));
    auto document = open_for_conversion(files->input, files->output, files->password);
    if (!document) return std::unexpected(std::move(document.error()));
    WordOptions options; // every page, pictures included, furniture kept
    options.flowing = mode == 1;
    options.detect_tables = detect_tables != 0;
    // No OCR argument is passed here, and the empty context carries no sink and no token.
    auto report = convert_word(*document, files->output, options, ConvertContext{});
    if (!report) return std::unexpected(error_to_string(report.error()));
    return 0;
  });
}

char* tolvex_convert_word_ex(const char* input, const char* password, const char* output,
                             int32_t mode, int32_t detect_tables, int32_t include_images,
                             int32_t remove_marginalia, const char* pages,
                             tolvex_progress_fn progress, void* user, tolvex_cancel_token* cancel) {
  // The braces fill the argument struct by position. Several neighbours are plain integers, so a
  // changed order would compile and silently swap options. The final null is the OCR text, which
  // this export does not take.
  return tolvex::convert_word_ex_impl({input, password, output, mode, detect_tables, include_images,
                                       remove_marginalia, pages, nullptr},
                                      progress, user, cancel, "tolvex_convert_word_ex");
}

char* tolvex_convert_word_ocr_ex(const char* input, const char* password, const char* output,
                                 int32_t mode, int32_t detect_tables, int32_t include_images,
                                 int32_t remove_marginalia, const char* pages, const char* ocr_json,
                                 tolvex_progress_fn progress, void* user,
                                 tolvex_cancel_token* cancel) {
  // Differs from the export above only in handing on ocr_json and its own name; with a null
  // ocr_json both run the same conversion.
  return tolvex::convert_word_ex_impl({input, password, output, mode, detect_tables, include_images,
                                       remove_marginalia, pages, ocr_json},
                                      progress, user, cancel, "tolvex_convert_word_ocr_ex");
}

} // extern "C"
