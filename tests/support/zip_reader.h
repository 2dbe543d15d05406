// A strict reader of the ZIP archives the package writers produce, for tests:
// local records from offset 0 one after the other, then the central directory,
// then the end record and nothing else; every central record agreeing with its
// local record, and every entry's raw deflate data inflating to exactly its
// stated size and CRC-32.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace tolvex::test {

struct ZipMember {
  std::string name;
  Bytes data; // inflated
  std::uint16_t version_needed = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t local_offset = 0;
};

// The members in central directory order, or what is wrong with the archive.
std::expected<std::vector<ZipMember>, std::string> read_zip(ByteView archive);

// The inflated bytes of the member `name` as text, or what went wrong (a broken
// archive, "no member <name>").
std::string zip_member_text(ByteView archive, const std::string& name);
// The same for the archive in the file at `path` ("cannot read <path>").
std::string zip_file_member_text(const std::string& path, const std::string& name);

// Little-endian fields at an offset of a buffer (throws when out of range).
std::uint16_t zip_u16(ByteView bytes, std::size_t offset);
std::uint32_t zip_u32(ByteView bytes, std::size_t offset);

} // namespace tolvex::test
