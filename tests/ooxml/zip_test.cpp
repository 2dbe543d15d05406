/*
 * Checks the archive writer by writing into temporary folders and reading the files back, both at
 * fixed byte offsets and through the test reader. The first tests cover the record layout and the
 * round trip of names and data. The later ones cover the target file: it is replaced as a whole on
 * success, and after a failure it keeps its old content with no extra file beside it. Several
 * tests therefore count the entries in the folder as well as reading the archive.
 */
#include "ooxml/zip.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "support/hex.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"

namespace tolvex {
namespace {

namespace fs = std::filesystem;
using test::read_zip;
using test::TempDir;
using test::zip_u16;
using test::zip_u32;

// A file that cannot be read adds a failure and yields empty bytes, so the caller's next check
// fails too instead of using a missing value.
Bytes read_back(const fs::path& path) {
  auto bytes = read_whole_file(path.string());
  if (!bytes) ADD_FAILURE() << "cannot read " << path;
  return bytes ? *bytes : Bytes{};
}

// Counts files and folders alike, without going into subfolders. A default-constructed iterator
// marks the end.
std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Bytes that deflate cannot shrink.
Bytes noise(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  for (auto& byte : out) {
    // The unsigned arithmetic wraps by definition, so a given seed yields the same bytes on every
    // run.
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods,
    // which deflate could exploit.
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

// One expected number in a record: its offset from the start of the record, its width of 2 or 4
// bytes, and its value.
struct Field {
  std::size_t offset;
  int width;
  std::uint32_t value;
};

// Adds the record's start to each offset, so a table can use offsets within the record wherever it
// lies in the file. A width other than 2 is read as four bytes.
void expect_fields(ByteView bytes, std::size_t base, std::initializer_list<Field> fields,
                   const char* record) {
  for (const Field& f : fields) {
    std::uint32_t got =
        f.width == 2 ? zip_u16(bytes, base + f.offset) : zip_u32(bytes, base + f.offset);
    EXPECT_EQ(got, f.value) << record << " field at offset " << f.offset;
  }
}

TEST(ZipWriter, EmptyListWritesOnlyTheEndRecord) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "empty.zip";
  ASSERT_TRUE(write_zip(target.string(), {}));
  // The end record is 22 bytes long. After the 4 bytes of signature come 18 zero bytes, written as
  // 36 hex digits.
  EXPECT_EQ(test::to_hex(read_back(target)), "504b0506" + std::string(36, '0'));
}

TEST(ZipWriter, OneEntryRecordsHoldEveryField) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "one.zip";
  std::vector<ZipEntry> entries = {{"a.txt", to_bytes("abc")}};
  ASSERT_TRUE(write_zip(target.string(), entries));
  Bytes file = read_back(target);
  // The smallest possible size is checked first, so that reading the compressed size at offset 18
  // stays inside the file. The exact size then follows: 30 + 5 for the local header and name, c
  // for the data, 46 + 5 for the directory entry and 22 for the end record.
  ASSERT_GE(file.size(), 30u + 5 + 46 + 5 + 22);
  std::uint32_t c = zip_u32(file, 18);
  ASSERT_EQ(file.size(), 30 + 5 + c + 46 + 5 + 22);
  // The CRC-32 of the three bytes "abc", expected in both the local and the central record.
  const std::uint32_t crc_abc = 0x352441C2;
  // Flag 0x0800 marks the name as UTF-8 and method 8 is deflate. The date 0x0021 is month 1, day 1
  // of the first year the DOS format can hold, so the output does not depend on the clock. No flag
  // defers the sizes, so they have to be right in this header already.
  expect_fields(file, 0,
                {{0, 4, 0x04034B50},
                 {4, 2, 20},
                 {6, 2, 0x0800},
                 {8, 2, 8},
                 {10, 2, 0},
                 {12, 2, 0x0021},
                 {14, 4, crc_abc},
                 {22, 4, 3},
                 {26, 2, 5},
                 {28, 2, 0}},
                "local");
  EXPECT_EQ(as_chars(ByteView(file).subspan(30, 5)), "a.txt");
  // The directory starts after the local header, the name and the data: 30 + 5 + c.
  std::size_t central = 35 + c;
  expect_fields(file, central,
                {{0, 4, 0x02014B50},
                 {4, 2, 20},
                 {6, 2, 20},
                 {8, 2, 0x0800},
                 {10, 2, 8},
                 {12, 2, 0},
                 {14, 2, 0x0021},
                 {16, 4, crc_abc},
                 {20, 4, c},
                 {24, 4, 3},
                 {28, 2, 5},
                 {30, 2, 0},
                 {32, 2, 0},
                 {34, 2, 0},
                 {36, 2, 0},
                 {38, 4, 0},
                 {42, 4, 0}},
                "central");
  EXPECT_EQ(as_chars(ByteView(file).subspan(central + 46, 5)), "a.txt");
  // The end record follows the 46 + 5 = 51 bytes of the only directory entry. It gives that size
  // and the directory's start, 35 + c, which is how a reader finds the entries.
  expect_fields(file, central + 51,
                {{0, 4, 0x06054B50},
                 {4, 2, 0},
                 {6, 2, 0},
                 {8, 2, 1},
                 {10, 2, 1},
                 {12, 4, 46 + 5},
                 {16, 4, 35 + c},
                 {20, 2, 0}},
                "end");
  auto members = read_zip(file);
  ASSERT_TRUE(members) << members.error();
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ(as_chars(members->front().data), "abc");
}

TEST(ZipWriter, EmptyDataIsStillDeflated) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "e.zip";
  ASSERT_TRUE(write_zip(target.string(), std::vector<ZipEntry>{{"empty", {}}}));
  Bytes file = read_back(target);
  auto members = read_zip(file);
  ASSERT_TRUE(members) << members.error();
  const test::ZipMember& m = members->at(0);
  EXPECT_EQ(m.crc, 0u);
  EXPECT_EQ(m.method, 8);
  EXPECT_TRUE(m.data.empty());
  // Even an empty deflate stream takes some bytes, so the compressed size is above zero while the
  // uncompressed size is 0.
  EXPECT_GT(m.compressed_size, 0u);
  EXPECT_EQ(zip_u32(file, 22), 0u); // uncompressed size
}

TEST(ZipWriter, NonAsciiNameIsStoredAsItsUtf8Bytes) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "u.zip";
  std::string name = "word/média/宋体😀.xml";
  ASSERT_TRUE(write_zip(target.string(), std::vector<ZipEntry>{{name, to_bytes("<x />")}}));
  Bytes file = read_back(target);
  // The length field counts bytes and not characters, as size() does for a UTF-8 string.
  EXPECT_EQ(zip_u16(file, 26), name.size());
  EXPECT_EQ(as_chars(ByteView(file).subspan(30, name.size())), name);
  auto members = read_zip(file);
  ASSERT_TRUE(members) << members.error();
  EXPECT_EQ(members->at(0).name, name);
  EXPECT_EQ(members->at(0).flags, 0x0800);
}

