#include "font/font_cache.h"

#include "core/file.h"

namespace tolvex {

namespace {

std::uint64_t program_size(const Font& font) {
  std::uint64_t size = 0;
  if (font.embedded) size += font.embedded->program.get().size();
  if (font.cff && font.cff->program) size += font.cff->program->size();
  return size;
}

} // namespace

std::shared_ptr<const Font> FontRecordCache::find_or_build(const PdfFile& file,
                                                           std::uint32_t number,
                                                           const Dictionary& dict,
                                                           std::string_view resource_name) {
  auto key = std::make_pair(number, std::string(resource_name));
  if (auto found = named_.find(key); found != named_.end()) return found->second;

  std::shared_ptr<const Font> font;
  if (auto built = objects_.find(number); built != objects_.end()) {
    auto renamed = std::make_shared<Font>(*built->second);
    renamed->resource_name = key.second;
    font = std::move(renamed);
  } else {
    font = std::make_shared<const Font>(Font::from_dict(file, dict, resource_name));
    const std::uint64_t size = program_size(*font);
    if (size > kMaxCachedFontProgramBytes - program_bytes_) return font;
    program_bytes_ += size;
    objects_.emplace(number, font);
  }
  named_.emplace(std::move(key), font);
  return font;
}

FontRecordCache& font_records(const PdfFile& file) {
  if (!file.font_records) file.font_records = std::make_shared<FontRecordCache>();
  return *file.font_records;
}

} // namespace tolvex
