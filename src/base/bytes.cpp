/*
 * Reads whole regular files into memory and replaces files through a temporary sibling. Reading
 * checks the kind and size of the file before allocating, then loops until the measured size or
 * the end of the file is reached. Writing runs create, write and commit in that order, and
 * write_file_atomically chains the three for data already in memory. The writer's descriptor and
 * temporary name record what is still to be cleaned up, so a failure at any step leaves the target
 * alone and drops the temporary file.
 */
#include "base/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>

namespace tolvex {

namespace {

// Call this directly after the failing system call, since a later call may overwrite errno.
std::error_code last_os_error() { return {errno, std::system_category()}; }

// Closes the descriptor on every return path of read_regular_file. Copying is deleted because two
// owners would close the same number twice.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
};

// A name for the temporary file beside `path`, unique within this process and
// very likely across processes; creation with O_EXCL settles any clash.
std::string temporary_name(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned long> counter{0};
  char digits[64];
  std::string name = path + ".tmp-";
  // Base 36 keeps the name short: 35 becomes "z" and 36 becomes "10". A 64-bit value needs at most
  // 13 digits, so the buffer cannot run out.
  auto append = [&](unsigned long value) {
    auto result = std::to_chars(digits, digits + sizeof digits, value, 36);
    name.append(digits, result.ptr);
  };
  append(static_cast<unsigned long>(::getpid()));
  name += '-';
  // Relaxed order is enough, because only the distinctness of the values matters, not their order
  // against other memory accesses.
  append(counter.fetch_add(1, std::memory_order_relaxed));
  name += '-';
  append(attempt);
  return name;
}

const char* file_kind_text(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string decimal_text(std::uint64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

} // namespace

std::expected<Bytes, std::string> read_regular_file(const std::string& path,
                                                    std::uint64_t max_size) {
  // What the path names is looked at before it is opened at all; the open file
  // is looked at again, in case the path changed in between. Without
  // O_NONBLOCK, opening a FIFO that has no writer would wait for one forever.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    return std::unexpected(os_error_description(last_os_error()));
  }
  if (!S_ISREG(named.st_mode)) {
    return std::unexpected(path + " is " + file_kind_text(named.st_mode) + ", not a regular file");
  }
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return std::unexpected(os_error_description(last_os_error()));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return std::unexpected(os_error_description(last_os_error()));
  }
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(path + " is " + file_kind_text(info.st_mode) + ", not a regular file");
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // The second test matters where size_t is narrower than 64 bits: the cast that sizes the buffer
  // would otherwise cut the number.
  if (size > max_size || size > std::numeric_limits<std::size_t>::max()) {
    return std::unexpected(path + " holds " + decimal_text(size) +
                           " bytes, more than the limit of " + decimal_text(max_size));
  }
  // The file was sized once: bytes it gains while being read are not taken, and
  // one that shrinks gives what it still holds.
  Bytes data(static_cast<std::size_t>(size));
  std::size_t done = 0;
  // One read may return less than asked: with 10 bytes wanted and 4 delivered, the next round asks
  // for 6 at offset 4.
  while (done < data.size()) {
    const ssize_t got = ::read(fd.get(), data.data() + done, data.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_description(last_os_error()));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  data.resize(done);
  return data;
}

std::expected<Bytes, std::string> read_whole_file(const std::string& path) {
  return read_regular_file(path, std::numeric_limits<std::uint64_t>::max());
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::expected<AtomicFileWriter, std::error_code> AtomicFileWriter::create(const std::string& path,
                                                                          bool create_parents) {
  if (create_parents) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
      std::error_code error;
      std::filesystem::create_directories(parent, error);
      if (error) return std::unexpected(error);
    }
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporary_name(path, attempt);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return AtomicFileWriter(path, std::move(temp), fd);
    // Only a name clash is worth another attempt; other errors, such as a missing folder, are
    // reported at once.
    if (errno != EEXIST) return std::unexpected(last_os_error());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

// The source is left with descriptor -1 and an empty temporary name, so its destructor neither
// closes nor unlinks what the new object now owns. A plain string move would not guarantee the
// empty name.
AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : path_(std::move(other.path_)), temp_(std::exchange(other.temp_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

// Safe to repeat, as each resource is marked released. After a failed commit only the unlink
// remains to be done, and after a successful one nothing does.
void AtomicFileWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

std::expected<void, std::error_code> AtomicFileWriter::write(ByteView data) {
  if (fd_ < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t put = ::write(fd_, data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    done += static_cast<std::size_t>(put);
  }
  return {};
}

std::expected<void, std::error_code> AtomicFileWriter::commit() {
  if (fd_ < 0) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  // The descriptor is given up before closing, so that abandon cannot close the same number again
  // after it may have been reused by another thread.
  int fd = std::exchange(fd_, -1);
  // A late write error shows up when closing.
  if (::close(fd) != 0 || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    // Taken before abandon, whose unlink may change errno.
    std::error_code error = last_os_error();
    abandon();
    return std::unexpected(error);
  }
  // The temporary name no longer exists after the rename; clearing it keeps the destructor from
  // unlinking that path.
  temp_.clear();
  return {};
}

std::expected<void, std::error_code> write_file_atomically(const std::string& path, ByteView data,
                                                           bool create_parents) {
  auto writer = AtomicFileWriter::create(path, create_parents);
  if (!writer) return std::unexpected(writer.error());
  // Returning early here destroys the writer uncommitted, which removes the partial temporary
  // file.
  if (auto written = writer->write(data); !written) return written;
  return writer->commit();
}

std::string os_error_description(const std::error_code& error) { return error.message(); }

} // namespace tolvex
