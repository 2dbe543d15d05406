// tolvex_convert_text called as a host calls it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ffi/convert_text.h"
#include "library.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::TempDir;

std::string last_error() { return TOLVEX_EXPORT(tolvex_last_error)(); }

std::string fixture(const char* name) { return std::string(TOLVEX_FIXTURES_DIR) + "/text/" + name; }

TEST(ConvertTextExport, WritesCrLfTextWithoutByteOrderMark) {
  TempDir dir;
  const std::string out = dir.file("letter.txt");
  ASSERT_EQ(TOLVEX_EXPORT(tolvex_convert_text)(fixture("pages.pdf").c_str(), nullptr, out.c_str()),
            0)
      << last_error();
  auto bytes = read_whole_file(out);
  ASSERT_TRUE(bytes);
  // Pages are joined by two line ends. The second page has no text but keeps its place, which
  // gives four in a row between the first and the third. Comparing the whole content also shows
  // that nothing precedes the first letter and no line end follows the last.
  EXPECT_EQ(std::string(as_chars(*bytes)),
            "First page, first line.\r\nFirst page, second line.\r\n\r\n\r\n\r\nThird page.");
  // The empty password behaves as none.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_text)(fixture("pages.pdf").c_str(), "", out.c_str()), 0);
}

TEST(ConvertTextExport, Failures) {
  TempDir dir;
  const std::string input = fixture("pages.pdf");
  const std::string missing_input = dir.file("missing.pdf");
  const std::string out = dir.file("out.txt");
  // This export does not create the missing folder, unlike the Excel export, so writing fails.
  const std::string no_folder = dir.file("none") + "/out.txt";
  // Rows with more than one bad argument fix the order of the checks: the error must be that of
  // the first bad one. The index is a byte offset: 0xFF can never occur in UTF-8 and is invalid at
  // 2 in "in\xFF", while 0xC3 opens a two-byte sequence that the end of "out\xC3" cuts short,
  // hence "incomplete".
  struct Case {
    const char* input;
    const char* password;
    const char* output;
    std::string error;
  } cases[] = {
      {nullptr, nullptr, out.c_str(), "null string argument"},
      {input.c_str(), nullptr, nullptr, "null string argument"},
      // Input, then output, then password.
      {"in\xFF", "\xFF", nullptr, "invalid utf-8 sequence of 1 bytes from index 2"},
      {input.c_str(), "\xFF", "out\xC3", "incomplete utf-8 byte sequence from index 3"},
      {input.c_str(), "\xFF", out.c_str(), "invalid utf-8 sequence of 1 bytes from index 0"},
      {missing_input.c_str(), nullptr, out.c_str(),
       "io error: PDF file not found: " + missing_input},
      {input.c_str(), nullptr, no_folder.c_str(),
       "io error: " + no_folder + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_text)(c.input, c.password, c.output), -2) << c.error;
    EXPECT_EQ(last_error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  // The failed write must not leave the folder behind either.
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

// The export's body with a context, as the command-line host runs it: progress
// after each page, and a token set on the way stops before the next page with
// "cancelled" and writes nothing.
TEST(ConvertTextBody, ReportsProgressAndStopsWhenCancelled) {
  // Receives the counts in full width, directly from the conversion and without the 32-bit
  // callback between them.
  struct Sink final : ProgressSink {
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    CancelToken* cancel_after_first = nullptr;
    void progress(std::size_t done, std::size_t total) override {
      seen.emplace_back(done, total);
      // Set while the conversion is running; it must be the same token that the context points to,
      // or nothing stops.
      if (cancel_after_first != nullptr) cancel_after_first->cancelled.store(true);
    }
  };
  TempDir dir;
  const std::string input = fixture("pages.pdf");
  const std::string out = dir.file("out.txt");

  Sink sink;
  CancelToken token;
  // The token is passed but not yet set, so this run must finish as if there were none.
  ASSERT_EQ(convert_text_status(input.c_str(), nullptr, out.c_str(),
                                ConvertContext{.progress = &sink, .cancel = &token}),
            0);
  // The page without text is reported like the others.
  EXPECT_EQ(sink.seen, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  // Removed so that the last check can tell whether the cancelled run wrote a file.
  std::filesystem::remove(out);

  Sink stopping;
  stopping.cancel_after_first = &token;
  EXPECT_EQ(convert_text_status(input.c_str(), nullptr, out.c_str(),
                                ConvertContext{.progress = &stopping, .cancel = &token}),
            -2);
  EXPECT_EQ(std::string(tolvex_last_error()), "cancelled");
  EXPECT_EQ(stopping.seen.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A conversion never writes over its input: an output path naming the input
// file, by the same path, another spelling or a link, fails before anything is
// written, whichever conversion it is. Save accepts it: it copies first.
TEST(ConversionExports, OutputNamingTheInputFails) {
  TempDir dir;
  // Kept in full, to compare the input byte for byte after the refused conversions.
  const Bytes original = read_whole_file(fixture("pages.pdf")).value();
  const std::string input = dir.write("in.pdf", original);
  const std::string link = dir.file("link.pdf");
  std::filesystem::create_symlink(input, link);
  // Names the same file through an extra "." in the path, so comparing the two paths as strings
  // would miss it.
  const std::string respelled = dir.file(".") + "/in.pdf";
  for (const std::string& output : {input, link, respelled}) {
    // The message repeats the output path as the caller gave it, not the file it resolves to.
    const std::string expected = "io error: the output path names the input file: " + output;
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_text)(input.c_str(), nullptr, output.c_str()), -2);
    EXPECT_EQ(last_error(), expected);
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_word)(input.c_str(), nullptr, output.c_str(), 0, 1), -2);
    EXPECT_EQ(last_error(), expected);
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_excel)(input.c_str(), nullptr, output.c_str(), 1, 1, 1),
              -2);
    EXPECT_EQ(last_error(), expected);
    // The variants returning JSON must refuse as well, with null in place of -2.
    char* word = TOLVEX_EXPORT(tolvex_convert_word_ex)(input.c_str(), nullptr, output.c_str(), 0, 1,
                                                       1, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(word, nullptr);
    EXPECT_EQ(last_error(), expected);
    char* excel = TOLVEX_EXPORT(tolvex_convert_excel_ex)(
        input.c_str(), nullptr, output.c_str(), 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(excel, nullptr);
    EXPECT_EQ(last_error(), expected);
    // Checked after all five conversions for each spelling, since an output opened for writing
    // would already have emptied the input.
    EXPECT_EQ(read_whole_file(input).value(), original) << output;
  }
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_save)(input.c_str(), nullptr, input.c_str(), nullptr), 0)
      << last_error();
  // The file saved onto itself still opens and has its three pages.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_page_count)(input.c_str(), nullptr), 3);
}

} // namespace
} // namespace tolvex
