// Files made by real tools (tests/fixtures/open/make_fixtures.py) and damaged
// copies of them: each must open with the page count recorded in expected.tsv.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

} // namespace
} // namespace tolvex
