// The text conversion over files made by real tools (tests/fixtures/text, with
// the scripts that made them).
#include "convert/text.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "support/pdf_builder.h"

namespace tolvex {
namespace {

using test::TempDir;

std::string fixture(const std::string& name) {
  return std::string(TOLVEX_FIXTURES_DIR) + "/text/" + name;
}

Document open_fixture(const std::string& name) {
  Result<Document> document = Document::open(fixture(name));
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

std::string read_text(const std::string& path) {
  auto bytes = read_whole_file(path);
  return bytes ? std::string(as_chars(*bytes)) : "<unreadable>";
}

TEST(TextConversion, OutputFailuresAndReplacement) {
  TempDir dir;
  const Document document = open_fixture("pages.pdf");
  const std::string missing = dir.file("no such folder") + "/out.txt";
  Result<TextReport> result = convert_text(document, missing, {}, ConvertContext{});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "io error: " + missing + ": No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir.file("no such folder")));

  // An existing file is replaced whole.
  const std::string fresh = dir.file("fresh.txt");
  ASSERT_TRUE(convert_text(document, fresh, {}, ConvertContext{}));
  const std::string out = dir.write("out.txt", to_bytes(std::string(500, 'x')));
  ASSERT_TRUE(convert_text(document, out, {}, ConvertContext{}));
  EXPECT_EQ(read_text(out), read_text(fresh));

  // Nothing selected: an empty file.
  TextOptions options;
  options.pages = std::vector<PageRange>{{5, 9}};
  Result<TextReport> report = convert_text(document, out, options, ConvertContext{});
  ASSERT_TRUE(report);
  EXPECT_EQ(read_text(out), "");
  EXPECT_EQ(report->pages, 0u);
  EXPECT_EQ(report->characters, 0u);
}

// Sets the token when a given page has been reported.
class CancelAfter final : public ProgressSink {
public:
  CancelAfter(CancelToken& token, std::size_t page) : token_(token), page_(page) {}
  void progress(std::size_t done, std::size_t) override {
    if (done == page_) token_.cancelled.store(true);
  }

private:
  CancelToken& token_;
  std::size_t page_;
};

TEST(TextConversion, CancelledBeforeAPageOrBeforeWriting) {
  const Document document = open_fixture("pages.pdf");
  for (std::size_t page : {0u, 1u, 3u}) {
    TempDir dir;
    const std::string out = dir.file("out.txt");
    CancelToken token;
    token.cancelled.store(page == 0);
    CancelAfter sink(token, page);
    // Set after the last page, the token is seen right before writing.
    Result<TextReport> result = convert_text(document, out, {}, ConvertContext{&sink, &token});
    ASSERT_FALSE(result) << page;
    EXPECT_EQ(result.error(), Error::cancelled());
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

} // namespace
} // namespace tolvex
