// The document exports: page count and the summary probe.
#include <limits>

#include "ffi/args.h"
#include "ffi/guard.h"
#include "ffi/json.h"
#include "ffi/open.h"
#include "ffi/probes.h"
#include "tolvex.h"

extern "C" {

// The result is a count of zero or more, -2 when an argument or the opening fails and -3 on a
// fault, so a caller has to rule out negative values before using it as a count.
int32_t tolvex_page_count(const char* path, const char* password) {
  using namespace tolvex;
  return guarded_status("tolvex_page_count", [&]() -> ExportResult<std::int32_t> {
    auto path_text = c_str_arg(path);
    if (!path_text) return std::unexpected(std::move(path_text.error()));
    auto password_text = optional_c_str_arg(password);
    if (!password_text) return std::unexpected(std::move(password_text.error()));
    auto document = open_for_export(*path_text, *password_text);
    if (!document) return std::unexpected(std::move(document.error()));
    const std::size_t count = document->pages.size();
    // Clamped before the narrowing cast: a count above 2147483647 could otherwise come out
    // negative and read as a failure status.
    return static_cast<std::int32_t>(
        std::min<std::size_t>(count, std::numeric_limits<std::int32_t>::max()));
  });
}

char* tolvex_probe_summary_json(const char* path, const char* password) {
  using namespace tolvex;
  return guarded_text("tolvex_probe_summary_json", [&]() -> ExportResult<std::string> {
    auto path_text = c_str_arg(path);
    if (!path_text) return std::unexpected(std::move(path_text.error()));
    auto password_text = optional_c_str_arg(password);
    if (!password_text) return std::unexpected(std::move(password_text.error()));
    auto summary = load_probe_summary(*path_text, password_text->value_or(std::string()));
    // Argument errors arrive as text already, but this one is a core error and has to be turned
    // into its display text first.
    if (!summary) return std::unexpected(error_to_string(summary.error()));
    return probe_summary_members(*summary).finish();
  });
}
}
