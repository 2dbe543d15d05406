// The plain text export: every page, lines joined by CR LF, page furniture kept.
#include "ffi/convert_text.h"

#include "convert/text.h"
#include "ffi/args.h"
#include "ffi/guard.h"
#include "ffi/open.h"
#include "tolvex.h"

namespace tolvex {

std::int32_t convert_text_status(const char* input, const char* password, const char* output,
                                 const ConvertContext& context) {
  return guarded_status("tolvex_convert_text", [&]() -> ExportResult<std::int32_t> {
    auto args = file_arguments(input, password, output);
    if (!args) return std::unexpected(std::move(args.error()));
    auto document = open_for_conversion(args->input, args->output, args->password);
    if (!document) return std::unexpected(std::move(document.error()));
    const TextOptions options; // every page, line breaks kept, furniture kept, CR LF
    auto report = convert_text(*document, args->output, options, context);
    if (!report) return std::unexpected(error_to_string(report.error()));
    return 0;
  });
}

} // namespace tolvex

extern "C" int32_t tolvex_convert_text(const char* input, const char* password,
                                       const char* output) {
  return tolvex::convert_text_status(input, password, output, tolvex::ConvertContext{});
}
