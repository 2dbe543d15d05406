/*
 * Writes a ZIP archive of deflated entries to a file. write_zip checks the limits, then compresses
 * each entry in memory and sends its local record through a small write buffer while building the
 * matching central directory record on the side. The directory and the end record follow once all
 * local records are out, because they hold offsets and sizes known just then. The buffer has to be
 * flushed before the file is committed, and an error on the way returns without reaching the
 * commit.
 */
#include "ooxml/zip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>

namespace tolvex {

namespace {

constexpr std::size_t kWriteBufferSize = 8192;

constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint16_t kVersion = 20;          // 2.0: deflate
constexpr std::uint16_t kFlagUtf8Name = 0x0800; // bit 11
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kTime = 0;      // 00:00:00
// The low five bits hold the day, the next four the month and the rest the years since 1980. With
// the fixed time above, the archive's bytes do not depend on when it is written.
constexpr std::uint16_t kDate = 0x0021; // 1980-01-01
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr int kDeflateLevel = 6;

class ZipErrorCategory final : public std::error_category {
public:
  const char* name() const noexcept override { return "zip"; }
  std::string message(int value) const override {
    switch (static_cast<ZipError>(value)) {
    case ZipError::TooManyEntries: return "Too many entries for a ZIP archive";
    case ZipError::NameTooLong: return "ZIP entry name too long";
    case ZipError::EntryTooLarge: return "ZIP entry too large";
    case ZipError::ArchiveTooLarge: return "ZIP archive too large";
    case ZipError::CompressionFailed: return "Compression failed";
    }
    // Reached by a number that matches no enumerator, which an error code can carry since it
    // stores a plain int.
    return "Unknown ZIP error";
  }
};

std::unexpected<std::error_code> failure(ZipError error) {
  return std::unexpected(make_error_code(error));
}

// ZIP numbers are little-endian, so the low byte goes first whatever the host's byte order: 0x0800
// is written as 00 08.
void put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The output file behind one fixed write buffer: small pieces are gathered, a
// piece that does not fit even an empty buffer goes to the file directly.
class BufferedOutput {
public:
  // Keeps a reference, so the file must outlive this object. There is no flush on destruction; the
  // owner calls flush itself.
  explicit BufferedOutput(AtomicFileWriter& file) : file_(file) {}

  std::expected<void, std::error_code> write(ByteView piece) {
    if (piece.empty()) return {}; // an empty directory has no data pointer to copy from
    // The comparison is strict, so the buffer never fills completely and a piece exactly as large
    // as the free room takes the path below.
    if (piece.size() < kWriteBufferSize - used_) {
      std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
      used_ += piece.size();
      return {};
    }
    // Buffered bytes go out first to keep the order of the pieces. With 5000 bytes held, a piece
    // of 4000 exceeds the room of 3192, so the 5000 are written and the 4000 are then buffered.
    if (auto flushed = flush(); !flushed) return flushed;
    // The buffer is empty now, so this call copies the piece and goes no deeper.
    if (piece.size() < kWriteBufferSize) return write(piece);
    return file_.write(piece);
  }

  std::expected<void, std::error_code> flush() {
    // The count is cleared before the write, so bytes of a failed write are not sent again by a
    // later flush.
    std::size_t used = std::exchange(used_, 0);
    return file_.write(ByteView(buffer_.data(), used));
  }

private:
  AtomicFileWriter& file_;
  std::array<std::uint8_t, kWriteBufferSize> buffer_{};
  std::size_t used_ = 0;
};

// Owns zlib's compression state and frees it on every way out of deflate_raw. Copying is disabled
// because two owners would end the same state twice.
class DeflateStream {
public:
  DeflateStream() = default;
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  ~DeflateStream() {
    if (open_) deflateEnd(&stream_);
  }
  int init() {
    // Negative window bits ask zlib for raw deflate, the form ZIP entries hold. The destructor
    // calls deflateEnd only if this succeeded.
    int rc = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    open_ = rc == Z_OK;
    return rc;
  }
  z_stream& get() { return stream_; }

private:
  z_stream stream_{};
  bool open_ = false;
};

// Raw deflate (no zlib header or trailer) of the whole of `data`, which is below
// 4 GiB. Empty data gives the short stream of one empty final block.
std::expected<Bytes, std::error_code> deflate_raw(ByteView data) {
  DeflateStream deflater;
  if (int rc = deflater.init(); rc != Z_OK) {
    if (rc == Z_MEM_ERROR)
      return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    return failure(ZipError::CompressionFailed);
  }
  z_stream& stream = deflater.get();
  // deflateBound depends on the stream's settings, so it is asked after init. It normally leaves
  // room to finish in one call; the loop below copes if it does not.
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  // zlib's field may be declared non-const, but deflate does not write to its input.
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size()) out.resize(out.size() + 65536);
    stream.next_out = out.data() + produced;
    // avail_out can be narrower than size_t, so one call is offered at most UINT_MAX bytes. The
    // amount offered is kept to work out how many were used.
    std::size_t room = std::min<std::size_t>(out.size() - produced, UINT_MAX);
    stream.avail_out = static_cast<uInt>(room);
    int rc = deflate(&stream, Z_FINISH);
    produced += room - stream.avail_out;
    if (rc == Z_STREAM_END) break;
    // With all input given and room left, deflate always progresses until the end.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && stream.avail_out == 0))
      return failure(ZipError::CompressionFailed);
  }
  // Cuts off the unused tail, as the vector's size is later recorded as the compressed size.
  out.resize(produced);
  return out;
}

