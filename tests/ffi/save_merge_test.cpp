// Saving and merging, called as a host calls them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::PdfBuilder;
using test::TempDir;

// Saves page selections and merges documents through the exports, then judges the result by
// reading the output back. Inputs come from labelled_pages, which writes a recognisable text into
// the content stream of each page. After a call, page_count gives the size of the page tree,
// page_labels the order of the content in the file and title_of the document information. Outputs
// are often reused within a test, so a call that has to succeed is asserted before the file is
// read.
std::string last_error() { return TOLVEX_EXPORT(tolvex_last_error)(); }

// The export takes the password before the output and the pages last; this wrapper moves the
// password to the end so that it can be left out. It cannot pass a null path, so the failure tests
// call the export directly.
std::int32_t save(const std::string& input, const std::string& output, const char* pages,
                  const char* password = nullptr) {
  return TOLVEX_EXPORT(tolvex_save)(input.c_str(), password, output.c_str(), pages);
}

std::int32_t merge(const std::string& output, const std::vector<std::string>& inputs,
                   const char* password = nullptr) {
  // The array only borrows the characters of the input strings, which stay alive until the export
  // has returned.
  std::vector<const char*> paths;
  for (const std::string& input : inputs)
    paths.push_back(input.c_str());
  return TOLVEX_EXPORT(tolvex_merge)(output.c_str(), paths.data(), paths.size(), password);
}

// A document of `count` pages whose content streams say "<label> <n>", with a
// title.
Bytes labelled_pages(std::string_view label, int count) {
  // Objects 1 to 3 are the catalog, the page tree and the information dictionary. Page i then
  // takes object 4 + 2i and its content the number after it, so three pages use 4, 6 and 8 with
  // contents 5, 7 and 9.
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < count; ++i)
    kids += std::to_string(4 + 2 * i) + " 0 R ";
  pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  pdf.object(3, "<< /Title (" + std::string(label) + ") >>");
  for (int i = 0; i < count; ++i) {
    const auto page = static_cast<std::uint32_t>(4 + 2 * i);
    pdf.object(page,
               "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(page + 1) + " 0 R >>");
    // The stream is written without a filter, because page_labels searches the output for its
    // plain text.
    pdf.stream(page + 1, "", "(" + std::string(label) + " " + std::to_string(i + 1) + ") Tj");
  }
  pdf.finish("/Root 1 0 R /Info 3 0 R");
  return pdf.bytes();
}

std::string read_text(const std::string& path) {
  auto bytes = read_whole_file(path);
  // An unreadable file yields a marker text instead of ending the test; the comparison that
  // follows then shows it.
  return bytes ? std::string(as_chars(*bytes)) : std::string("<unreadable>");
}

// The labels of the content streams in the order the file holds them; the
// writer puts each page's content right after the page.
std::string page_labels(const std::string& path) {
  const std::string text = read_text(path);
  std::string labels;
  // The pattern needs an opening bracket right after the line feed, so the "stream" inside
  // "endstream" is passed over.
  for (std::size_t at = text.find("stream\n("); at != std::string::npos;
       at = text.find("stream\n(", at + 1)) {
    // The pattern is 8 characters long, so this is the first one of the label: "stream\n(p 1) Tj"
    // yields "p 1". A label must not contain a closing bracket, which would end it early.
    const std::size_t start = at + 8;
    if (!labels.empty()) labels += ",";
    labels += text.substr(start, text.find(')', start) - start);
  }
  return labels;
}

std::string title_of(const std::string& path) {
  char* json = TOLVEX_EXPORT(tolvex_probe_summary_json)(path.c_str(), nullptr);
  if (json == nullptr) return "<null>";
  std::string text = json;
  TOLVEX_EXPORT(tolvex_string_free)(json);
  const std::size_t at = text.find("\"title\":\"");
  // The searched text is 9 characters long, and the value runs up to the next quote. That suits
  // the titles used here, which hold no quotes or other characters that need escaping.
  return text.substr(at + 9, text.find('"', at + 9) - at - 9);
}

std::int32_t page_count(const std::string& path) {
  // No password is given, so this also checks that the written files open without one.
  return TOLVEX_EXPORT(tolvex_page_count)(path.c_str(), nullptr);
}

