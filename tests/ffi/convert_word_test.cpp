// The Word exports called as a host calls them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "base/bytes.h"
#include "library.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"

namespace tolvex {
namespace {

using test::TempDir;

// Drives the Word conversion exports of the loaded library and compares their status codes, JSON
// reports, last errors and written packages with fixed expectations. A test fills a Call, hands it
// to word_ex or word_ocr_ex, and gets back one string from taken: either the JSON or the last
// error in a "<NULL: ...>" wrapper. That string is matched as a whole against report(), so member
// order and spacing count too. The last error is state kept inside the library, so it is read
// right after the call that failed. Outputs go to a TempDir; the input document comes from the
// fixtures folder.
std::string last_error() { return TOLVEX_EXPORT(tolvex_last_error)(); }

std::string fixture(const char* name) { return std::string(TOLVEX_FIXTURES_DIR) + "/text/" + name; }

// The text a JSON export returned, released; "<NULL: last error>" for NULL.
std::string taken(char* json) {
  // A failure is folded into the text, so a single string comparison covers success and failure
  // and a mismatch shows the library's own message.
  if (json == nullptr) return "<NULL: " + last_error() + ">";
  // The copy comes before the release, because the characters belong to the library and must not
  // be read after tolvex_string_free.
  std::string text = json;
  TOLVEX_EXPORT(tolvex_string_free)(json);
  return text;
}

// The arguments shared by the two extended exports, with defaults for a plain conversion: no
// password, mode 0, tables and images on, marginalia off, no page selection. The tests use
// designated initializers, which must follow the declaration order of the fields. The pointers are
// borrowed, so the strings behind them have to outlive the call.
struct Call {
  const char* input = nullptr;
  const char* password = nullptr;
  const char* output = nullptr;
  std::int32_t mode = 0;
  std::int32_t tables = 1;
  std::int32_t images = 1;
  std::int32_t marginalia = 0;
  const char* pages = nullptr;
  tolvex_progress_fn progress = nullptr;
  void* user = nullptr;
  tolvex_cancel_token* cancel = nullptr;
};

// Passes the fields on by position, so the order here has to match the declaration in tolvex.h;
// several neighbours share a type, and a swap would still compile.
std::string word_ex(const Call& c) {
  return taken(TOLVEX_EXPORT(tolvex_convert_word_ex)(c.input, c.password, c.output, c.mode,
                                                     c.tables, c.images, c.marginalia, c.pages,
                                                     c.progress, c.user, c.cancel));
}

// The OCR text is a separate parameter because word_ex has no place for it; the export takes it
// between the pages and the progress callback.
std::string word_ocr_ex(const Call& c, const char* ocr) {
  return taken(TOLVEX_EXPORT(tolvex_convert_word_ocr_ex)(c.input, c.password, c.output, c.mode,
                                                         c.tables, c.images, c.marginalia, c.pages,
                                                         ocr, c.progress, c.user, c.cancel));
}

// The report of pages.pdf (three pages of 41, 0 and 10 characters) written to
// `output` with `pages` pages converted.
std::string report(const std::string& output_json, int pages, std::uint64_t characters,
                   const char* mode = "precise") {
  // output_json is inserted as it is, so the caller passes it already quoted and escaped. The zero
  // counts and the null warning are fixed, which limits this helper to inputs like pages.pdf that
  // have no pictures, tables or OCR text to report.
  return "{\"output\":" + output_json + ",\"pages\":" + std::to_string(pages) + ",\"mode\":\"" +
         mode + "\",\"removed_marginal_lines\":0,\"characters\":" + std::to_string(characters) +
         ",\"images\":0,\"tables\":0,\"ocr_pages\":0,\"ocr_characters\":0,\"warning\":null}";
}

// Reads the file as a ZIP archive and looks for the main document part. An unreadable file, one
// that is no archive and one without that member give false alike; the XML inside is not examined.
bool is_package(const std::string& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return false;
  auto members = test::read_zip(*bytes);
  if (!members) return false;
  for (const test::ZipMember& member : *members) {
    if (member.name == "word/document.xml") return true;
  }
  return false;
}

TEST(ConvertWordExport, PlainExportWritesThePackage) {
  TempDir dir;
  const std::string input = fixture("pages.pdf");
  // Nothing here creates the folder "sub", so the export has to make it before it can write.
  const std::string out = dir.file("sub/plain.docx");
  for (std::int32_t mode : {0, 1, 2, -1}) {
    // Removes the package of the round before, so that is_package cannot succeed on a leftover. In
    // the first round there is nothing to remove, which is no error for filesystem::remove.
    std::filesystem::remove(out);
    ASSERT_EQ(TOLVEX_EXPORT(tolvex_convert_word)(input.c_str(), nullptr, out.c_str(), mode, 1), 0)
        << last_error();
    EXPECT_TRUE(is_package(out));
  }
  // An empty password works like a null one on this unencrypted file, and the last argument may be
  // 0 as well as 1.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_word)(input.c_str(), "", out.c_str(), 0, 0), 0);

  const std::string missing = dir.file("missing.pdf");
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_word)(missing.c_str(), nullptr, out.c_str(), 0, 1), -2);
  EXPECT_EQ(last_error(), "io error: PDF file not found: " + missing);
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_word)(input.c_str(), nullptr, nullptr, 0, 1), -2);
  EXPECT_EQ(last_error(), "null string argument");
  // The output's folder names the failure.
  EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_word)(input.c_str(), nullptr, dir.path().c_str(), 0, 1),
            -2);
  EXPECT_EQ(last_error(), "io error: " + dir.path() + ": Is a directory");
}

