// Opens the input as a PDF file the way every export does, then touches
// everything the core can reach: the pages and their content, the summary as
// the probe writes it, every object number of the cross-reference map with its
// stream data decoded, and the members of every object stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/document.h"
#include "core/file.h"
#include "core/file_state.h"
#include "ffi/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvex;
  auto file = PdfFile::from_bytes("fuzz.pdf", Bytes(data, data + size));
  if (!file) return 0;

  const std::vector<Page> pages = collect_pages(*file);
  const DocumentSummary summary = document_summary(*file, pages.size(), "fuzz.pdf");
  const std::string json = JsonObject()
                               .string("version", summary.version)
                               .string("title", summary.title)
                               .string("author", summary.author)
                               .string("producer", summary.producer)
                               .number("pages", summary.page_count)
                               .finish();
  if (json.find('\0') != std::string::npos) __builtin_trap();
  for (const Page& page : pages)
    (void)page_content(page, *file);

  std::vector<std::uint32_t> numbers;
  std::vector<std::uint32_t> containers;
  for (const auto& [number, entry] : file_state(*file).xref) {
    numbers.push_back(number);
    if (entry.kind == XrefKind::Compressed) containers.push_back(entry.stream_number);
  }
  std::sort(numbers.begin(), numbers.end());
  std::sort(containers.begin(), containers.end());
  containers.erase(std::unique(containers.begin(), containers.end()), containers.end());
  for (std::uint32_t number : numbers) {
    const Object object = load_object(*file, number);
    if (const Stream* stream = object.as_stream()) (void)decode_stream_data(*file, *stream);
  }
  for (std::uint32_t container : containers)
    (void)object_stream_members(*file, container);
  return 0;
}