TEST(SaveExport, WritesTheSelectedPagesInSelectionOrder) {
  TempDir dir;
  const std::string input = dir.write("in.pdf", labelled_pages("p", 3));
  // Neither folder exists yet, so the export has to create both.
  const std::string output = dir.file("new/folder/out.pdf");
  // "3,1" keeps the order of the selection, not of the document. "1,1" gives a page count of 2 but
  // only one label, since labels are counted by stream and not by page. " 2 - 9 ," allows spaces
  // and a trailing comma and ends at the last page, leaving 2 and 3. "7-9" still succeeds although
  // nothing is selected.
  struct Case {
    const char* pages;
    std::int32_t count;
    std::string labels;
    std::string title;
  } cases[] = {
      {nullptr, 3, "p 1,p 2,p 3", "p"},
      {"3,1", 2, "p 3,p 1", "p"},
      {"1,1", 2, "p 1", "p"}, // one content stream, shared by both pages
      {" 2 - 9 ,", 2, "p 2,p 3", "p"},
      // Nothing selected exists: an empty page tree and no document information.
      {"7-9", 0, "", ""},
  };
  for (const Case& c : cases) {
    // Streaming a null pointer into a message is not allowed, so the case without a selection gets
    // a readable name.
    const std::string label = c.pages ? c.pages : "<all>";
    ASSERT_EQ(save(input, output, c.pages), 0) << label << ": " << last_error();
    EXPECT_EQ(page_count(output), c.count) << label;
    EXPECT_EQ(page_labels(output), c.labels) << label;
    EXPECT_EQ(title_of(output), c.title) << label;
  }
}