TEST(ZipWriter, EntriesOfEverySizeRoundTripInOrder) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "many.zip";
  // Builds a long, highly repetitive document, the counterpart to the noise entries: it must
  // shrink to under a quarter of its size.
  Bytes text;
  for (int i = 0; i < 50000; ++i) {
    std::string row = "<w:p><w:r><w:t>Row " + std::to_string(i) + "</w:t></w:r></w:p>";
    text.insert(text.end(), row.begin(), row.end());
  }
  // Sizes around the write buffer, and pieces larger than it that go to the file
  // directly (noise stays as large when deflated).
  std::vector<ZipEntry> entries = {
      {"first.bin", noise(1, 1)},
      {"b", noise(8191, 2)},
      {"c/8192", noise(8192, 3)},
      {"d/8193", noise(8193, 4)},
      {"word/media/image1.png", noise(200000, 5)},
      {"empty", {}},
      {"word/document.xml", text},
  };
  ASSERT_TRUE(write_zip(target.string(), entries));
  Bytes file = read_back(target);
  auto members = read_zip(file);
  ASSERT_TRUE(members) << members.error();
  ASSERT_EQ(members->size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(members->at(i).name, entries[i].name);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both buffers; the entry's name
    // is shown instead.
    EXPECT_TRUE(members->at(i).data == entries[i].data) << entries[i].name;
  }
  // The second local record starts where the first one's data ends.
  EXPECT_EQ(members->at(1).local_offset, 30 + 9 + members->at(0).compressed_size);
  EXPECT_LT(members->back().compressed_size, text.size() / 4);
}

