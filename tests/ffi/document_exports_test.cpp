// Page count, the summary probe, the last error and the version, called as a host
// calls them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "library.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::TempDir;

// Checks how the exports open a document and report on it: page counts, the summary JSON, error
// texts and the version string. Inputs are small PDFs built in memory and written to a TempDir, or
// paths chosen to fail. A failing call returns -2 or NULL and leaves its message in a slot that
// each thread has for itself, which a later success does not clear. The tests therefore read the
// message on the thread that made the call, before another failure replaces it.
std::string last_error() { return TOLVEX_EXPORT(tolvex_last_error)(); }

// The summary probe's text, released again; "<null>" for a failure.
std::string summary_json(const char* path, const char* password) {
  char* json = TOLVEX_EXPORT(tolvex_probe_summary_json)(path, password);
  // The message is left for the caller to read, since the failure tests compare it separately.
  if (json == nullptr) return "<null>";
  std::string text = json;
  TOLVEX_EXPORT(tolvex_string_free)(json);
  return text;
}

// The smallest page tree that can be counted: object 1 is the catalog, object 2 the tree, and
// objects 3 to 5 are pages without content. /Count has to agree with the number of /Kids.
Bytes three_pages() {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (std::uint32_t n = 3; n <= 5; ++n)
    pdf.object(n, "<< /Type /Page /Parent 2 0 R >>");
  pdf.finish("/Root 1 0 R");
  return pdf.bytes();
}

TEST(DocumentExports, ArgumentAndOpeningFailures) {
  TempDir dir;
  const std::string good = dir.write("good.pdf", three_pages());
  // This file has a header but no objects, so it passes the checks on the path and fails only when
  // the catalog is looked for.
  const std::string bare = dir.write("bare.pdf", to_bytes("%PDF-1.7\nnothing here\n"));
  const std::string missing = dir.file("missing.pdf");
  // The byte counts in the UTF-8 errors follow how far a sequence got. In "\xE2\x82x" the first
  // two bytes begin a three-byte sequence that the x breaks off, so 2 bytes from index 0 are
  // invalid. In "abc\xC3" the text ends inside a sequence, so it is called incomplete from index 3
  // and not invalid.
  struct Case {
    const char* path;
    const char* password;
    std::string error;
  } cases[] = {
      {nullptr, nullptr, "null string argument"},
      {"ab\xFF", nullptr, "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xE2\x82x", nullptr, "invalid utf-8 sequence of 2 bytes from index 0"},
      {"abc\xC3", nullptr, "incomplete utf-8 byte sequence from index 3"},
      // The path is checked before the password, the password before the file.
      {"ab\xFF", "\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {missing.c_str(), "pass\xF0\x9F", "incomplete utf-8 byte sequence from index 4"},
      {missing.c_str(), nullptr, "io error: PDF file not found: " + missing},
      {bare.c_str(), "", "parse error: Could not locate the document catalog in " + bare + "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(c.path, c.password), -2) << c.error;
    EXPECT_EQ(last_error(), c.error);
    // Succeeding in between leaves the text as it was.
    ASSERT_EQ(TOLVEX_EXPORT(tolvex_page_count)(good.c_str(), nullptr), 3);
    EXPECT_EQ(summary_json(c.path, c.password), "<null>") << c.error;
    EXPECT_EQ(last_error(), c.error);
  }
}

// Only regular files open: a device, a FIFO without a writer (which would block
// the call) or a directory fails at once, naming what it is.
TEST(DocumentExports, PathsThatAreNotRegularFilesFailAtOnce) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.pdf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The folder also has a name ending in .pdf, so the kind of file decides and not its name.
  const std::string folder = dir.file("folder.pdf");
  std::filesystem::create_directory(folder);
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(path.c_str(), nullptr), -2) << path;
    // The three paths differ only in kind, so whatever is neither the FIFO nor the folder is the
    // device.
    const std::string kind = path == fifo     ? "a FIFO"
                             : path == folder ? "a directory"
                                              : "a character device";
    EXPECT_EQ(last_error(), "io error: " + path + " is " + kind + ", not a regular file");
  }
}

