/*
 * Parses an archive backwards from its fixed-size end record, which gives the position of the
 * central directory, then walks the directory and checks each entry's local record and data in the
 * same pass. Two cursors run through the loop, one over the central records and one over the local
 * area, and both must land exactly on their boundaries when it ends. Failures in the archive come
 * back as the error string of the expected value. The text helpers flatten that further, returning
 * content and error message through the same string.
 */
#include "zip_reader.h"

#include <zlib.h>

#include <climits>
#include <stdexcept>

namespace tolvex::test {

namespace {

// Converts to an expected of any value type with a string error, so inflate_raw and read_zip can
// both return it directly.
std::unexpected<std::string> bad(std::string what) { return std::unexpected(std::move(what)); }

// Inflates one raw deflate stream that must fill exactly `size` bytes and end
// exactly at the end of `compressed`.
std::expected<Bytes, std::string> inflate_raw(ByteView compressed, std::uint32_t size) {
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or checksum around the data.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return bad("inflateInit2 failed");
  // Widening before the addition keeps the largest 32-bit size from wrapping to 0 where size_t is
  // 64 bits. With a stated size of 10, a stream of 11 bytes fills the buffer and fails the size
  // comparison; a longer one never reaches Z_STREAM_END.
  Bytes out(static_cast<std::size_t>(size) + 1); // one spare byte shows overlong data
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&stream, Z_FINISH);
  std::size_t produced = out.size() - stream.avail_out;
  std::size_t left = stream.avail_in;
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) return bad("deflate data does not end properly");
  if (left != 0) return bad("bytes after the end of the deflate data");
  if (produced != size) return bad("inflated size differs from the stated size");
  out.resize(produced);
  return out;
}

} // namespace