TEST(SaveExport, Failures) {
  TempDir dir;
  const std::string input = dir.write("in.pdf", labelled_pages("p", 3));
  const std::string missing = dir.file("missing.pdf");
  const std::string output = dir.file("out.pdf");
  // The rows follow the order in which the arguments are judged: null and malformed strings first,
  // then the opening of the input, then the selection. The row with an absent input and an empty
  // selection reports the file. Unlike in the Word conversion, an empty selection is an error
  // here; only a null one means all pages.
  struct Case {
    const char* input;
    const char* output;
    const char* password;
    const char* pages;
    std::string error;
  } cases[] = {
      {nullptr, output.c_str(), nullptr, nullptr, "null string argument"},
      {input.c_str(), nullptr, nullptr, nullptr, "null string argument"},
      {input.c_str(), "o\xFF", nullptr, nullptr, "invalid utf-8 sequence of 1 bytes from index 1"},
      {input.c_str(), output.c_str(), "\xC3", nullptr,
       "incomplete utf-8 byte sequence from index 0"},
      // The input is opened before the selection is looked at.
      {missing.c_str(), output.c_str(), nullptr, "", "io error: PDF file not found: " + missing},
      {input.c_str(), output.c_str(), nullptr, "\xFF",
       "invalid utf-8 sequence of 1 bytes from index 0"},
      {input.c_str(), output.c_str(), nullptr, "", "parse error: Empty page range."},
      {input.c_str(), output.c_str(), nullptr, " , ", "parse error: Empty page range."},
      {input.c_str(), output.c_str(), nullptr, "0",
       "parse error: Invalid page number 0 in '0' (pages are 1-based)."},
      {input.c_str(), output.c_str(), nullptr, "3-1",
       "parse error: Invalid page range '3-1': end before start."},
      {input.c_str(), output.c_str(), nullptr, "1 2", "parse error: Invalid page number in '1 2'."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_save)(c.input, c.password, c.output, c.pages), -2) << c.error;
    EXPECT_EQ(last_error(), c.error);
  }
  // The rows share this output, so its absence shows that no failure wrote a file.
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(SaveExport, FailedWriteLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string input = dir.write("in.pdf", labelled_pages("p", 2));
  // The target is a folder that is not empty, and the inner one shows afterwards whether the
  // failed call disturbed it.
  std::filesystem::create_directories(dir.file("target/inner"));
  EXPECT_EQ(save(input, dir.file("target"), nullptr), -2);
  EXPECT_EQ(last_error(), "io error: Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("target/inner")));
  // Saving over the input itself works: it was read whole before.
  ASSERT_EQ(save(input, input, "2"), 0) << last_error();
  // The single label left shows that the file was replaced by the new selection and not added to.
  EXPECT_EQ(page_labels(input), "p 2");
}

TEST(MergeExport, EveryPageOfEveryInputInOrder) {
  TempDir dir;
  const std::string a = dir.write("a.pdf", labelled_pages("a", 2));
  const std::string b = dir.write("b.pdf", labelled_pages("b", 3));
  const std::string output = dir.file("out/merged.pdf");
  ASSERT_EQ(merge(output, {b, a, b}), 0) << last_error();
  // The inputs give 3 + 2 + 3 = 8 pages.
  EXPECT_EQ(page_count(output), 8);
  // The same file twice is two sources: its objects are copied twice.
  EXPECT_EQ(page_labels(output), "b 1,b 2,b 3,a 1,a 2,b 1,b 2,b 3");
  // The title comes from the first input, b, and those of the later ones are dropped.
  EXPECT_EQ(title_of(output), "b");

  ASSERT_EQ(merge(output, {a}), 0) << last_error();
  EXPECT_EQ(page_labels(output), "a 1,a 2");

  // The output may be one of the inputs.
  ASSERT_EQ(merge(a, {a, b}), 0) << last_error();
  // The pages of a come through although a is also the target, so it must be read before it is
  // overwritten.
  EXPECT_EQ(page_labels(a), "a 1,a 2,b 1,b 2,b 3");
  EXPECT_EQ(title_of(a), "a");
}

TEST(MergeExport, Failures) {
  TempDir dir;
  const std::string a = dir.write("a.pdf", labelled_pages("a", 1));
  const std::string missing = dir.file("missing.pdf");
  const std::string output = dir.file("out.pdf");
  const char* one[] = {a.c_str()};
  // The null entry comes after a valid one, so the entries are checked as well as the array
  // itself.
  const char* with_null[] = {a.c_str(), nullptr};
  // The null entry at the end is never reported: the file that does not exist stands before it and
  // ends the call.
  const char* with_missing[] = {a.c_str(), missing.c_str(), nullptr};
  // A count of 0 and a null array are both "no input files", and this is decided before the output
  // is looked at: the second row has a null output too, yet reports the inputs. Once there are
  // inputs, a null output is the error.
  struct Case {
    const char* output;
    const char* const* inputs;
    std::size_t count;
    const char* password;
    std::string error;
  } cases[] = {
      {output.c_str(), one, 0, nullptr, "no input files"},
      {nullptr, nullptr, 3, nullptr, "no input files"},
      {nullptr, one, 1, nullptr, "null string argument"},
      {output.c_str(), one, 1, "\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {output.c_str(), with_null, 2, nullptr, "null string argument"},
      // The first failing input ends the call; later ones are not examined.
      {output.c_str(), with_missing, 3, nullptr, "io error: PDF file not found: " + missing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TOLVEX_EXPORT(tolvex_merge)(c.output, c.inputs, c.count, c.password), -2) << c.error;
    EXPECT_EQ(last_error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(output));
}

std::string encrypted_fixture(const char* name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/encrypted/" + name;
}

TEST(SaveExport, EncryptedInputGivesAnUnencryptedCopy) {
  TempDir dir;
  const std::string input = encrypted_fixture("aes-256-r6.pdf");
  const std::string output = dir.file("out.pdf");
  // Without the password the call fails at opening, before page 3 is looked for.
  EXPECT_EQ(save(input, output, "3", nullptr), -2);
  EXPECT_EQ(last_error(), "password required: " + input);
  ASSERT_EQ(save(input, output, "3", "user"), 0) << last_error();
  // No password is needed to read the copy.
  EXPECT_EQ(page_count(output), 1);
  // The readable title shows that the strings were decrypted on the way into the copy.
  EXPECT_EQ(title_of(output), "Quarterly r\u00e9sum\u00e9 \u2014 secret");
  // Searches the raw bytes for the trailer key that would mark the file as encrypted.
  EXPECT_EQ(read_text(output).find("/Encrypt"), std::string::npos);
}

TEST(MergeExport, OnePasswordServesEveryInput) {
  TempDir dir;
  const std::string plain = dir.write("plain.pdf", labelled_pages("plain", 1));
  const std::string empty_user = encrypted_fixture("aes-256-r6-empty-user.pdf");
  const std::string needs_password = encrypted_fixture("aes-256-r6.pdf");
  const std::string output = dir.file("out.pdf");
  // Without a password an encrypted input must open with the empty one.
  ASSERT_EQ(merge(output, {plain, empty_user}), 0) << last_error();
  // One page from the plain file and three from the encrypted one make 4.
  EXPECT_EQ(page_count(output), 4);
  EXPECT_EQ(title_of(output), "plain");
  // The first input opens here, so the error must name the second one, which needs a password.
  EXPECT_EQ(merge(output, {plain, needs_password}), -2);
  EXPECT_EQ(last_error(), "password required: " + needs_password);
  // The password is tried on every input; a plain file opens with any.
  ASSERT_EQ(merge(output, {needs_password, plain}, "user"), 0) << last_error();
  // Again 3 + 1 pages, now with the encrypted file in front.
  EXPECT_EQ(page_count(output), 4);
}

} // namespace
} // namespace tolvex