TEST(DocumentExports, PageCountWithNullOrEmptyPassword) {
  TempDir dir;
  const std::string good = dir.write("good.pdf", three_pages());
  PdfBuilder empty_tree;
  empty_tree.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  empty_tree.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  empty_tree.finish("/Root 1 0 R");
  const std::string none = dir.write("none.pdf", empty_tree.bytes());
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(good.c_str(), nullptr), 3);
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(good.c_str(), ""), 3);
  // An empty page tree is a valid document with 0 pages, which a host can tell from the -2 of a
  // failure.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(none.c_str(), nullptr), 0);
}

TEST(DocumentExports, LastErrorBelongsToTheCallingThread) {
  TempDir dir;
  const std::string missing = dir.file("missing.pdf");
  std::string other_before;
  std::string other_after;
  const char* other_pointer = nullptr;
  std::thread other([&] {
    other_pointer = TOLVEX_EXPORT(tolvex_last_error)();
    // The text is copied while the thread still runs; after the join the pointer is only compared
    // with null and never read through, because the slot belongs to the thread.
    other_before = other_pointer;
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(nullptr, nullptr), -2);
    other_after = TOLVEX_EXPORT(tolvex_last_error)();
  });
  // The join comes before the captured strings are read, so the two threads never touch them at
  // the same time.
  other.join();
  EXPECT_NE(other_pointer, nullptr);
  EXPECT_EQ(other_before, "");
  EXPECT_EQ(other_after, "null string argument");

  // Now this thread fails first. The fresh thread must still find an empty text, and its start and
  // end must leave the message here in place.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(missing.c_str(), nullptr), -2);
  std::thread fresh([&] { other_before = TOLVEX_EXPORT(tolvex_last_error)(); });
  fresh.join();
  EXPECT_EQ(other_before, "");
  EXPECT_EQ(last_error(), "io error: PDF file not found: " + missing);
}

TEST(DocumentExports, SummaryJsonMembersAndEscapes) {
  TempDir dir;
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R >>");
  // Title: TAB, quote, backslash, U+0001, U+007F, U+0085, U+00A0, U+2028, slash.
  pdf.object(4, "<< /Title <FEFF0009 0022 005C 0001 007F 0085 00A0 2028 002F> /Author (Ann) >>");
  pdf.finish("/Root 1 0 R /Info 4 0 R");
  // The file name itself holds a backslash, quotes, an accented letter and a TAB, so the path
  // member goes through the same escaping as the title.
  const std::string path = dir.write("a\\b \"q\" \xC3\xA9\t.pdf", pdf.bytes());
  const std::string escaped_dir = dir.path(); // a plain temporary folder name
  EXPECT_EQ(summary_json(path.c_str(), nullptr),
            "{\"path\":\"" + escaped_dir +
                "/a\\\\b \\\"q\\\" \xC3\xA9\\t.pdf\",\"version\":\"1.7\",\"pages\":1,"
                "\"title\":\"\\t\\\"\\\\\\u0001\\u007f\\u0085\xC2\xA0\xE2\x80\xA8/\","
                "\"author\":\"Ann\",\"producer\":\"\",\"is_encrypted\":false}");
}

TEST(DocumentExports, VersionTextIsStatic) {
  const char* first = TOLVEX_EXPORT(tolvex_ffi_version)();
  const char* second = TOLVEX_EXPORT(tolvex_ffi_version)();
  // This compares the pointers, not the characters: both calls must hand out the same storage,
  // which is not released afterwards.
  EXPECT_EQ(first, second);
  const std::string version = first;
  // The length is 7 + 8 + 6 = 21 characters. It is asserted first because substr(15) would throw
  // on a text shorter than 15.
  ASSERT_EQ(version.size(), std::strlen("0.1.0+g12345678.dirty"));
  EXPECT_EQ(version.substr(0, 7), "0.1.0+g");
  EXPECT_EQ(version.substr(15), ".dirty");
  // Finding no other character means that the eight in the middle are lower-case hexadecimal
  // digits.
  EXPECT_EQ(version.substr(7, 8).find_first_not_of("0123456789abcdef"), std::string::npos);
  // Releasing NULL has to be accepted, so a host may free a result without testing it first.
  TOLVEX_EXPORT(tolvex_string_free)(nullptr);
}

} // namespace
} // namespace tolvex