std::uint16_t zip_u16(ByteView bytes, std::size_t offset) {
  // The offset is compared first because the unsigned subtraction would wrap for an offset past
  // the end.
  if (offset > bytes.size() || bytes.size() - offset < 2) throw std::out_of_range("zip_u16");
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t zip_u32(ByteView bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) throw std::out_of_range("zip_u32");
  // Each byte is widened before its shift so that the top one is not moved into the sign bit of an
  // int.
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::expected<std::vector<ZipMember>, std::string> read_zip(ByteView archive) {
  // Must precede the subtraction below, which would wrap on a shorter input.
  if (archive.size() < 22) return bad("shorter than an end record");
  std::size_t end = archive.size() - 22;
  if (zip_u32(archive, end) != 0x06054B50) return bad("no end record at the end");
  if (zip_u16(archive, end + 4) != 0 || zip_u16(archive, end + 6) != 0)
    return bad("disk numbers are not 0");
  std::uint16_t count = zip_u16(archive, end + 8);
  if (zip_u16(archive, end + 10) != count) return bad("entry counts differ");
  std::uint32_t central_size = zip_u32(archive, end + 12);
  std::uint32_t central_offset = zip_u32(archive, end + 16);
  if (zip_u16(archive, end + 20) != 0) return bad("archive comment");
  // Summed in 64 bits so that two large 32-bit fields cannot wrap round to a matching value.
  // Passing also proves that central_offset is at most end, which the later bounds rely on.
  if (static_cast<std::uint64_t>(central_offset) + central_size != end)
    return bad("central directory does not end at the end record");

  std::vector<ZipMember> members;
  std::size_t pos = central_offset;
  // Where the next local record must start. With a 5-byte name and 10 compressed bytes, the first
  // entry takes 30 + 5 + 10 bytes, so the second must start at 45.
  std::size_t expected_local = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    // Covers the fixed 46 bytes, so the field reads below cannot throw; the name has its own check
    // once its length is known.
    if (pos + 46 > end) return bad("central record beyond the directory");
    if (zip_u32(archive, pos) != 0x02014B50) return bad("bad central signature");
    ZipMember member;
    std::uint16_t made_by = zip_u16(archive, pos + 4);
    member.version_needed = zip_u16(archive, pos + 6);
    member.flags = zip_u16(archive, pos + 8);
    member.method = zip_u16(archive, pos + 10);
    member.time = zip_u16(archive, pos + 12);
    member.date = zip_u16(archive, pos + 14);
    member.crc = zip_u32(archive, pos + 16);
    member.compressed_size = zip_u32(archive, pos + 20);
    std::uint32_t size = zip_u32(archive, pos + 24);
    std::uint16_t name_length = zip_u16(archive, pos + 28);
    if (made_by != 20) return bad("version made by is not 20");
    if (zip_u16(archive, pos + 30) != 0 || zip_u16(archive, pos + 32) != 0)
      return bad("central extra field or comment");
    if (zip_u16(archive, pos + 34) != 0 || zip_u16(archive, pos + 36) != 0 ||
        zip_u32(archive, pos + 38) != 0)
      return bad("disk or attributes are not 0");
    member.local_offset = zip_u32(archive, pos + 42);
    if (pos + 46 + name_length > end) return bad("central name beyond the directory");
    member.name.assign(reinterpret_cast<const char*>(archive.data() + pos + 46), name_length);
    pos += 46 + name_length;

    std::size_t local = member.local_offset;
    if (local != expected_local) return bad("local record not where the previous one ended");
    if (local + 30 > central_offset) return bad("local record beyond the local area");
    if (zip_u32(archive, local) != 0x04034B50) return bad("bad local signature");
    if (zip_u16(archive, local + 4) != member.version_needed ||
        zip_u16(archive, local + 6) != member.flags ||
        zip_u16(archive, local + 8) != member.method ||
        zip_u16(archive, local + 10) != member.time ||
        zip_u16(archive, local + 12) != member.date || zip_u32(archive, local + 14) != member.crc ||
        zip_u32(archive, local + 18) != member.compressed_size ||
        zip_u32(archive, local + 22) != size || zip_u16(archive, local + 26) != name_length)
      return bad("local and central records of " + member.name + " differ");
    if (zip_u16(archive, local + 28) != 0) return bad("local extra field");
    std::size_t data_start = local + 30 + name_length;
    // Also bounds the name, which lies before data_start, so it has to come before the name
    // comparison that reads those bytes directly.
    if (data_start + member.compressed_size > central_offset)
      return bad("entry data beyond the local area");
    if (std::string_view(reinterpret_cast<const char*>(archive.data() + local + 30), name_length) !=
        member.name)
      return bad("local and central names differ");
    if (member.method != 8) return bad("method is not deflate");
    auto data = inflate_raw(archive.subspan(data_start, member.compressed_size), size);
    if (!data) return bad(member.name + ": " + data.error());
    member.data = std::move(*data);
    uLong crc =
        crc32(crc32(0L, Z_NULL, 0), member.data.data(), static_cast<uInt>(member.data.size()));
    if (crc != member.crc) return bad(member.name + ": CRC-32 differs");
    expected_local = data_start + member.compressed_size;
    members.push_back(std::move(member));
  }
  if (pos != end) return bad("central directory holds more than its records");
  // An archive with no entries passes only if its directory offset is 0, and then yields an empty
  // vector.
  if (expected_local != central_offset)
    return bad("bytes between the local records and the directory");
  return members;
}

std::string zip_member_text(ByteView archive, const std::string& name) {
  auto members = read_zip(archive);
  if (!members) return members.error();
  for (const ZipMember& member : *members) {
    // Duplicate names are not rejected, so the first in directory order wins.
    if (member.name == name) return std::string(as_chars(member.data));
  }
  return "no member " + name;
}

std::string zip_file_member_text(const std::string& path, const std::string& name) {
  auto bytes = read_whole_file(path);
  if (!bytes) return "cannot read " + path;
  return zip_member_text(*bytes, name);
}

} // namespace tolvex::test
