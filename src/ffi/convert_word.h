// The Word exports' shared body, open to a host that links the library in: the
// command-line host runs it with a progress sink and a cancellation token of
// its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert/context.h"
#include "ffi/cancel.h"
#include "tolvex.h"
#include "word/convert_word.h"

namespace tolvex {

// The C arguments of the extended Word exports, as the host passed them.
struct WordExportArguments {
  const char* input = nullptr;
  const char* password = nullptr; // may be NULL
  const char* output = nullptr;
  std::int32_t mode = 0; // 1: flowing; anything else: precise
  std::int32_t detect_tables = 1;
  std::int32_t include_images = 1;
  std::int32_t remove_marginalia = 0;
  const char* pages = nullptr;    // may be NULL
  const char* ocr_json = nullptr; // may be NULL: no OCR results
};

// The report's JSON text: output, pages, mode, removed_marginal_lines,
// characters, images, tables, ocr_pages, ocr_characters, warning (null when
// there is none).
std::string word_report_json(std::string_view output, const WordReport& report);

// The body of tolvex_convert_word_ex and tolvex_convert_word_ocr_ex with the
// host's callback, user pointer and token; `export_name` names the export in
// the fault text.
char* convert_word_ex_impl(const WordExportArguments& args, tolvex_progress_fn progress, void* user,
                           tolvex_cancel_token* cancel, std::string_view export_name);

// The same with a context of the caller's: the report as a host text (released
// with tolvex_string_free), or NULL with the last error set.
char* convert_word_with_context(const WordExportArguments& args, const ConvertContext& context,
                                std::string_view export_name);

} // namespace tolvex
