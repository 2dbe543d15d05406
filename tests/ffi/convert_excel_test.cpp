// tolvex_convert_excel and tolvex_convert_excel_ex called as a host calls them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "library.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"

namespace tolvex {
namespace {

using test::TempDir;

// Returns a copy, so the message a test holds does not change with later library calls.
std::string last_error() { return TOLVEX_EXPORT(tolvex_last_error)(); }

std::string fixture(const std::string& name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/" + name;
}

// Takes over a JSON text returned by the library.
std::string take(char* json) {
  // A failure becomes a text too, so a test can compare a report or an error message with one
  // expectation.
  if (json == nullptr) return "NULL: " + last_error();
  // Copied before the library's string is released, since json must not be read after that.
  std::string text(json);
  TOLVEX_EXPORT(tolvex_string_free)(json);
  return text;
}

struct Calls {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
  // If not null, each call sets this token, from inside the running conversion; setting it again
  // changes nothing.
  tolvex_cancel_token* cancel_after_first = nullptr;
};

void record(std::uint32_t done, std::uint32_t total, void* user) {
  auto* calls = static_cast<Calls*>(user);
  calls->seen.emplace_back(done, total);
  if (calls->cancel_after_first != nullptr)
    TOLVEX_EXPORT(tolvex_cancel_set)(calls->cancel_after_first);
}

// The password is null and the flags without a parameter here are fixed. The returned text belongs
// to the caller, so pass it to take(), which releases it.
char* convert_ex(const std::string& input, const std::string& output, const char* pages,
                 std::int32_t sheet_per_page = 1, tolvex_progress_fn progress = nullptr,
                 void* user = nullptr, tolvex_cancel_token* cancel = nullptr) {
  return TOLVEX_EXPORT(tolvex_convert_excel_ex)(input.c_str(), nullptr, output.c_str(), 1, 1,
                                                sheet_per_page, 0, pages, progress, user, cancel);
}

TEST(ConvertExcelExport, PlainExportWritesTheWorkbook) {
  TempDir dir;
  // The folders "made/here" do not exist in the new directory; the export creates them.
  const std::string out = dir.file("made/here/budget.xlsx");
  // Flags are tested for being non-zero; sheet per page 0 puts everything on "Sheet1".
  ASSERT_EQ(TOLVEX_EXPORT(tolvex_convert_excel)(fixture("excel/budget.pdf").c_str(), nullptr,
                                                out.c_str(), -1, 2, 0),
            0)
      << last_error();
  EXPECT_NE(test::zip_file_member_text(out, "xl/workbook.xml").find(R"(<sheet name="Sheet1")"),
            std::string::npos);
  // Merged cells come from the ruled table, so finding one shows that -1 turned table detection
  // on.
  EXPECT_NE(test::zip_file_member_text(out, "xl/worksheets/sheet1.xml").find("<mergeCell "),
            std::string::npos);

  // No tables and no text: an empty sheet per page.
  ASSERT_EQ(TOLVEX_EXPORT(tolvex_convert_excel)(fixture("text/pages.pdf").c_str(), "", out.c_str(),
                                                0, 0, 1),
            0);
  // A third sheet exists although nothing was written on it, so pages are not skipped for being
  // empty. This run also replaces the workbook from the first call.
  EXPECT_NE(test::zip_file_member_text(out, "xl/workbook.xml").find(R"(<sheet name="Page 3")"),
            std::string::npos);
}

TEST(ConvertExcelExport, ReportMembersInOrderWithTheWarningLast) {
  TempDir dir;
  const std::string out = dir.file("budget.xlsx");
  // Compared as one string, so member names, order and spacing are all fixed. The 21 cells are
  // those with content: 1 in the title, 3 and 2 in the header rows, 4 in each of three item rows
  // and 3 in the total row.
  EXPECT_EQ(take(convert_ex(fixture("excel/budget.pdf"), out, nullptr)),
            R"({"output":")" + out +
                R"(","pages":1,"tables":1,"cells":21,"characters":107,"sheets":1,"warning":null})");

  // The second page of pages.pdf has no text; an awkward output path is escaped.
  const std::string odd = dir.file("a\"b\\c.xlsx");
  // A page without text is no failure: the workbook is written with one sheet, and the warning
  // says that the PDF has no extractable text and may be a scan.
  EXPECT_EQ(take(convert_ex(fixture("text/pages.pdf"), odd, " 2 ")),
            R"({"output":")" + dir.file("a\\\"b\\\\c.xlsx") +
                R"(","pages":1,"tables":0,"cells":0,"characters":0,"sheets":1,)"
                R"("warning":"该 PDF 没有可提取的文字（可能是扫描件）"})");
}

