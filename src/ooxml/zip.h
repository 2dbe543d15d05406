// The ZIP container of the Office packages: named parts written as one archive,
// every entry deflate-compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <system_error>

#include "base/bytes.h"

namespace tolvex {

// One named part of a package with its uncompressed bytes.
struct ZipEntry {
  std::string name; // stored as these UTF-8 bytes, e.g. "word/document.xml"
  Bytes data;
};

// The archive has no ZIP64 records, so its counts and sizes must fit the 16- and
// 32-bit fields of the plain records. All-ones values are kept clear as well:
// readers take them to announce ZIP64 records.
inline constexpr std::size_t kMaxZipEntries = 0xFFFF;
inline constexpr std::size_t kMaxZipNameLength = 0xFFFF;
inline constexpr std::uint64_t kMaxZip32Value = 0xFFFFFFFE;

// Failures of the archive itself (as opposed to the file system's).
enum class ZipError {
  TooManyEntries = 1,
  NameTooLong,
  EntryTooLarge,
  ArchiveTooLarge,
  CompressionFailed,
};
const std::error_category& zip_error_category();
std::error_code make_error_code(ZipError error);

// Writes `entries`, in order and under their names, as one ZIP archive at `path`:
// one pass, no data descriptors, deflate at level 6, time 00:00 of 1980-01-01.
// Missing parent folders are created. The archive goes to a temporary file beside
// the target that replaces it only when complete, so on any failure an existing
// file at `path` keeps its content. Returns the first error met: the file
// system's, or a ZipError for input the plain records cannot hold (checked before
// anything is written where the input alone decides it).
std::expected<void, std::error_code> write_zip(const std::string& path,
                                               std::span<const ZipEntry> entries);

} // namespace tolvex

template <> struct std::is_error_code_enum<tolvex::ZipError> : std::true_type {};