TEST(ZipWriter, CreatesMissingFoldersAndReplacesAnExistingFile) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "a" / "b" / "c" / "out.docx";
  // The first archive is much larger than the second. If the new bytes were only laid over the old
  // file, its tail would remain behind the small archive.
  ASSERT_TRUE(write_zip(target.string(), std::vector<ZipEntry>{{"big", noise(50000, 9)}}));
  ASSERT_TRUE(write_zip(target.string(), std::vector<ZipEntry>{{"small", to_bytes("x")}}));
  auto members = read_zip(read_back(target));
  ASSERT_TRUE(members) << members.error();
  ASSERT_EQ(members->size(), 1u);
  EXPECT_EQ(members->at(0).name, "small");
  EXPECT_EQ(files_in(target.parent_path()), 1u); // no temporary left behind

  // A path without a folder part goes to the current folder.
  auto here = fs::current_path();
  // The current folder belongs to the whole process. It is set back before the result is asserted,
  // because a failing ASSERT leaves the test at once and later tests would run in the wrong place.
  fs::current_path(folder);
  auto written = write_zip("plain.zip", std::vector<ZipEntry>{{"x", to_bytes("y")}});
  fs::current_path(here);
  ASSERT_TRUE(written);
  EXPECT_TRUE(read_zip(read_back(folder / "plain.zip")));
}

TEST(ZipWriter, FileSystemFailuresAreReturnedAndWriteNothing) {
  const TempDir dir;
  const fs::path folder = dir.path();
  // A regular file stands where the next call needs a folder, so creating the missing folders must
  // fail.
  ASSERT_TRUE(write_file_atomically((folder / "file").string(), as_bytes("plain"), false));
  std::vector<ZipEntry> entries = {{"x", to_bytes("y")}};

  // A folder cannot be created below a regular file.
  auto below_file = write_zip((folder / "file" / "sub" / "out.zip").string(), entries);
  ASSERT_FALSE(below_file);
  EXPECT_EQ(below_file.error(), std::errc::not_a_directory) << below_file.error().message();

  // An existing folder at the target stays as it was.
  fs::create_directories(folder / "dir" / "inner");
  // The target is a folder that is not empty, so a file cannot be put in its place.
  auto over_folder = write_zip((folder / "dir").string(), entries);
  ASSERT_FALSE(over_folder);
  EXPECT_TRUE(fs::is_directory(folder / "dir" / "inner"));

  // Only "file" and "dir" may be there, which shows that neither failed call left anything behind.
  EXPECT_EQ(files_in(folder), 2u);
  EXPECT_EQ(as_chars(read_back(folder / "file")), "plain");
}

TEST(ZipWriter, WriteFailingPartWayKeepsTheExistingFile) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "out.zip";
  ASSERT_TRUE(write_file_atomically(target.string(), as_bytes("previous"), false));
  // Files may grow to 64 KiB only; the archive needs about 300 KiB.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write fails with an error that write_zip can return.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Noise does not shrink, so the archive passes the 65536 byte limit part way through writing.
  auto written = write_zip(target.string(), std::vector<ZipEntry>{{"a", noise(300000, 7)}});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the signal handler are process-wide, so both are put back before the result is
  // checked.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), std::errc::file_too_large) << written.error().message();
  EXPECT_EQ(as_chars(read_back(target)), "previous");
  EXPECT_EQ(files_in(folder), 1u);
}

// The entry count and the name length are stored in two-byte fields, so larger values cannot be
// written. The old content at the target shows that the check comes before the file is touched.
TEST(ZipWriter, InputThePlainRecordsCannotHoldIsRefusedBeforeWriting) {
  const TempDir dir;
  const fs::path folder = dir.path();
  auto target = folder / "out.zip";
  ASSERT_TRUE(write_file_atomically(target.string(), as_bytes("previous"), false));
  struct Case {
    std::vector<ZipEntry> entries;
    ZipError error;
  };
  std::vector<Case> cases;
  // The entries are all empty and differ from a valid list only in their number, one above the
  // limit.
  cases.push_back({std::vector<ZipEntry>(kMaxZipEntries + 1), ZipError::TooManyEntries});
  cases.push_back(
      {{{"ok", {}}, {std::string(kMaxZipNameLength + 1, 'n'), {}}}, ZipError::NameTooLong});
  // Both cases use the same target, so its content and the folder are checked once, after the
  // loop.
  for (const Case& c : cases) {
    auto written = write_zip(target.string(), c.entries);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.error);
    EXPECT_FALSE(written.error().message().empty());
  }
  EXPECT_EQ(as_chars(read_back(target)), "previous");
  EXPECT_EQ(files_in(folder), 1u);

  // The longest name still fits.
  std::string longest(kMaxZipNameLength, 'n');
  // A name of exactly the limit must pass and come back whole, so only longer ones are refused.
  ASSERT_TRUE(write_zip(target.string(), std::vector<ZipEntry>{{longest, to_bytes("z")}}));
  auto members = read_zip(read_back(target));
  ASSERT_TRUE(members) << members.error();
  EXPECT_EQ(members->at(0).name, longest);
}

} // namespace
} // namespace tolvex
