// Byte buffers and the few file-system operations the library performs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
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

// Big-endian unsigned numbers starting at `at`. The caller has checked that the
// bytes lie within `data`.
inline std::uint16_t read_be16(ByteView data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}
inline std::uint32_t read_be32(ByteView data, std::size_t at) {
  return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
         std::uint32_t{data[at + 2]} << 8 | data[at + 3];
}
// A big-endian number of `width` bytes; of a number wider than eight bytes only
// the last eight count.
inline std::uint64_t read_be(ByteView data, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = value << 8 | data[at + i];
  return value;
}

// Reads a whole regular file of at most `max_size` bytes into memory, in one
// piece once its size is known. A path that names a directory, a device, a FIFO
// or a socket fails at once (it is opened without waiting for a writer and never
// read), and so does a file larger than `max_size`, before any byte is read. The
// failure is a message: the system's description of the error, "PATH is a FIFO,
// not a regular file" (a directory, a character device, a block device, a
// socket) or "PATH holds N bytes, more than the limit of L".
std::expected<Bytes, std::string> read_regular_file(const std::string& path,
                                                    std::uint64_t max_size);
// The same without a size limit.
std::expected<Bytes, std::string> read_whole_file(const std::string& path);

// Whether two paths name the same existing file (the same device and inode), as
// links and other spellings of one path do. False when either cannot be found.
bool same_file(const std::string& a, const std::string& b);

// Writes `data` to a temporary file in the target's folder and renames it over
// `path` once complete, so a failed write never destroys an existing file. With
// `create_parents`, missing parent folders are created first.
std::expected<void, std::error_code> write_file_atomically(const std::string& path, ByteView data,
                                                           bool create_parents);

// A file written piece by piece into a temporary file beside its target and
// renamed over the target by `commit`, so a failed or abandoned write never
// destroys an existing file. Destroying the writer before `commit` succeeded
// removes the temporary file.
class AtomicFileWriter {
public:
  // Creates the temporary file; with `create_parents`, missing parent folders
  // of `path` are created first (an existing folder is no error).
  static std::expected<AtomicFileWriter, std::error_code> create(const std::string& path,
                                                                 bool create_parents);

  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Appends all of `data` to the temporary file.
  std::expected<void, std::error_code> write(ByteView data);
  // Closes the temporary file and renames it over the target. On failure the
  // temporary file is removed and the target is left as it was.
  std::expected<void, std::error_code> commit();

private:
  AtomicFileWriter(std::string path, std::string temp, int fd)
      : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
  void abandon();

  std::string path_;
  std::string temp_; // empty once committed or abandoned
  int fd_ = -1;
};

// The operating system's description of an error, e.g. "No such file or directory".
std::string os_error_description(const std::error_code& error);

} // namespace tolvex
