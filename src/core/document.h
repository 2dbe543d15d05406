// A document as every export opens it: the file, its pages in document order
// and its summary; also the page content and the reduced summary of the probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/geometry.h"
#include "core/cos.h"
#include "core/file.h"
#include "core/page_range.h"

namespace tolvex {

// One leaf of the page tree.
struct Page {
  Dictionary dictionary; // the page dictionary as stored (values not resolved)
  Dictionary resources;  // the page's own Resources, else the nearest ancestor's, else empty
  // The page object's number when the page was reached through a reference.
  std::optional<std::uint32_t> object_number;
  std::uint64_t index = 0; // position in Document::pages
  // The MediaBox of the page or an ancestor, corners normalised; [0 0 612 792]
  // by default.
  Box media_box{0, 0, 612, 792};
  // The nearest usable CropBox of the page or an ancestor, normalised; none
  // without one. Copies of the page carry it like the media box.
  std::optional<Box> crop_box;
  std::int32_t rotation = 0; // the effective Rotate reduced into 0..359
};

struct DocumentSummary {
  std::string path;
  std::string version;
  // The document information texts; "" when absent or not a string.
  std::string title, author, subject, keywords, creator, producer, creation_date, mod_date;
  std::uint64_t page_count = 0;
  bool encrypted = false;
  bool linearized = false;
};

struct Document {
  std::string path;
  PdfFile file;
  std::vector<Page> pages;
  DocumentSummary summary;

  // Opens the file (Error of PdfFile::load), lists its pages, reads its summary.
  static Result<Document> open(const std::string& path,
                               std::optional<std::string_view> password = std::nullopt);
};

// What the summary probe reports.
struct ProbeSummary {
  std::string path;
  std::string version;
  std::string title;
  std::string author;
  std::string producer;
  std::uint64_t page_count = 0;
  bool encrypted = false;
  bool linearized = false;

  static ProbeSummary from_document(const Document& document);
};

// Opens the document as Document::open does and reduces its summary.
Result<ProbeSummary> load_probe_summary(const std::string& path,
                                        std::optional<std::string_view> password = std::nullopt);

// The leaves of the page tree in document order; never fails (a broken tree gives
// fewer or no pages). Nodes more than 64 levels below the root are ignored, and
// a node reached twice is taken once.
std::vector<Page> collect_pages(const PdfFile& file);

DocumentSummary document_summary(const PdfFile& file, std::uint64_t page_count,
                                 const std::string& path);

// The decoded content of a page: one stream as it decodes, or the streams of an
// array each followed by LF. Empty when there is nothing to read. The content
// never grows past `limit`: a stream of an array that would take it there adds
// only its LF, as one that fails to decode does.
Bytes page_content(const Page& page, const PdfFile& file,
                   std::size_t limit = kMaxDecodedStreamSize);

} // namespace tolvex
