// The Word conversion driver: what each page hands to its builder, the
// sections, the report and its warnings, progress, cancellation and writing.
#include "word/convert_word.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "convert/extract.h"
#include "support/pages_pdf.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"
#include "text_builders.h"

namespace tolvex {
namespace {

using test::line_of;
using test::PageSource;
using test::TempDir;
using test::TempFile;
using test::text_at;

// ---- Pages made in memory ------------------------------------------------------

TextRun run_at(std::string text, double x, double y, double size = 10, double angle = 0) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = "Helvetica";
  run.x = x;
  run.y = y;
  run.width = 6.0 * static_cast<double>(run.text.size());
  run.size = size;
  run.angle = angle;
  return run;
}

// A line with the given box, whatever its runs say.
TextLine boxed_line(std::string text, double x0, double y0, double x1, double y1,
                    double angle = 0) {
  TextLine line = line_of({run_at(text, x0, y0, 10, angle)});
  line.x0 = x0;
  line.y0 = y0;
  line.x1 = x1;
  line.y1 = y1;
  return line;
}

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const TextLine& line : lines)
    out.push_back(line.text);
  return out;
}

using Texts = std::vector<std::string>;

// A table of `rows` x 2 cells with the given texts, row by row, in the box.
Table table_of(std::uint64_t rows, const std::vector<std::string>& cells, double x0 = 100,
               double y0 = 100, double x1 = 300, double y1 = 200) {
  Table table;
  table.rows = rows;
  table.columns = 2;
  table.x0 = x0, table.y0 = y0, table.x1 = x1, table.y1 = y1;
  table.column_rules.assign(3, false);
  table.row_rules.assign(rows + 1, true);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    TableCell cell;
    cell.text = cells[i];
    cell.row = i / 2;
    cell.column = i % 2;
    table.cells.push_back(std::move(cell));
  }
  return table;
}

TEST(WordPage, RepeatedRunsAreStrippedWhateverTheOptions) {
  // "DRAFT" alone at three places on both pages, and once more at a fourth
  // place beside the total: all four are furniture.
  std::vector<PageLayout> pages(2);
  for (PageLayout& page : pages) {
    page.width = 612;
    page.height = 792;
    for (double y : {600.0, 400.0, 200.0})
      page.lines.push_back(line_of({run_at("DRAFT", 460, y)}));
    page.lines.push_back(line_of({run_at("Body", 72, 700)}));
    page.lines.push_back(line_of({run_at("Total", 72, 100), run_at("DRAFT", 460, 100)}));
  }
  WordFurniture furniture;
  furniture.repeated_runs = collect_repeated_runs(pages);
  for (bool remove : {false, true}) {
    WordOptions options;
    options.remove_marginalia = remove;
    const WordPageParts parts = prepare_word_page(pages[0], 612, 792, furniture, options);
    EXPECT_EQ(parts.removed_marginal_lines, 3u);
    EXPECT_EQ(texts(parts.body_lines), (Texts{"Body", "Total"}));
    // The rebuilt line is as wide as what is left of it.
    EXPECT_DOUBLE_EQ(parts.body_lines[1].x1, 72 + 30);
    EXPECT_EQ(parts.characters, 9u);
  }
}

