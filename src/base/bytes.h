// Byte buffers and the few file-system operations the library performs.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tolvex {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view as_chars(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline Bytes to_bytes(std::string_view text) {
  ByteView view = as_bytes(text);
  return {view.begin(), view.end()};
}

// Reads a whole file into memory.
std::expected<Bytes, std::error_code> read_whole_file(const std::string& path);

// Writes `data` to a temporary file in the target's folder and renames it over
// `path` once complete, so a failed write never destroys an existing file. With
// `create_parents`, missing parent folders are created first.
std::expected<void, std::error_code> write_file_atomically(const std::string& path, ByteView data,
                                                           bool create_parents);

// The operating system's description of an error, e.g. "No such file or directory".
std::string os_error_description(const std::error_code& error);

}  // namespace tolvex
