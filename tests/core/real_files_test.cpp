// Files made by real tools (tests/fixtures/open/make_fixtures.py) and damaged
// copies of them: each must open with the page count recorded in expected.tsv.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/bytes.h"
#include "core/document.h"

namespace tolvex {
namespace {

TEST(RealFiles, PageCountsOfToolMadeAndDamagedFiles) {
  const std::string dir = std::string(TOLVEX_FIXTURES_DIR) + "/open/";
  std::ifstream expected(dir + "expected.tsv");
  ASSERT_TRUE(expected) << "missing " << dir << "expected.tsv";
  std::string line;
  std::getline(expected, line); // header
  int files = 0;
  while (std::getline(expected, line)) {
    std::istringstream fields(line);
    std::string name, qpdf;
    std::size_t pages = 0;
    fields >> name >> qpdf >> pages;
    auto document = Document::open(dir + name);
    ASSERT_TRUE(document) << name << ": " << document.error().display();
    EXPECT_EQ(document->pages.size(), pages) << name;
    const bool damaged = name.starts_with("classic-") || name.starts_with("object-streams-");
    EXPECT_EQ(document->file.scanned(), damaged) << name;
    ++files;
  }
  EXPECT_GT(files, 0);
}

// tests/fixtures/open/make_damaged_streams.py: tool-made files, damaged.
Document open_damaged(const std::string& name) {
  Result<Document> document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/open/" + name);
  if (!document) throw std::runtime_error(name + ": " + document.error().display());
  return std::move(*document);
}

TEST(RealFiles, ADamagedEndKeywordEndsTheContentWhereItsLengthSays) {
  // With a right Length the damaged keyword confirms it; with a wrong one the
  // search for the end stops at the next object. Either way the first page's
  // content does not run on into the second page's.
  for (const std::string name : {"damaged-endstream.pdf", "damaged-endstream-length.pdf"}) {
    const Document document = open_damaged(name);
    ASSERT_EQ(document.pages.size(), 2u) << name;
    const std::string first(as_chars(page_content(document.pages[0], document.file)));
    const std::string second(as_chars(page_content(document.pages[1], document.file)));
    EXPECT_NE(first.find("(First page words) Tj"), std::string::npos) << name;
    EXPECT_EQ(first.find("Second"), std::string::npos) << name;
    EXPECT_EQ(first.find(" obj"), std::string::npos) << name;
    EXPECT_NE(second.find("(Second page words) Tj"), std::string::npos) << name;
  }
}

TEST(RealFiles, AnUndecodableCrossReferenceStreamIsRebuiltByScanning) {
  // The first-page section of a linearized file leads to the catalog, but the
  // main section, which lists the other pages, cannot be decoded.
  for (const std::string name :
       {"xref-stream-unknown-filter.pdf", "xref-stream-corrupt-data.pdf"}) {
    const Document document = open_damaged(name);
    EXPECT_TRUE(document.file.scanned()) << name;
    EXPECT_EQ(document.pages.size(), 3u) << name;
  }
}

} // namespace
} // namespace tolvex