std::uint32_t crc32_of(ByteView data) {
  // Starts from zlib's initial value. For empty data with a null pointer the second call returns 0
  // again, which is the CRC of no bytes.
  uLong crc = crc32(0L, Z_NULL, 0);
  return static_cast<std::uint32_t>(
      crc32(crc, data.data(), static_cast<uInt>(data.size()))); // below 4 GiB
}

} // namespace

const std::error_category& zip_error_category() {
  // Error categories compare by address, so all callers must get this one object.
  static const ZipErrorCategory category;
  return category;
}

std::error_code make_error_code(ZipError error) {
  return {static_cast<int>(error), zip_error_category()};
}

std::expected<void, std::error_code> write_zip(const std::string& path,
                                               std::span<const ZipEntry> entries) {
  // What the input alone decides is refused before the file is touched.
  if (entries.size() > kMaxZipEntries) return failure(ZipError::TooManyEntries);
  // The directory's exact size is known from the names alone, so it can be checked here and
  // reserved in one go below.
  std::size_t central_size = 0;
  for (const ZipEntry& entry : entries) {
    if (entry.name.size() > kMaxZipNameLength) return failure(ZipError::NameTooLong);
    if (entry.data.size() > kMaxZip32Value) return failure(ZipError::EntryTooLarge);
    central_size += kCentralHeaderSize + entry.name.size();
  }
  if (central_size > kMaxZip32Value) return failure(ZipError::ArchiveTooLarge);

  auto file = AtomicFileWriter::create(path, /*create_parents=*/true);
  if (!file) return std::unexpected(file.error());
  BufferedOutput out(*file);
  Bytes central;
  central.reserve(central_size);
  // Kept in 64 bits so that it can pass the 32-bit limit and be caught, not wrap round.
  std::uint64_t offset = 0; // bytes of local records written so far
  Bytes header;
  for (const ZipEntry& entry : entries) {
    auto compressed = deflate_raw(entry.data);
    if (!compressed) return std::unexpected(compressed.error());
    if (compressed->size() > kMaxZip32Value) return failure(ZipError::EntryTooLarge);
    // Checks where this entry starts, before that offset is narrowed to 32 bits for the directory.
    if (offset > kMaxZip32Value) return failure(ZipError::ArchiveTooLarge);
    // The CRC and the size field describe the original data, not the compressed bytes.
    std::uint32_t crc = crc32_of(entry.data);
    auto name_length = static_cast<std::uint16_t>(entry.name.size());
    auto compressed_size = static_cast<std::uint32_t>(compressed->size());
    auto size = static_cast<std::uint32_t>(entry.data.size());
    ByteView name = as_bytes(entry.name);

    header.clear();
    // Field order and widths are fixed by the format. The fields up to the name must add up to
    // kLocalHeaderSize, which the offset sum relies on.
    put32(header, kLocalSignature);
    put16(header, kVersion);
    put16(header, kFlagUtf8Name);
    put16(header, kMethodDeflate);
    put16(header, kTime);
    put16(header, kDate);
    put32(header, crc);
    put32(header, compressed_size);
    put32(header, size);
    put16(header, name_length);
    put16(header, 0); // extra field length
    header.insert(header.end(), name.begin(), name.end());
    if (auto written = out.write(header); !written) return written;
    if (auto written = out.write(*compressed); !written) return written;

    // Repeats the local record's values and adds where that record begins; readers find entries
    // through this directory.
    put32(central, kCentralSignature);
    put16(central, kVersion); // made by: MS-DOS attributes, version 2.0
    put16(central, kVersion);
    put16(central, kFlagUtf8Name);
    put16(central, kMethodDeflate);
    put16(central, kTime);
    put16(central, kDate);
    put32(central, crc);
    put32(central, compressed_size);
    put32(central, size);
    put16(central, name_length);
    put16(central, 0); // extra field length
    put16(central, 0); // comment length
    put16(central, 0); // disk number start
    put16(central, 0); // internal attributes
    put32(central, 0); // external attributes
    put32(central, static_cast<std::uint32_t>(offset));
    central.insert(central.end(), name.begin(), name.end());

    // Must match the bytes just written. A first entry named "a.xml" with 100 compressed bytes
    // puts the second at 30 + 5 + 100 = 135.
    offset += kLocalHeaderSize + name.size() + compressed->size();
  }
  // The check in the loop sees only where entries start, so the end of the last one is tested
  // here. This offset is also where the directory begins.
  if (offset > kMaxZip32Value) return failure(ZipError::ArchiveTooLarge);

  Bytes end;
  end.reserve(kEndRecordSize);
  put32(end, kEndSignature);
  put16(end, 0); // this disk
  put16(end, 0); // disk of the central directory
  // The count goes in twice, for this disk and for the whole archive, which are the same in a
  // single-file archive.
  put16(end, static_cast<std::uint16_t>(entries.size()));
  put16(end, static_cast<std::uint16_t>(entries.size()));
  put32(end, static_cast<std::uint32_t>(central.size()));
  put32(end, static_cast<std::uint32_t>(offset));
  put16(end, 0); // comment length
  if (auto written = out.write(central); !written) return written;
  if (auto written = out.write(end); !written) return written;
  // Up to 8191 bytes can still be in the buffer, and committing without this would lose the
  // archive's end.
  if (auto flushed = out.flush(); !flushed) return flushed;
  return file->commit();
}

} // namespace tolvex
