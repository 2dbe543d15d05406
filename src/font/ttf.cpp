#include "font/ttf.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "base/unicode.h"
#include "core/cos.h"

namespace tolvex {

namespace {

constexpr std::uint16_t kPlatformUnicode = 0;
constexpr std::uint16_t kPlatformMacintosh = 1;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kLanguageEnglishUs = 0x0409;

constexpr std::uint16_t kFamilyNameId = 1;
constexpr std::uint16_t kSubfamilyNameId = 2;
constexpr std::uint16_t kFullNameId = 4;

bool fits(ByteView data, std::uint64_t pos, std::uint64_t size) {
  return pos <= data.size() && size <= data.size() - pos;
}

// One name record. Its string is decoded only when the record is chosen, so a
// table of many records pointing at one long string costs no memory.
struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  std::optional<ByteView> string; // absent when it runs past the program
};

std::string decode_name(const NameRecord& record) {
  if (!record.string) return {};
  const ByteView bytes = *record.string;
  if (record.platform_id == kPlatformUnicode || record.platform_id == kPlatformWindows) {
    return decode_utf16be(bytes); // an odd last byte is dropped
  }
  if (record.encoding_id == 0) return latin1_to_string(bytes);
  return decode_utf8_lossy(bytes);
}

// The first record with this name ID on the Windows platform in US English, else
// on the Windows platform, else on the Macintosh platform; the record found
// decides even when its text is empty. Unicode-platform records are never chosen.
std::string pick_name_record(const std::vector<NameRecord>& records, std::uint16_t name_id) {
  const auto first = [&](auto&& matches) -> const NameRecord* {
    for (const NameRecord& record : records) {
      if (record.name_id == name_id && matches(record)) return &record;
    }
    return nullptr;
  };
  const NameRecord* chosen = first([](const NameRecord& r) {
    return r.platform_id == kPlatformWindows && r.language_id == kLanguageEnglishUs;
  });
  if (!chosen)
    chosen = first([](const NameRecord& r) { return r.platform_id == kPlatformWindows; });
  if (!chosen) {
    chosen = first([](const NameRecord& r) { return r.platform_id == kPlatformMacintosh; });
  }
  return chosen ? decode_name(*chosen) : std::string();
}

struct TableLocation {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

} // namespace

std::optional<SfntNames> read_sfnt_names(ByteView program) {
  if (program.size() < 6) return std::nullopt;
  const std::uint64_t table_count = read_be16(program, 4);
  if (!fits(program, 12, 16 * table_count)) return std::nullopt;

  std::optional<TableLocation> name_table, os2_table;
  for (std::uint64_t i = 0; i < table_count; ++i) {
    const std::uint64_t record = 12 + 16 * i;
    const TableLocation location{read_be32(program, record + 8), read_be32(program, record + 12)};
    if (!fits(program, location.offset, location.length)) return std::nullopt;
    const ByteView tag = program.subspan(record, 4);
    if (as_chars(tag) == "name") name_table = location; // a later record for a tag counts
    if (as_chars(tag) == "OS/2") os2_table = location;
  }

  SfntNames names;
  if (name_table) {
    // Bounds below are measured against the whole program, not the table's length.
    const std::uint64_t base = name_table->offset;
    if (!fits(program, base, 6)) return std::nullopt;
    const std::uint16_t record_count = read_be16(program, base + 2);
    const std::uint64_t storage = base + read_be16(program, base + 4);
    std::vector<NameRecord> records;
    records.reserve(record_count);
    for (std::uint64_t j = 0; j < record_count; ++j) {
      const std::uint64_t at = base + 6 + 12 * j;
      if (!fits(program, at, 12)) return std::nullopt;
      NameRecord& record = records.emplace_back();
      record.platform_id = read_be16(program, at);
      record.encoding_id = read_be16(program, at + 2);
      record.language_id = read_be16(program, at + 4);
      record.name_id = read_be16(program, at + 6);
      const std::uint64_t length = read_be16(program, at + 8);
      const std::uint64_t start = storage + read_be16(program, at + 10);
      if (fits(program, start, length)) record.string = program.subspan(start, length);
    }
    names.family = pick_name_record(records, kFamilyNameId);
    names.subfamily = pick_name_record(records, kSubfamilyNameId);
    if (names.family.empty()) names.family = pick_name_record(records, kFullNameId);
  }

  if (os2_table && fits(program, os2_table->offset + 8, 2)) {
    names.fs_type = read_be16(program, os2_table->offset + 8);
  }
  if (names.family.empty()) return std::nullopt;
  return names;
}

} // namespace tolvex