TEST(WordPage, FurnitureLinesInTheBandsAndPageNumbersAnywhere) {
  WordFurniture furniture;
  furniture.header_footer_texts = {"running head"};
  furniture.page_numbers = true;
  const double h = 1000;
  std::vector<TextLine> lines = {
      boxed_line("Running  Head", 72, 140, 200, 150),  // top band (y1 <= 150): removed
      boxed_line("Running Head", 72, 140, 200, 150.5), // reaches above the band: kept
      boxed_line("Running Head", 72, 850, 200, 860),   // bottom band (y0 >= 850): removed
      boxed_line("Running Head", 72, 849.5, 200, 860), // starts below the band: kept
      boxed_line("Another head", 72, 900, 200, 910),   // in the band, not in the set: kept
      boxed_line("- 7 -", 300, 500, 330, 510),         // a page number mid-page: removed
      boxed_line("Body text", 72, 600, 200, 610),
  };
  PageLayout page;
  page.width = 612;
  page.height = h;
  page.lines = lines;
  const WordOptions options;
  WordPageParts parts = prepare_word_page(page, 612, h, furniture, options);
  EXPECT_EQ(parts.removed_marginal_lines, 3u);
  EXPECT_EQ(texts(parts.body_lines),
            (Texts{"Running Head", "Running Head", "Another head", "Body text"}));

  // Without the page-number flag the number stays; without band texts only
  // page numbers go.
  furniture.page_numbers = false;
  parts = prepare_word_page(page, 612, h, furniture, options);
  EXPECT_EQ(parts.removed_marginal_lines, 2u);
  furniture.page_numbers = true;
  furniture.header_footer_texts.clear();
  parts = prepare_word_page(page, 612, h, furniture, options);
  EXPECT_EQ(parts.removed_marginal_lines, 1u);
}

TEST(WordPage, LinesWithinTwoPointsOfATableAreLeftToIt) {
  PageLayout page;
  page.width = 612;
  page.height = 792;
  // Centres at x 302 and 302.5 (the table ends at 300), at y 98 and 97.5 (it
  // starts at 100).
  page.lines = {
      boxed_line("edge", 290, 145, 314, 155),         // centre (302, 150): inside
      boxed_line("beyond", 291, 145, 314, 155),       // centre (302.5, 150): outside
      boxed_line("below", 150, 93, 250, 103),         // centre (200, 98): inside
      boxed_line("lower", 150, 92.5, 250, 102.5),     // centre (200, 97.5): outside
      boxed_line("sideways", 190, 120, 200, 180, 90), // rotated over the table
  };
  // Tables the OCR results brought: used as they are, code listing or not,
  // even without table detection.
  const Table listing = table_of(3, {"int a;", "x", "b;", "y", "c;", "z"});
  page.tables = {listing};
  WordOptions options;
  options.detect_tables = false;
  const WordPageParts parts = prepare_word_page(page, 612, 792, WordFurniture{}, options);
  ASSERT_EQ(parts.tables.size(), 1u);
  EXPECT_EQ(parts.tables[0], listing);
  EXPECT_EQ(texts(parts.body_lines), (Texts{"beyond", "lower"}));
  EXPECT_EQ(texts(parts.rotated_lines), (Texts{"sideways"}));
  // Body lines and cells; the rotated line is not counted.
  EXPECT_EQ(parts.characters, 6u + 5u + (5u + 1u + 2u + 1u + 2u + 1u));
  EXPECT_EQ(texts(parts.column_lines), (Texts{"edge", "beyond", "below", "lower"}));

  EXPECT_FALSE(line_inside_table(page.lines[0], {}));
  EXPECT_EQ(count_table_characters(page.tables, 10), 10u + 12u);
}

TEST(WordPage, TablesAreDetectedOnlyWhenAskedAndNotOnPagesTurnedUpright) {
  Result<Document> document =
      Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/tables/ruled_table.pdf");
  ASSERT_TRUE(document) << document.error().display();
  std::vector<PageLayout> pages = extract_all_pages(*document);
  ASSERT_EQ(pages.size(), 1u);
  PageLayout& page = pages[0];
  for (bool flowing : {false, true}) {
    WordOptions options;
    options.flowing = flowing;
    const WordPageParts found =
        prepare_word_page(page, page.width, page.height, WordFurniture{}, options);
    ASSERT_EQ(found.tables.size(), 1u);
    EXPECT_EQ(found.tables[0].rows, 4u);
    options.detect_tables = false;
    const WordPageParts plain =
        prepare_word_page(page, page.width, page.height, WordFurniture{}, options);
    EXPECT_TRUE(plain.tables.empty());
    // The table's lines come back to the body when no table takes them, and
    // the characters stay the same.
    EXPECT_GT(plain.body_lines.size(), found.body_lines.size());
    EXPECT_EQ(plain.characters, found.characters);
  }
  page.rotation_normalised = true;
  EXPECT_TRUE(prepare_word_page(page, page.width, page.height, WordFurniture{}, WordOptions{})
                  .tables.empty());
}

