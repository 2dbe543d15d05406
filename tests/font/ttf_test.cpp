#include "font/ttf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixture_files.h"

namespace tolvex {
namespace {

void put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

Bytes utf16be(std::u16string_view text) {
  Bytes out;
  for (char16_t unit : text)
    put16(out, unit);
  return out;
}

struct NameRecord {
  std::uint16_t platform, encoding, language, name_id;
  Bytes text;
};

NameRecord win(std::uint16_t name_id, std::u16string_view text, std::uint16_t language = 0x0409) {
  return {3, 1, language, name_id, utf16be(text)};
}

NameRecord mac(std::uint16_t name_id, std::string_view text, std::uint16_t encoding = 0) {
  return {1, encoding, 0, name_id, to_bytes(text)};
}

// A format 0 name table with the records' strings stored in order.
Bytes name_table(const std::vector<NameRecord>& records) {
  Bytes out;
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(records.size()));
  put16(out, static_cast<std::uint32_t>(6 + 12 * records.size()));
  std::uint32_t offset = 0;
  for (const NameRecord& r : records) {
    put16(out, r.platform);
    put16(out, r.encoding);
    put16(out, r.language);
    put16(out, r.name_id);
    put16(out, static_cast<std::uint32_t>(r.text.size()));
    put16(out, offset);
    offset += static_cast<std::uint32_t>(r.text.size());
  }
  for (const NameRecord& r : records)
    out.insert(out.end(), r.text.begin(), r.text.end());
  return out;
}

Bytes os2_table(std::uint16_t fs_type) {
  Bytes out(8, 0);
  put16(out, fs_type);
  out.resize(78, 0);
  return out;
}

// A TrueType program holding the given tables in order.
Bytes sfnt(const std::vector<std::pair<std::string, Bytes>>& tables) {
  Bytes out;
  put32(out, 0x00010000);
  put16(out, static_cast<std::uint32_t>(tables.size()));
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, data] : tables) {
    for (char c : tag)
      out.push_back(static_cast<std::uint8_t>(c));
    put32(out, 0);
    put32(out, offset);
    put32(out, static_cast<std::uint32_t>(data.size()));
    offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 3) / 4 * 4, 0);
  }
  return out;
}

std::size_t directory_offset(std::size_t table_index, std::size_t field) {
  return 12 + 16 * table_index + field;
}

