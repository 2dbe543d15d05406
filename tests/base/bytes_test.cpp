/*
 * Exercises the file and big-endian helpers against the real file system. Tests that write use a
 * temporary directory of their own, and counting the entries of a folder shows whether a temporary
 * file stayed behind. The piecewise writer goes through create, write and commit, and its target
 * changes only at the commit. Error texts are compared in full, so rewording a message breaks
 * these tests, and the FIFO and device paths need a POSIX system.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/pdf_builder.h"

namespace tolvex {
namespace {

TEST(Bytes, AtomicWriteReplacesAndCreatesParents) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  std::string target = (folder / "a" / "b" / "out.bin").string();
  // Neither "a" nor "b" exists yet, so this call has to create both; the second can pass false
  // because they are there by then.
  ASSERT_TRUE(write_file_atomically(target, as_bytes("first"), true));
  ASSERT_TRUE(write_file_atomically(target, as_bytes("second"), false));
  auto back = read_whole_file(target);
  ASSERT_TRUE(back);
  EXPECT_EQ(as_chars(*back), "second");
  // Only the target is left behind: no temporary files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a" / "b"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Bytes, FailedWriteLeavesExistingFileAndNoTemporary) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  // Without create_parents, a missing folder fails and creates nothing.
  auto missing = write_file_atomically((folder / "nope" / "x").string(), as_bytes("x"), false);
  ASSERT_FALSE(missing);
  // The parent must not appear as a side effect of the failed call.
  EXPECT_FALSE(std::filesystem::exists(folder / "nope"));
  // Renaming over a non-empty directory fails; the directory stays as it was.
  std::filesystem::create_directories(folder / "dir" / "inner");
  auto over_dir = write_file_atomically((folder / "dir").string(), as_bytes("x"), false);
  ASSERT_FALSE(over_dir);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir" / "inner"));
  // The one entry is "dir", so neither failed write left a temporary file in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Bytes, PiecewiseWriterCommitsOnlyWhenAsked) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  std::string target = (folder / "out.bin").string();
  // The old content makes an abandoned write distinguishable from a committed one.
  ASSERT_TRUE(write_file_atomically(target, as_bytes("old"), false));
  {
    // The inner scope ends the writer's life before the target is read back, so its cleanup has
    // already run.
    auto writer = AtomicFileWriter::create(target, false);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(as_bytes("new ")));
    // Abandoned without commit: the target keeps its content, the temporary goes.
  }
  auto back = read_whole_file(target);
  ASSERT_TRUE(back);
  EXPECT_EQ(as_chars(*back), "old");
  // Only out.bin remains; a temporary file that outlived its writer would make this 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  auto writer = AtomicFileWriter::create(target, false);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write(as_bytes("new ")));
  // A second piece is appended to the first, giving "new content" after the commit.
  ASSERT_TRUE(writer->write(as_bytes("content")));
  ASSERT_TRUE(writer->commit());
  back = read_whole_file(target);
  ASSERT_TRUE(back);
  EXPECT_EQ(as_chars(*back), "new content");
  // A committed writer is finished and refuses further data.
  EXPECT_FALSE(writer->write(as_bytes("late")));
}

TEST(Bytes, ReadingMissingFileOrFolderFails) {
  // A missing file reports just the system's text, while the refusal of a folder also names the
  // path.
  EXPECT_EQ(read_whole_file("/nonexistent/tolvex/file.pdf").error(), "No such file or directory");
  EXPECT_EQ(read_whole_file("/tmp").error(), "/tmp is a directory, not a regular file");
}

// Only regular files are read: a device that never ends, a FIFO without a writer
// (which would block an open) and a socket fail at once, naming what they are.
TEST(Bytes, ReadingRefusesWhatIsNotARegularFile) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  const std::string fifo = (folder / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_whole_file(fifo).error(), fifo + " is a FIFO, not a regular file");
  EXPECT_EQ(read_whole_file("/dev/zero").error(),
            "/dev/zero is a character device, not a regular file");
  // A link is followed to what it names.
  std::filesystem::create_symlink("/dev/null", folder / "link");
  // The message names the link as the caller passed it, not the device it leads to.
  EXPECT_EQ(read_whole_file((folder / "link").string()).error(),
            (folder / "link").string() + " is a character device, not a regular file");
}

TEST(Bytes, ReadingRefusesFilesAboveTheLimitBeforeReadingThem) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  const std::string path = (folder / "f.bin").string();
  ASSERT_TRUE(write_file_atomically(path, as_bytes("0123456789"), false));
  // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
  EXPECT_EQ(read_regular_file(path, 10).value(), to_bytes("0123456789"));
  EXPECT_EQ(read_regular_file(path, 9).error(), path + " holds 10 bytes, more than the limit of 9");
  // A sparse file of 20 GiB claims its size without holding it.
  const std::string sparse = (folder / "sparse.pdf").string();
  { std::ofstream(sparse).put('%'); }
  // 20 << 30 is 21474836480 and the limit below, 4 << 30, is 4294967296. Neither fits in 32 bits,
  // so the operands are widened before the shift.
  std::filesystem::resize_file(sparse, std::uintmax_t{20} << 30);
  EXPECT_EQ(read_regular_file(sparse, std::uint64_t{4} << 30).error(),
            sparse + " holds 21474836480 bytes, more than the limit of 4294967296");
}

TEST(Bytes, SameFileThroughLinksAndOtherSpellings) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path();
  const std::string path = (folder / "a.pdf").string();
  ASSERT_TRUE(write_file_atomically(path, as_bytes("x"), false));
  std::filesystem::create_hard_link(path, folder / "hard.pdf");
  std::filesystem::create_symlink(path, folder / "soft.pdf");
  EXPECT_TRUE(same_file(path, path));
  // The extra "." makes the strings differ though the file is the same, so comparing the paths as
  // text would not be enough.
  EXPECT_TRUE(same_file(path, (folder / "." / "a.pdf").string()));
  EXPECT_TRUE(same_file(path, (folder / "hard.pdf").string()));
  EXPECT_TRUE(same_file(path, (folder / "soft.pdf").string()));
  // A path that names nothing is the same file as nothing, and the answer is false rather than an
  // error.
  EXPECT_FALSE(same_file(path, (folder / "missing.pdf").string()));
  // Both files hold "x", which shows that equal content does not make two files the same.
  ASSERT_TRUE(write_file_atomically((folder / "b.pdf").string(), as_bytes("x"), false));
  EXPECT_FALSE(same_file(path, (folder / "b.pdf").string()));
}

TEST(Bytes, BigEndianNumbers) {
  const Bytes data = {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  EXPECT_EQ(read_be16(data, 0), 0xFF01u);
  // Offsets count bytes: 8 selects the last two of the ten, 0x08 and 0x09.
  EXPECT_EQ(read_be16(data, 8), 0x0809u);
  EXPECT_EQ(read_be32(data, 0), 0xFF010203u);
  // A length of zero reads nothing and yields 0.
  EXPECT_EQ(read_be(data, 1, 0), 0u);
  // Three bytes from offset 1, the first being the most significant: 01, 02, 03 give 0x010203.
  EXPECT_EQ(read_be(data, 1, 3), 0x010203u);
  EXPECT_EQ(read_be(data, 0, 8), 0xFF01020304050607u);
  EXPECT_EQ(read_be(data, 0, 10), 0x0203040506070809u); // only the last eight bytes count
}

} // namespace
} // namespace tolvex
