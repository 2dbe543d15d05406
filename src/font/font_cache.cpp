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

  // A font without a BaseFont name is named after its resource, and its style
  // words, standard family and legacy encoding follow that name: such a record
  // is built for each name rather than copied.
  const auto built = objects_.find(number);
  const bool depends_on_name = !dict_get_name(file, dict, "BaseFont").has_value();
  std::shared_ptr<const Font> font;
  if (built != objects_.end() && !depends_on_name) {
    auto renamed = std::make_shared<Font>(*built->second);
    renamed->resource_name = key.second;
    font = std::move(renamed);
  } else {
    font = std::make_shared<const Font>(Font::from_dict(file, dict, resource_name));
    const std::uint64_t size = program_size(*font);
    if (size > kMaxCachedFontProgramBytes - program_bytes_) return font;
    program_bytes_ += size;
    if (built == objects_.end()) objects_.emplace(number, font);
  }
  named_.emplace(std::move(key), font);
  return font;
}

FontRecordCache& font_records(const PdfFile& file) { return file.extension<FontRecordCache>(); }

} // namespace tolvex
