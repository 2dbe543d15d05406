// Font records shared across a whole file: a font object is built once, however
// many pages, forms and annotation appearances show text with it, so its program
// bytes and maps exist once in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/cos.h"
#include "font/limits.h"
#include "font/program.h"

namespace tolvex {

class PdfFile;

class FontRecordCache {
public:
  // The record of the font object `number`, whose dictionary is `dict`, found
  // under `resource_name`. The first request for an object builds it; a request
  // under another resource name gets a copy that shares the program and maps.
  std::shared_ptr<const Font> find_or_build(const PdfFile& file, std::uint32_t number,
                                            const Dictionary& dict, std::string_view resource_name);

  // How many distinct font objects have been built.
  std::size_t object_count() const { return objects_.size(); }

private:
  std::map<std::uint32_t, std::shared_ptr<const Font>> objects_;
  std::map<std::pair<std::uint32_t, std::string>, std::shared_ptr<const Font>, std::less<>> named_;
  std::uint64_t program_bytes_ = 0;
};

// The file's cache, made on first use.
FontRecordCache& font_records(const PdfFile& file);

} // namespace tolvex