TEST(ConvertWordExport, ReportOfModesAndSelections) {
  TempDir dir;
  const std::string input = fixture("pages.pdf");
  const std::string out = dir.file("report.docx");
  // The temporary path is expected to hold nothing that JSON escapes, so plain quotes are enough
  // here; the escaping case comes at the end of the test.
  const std::string quoted = "\"" + out + "\"";
  Call call{.input = input.c_str(), .output = out.c_str()};
  // With no selection the three pages give 41 + 0 + 10 = 51 characters.
  EXPECT_EQ(word_ex(call), report(quoted, 3, 51));
  EXPECT_TRUE(is_package(out));
  // Only 1 selects the flowing layout; every other value the precise one.
  for (std::int32_t mode : {2, -1, 0}) {
    call.mode = mode;
    EXPECT_EQ(word_ex(call), report(quoted, 3, 51)) << mode;
  }
  call.mode = 1;
  EXPECT_EQ(word_ex(call), report(quoted, 3, 51, "flowing"));
  call.mode = 0;

  // Worked results: " 2-3 " takes the pages of 0 and 10 characters, so 2 pages and 10. "3,1,3"
  // converts page 3 twice, 10 + 41 + 10 = 61 over 3 pages. "9" lies past the end and is dropped,
  // which leaves a successful report of 0 pages, while "0" is an error. A blank selection means
  // the whole document, but a lone comma is an empty range.
  struct Selection {
    const char* text;
    std::string expected;
  } selections[] = {
      {"", report(quoted, 3, 51)},
      {" \t ", report(quoted, 3, 51)},
      {" 2-3 ", report(quoted, 2, 10)},
      {"3,1,3", report(quoted, 3, 61)},
      {"9", report(quoted, 0, 0)},
      {"0", "<NULL: parse error: Invalid page number 0 in '0' (pages are 1-based).>"},
      {",", "<NULL: parse error: Empty page range.>"},
      {"\xFF", "<NULL: invalid utf-8 sequence of 1 bytes from index 0>"},
  };
  for (const Selection& s : selections) {
    call.pages = s.text;
    EXPECT_EQ(word_ex(call), s.expected) << s.text;
    // A null OCR text makes the OCR export behave like the plain one, so both must give the same
    // string.
    EXPECT_EQ(word_ocr_ex(call, nullptr), s.expected) << s.text;
  }
  // Clears the invalid UTF-8 selection left by the last round, which would make the calls below
  // fail.
  call.pages = nullptr;

  // Flags are non-zero for yes; furniture removal finds nothing on these pages.
  call.tables = -1;
  call.images = 2;
  call.marginalia = 7;
  EXPECT_EQ(word_ex(call), report(quoted, 3, 51));

  // The output path is quoted as JSON text; non-ASCII stays as it is.
  const std::string odd = dir.file("a\"b\\c\xC3\xA9.docx");
  call.output = odd.c_str();
  EXPECT_EQ(word_ex(call), report("\"" + dir.path() + "/a\\\"b\\\\c\xC3\xA9.docx\"", 3, 51));
  // The file on disk carries the unescaped name; only the report holds the escaped form.
  EXPECT_TRUE(is_package(odd));
}

