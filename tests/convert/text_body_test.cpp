#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/text.h"

namespace tolvex {
namespace {

TextRun run_at(std::string text, double x, double y) {
  TextRun run;
  run.font_name = "Times-Roman";
  run.width = 6 * static_cast<double>(text.size());
  run.text = std::move(text);
  run.x = x;
  run.y = y;
  run.size = 10;
  return run;
}

TextLine line_at(std::vector<TextRun> runs) {
  std::optional<TextLine> line = build_text_line(std::move(runs));
  EXPECT_TRUE(line);
  return line ? *line : TextLine{};
}

PageLayout page_of(std::vector<std::string> texts) {
  PageLayout page;
  page.width = 600;
  page.height = 800;
  double y = 700;
  for (std::string& text : texts) {
    page.lines.push_back(line_at({run_at(std::move(text), 72, y)}));
    y -= 20;
  }
  return page;
}

TextBody body_of(const std::vector<PageLayout>& pages, const TextOptions& options) {
  const std::vector<double> heights(pages.size(), 800);
  return build_text_body(pages, heights, options);
}

TEST(TextBody, LineEndingsAndPageSeparators) {
  const std::vector<PageLayout> pages{page_of({"A", "B"}), page_of({"C"})};
  struct Case {
    LineEnding ending;
    bool keep;
    const char* text;
  };
  for (Case k :
       {Case{LineEnding::Crlf, true, "A\r\nB\r\n\r\nC"},
        Case{LineEnding::Crlf, false, "A B\r\n\r\nC"}, Case{LineEnding::Lf, true, "A\nB\n\nC"},
        Case{LineEnding::Cr, true, "A\rB\r\rC"}, Case{LineEnding::Lf, false, "A B\n\nC"}}) {
    TextOptions options;
    options.line_ending = k.ending;
    options.keep_line_breaks = k.keep;
    EXPECT_EQ(body_of(pages, options).text, k.text);
  }
}

TEST(TextBody, EmptyPagesStillSeparate) {
  const TextOptions options;
  EXPECT_EQ(body_of({page_of({"A"}), page_of({}), page_of({"C"})}, options).text,
            "A\r\n\r\n\r\n\r\nC");
  EXPECT_EQ(body_of({page_of({}), page_of({"C"})}, options).text, "\r\n\r\nC");
  EXPECT_EQ(body_of({page_of({"A"}), page_of({})}, options).text, "A\r\n\r\n");
  EXPECT_EQ(body_of({}, options).text, "");
}

// Three or more pages with a running header, a page-number footer, body text
// and a stamp at the same three places.
std::vector<PageLayout> furnished_pages(std::size_t count) {
  std::vector<PageLayout> pages;
  for (std::size_t i = 0; i < count; ++i) {
    PageLayout page;
    page.width = 600;
    page.height = 800;
    page.lines.push_back(line_at({run_at("Quarterly  Report", 72, 760)}));
    page.lines.push_back(line_at({run_at("DRAFT", 400, 700)}));
    page.lines.push_back(
        line_at({run_at("Body " + std::to_string(i + 1), 72, 500), run_at("DRAFT", 400, 500)}));
    page.lines.push_back(line_at({run_at("DRAFT", 400, 300)}));
    page.lines.push_back(line_at({run_at("- " + std::to_string(i + 1) + " -", 290, 40)}));
    pages.push_back(std::move(page));
  }
  // A header that differs in case is the same furniture.
  pages.back().lines.front() = line_at({run_at("QUARTERLY REPORT", 72, 760)});
  return pages;
}

TEST(TextBody, FurnitureRemoval) {
  TextOptions options;
  options.remove_marginalia = true;
  TextBody body = body_of(furnished_pages(3), options);
  // Header, page numbers and stamp-only lines go; the stamp leaves the body
  // line, which is built anew from what remains.
  EXPECT_EQ(body.text, "Body 1\r\n\r\nBody 2\r\n\r\nBody 3");
  EXPECT_EQ(body.removed_lines, 12u);

  // A page-number line outside the top and bottom bands is text.
  std::vector<PageLayout> pages = furnished_pages(3);
  pages[1].lines.push_back(line_at({run_at("- 7 -", 72, 400)}));
  EXPECT_EQ(body_of(pages, options).text, "Body 1\r\n\r\nBody 2\r\n- 7 -\r\n\r\nBody 3");

  // With two pages the header and page numbers stay, but the stamps still repeat.
  body = body_of(furnished_pages(2), options);
  EXPECT_EQ(body.text.find("Quarterly  Report\r\nBody 1\r\n- 1 -"), 0u) << body.text;
  EXPECT_EQ(body.removed_lines, 4u);

  // Without the option everything is kept.
  body = body_of(furnished_pages(3), TextOptions{});
  EXPECT_EQ(body.removed_lines, 0u);
  EXPECT_NE(body.text.find("Body 1 DRAFT"), std::string::npos);
}

} // namespace
} // namespace tolvex