TEST(CodeListing, RowsOfCodeWithoutVerticalRules) {
  struct Case {
    const char* what;
    Table table;
    bool code;
  };
  Table ruled = table_of(3, {"a;", "1", "b;", "2", "c;", "3"});
  ruled.column_rules[1] = true;
  Table one_column = table_of(3, {"a;", "b;", "c;"});
  one_column.columns = 1;
  const Case cases[] = {
      {"three rows with semicolons", table_of(3, {"a;", "1", "b;", "2", "c;", "3"}), true},
      {"the same with a vertical rule", ruled, false},
      {"one column", one_column, false},
      {"two rows", table_of(2, {"a;", "1", "b;", "2"}), false},
      // A blank row is skipped: two rows with text are not enough.
      {"a blank row", table_of(3, {"a;", "1", " ", "", "c;", "3"}), false},
      {"half of four rows", table_of(4, {"x", "#include", "y", "1", "p->q", "", "z", "w"}), true},
      {"one of three", table_of(3, {"Name", "Total", "a", "1", "x { y", "2"}), false},
      {"each mark", table_of(4, {"/* c", "", "d */", "", "// e", "", "(*f", ""}), true},
      {"#define", table_of(3, {"#define A", "", "B", "", "C", ""}), false},
      // Cell texts are joined without separators: "/" and "/" make a comment mark.
      {"marks across cells", table_of(3, {"/", "/ a", "#def", "ine", "x", "y"}), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(table_looks_like_code(c.table), c.code) << c.what;
}

// ---- Whole documents ------------------------------------------------------------

Document open_pages(const std::vector<PageSource>& pages) {
  TempFile file(test::pages_pdf(pages));
  Result<Document> document = Document::open(file.path());
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

Document open_fixture(const std::string& name) {
  Result<Document> document = Document::open(std::string(TOLVEX_FIXTURES_DIR) + "/" + name);
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

WordConversion built(const Document& document, const WordOptions& options = {},
                     const ConvertContext& context = {}) {
  Result<WordConversion> conversion = build_word_document(document, options, context);
  if (!conversion) throw std::runtime_error(conversion.error().display());
  return std::move(*conversion);
}

std::vector<std::pair<double, double>> section_sizes(const WordDocument& word) {
  std::vector<std::pair<double, double>> sizes;
  for (const WordSection& section : word.sections)
    sizes.emplace_back(section.page_width, section.page_height);
  return sizes;
}

TEST(WordConversion, NoPageSelectedStillWritesAPackage) {
  const Document one = open_pages({{text_at(72, 700, "Only page")}});
  const Document none = open_pages({});
  TempDir dir;
  for (bool flowing : {false, true}) {
    WordOptions options;
    options.flowing = flowing;
    options.pages = std::vector<PageRange>{{4, 6}};
    for (const Document* document : {&one, &none}) {
      const std::string out = dir.file("none.docx");
      std::filesystem::remove(out);
      Result<WordReport> report = convert_word(*document, out, options, ConvertContext{});
      ASSERT_TRUE(report) << report.error().display();
      EXPECT_EQ(report->mode, flowing ? "flowing" : "precise");
      EXPECT_EQ(report->pages, 0u);
      EXPECT_EQ(report->characters + report->tables + report->images +
                    report->removed_marginal_lines + report->ocr_pages + report->ocr_characters,
                0u);
      EXPECT_FALSE(report->warning);
      auto bytes = read_whole_file(out);
      ASSERT_TRUE(bytes);
      auto members = test::read_zip(*bytes);
      ASSERT_TRUE(members) << members.error();
      EXPECT_TRUE(built(*document, options).document.sections.empty());
    }
  }
}

TEST(WordConversion, OneSectionPerSelectedPageAtItsScaledSize) {
  const Document document =
      open_pages({{text_at(72, 700, "Letter page")},
                  {text_at(72, 1600, "Tall page", 17), "/MediaBox [0 0 612 1700]"},
                  {text_at(72, 700, "Wide page"), "/MediaBox [0 0 2000 1000]"}});
  WordOptions options;
  options.pages = std::vector<PageRange>{{1, 1}, {0, 0}, {1, 2}};
  const WordConversion conversion = built(document, options);
  using Sizes = std::vector<std::pair<double, double>>;
  const Sizes sizes = section_sizes(conversion.document);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_DOUBLE_EQ(sizes[0].first, 568.8);
  EXPECT_DOUBLE_EQ(sizes[0].second, 1580);
  EXPECT_EQ(sizes[1], (std::pair<double, double>{612, 792}));
  EXPECT_EQ(sizes[2], sizes[0]);
  EXPECT_EQ(sizes[3], (std::pair<double, double>{1580, 790}));
  EXPECT_EQ(conversion.report.pages, 4u);
  // Every page counts its own characters, the one selected twice twice.
  EXPECT_EQ(conversion.report.characters, 8u + 10u + 8u + 8u);
  EXPECT_TRUE(conversion.document.fonts.empty());
}

TEST(WordConversion, RepeatedRunsGoEvenWithoutFurnitureRemoval) {
  const Document document = open_fixture("text/furniture.pdf");
  // Per page: a header of 15 characters, three body lines of 16, 16 and 14, a
  // page number of 3, and three stamps, which go in any case.
  WordConversion kept = built(document);
  EXPECT_EQ(kept.report.removed_marginal_lines, 4u * 3);
  EXPECT_EQ(kept.report.characters, 4u * (15 + 16 + 16 + 14 + 3));
  WordOptions options;
  options.remove_marginalia = true;
  for (bool flowing : {false, true}) {
    options.flowing = flowing;
    WordConversion removed = built(document, options);
    EXPECT_EQ(removed.report.removed_marginal_lines, 4u * 5);
    EXPECT_EQ(removed.report.characters, 4u * (16 + 16 + 14));
    EXPECT_EQ(removed.report.mode, flowing ? "flowing" : "precise");
  }
}

TEST(WordConversion, TablesCountedWithTheirCellText) {
  const Document document = open_fixture("tables/ruled_table.pdf");
  WordConversion with_tables = built(document);
  EXPECT_EQ(with_tables.report.tables, 1u);
  WordOptions options;
  options.detect_tables = false;
  WordConversion without = built(document, options);
  EXPECT_EQ(without.report.tables, 0u);
  EXPECT_EQ(without.report.characters, with_tables.report.characters);
  EXPECT_GT(without.report.characters, 0u);
}

TEST(WordConversion, WarningsForRotatedPagesAndFailedPictures) {
  const std::string box = "0 0 100 50 re f ";
  const std::string words = text_at(72, 700, "Words");
  struct Case {
    std::vector<PageSource> pages;
    std::optional<std::string> warning;
  } cases[] = {
      {{{box}, {words}}, std::nullopt},
      {{{box, "/Rotate 90"}, {words, "/Rotate 180"}},
       "1 个图片型旋转页已按 /Rotate 输出；"
       "1 个含文本的旋转页按未旋转版面输出（Word 正文无法旋转）。"},
      {{{words, "/Rotate 270"}, {words, "/Rotate 90"}, {box, "/Rotate 45"}},
       "2 个含文本的旋转页按未旋转版面输出（Word 正文无法旋转）。"},
      {{{"/Bad1 Do " + words}, {"/Bad2 Do /Im Do"}},
       "2 张图片使用了未实现的编码（CCITT/JBIG2/JPX 等），已跳过。"},
      {{{box, "/Rotate 270"}, {words, "/Rotate 90"}, {"/Bad1 Do"}},
       "1 个图片型旋转页已按 /Rotate 输出；"
       "1 个含文本的旋转页按未旋转版面输出（Word 正文无法旋转）；"
       "1 张图片使用了未实现的编码（CCITT/JBIG2/JPX 等），已跳过。"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const Document document = open_pages(c.pages);
    Result<WordReport> report =
        convert_word(document, dir.file("w.docx"), WordOptions{}, ConvertContext{});
    ASSERT_TRUE(report) << report.error().display();
    EXPECT_EQ(report->warning, c.warning) << c.pages.size();
    EXPECT_EQ(report->pages, c.pages.size());
  }
}

class RecordingSink final : public ProgressSink {
public:
  void progress(std::size_t done, std::size_t total) override {
    calls.emplace_back(done, total);
    if (cancel_at == done && token != nullptr) token->cancelled.store(true);
  }
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  std::size_t cancel_at = 0;
  CancelToken* token = nullptr;
};

TEST(WordConversion, ProgressPerPageAndCancellationAtEveryTest) {
  const Document document = open_pages(
      {{text_at(72, 700, "One")}, {text_at(72, 700, "Two")}, {text_at(72, 700, "Three")}});
  TempDir dir;
  const std::string out = dir.file("out.docx");
  using Calls = std::vector<std::pair<std::size_t, std::size_t>>;

  RecordingSink sink;
  CancelToken token;
  Result<WordReport> report =
      convert_word(document, out, WordOptions{}, {.progress = &sink, .cancel = &token});
  ASSERT_TRUE(report) << report.error().display();
  EXPECT_EQ(sink.calls, (Calls{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_TRUE(std::filesystem::exists(out));
  std::filesystem::remove(out);

  // Set in the last progress report: extraction is over, the first page's
  // test stops the conversion.
  RecordingSink last;
  last.cancel_at = 3;
  last.token = &token;
  report = convert_word(document, out, WordOptions{}, {.progress = &last, .cancel = &token});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().display(), "cancelled");
  EXPECT_EQ(last.calls.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(out));

  // Set before: extraction stops before the first page. With nothing selected
  // the test before writing stops it.
  RecordingSink none;
  report = convert_word(document, out, WordOptions{}, {.progress = &none, .cancel = &token});
  ASSERT_FALSE(report);
  EXPECT_TRUE(none.calls.empty());
  WordOptions nothing;
  nothing.pages = std::vector<PageRange>{{7, 7}};
  report = convert_word(document, out, nothing, {.progress = &none, .cancel = &token});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().display(), "cancelled");
  EXPECT_FALSE(std::filesystem::exists(out));

  // The model is built without that last test.
  EXPECT_TRUE(build_word_document(document, nothing, {.cancel = &token}));
}

TEST(WordConversion, WriteFailuresNameThePathAndKeepTheOldFile) {
  const Document document = open_pages({{text_at(72, 700, "Text") + "/Im Do"}});
  TempDir dir;
  // A folder in the way.
  const std::string folder = dir.file("folder.docx");
  std::filesystem::create_directory(folder);
  Result<WordReport> report = convert_word(document, folder, WordOptions{}, ConvertContext{});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().display(), "io error: " + folder + ": Is a directory");

  // Missing folders are made.
  const std::string nested = dir.file("a/b/out.docx");
  ASSERT_TRUE(convert_word(document, nested, WordOptions{}, ConvertContext{}));
  EXPECT_TRUE(std::filesystem::exists(nested));

  // A write cut short by the file size limit leaves the file that was there.
  const std::string existing = dir.write("old.docx", as_bytes(std::string_view("old content")));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  report = convert_word(document, existing, WordOptions{}, ConvertContext{});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().display(), "io error: " + existing + ": File too large");
  auto bytes = read_whole_file(existing);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(as_chars(*bytes)), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            3); // folder.docx, a, old.docx: no temporary file left behind
}

} // namespace
} // namespace tolvex
