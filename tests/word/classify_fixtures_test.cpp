// The page detectors on pages written by real producers
// (tests/fixtures/word/flowing, made by the scripts there), given the lists the
// Word conversion prepares for a flowing page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout.h"
#include "support/page_layouts.h"
#include "word/classify.h"
#include "word/convert_word.h"

namespace tolvex {
namespace {

std::vector<PageLayout> fixture_pages(const std::string& name) {
  return test::fixture_pages("word/flowing/" + name);
}

// The detectors that flag the page, by name.
std::vector<std::string> firing(const PageLayout& page) {
  WordOptions options;
  options.flowing = true;
  const WordPageParts parts =
      prepare_word_page(page, page.width, page.height, WordFurniture{}, options);
  const std::vector<TextLine>& unrotated = parts.column_lines;
  const std::vector<TextLine>& body = parts.body_lines;
  const std::vector<Table>& tables = parts.tables;
  const double w = page.width;
  const double h = page.height;
  std::vector<std::string> names;
  auto add = [&](const char* name, bool fired) {
    if (fired) names.emplace_back(name);
  };
  add("columns", page_has_columns(unrotated, page.paths, tables, page.images, w, h));
  add("diagram", page_looks_like_diagram(page.paths, body, tables, page.images, w, h));
  add("ruled", page_has_ruled_text(page.paths, body, tables, page.images, w, h));
  add("framed", page_has_framed_regions(page.paths, body, tables, w, h));
  add("side tables", tables_overlap(tables));
  add("poster", page_looks_like_poster(body, tables, page.paths, page.images));
  add("filled grid", page_has_filled_grid(page.paths, body, tables, w, h));
  add("title", page_looks_like_title(body, tables, w, h));
  add("dashed", page_has_mostly_dashed_paths(page.paths, body, tables));
  add("line grid", page_has_line_grid(page.paths, body, w, h));
  return names;
}

using Names = std::vector<std::string>;

TEST(ClassifyFixtures, EachKindOfPageIsFlaggedByItsDetector) {
  const std::vector<PageLayout> pages = fixture_pages("classify_pages.pdf");
  const std::vector<Names> expected = {
      {"columns"},
      {"diagram"},
      {"ruled"},
      {"framed"},
      {"columns", "side tables"},
      {"poster", "title"},
      {"filled grid", "line grid"},
      {"title"},
      {"dashed"},
      {"line grid"},
      {},
  };
  ASSERT_EQ(pages.size(), expected.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Names got = firing(pages[i]);
    std::string shown;
    for (const std::string& name : got)
      shown += name + ";";
    EXPECT_EQ(got, expected[i]) << "page " << i + 1 << ": " << shown;
  }
}

TEST(ClassifyFixtures, OfficeDocumentsReflowExceptColumns) {
  // A report with a heading, prose, lists, a bordered table, a picture and a
  // Hebrew paragraph reflows; a two-column article does not.
  for (const PageLayout& page : fixture_pages("report.pdf"))
    EXPECT_EQ(firing(page), Names{});
  const std::vector<PageLayout> article = fixture_pages("article.pdf");
  ASSERT_EQ(article.size(), 1u);
  EXPECT_EQ(firing(article[0]), Names{"columns"});
}

} // namespace
} // namespace tolvex
