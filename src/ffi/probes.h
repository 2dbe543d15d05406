// The probes that describe a document as JSON: its summary, the beginning of its
// first page's text, and per-page counts of characters and images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/document.h"
#include "ffi/json.h"
#include "layout/layout.h"

namespace tolvex {

// The characters of the first page's text that the document probe reports.
inline constexpr std::size_t kProbeTextCharacters = 500;

// The seven summary members shared by the summary probe and the document probe:
// path, version, pages, title, author, producer, is_encrypted.
JsonObject probe_summary_members(const ProbeSummary& summary);

// The texts of the page's lines in layout order joined by LF, cut after `limit`
// characters (scalar values).
std::string page_text_prefix(const PageLayout& page, std::size_t limit);

// The characters of the page's text lines that are not White_Space.
std::uint64_t page_characters(const PageLayout& page);

} // namespace tolvex