TEST(ConvertExcelExport, PageSelections) {
  TempDir dir;
  const std::string out = dir.file("pages.xlsx");
  const std::string input = fixture("text/pages.pdf");
  // Null, empty and blank selections all mean the whole document.
  for (const char* every : {static_cast<const char*>(nullptr), "", "  \t "}) {
    EXPECT_NE(take(convert_ex(input, out, every)).find(R"("pages":3,)"), std::string::npos);
  }
  // Both ends of a range belong to it, so 2-3 is two pages; the spaces around it are ignored.
  EXPECT_NE(take(convert_ex(input, out, " 2-3 ")).find(R"("pages":2,)"), std::string::npos);
  // One bad entry rejects the whole selection, although 3 and 1 are valid pages; the message names
  // the bad entry.
  EXPECT_EQ(take(convert_ex(input, out, "3,1,x")),
            "NULL: parse error: Invalid page number in 'x'.");
  // The selection is read before the document is opened.
  EXPECT_EQ(take(convert_ex(dir.file("missing.pdf"), out, "0")).rfind("NULL: parse error", 0), 0u);
}

TEST(ConvertExcelExport, ProgressEndsWithTheWrittenWorkbook) {
  TempDir dir;
  const std::string out = dir.file("pages.xlsx");
  Calls calls;
  const std::string report =
      take(convert_ex(fixture("text/pages.pdf"), out, "3,1", 0, record, &calls));
  // Two pages were selected, but with sheet per page off they share one sheet.
  EXPECT_NE(report.find(R"("sheets":1,)"), std::string::npos) << report;
  // One call after each of the two pages, then {2, 2} once more when the workbook has been
  // written. The total counts selected pages, not the document's three.
  EXPECT_EQ(calls.seen,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 2}, {2, 2}, {2, 2}}));
  // No callback: nothing is called, whatever the user pointer.
  Calls unused;
  EXPECT_NE(take(convert_ex(fixture("text/pages.pdf"), out, nullptr, 1, nullptr, &unused))
                .find(R"("pages":3,)"),
            std::string::npos);
  EXPECT_TRUE(unused.seen.empty());
}

TEST(ConvertExcelExport, ATokenSetOnTheWayStopsTheConversion) {
  TempDir dir;
  const std::string out = dir.file("pages.xlsx");
  tolvex_cancel_token* token = TOLVEX_EXPORT(tolvex_cancel_new)();
  Calls calls;
  calls.cancel_after_first = token;
  EXPECT_EQ(take(convert_ex(fixture("text/pages.pdf"), out, nullptr, 1, record, &calls, token)),
            "NULL: cancelled");
  // The token is set during the call for page 1, so page 2 is not started and no workbook is left
  // behind.
  EXPECT_EQ(calls.seen.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(out));
  // A set token stops a later conversion before its first page.
  calls.cancel_after_first = nullptr;
  // Cleared so that the check below sees only calls from the second run, which no longer sets the
  // token itself but finds it set.
  calls.seen.clear();
  EXPECT_EQ(take(convert_ex(fixture("text/pages.pdf"), out, nullptr, 1, record, &calls, token)),
            "NULL: cancelled");
  EXPECT_TRUE(calls.seen.empty());
  TOLVEX_EXPORT(tolvex_cancel_free)(token);
}

TEST(ConvertExcelExport, Failures) {
  TempDir dir;
  const std::string input = fixture("text/pages.pdf");
  const std::string out = dir.file("out.xlsx");
  // A regular file where a folder is needed: the output folder cannot be created below it.
  const std::string blocker = dir.write("file", as_bytes(std::string_view("x")));
  const std::string below_file = blocker + "/out.xlsx";
  struct Case {
    const char* input;
    const char* password;
    const char* output;
    std::string error;
  } cases[] = {
      {nullptr, nullptr, out.c_str(), "null string argument"},
      {input.c_str(), nullptr, nullptr, "null string argument"},
      {input.c_str(), "\xFF", out.c_str(), "invalid utf-8 sequence of 1 bytes from index 0"},
      {"missing.pdf", nullptr, out.c_str(), "io error: PDF file not found: missing.pdf"},
  };
  // Both exports must fail with the same message; they differ in how they signal it, -2 from the
  // plain one and null from the one returning JSON.
  for (const Case& c : cases) {
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_excel)(c.input, c.password, c.output, 1, 1, 1), -2);
    EXPECT_EQ(last_error(), c.error);
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_convert_excel_ex)(c.input, c.password, c.output, 1, 1, 1, 1,
                                                     nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(last_error(), c.error);
  }
  EXPECT_EQ(
      TOLVEX_EXPORT(tolvex_convert_excel)(input.c_str(), nullptr, below_file.c_str(), 1, 1, 1), -2);
  // Only the start is compared, because the rest of the message is the system's own wording.
  EXPECT_TRUE(last_error().starts_with("io error: " + below_file + ": ")) << last_error();
  // One check covers all the calls above that were given this path.
  EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace tolvex
