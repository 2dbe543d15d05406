// The Excel exports: the plain one (every page, no pictures, a status code) and
// the extended one (page selection, pictures, progress, cancellation and the
// report as JSON).
#include <optional>
#include <string>
#include <vector>

#include "core/page_range.h"
#include "excel/convert_excel.h"
#include "ffi/args.h"
#include "ffi/cancel.h"
#include "ffi/guard.h"
#include "ffi/json.h"
#include "ffi/open.h"
#include "tolvex.h"

namespace tolvex {

namespace {

// Opens the document and converts it for both Excel exports. Errors from either step leave as
// plain text, so the callers can pass them straight on to their guard.
ExportResult<ExcelReport> run_excel(const FileArguments& args, const ExcelOptions& options,
                                    const ConvertContext& context) {
  auto document = open_for_conversion(args.input, args.output, args.password);
  if (!document) return std::unexpected(std::move(document.error()));
  auto report = convert_excel(*document, args.output, options, context);
  if (!report) return std::unexpected(error_to_string(report.error()));
  return std::move(*report);
}

// The report's members in the order hosts read them, the warning last.
std::string excel_report_json(const std::string& output, const ExcelReport& report) {
  JsonObject json;
  json.string("output", output)
      .number("pages", report.pages)
      .number("tables", report.tables)
      .number("cells", report.cells)
      .number("characters", report.characters)
      .number("sheets", report.sheets);
  // The warning member is written even when there is none, as null, so the set of members stays
  // the same.
  if (report.warning)
    json.string("warning", *report.warning);
  else
    json.null("warning");
  return json.finish();
}

// Maps the C flags, where any nonzero value means yes. The last one is inverted: sheet_per_page 0
// gives a single sheet, 1 gives one per page. Pictures start switched off, and only the extended
// export changes that afterwards.
ExcelOptions excel_options(std::int32_t detect_tables, std::int32_t include_text,
                           std::int32_t sheet_per_page) {
  ExcelOptions options;
  options.detect_tables = detect_tables != 0;
  options.include_text = include_text != 0;
  options.single_sheet = sheet_per_page == 0;
  options.include_images = false;
  return options;
}

} // namespace

} // namespace tolvex

extern "C" {

// The password comes before the output path. All three texts have the same type, so swapping them
// in a call would still compile.
int32_t tolvex_convert_excel(const char* input, const char* password, const char* output,
                             int32_t detect_tables, int32_t include_text, int32_t sheet_per_page) {
  using namespace tolvex;
  return guarded_status("tolvex_convert_excel", [&]() -> ExportResult<std::int32_t> {
    auto args = file_arguments(input, password, output);
    if (!args) return std::unexpected(std::move(args.error()));
    const ExcelOptions options = excel_options(detect_tables, include_text, sheet_per_page);
    // The empty context means that this export neither reports progress nor can be cancelled.
    auto report = run_excel(*args, options, ConvertContext{});
    if (!report) return std::unexpected(std::move(report.error()));
    return 0;
  });
}

char* tolvex_convert_excel_ex(const char* input, const char* password, const char* output,
                              int32_t detect_tables, int32_t include_text, int32_t sheet_per_page,
                              int32_t include_images, const char* pages,
                              tolvex_progress_fn progress, void* user,
                              tolvex_cancel_token* cancel) {
  using namespace tolvex;
  return guarded_text("tolvex_convert_excel_ex", [&]() -> ExportResult<std::string> {
    auto args = file_arguments(input, password, output);
    if (!args) return std::unexpected(std::move(args.error()));
    // The page selection is checked before the document is opened, so a malformed one fails
    // without touching the input.
    auto selection = page_selection_arg(pages);
    if (!selection) return std::unexpected(std::move(selection.error()));
    ExcelOptions options = excel_options(detect_tables, include_text, sheet_per_page);
    // These two settings are the ones the shared options do not cover. An absent selection stands
    // for every page.
    options.include_images = include_images != 0;
    options.pages = std::move(*selection);
    // The context holds a pointer to this sink, so the sink must outlive the conversion; as a
    // local of the guarded body it does. A null callback is allowed and makes its reports do
    // nothing.
    HostProgressSink sink(progress, user);
    auto report = run_excel(*args, options, host_context(sink, cancel));
    if (!report) return std::unexpected(std::move(report.error()));
    // The arguments were lent to run_excel by const reference, so the output path is still intact
    // for the report.
    return excel_report_json(args->output, *report);
  });
}

} // extern "C"