void set32(Bytes& data, std::size_t pos, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    data.at(pos + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

TEST(SfntNames, RealFonts) {
  struct Case {
    const char* file;
    const char* family;
    const char* subfamily;
    std::uint16_t fs_type;
  } cases[] = {
      {"sfnt/dejavu_sans.ttf", "DejaVu Sans", "Book", 0},
      {"sfnt/dejavu_serif_condensed_bold_italic.ttf", "DejaVu Serif Condensed", "Bold Italic", 0},
      // Chinese (Taiwan) records come first; the US English one is chosen.
      {"sfnt/noto_serif_cjk_tc_bold.otf", "Noto Serif CJK TC", "Bold", 0},
      // Only Macintosh records: read byte by byte as Latin-1 (8A stays U+008A).
      {"sfnt/dejavu_mac_only.ttf", "Gr\u008An", "Book", 0},
      {"sfnt/dejavu_fstype_0002.ttf", "DejaVu Sans", "Book", 0x0002},
      {"sfnt/dejavu_fstype_0200.ttf", "DejaVu Sans", "Book", 0x0200},
  };
  for (const Case& c : cases) {
    const Bytes program = testing::fixture_bytes(c.file);
    const auto names = read_sfnt_names(program);
    ASSERT_TRUE(names.has_value()) << c.file;
    EXPECT_EQ(names->family, c.family) << c.file;
    EXPECT_EQ(names->subfamily, c.subfamily) << c.file;
    EXPECT_EQ(names->fs_type, c.fs_type) << c.file;
  }
}

TEST(SfntNames, RecordChoice) {
  struct Case {
    const char* what;
    std::vector<NameRecord> records;
    std::optional<SfntNames> expected;
  } cases[] = {
      {"US English wins wherever it stands",
       {win(1, u"Deutsch", 0x0407), mac(1, "Mac"), win(1, u"English"), win(2, u"Fett", 0x0407)},
       SfntNames{"English", "Fett", 0}},
      {"any Windows language before Macintosh",
       {mac(1, "Mac"), win(1, u"Deutsch", 0x0407)},
       SfntNames{"Deutsch", "", 0}},
      {"an empty Windows family is chosen over Macintosh text, then the full name",
       {mac(1, "Mac"), win(1, u""), win(4, u"Full Name")},
       SfntNames{"Full Name", "", 0}},
      {"Unicode-platform records are never chosen", {{0, 3, 0, 1, utf16be(u"Uni")}}, std::nullopt},
      {"no family and no full name", {win(2, u"Bold")}, std::nullopt},
      {"unpaired surrogate and odd length",
       {{3, 1, 0x0409, 1, {0xD8, 0x00, 0x00, 0x41, 0x00}}},
       SfntNames{"\uFFFDA", "", 0}},
      {"Macintosh with another encoding reads UTF-8",
       {mac(1, "Caf\xC3\xA9 \xFF", 1)},
       SfntNames{"Caf\u00E9 \uFFFD", "", 0}},
  };
  for (const Case& c : cases) {
    const Bytes program = sfnt({{"name", name_table(c.records)}});
    EXPECT_EQ(read_sfnt_names(program), c.expected) << c.what;
  }
}

TEST(SfntNames, EmbeddingPermissionFromOs2) {
  const Bytes names = name_table({win(1, u"F")});
  EXPECT_EQ(read_sfnt_names(sfnt({{"name", names}}))->fs_type, 0);
  EXPECT_EQ(read_sfnt_names(sfnt({{"OS/2", os2_table(0x0208)}, {"name", names}}))->fs_type, 0x0208);
  // A later record for the same tag counts.
  EXPECT_EQ(read_sfnt_names(sfnt({{"OS/2", os2_table(4)}, {"name", names}, {"OS/2", os2_table(8)}}))
                ->fs_type,
            8);
  // An OS/2 table too short for fsType at the very end of the program gives 0;
  // one whose own length is short but whose bytes 8 and 9 lie in the program is read.
  EXPECT_EQ(read_sfnt_names(sfnt({{"name", names}, {"OS/2", Bytes(8, 0)}}))->fs_type, 0);
  Bytes short_os2 = sfnt({{"OS/2", os2_table(0x0200)}, {"name", names}});
  set32(short_os2, directory_offset(0, 12), 4);
  EXPECT_EQ(read_sfnt_names(short_os2)->fs_type, 0x0200);
}

TEST(SfntNames, MalformedProgramsGiveNothing) {
  const Bytes good =
      sfnt({{"name", name_table({win(1, u"Family"), win(2, u"Bold")})}, {"OS/2", os2_table(0)}});
  ASSERT_TRUE(read_sfnt_names(good).has_value());

  EXPECT_EQ(read_sfnt_names(Bytes(good.begin(), good.begin() + 5)), std::nullopt);
  EXPECT_EQ(read_sfnt_names({}), std::nullopt);

  Bytes too_many_tables = good;
  too_many_tables.at(4) = 0x10; // 4096 tables claimed
  EXPECT_EQ(read_sfnt_names(too_many_tables), std::nullopt);

  // The OS/2 table passes the end: nothing, although the name table is intact.
  Bytes long_table = good;
  set32(long_table, directory_offset(1, 12), static_cast<std::uint32_t>(good.size()));
  EXPECT_EQ(read_sfnt_names(long_table), std::nullopt);
  Bytes far_table = good;
  set32(far_table, directory_offset(1, 8), 0xFFFFFFF0);
  EXPECT_EQ(read_sfnt_names(far_table), std::nullopt);

  // The name table's header or records run past the end of the program.
  Bytes name_at_end = good;
  set32(name_at_end, directory_offset(0, 8), static_cast<std::uint32_t>(good.size() - 4));
  set32(name_at_end, directory_offset(0, 12), 4);
  EXPECT_EQ(read_sfnt_names(name_at_end), std::nullopt);
  Bytes many_records = good;
  const std::size_t name_offset = 12 + 16 * 2;
  many_records.at(name_offset + 2) = 0x7F;
  EXPECT_EQ(read_sfnt_names(many_records), std::nullopt);
}

TEST(SfntNames, StringPastTheEndEmptiesOnlyItsRecord) {
  Bytes program =
      sfnt({{"name", name_table({win(1, u"Family"), win(2, u"Bold"), win(4, u"Full")})}});
  const std::size_t records = 12 + 16 + 6;
  // Record 1 (the subfamily): string offset far beyond the program.
  program.at(records + 12 + 10) = 0xFF;
  program.at(records + 12 + 11) = 0xF0;
  auto names = read_sfnt_names(program);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->family, "Family");
  EXPECT_EQ(names->subfamily, "");
  // The same for the family record: the full name takes its place.
  program.at(records + 10) = 0xFF;
  names = read_sfnt_names(program);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->family, "Full");
}

TEST(SfntNames, ManyRecordsOnOneLongStringStayCheap) {
  // 65535 records whose strings all cover the same 64 KiB (the record list
  // itself): decoding every record would take gigabytes; only the chosen one is.
  const std::uint32_t count = 65535;
  Bytes table;
  put16(table, 0);
  put16(table, count);
  put16(table, 0); // string storage at the start of the table
  for (std::uint32_t i = 0; i < count; ++i) {
    put16(table, 3);
    put16(table, 1);
    put16(table, 0x0409);
    put16(table, i == count - 1 ? 1 : 7);
    put16(table, 0xFFFF);
    put16(table, 0);
  }
  const auto names = read_sfnt_names(sfnt({{"name", table}}));
  ASSERT_TRUE(names);
  EXPECT_FALSE(names->family.empty());
  EXPECT_LE(names->family.size(), 3u * 0xFFFF / 2);
}

} // namespace
} // namespace tolvex