TEST(ConvertWordExport, FailuresInTheOrderTheArgumentsAreRead) {
  TempDir dir;
  const std::string input = fixture("pages.pdf");
  const std::string missing = dir.file("missing.pdf");
  const std::string out = dir.file("out.docx");
  // Where two arguments are bad at once, the expected error tells which one the export looks at
  // first. A null ocr marks a case that applies to both exports.
  struct Case {
    Call call;
    const char* ocr;
    std::string error;
  } cases[] = {
      {{.input = nullptr, .output = out.c_str()}, nullptr, "null string argument"},
      {{.input = input.c_str(), .output = nullptr}, nullptr, "null string argument"},
      {{.input = input.c_str(), .password = "\xFF", .output = out.c_str()},
       nullptr,
       "invalid utf-8 sequence of 1 bytes from index 0"},
      // The selection is read before the document opens...
      {{.input = missing.c_str(), .output = out.c_str(), .pages = "x"},
       nullptr,
       "parse error: Invalid page number in 'x'."},
      // ...the OCR text only after it opened.
      {{.input = missing.c_str(), .output = out.c_str()},
       "not json",
       "io error: PDF file not found: " + missing},
      {{.input = input.c_str(), .output = out.c_str()},
       "",
       "OCR 数据格式错误：EOF while parsing a value at line 1 column 0"},
      {{.input = input.c_str(), .output = out.c_str()},
       "\xC3",
       "incomplete utf-8 byte sequence from index 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_ocr_ex(c.call, c.ocr), "<NULL: " + c.error + ">");
    // word_ex takes no OCR text, so only the cases without one can be repeated through it.
    if (c.ocr == nullptr) {
      EXPECT_EQ(word_ex(c.call), "<NULL: " + c.error + ">");
    }
  }
  // The failing calls that named an output all named this one, so its absence shows that none of
  // them left a file behind.
  EXPECT_FALSE(std::filesystem::exists(out));

  // A readable OCR text converts.
  Call call{.input = input.c_str(), .output = out.c_str()};
  // An empty page list is valid OCR data that adds nothing, so the report equals the one without
  // OCR, ocr_pages 0 included.
  EXPECT_EQ(word_ocr_ex(call, "{\"pages\":[]}"), report("\"" + out + "\"", 3, 51));
}

// What the progress callback reaches through its user pointer. It keeps that pointer with each
// call, so the test can check that it arrives unchanged. A cancel_at of 0 never cancels here,
// because the reported counts start at 1.
struct Host {
  std::vector<std::tuple<std::uint32_t, std::uint32_t, void*>> calls;
  tolvex_cancel_token* token = nullptr;
  std::uint32_t cancel_at = 0;
};

// The cast is valid only while Call::user points to a Host. The call is recorded before the token
// is set, so the cancelling call appears in the list too.
void on_progress(std::uint32_t done, std::uint32_t total, void* user) {
  auto* host = static_cast<Host*>(user);
  host->calls.emplace_back(done, total, user);
  if (done == host->cancel_at) TOLVEX_EXPORT(tolvex_cancel_set)(host->token);
}

TEST(ConvertWordExport, ProgressAndCancellation) {
  TempDir dir;
  const std::string input = fixture("pages.pdf");
  const std::string out = dir.file("out.docx");
  Host host;
  // The token comes from the library and goes back through tolvex_cancel_free once the last call
  // that uses it has returned.
  host.token = TOLVEX_EXPORT(tolvex_cancel_new)();
  Call call{.input = input.c_str(),
            .output = out.c_str(),
            .pages = "3,1",
            .progress = on_progress,
            .user = &host,
            .cancel = host.token};
  EXPECT_EQ(word_ex(call), report("\"" + out + "\"", 2, 51));
  using Calls = std::vector<std::tuple<std::uint32_t, std::uint32_t, void*>>;
  // The total is the size of the selection, not of the document: "3,1" gives 1 of 2 and then 2 of
  // 2.
  EXPECT_EQ(host.calls, (Calls{{1, 2, &host}, {2, 2, &host}}));

  // Set by the host in the last progress call: cancelled, nothing written.
  std::filesystem::remove(out);
  // Starts the list afresh, so the size checked below counts the calls of this run alone.
  host.calls.clear();
  host.cancel_at = 2;
  EXPECT_EQ(word_ocr_ex(call, nullptr), "<NULL: cancelled>");
  EXPECT_EQ(host.calls.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(out));
  TOLVEX_EXPORT(tolvex_cancel_free)(host.token);

  // No callback (a user pointer alone is never used) and no token.
  call.progress = nullptr;
  // The token has been freed by now, so the pointer must leave the Call before it is used again.
  call.cancel = nullptr;
  host.calls.clear();
  EXPECT_EQ(word_ex(call), report("\"" + out + "\"", 2, 51));
  EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace tolvex
