/*
 * Checks the Excel conversion at two depths: on page layouts made in memory, and on small PDFs
 * written to temporary files and converted to packages on disk. In the first half page_of wraps
 * lines and paths as a page, build turns pages into a workbook, and sheet_texts reduces a sheet to
 * rows that compare whole; the steps that order items, derive a column grid and keep lines off
 * tables are also called directly. In the second half numbered_pages feeds convert_excel while a
 * Recorder notes progress and may cancel from inside a call.
 */
#include "excel/convert_excel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sheet_builders.h"
#include "support/pdf_builder.h"
#include "support/zip_reader.h"

namespace tolvex {
namespace {

using test::line_of;
using test::ruled_grid;
using test::sheet_texts;
using test::TempDir;

using Texts = std::vector<std::vector<std::string>>;

PageLayout page_of(std::vector<TextLine> lines, std::vector<PaintedPath> paths = {}) {
  PageLayout page;
  page.lines = std::move(lines);
  page.paths = std::move(paths);
  page.width = 612;
  page.height = 792;
  return page;
}

// A failed build is recorded without stopping the test and yields a workbook of no sheets, so
// callers check a count with ASSERT_EQ or read through at(), which throws, before they index.
ExcelWorkbook build(std::vector<PageLayout> pages, const ExcelOptions& options = {}) {
  auto built = build_excel_workbook(pages, options, {});
  EXPECT_TRUE(built) << built.error().display();
  return built ? std::move(*built) : ExcelWorkbook{};
}

// A ruled 2 x 2 grid from x 100 to 400 and y 500 to 560 with a word in each cell.
std::vector<PaintedPath> grid_paths() { return ruled_grid({100, 250, 400}, {500, 530, 560}); }
// The left edges 110 and 260 fall in the columns 100 to 250 and 250 to 400, the baselines 540 and
// 510 in the upper and lower row, so each word has a cell to itself.
std::vector<TextLine> grid_words() {
  return {line_of({{"North", 110}, {"120", 260}}, 540),
          line_of({{"South", 110}, {"75", 260}}, 510)};
}

TEST(ExcelDriver, OneSheetPerPageNamedInExtractionOrder) {
  std::vector<PageLayout> pages;
  pages.push_back(page_of({line_of({{"first", 100}})}));
  pages.push_back(page_of({}));
  pages.push_back(page_of({line_of({{"third", 100}}, 700), line_of({{"more", 100}}, 680)}));
  const ExcelWorkbook out = build(std::move(pages));
  ASSERT_EQ(out.workbook.sheets.size(), 3u);
  EXPECT_EQ(out.workbook.sheets[0].name, "Page 1");
  EXPECT_EQ(out.workbook.sheets[2].name, "Page 3");
  EXPECT_TRUE(out.workbook.sheets[1].rows.empty());
  EXPECT_EQ(sheet_texts(out.workbook.sheets[2]), (Texts{{"third"}, {"more"}}));
  EXPECT_EQ(out.report.pages, 3u);
  EXPECT_EQ(out.report.sheets, 3u);
  EXPECT_EQ(out.report.cells, 3u);
  // 5 + 5 + 4 letters; the empty page adds to pages and sheets but not to cells or characters.
  EXPECT_EQ(out.report.characters, 14u);
}

TEST(ExcelDriver, OneSheetForAllPagesWithABlankRowBetweenPages) {
  std::vector<PageLayout> pages;
  pages.push_back(page_of({})); // writes nothing: no blank row at the top
  pages.push_back(page_of({line_of({{"second", 100}})}));
  pages.push_back(page_of({line_of({{"third", 100}}, 700), line_of({{"more", 100}}, 680)}));
  ExcelOptions options;
  options.single_sheet = true;
  const ExcelWorkbook out = build(std::move(pages), options);
  ASSERT_EQ(out.workbook.sheets.size(), 1u);
  EXPECT_EQ(out.workbook.sheets[0].name, "Sheet1");
  // The empty first page leaves no row, so "second" is row 0. One blank row parts it from the last
  // page, whose two lines follow each other without a gap.
  EXPECT_EQ(sheet_texts(out.workbook.sheets[0]), (Texts{{"second"}, {}, {"third"}, {"more"}}));
  EXPECT_EQ(out.report.sheets, 1u);

  const ExcelWorkbook none = build({}, options);
  EXPECT_EQ(none.workbook.sheets.size(), 1u);
  EXPECT_EQ(build({}).workbook.sheets.size(), 0u);
}

TEST(ExcelDriver, TextRepeatedOnEveryPageIsLeftOut) {
  // "DRAFT" stands at the same three places on both pages, twice alone on its line.
  std::vector<PageLayout> pages;
  // The body word shares its line with a repeated word, so that line must lose one run and keep
  // the rest, while the other two lines must leave no row at all.
  for (const char* body : {"Revenue", "Costs"}) {
    pages.push_back(page_of({line_of({{body, 100}, {"DRAFT", 500}}, 700),
                             line_of({{"DRAFT", 500}}, 400), line_of({{"DRAFT", 500}}, 200)}));
  }
  const ExcelWorkbook out = build(std::move(pages));
  EXPECT_EQ(sheet_texts(out.workbook.sheets.at(0)), (Texts{{"Revenue"}}));
  EXPECT_EQ(sheet_texts(out.workbook.sheets.at(1)), (Texts{{"Costs"}}));
}

TEST(ExcelDriver, RuledTableTextStaysInTheTable) {
  std::vector<TextLine> lines = grid_words();
  // Reaches from the table's second column out to the right: keeps "note".
  lines.push_back(line_of({{"9", 380}, {"note", 450}}, 510));
  lines.push_back(line_of({{"Title", 100}}, 600));
  lines.push_back(line_of({{"Footer", 100}}, 400));
  std::vector<PageLayout> pages;
  pages.push_back(page_of(std::move(lines), grid_paths()));
  const ExcelWorkbook out = build(std::move(pages));
  ASSERT_EQ(out.report.tables, 1u);
  const Worksheet& sheet = out.workbook.sheets.at(0);
  // The "9" starts at 380, inside the second column, and joins "75" in that cell. The rest of its
  // line, "note" at 450, becomes a line of its own below the empty row that closes the table.
  EXPECT_EQ(sheet_texts(sheet),
            (Texts{{"Title"}, {"North", "120"}, {"South", "75 9"}, {}, {"", "note"}, {"Footer"}}))
      << sheet.rows.size();
  EXPECT_EQ(sheet.rows.at(1).cells.at(1).number, 120);
}

TEST(ExcelDriver, NoTableDetectionOnAPageTurnedUpright) {
  std::vector<PageLayout> pages;
  pages.push_back(page_of(grid_words(), grid_paths()));
  pages.back().rotation_normalised = true;
  const ExcelWorkbook out = build(std::move(pages));
  EXPECT_EQ(out.report.tables, 0u);
  ExcelOptions no_tables;
  no_tables.detect_tables = false;
  std::vector<PageLayout> again;
  again.push_back(page_of(grid_words(), grid_paths()));
  EXPECT_EQ(build(std::move(again), no_tables).report.tables, 0u);
}

TEST(ExcelDriver, WithoutTextOnlyTablesAndPicturesAreWritten) {
  ExcelOptions options;
  options.include_text = false;
  std::vector<PageLayout> pages;
  pages.push_back(page_of({line_of({{"alone", 100}})}));
  pages.push_back(page_of(grid_words(), grid_paths()));
  const ExcelWorkbook out = build(std::move(pages), options);
  ASSERT_EQ(out.workbook.sheets.size(), 2u);
  EXPECT_TRUE(out.workbook.sheets[0].rows.empty());
  EXPECT_EQ(sheet_texts(out.workbook.sheets[1]), (Texts{{"North", "120"}, {"South", "75"}, {}}));
}

TEST(ExcelDriver, PicturesOnlyWhenAsked) {
  std::vector<PageLayout> pages;
  pages.push_back(page_of({line_of({{"caption", 100}}, 400)}));
  pages.back().images.push_back(test::picture(100, 420, 300, 600));
  ExcelOptions options;
  EXPECT_TRUE(build(pages, options).workbook.sheets.at(0).images.empty());
  options.include_images = true;
  const ExcelWorkbook out = build(pages, options);
  ASSERT_EQ(out.workbook.sheets.at(0).images.size(), 1u);
  // The caption is the one row written and the picture's top at 600 is above it, so the anchor
  // falls back to the page's first row.
  EXPECT_EQ(out.workbook.sheets[0].images[0].row, 0u);
}

TEST(ExcelDriver, ItemsFromTheTopDownTablesFirstOnEqualTops) {
  // One column 100 points wide and one row 20 high: the box spans x 100 to 200 and y 688.5 to
  // 708.5. Its top ties with that of the 10 point line on baseline 700.
  const Table table = test::table_at(100, 708.5, {100}, {20});
  const std::vector<Table> tables = {table};
  // The third line's centre lies 2.5 points below the table: it is left out.
  const std::vector<TextLine> lines = {line_of({{"level", 300}}, 700),
                                       line_of({{"above", 300}}, 750),
                                       line_of({{"near", 150}}, 683.5)};
  // An item's index points into the input vector of its kind, not into the sorted order: the line
  // at 750 comes first yet has index 1. At the tie the table goes before "level".
  const std::vector<SheetItem> items = order_sheet_items(tables, lines, AlignedTables{}, true);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, SheetItem::Kind::TextLine);
  EXPECT_EQ(items[0].index, 1u);
  EXPECT_EQ(items[1].kind, SheetItem::Kind::RuledTable);
  EXPECT_EQ(items[2].kind, SheetItem::Kind::TextLine);
  EXPECT_EQ(order_sheet_items(tables, lines, AlignedTables{}, false).size(), 1u);
}

TEST(ExcelDriver, ColumnGridFromTheLastOfTheWidestTables) {
  // Starts at 9 so that the check after the call proves the count is reset even without tables.
  std::uint32_t columns = 9;
  EXPECT_FALSE(column_grid({}, columns));
  EXPECT_EQ(columns, 0u);
  // Widest goes by the number of columns, not by points. The second and third tables both have
  // three; the later one wins although it is 15 points wide against 120. Three columns give four
  // edges: 70, 75, 80, 85.
  const std::vector<Table> tables = {
      test::table_at(10, 700, {10, 20}, {5}), test::table_at(50, 600, {30, 40, 50}, {5}),
      test::table_at(70, 500, {5, 5, 5}, {5}), test::table_at(90, 400, {1}, {5})};
  EXPECT_EQ(column_grid(tables, columns), (std::vector<double>{70, 75, 80, 85}));
  EXPECT_EQ(columns, 3u);
  // Widths that would make the grid run backwards add nothing.
  const std::vector<Table> odd = {test::table_at(10, 700, {10, -20, 5}, {5})};
  // 10 + 10 gives 20, the width of -20 adds nothing, and 5 more gives 25, so the edges never fall.
  EXPECT_EQ(column_grid(odd, columns), (std::vector<double>{10, 20, 20, 25}));
}

TEST(ExcelDriver, LinesClearOfTables) {
  const std::vector<Table> tables = {test::table_at(100, 560, {300}, {60})};
  const std::vector<TextLine> lines = {
      line_of({{"inside", 200}}, 530),             // centre in the box: dropped
      line_of({{"over", 380}, {"out", 460}}, 530), // loses the run over the table
      line_of({{"edge", 395}}, 530),               // centre x 405 within 6 of the edge: dropped
      line_of({{"free", 100}}, 700)};
  // A line whose centre is in or close to a box goes as a whole; a line centred elsewhere loses
  // just the runs over the box. "over" and "out" together span 380 to 475, so their centre, 427.5,
  // is 27.5 beyond the edge at 400 and "out" survives.
  const std::vector<TextLine> clear = collect_lines_clear_of_tables(lines, tables);
  ASSERT_EQ(clear.size(), 2u);
  EXPECT_EQ(clear[0].text, "out");
  EXPECT_EQ(clear[0].x0, 460);
  EXPECT_EQ(clear[1].text, "free");
  EXPECT_EQ(collect_lines_clear_of_tables(lines, {}).size(), 4u);
  // Centres 3 and 4 points above the box.
  EXPECT_TRUE(line_near_tables(line_of({{"x", 200}}, 560), tables));
  EXPECT_FALSE(line_near_tables(line_of({{"x", 200}}, 561), tables));
  EXPECT_FALSE(line_near_tables(line_of({{"x", 200}}, 560), {}));
}

TEST(ExcelDriver, CellCharactersAreThoseAWorksheetKeepsOutsideWhiteSpace) {
  EXPECT_EQ(count_cell_characters("a b\tc"), 3u);
  // A hex escape takes every hex digit that follows it. The letters x and y are not hex digits, so
  // they end the escapes; an "a" in their place would be swallowed.
  EXPECT_EQ(count_cell_characters("\x01x\xF0\x9F\x98\x80y"), 2u); // a control and an emoji dropped
  // Characters are counted, not bytes: the two ideographs take six bytes in UTF-8. U+3000, the
  // ideographic space, counts as white space.
  EXPECT_EQ(count_cell_characters("数字\u3000"), 2u);
  EXPECT_EQ(count_cell_characters(""), 0u);
}

// ---- Whole documents --------------------------------------------------------------

// A PDF of `count` pages, page n showing "Page n" in Helvetica.
test::TempFile numbered_pages(int count) {
  // Objects 1 to 3 are the catalog, page tree and font. Page i, from 0, is object 10 + 2i and its
  // content stream the number after it, so i = 1 gives 12 and 13 and no two objects share a
  // number.
  test::PdfBuilder pdf;
  std::string kids;
  for (int i = 0; i < count; ++i)
    kids += std::to_string(10 + 2 * i) + " 0 R ";
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  pdf.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < count; ++i) {
    const auto page = static_cast<std::uint32_t>(10 + 2 * i);
    pdf.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                     "<< /F1 3 0 R >> >> /Contents " +
                         std::to_string(page + 1) + " 0 R >>");
    pdf.stream(page + 1, "", "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET");
  }
  pdf.finish("/Root 1 0 R");
  return test::TempFile(pdf.bytes());
}

// Throws because a fatal gtest assertion may be used only in a function returning void, and
// OpenedPages calls this from its initialiser list.
Document open_document(const test::TempFile& file) {
  auto document = Document::open(file.path());
  if (!document) throw std::runtime_error(document.error().display());
  return std::move(*document);
}

// numbered_pages opened, with a folder for the outputs.
struct OpenedPages {
  explicit OpenedPages(int count) : file(numbered_pages(count)), document(open_document(file)) {}
  // Must stay declared before document: members are initialised in this order, and open_document
  // needs the finished file. Destruction runs backwards, so the document goes before its file.
  test::TempFile file;
  Document document;
  TempDir dir;
};

class Recorder final : public ProgressSink {
public:
  void progress(std::size_t done, std::size_t total) override {
    calls.emplace_back(done, total);
    if (cancel_at != 0 && done == cancel_at) token->cancelled.store(true);
  }
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  std::size_t cancel_at = 0;
  // Must be set whenever cancel_at is not 0, since progress then dereferences it. It is borrowed
  // and has to outlive the conversion.
  CancelToken* token = nullptr;
};

TEST(ExcelConversion, WritesTheWorkbookThenReportsProgressOnceMore) {
  const OpenedPages opened(5);
  const Document& document = opened.document;
  const TempDir& dir = opened.dir;
  const std::string out = dir.file("deep/folder/out.xlsx");
  ExcelOptions options;
  // Ranges count from 0 and include both ends, so these pick the pages showing "Page 3" and "Page
  // 5". Sheets are named by their place among the picked pages: the sheet called "Page 2" holds
  // the text "Page 5".
  options.pages = std::vector<PageRange>{{2, 2}, {4, 4}};
  Recorder recorder;
  auto report = convert_excel(document, out, options, {.progress = &recorder});
  ASSERT_TRUE(report) << report.error().display();
  EXPECT_EQ(report->pages, 2u);
  EXPECT_EQ(report->sheets, 2u);
  EXPECT_EQ(report->cells, 2u);
  EXPECT_EQ(report->characters, 10u);
  EXPECT_FALSE(report->warning);
  // One call for each page, then the last repeated once the file is written. The total is the two
  // picked pages, not the document's five.
  EXPECT_EQ(recorder.calls,
            (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}, {2, 2}}));
  const std::string workbook = test::zip_file_member_text(out, "xl/workbook.xml");
  EXPECT_NE(workbook.find(R"(<sheet name="Page 1" sheetId="1" r:id="rId1" />)"), std::string::npos);
  EXPECT_NE(workbook.find(R"(<sheet name="Page 2" sheetId="2" r:id="rId2" />)"), std::string::npos);
  EXPECT_NE(test::zip_file_member_text(out, "xl/worksheets/sheet2.xml").find("Page 5"),
            std::string::npos);
}

TEST(ExcelConversion, NoPageOrNoTextGivesTheScanWarningOnlyWhenTextWasAsked) {
  const OpenedPages opened(1);
  const Document& document = opened.document;
  const TempDir& dir = opened.dir;
  ExcelOptions none;
  // The single page has number 0, so this range picks nothing. That is no error: a workbook is
  // still written.
  none.pages = std::vector<PageRange>{{7, 7}};
  auto report = convert_excel(document, dir.file("none.xlsx"), none, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->pages, 0u);
  // Sheets made from pages are counted, so this stays 0 although the package holds one sheet.
  EXPECT_EQ(report->sheets, 0u);
  EXPECT_EQ(report->warning, "该 PDF 没有可提取的文字（可能是扫描件）");
  // The package still holds one empty sheet.
  EXPECT_NE(test::zip_file_member_text(dir.file("none.xlsx"), "xl/workbook.xml")
                .find(R"(<sheet name="Sheet1")"),
            std::string::npos);

  ExcelOptions no_text;
  no_text.include_text = false;
  report = convert_excel(document, dir.file("no-text.xlsx"), no_text, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(report->characters, 0u);
  // No characters were written here either, but with text switched off that is no sign of a scan.
  EXPECT_FALSE(report->warning);
}

TEST(ExcelConversion, CancelledBeforeAPageWritesNothing) {
  const OpenedPages opened(5);
  const Document& document = opened.document;
  const TempDir& dir = opened.dir;
  const std::string out = dir.file("out.xlsx");
  CancelToken token;
  Recorder recorder;
  recorder.token = &token;
  // The flag goes up inside the third of five progress calls, so the run stops before the fourth
  // page, with three calls recorded.
  recorder.cancel_at = 3;
  auto report = convert_excel(document, out, {}, {.progress = &recorder, .cancel = &token});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().kind(), ErrorKind::Cancelled);
  EXPECT_EQ(recorder.calls.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(out));

  // Extracted pages are tested again before each is converted.
  std::vector<PageLayout> pages;
  pages.push_back(page_of({}));
  EXPECT_FALSE(build_excel_workbook(pages, {}, {.cancel = &token}));
}

TEST(ExcelConversion, AFailedWriteNamesThePathAndReportsNoMoreProgress) {
  const OpenedPages opened(1);
  const Document& document = opened.document;
  const TempDir& dir = opened.dir;
  // A folder cannot be made below a file.
  const std::string blocker = dir.file("file");
  ASSERT_TRUE(write_file_atomically(blocker, as_bytes(std::string_view("x")), false));
  const std::string out = blocker + "/out.xlsx";
  Recorder recorder;
  auto report = convert_excel(document, out, {}, {.progress = &recorder});
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(report.error().display().starts_with("io error: " + out + ": "))
      << report.error().display();
  // The one page was reported; the closing call comes only after a successful write, which would
  // have made two.
  EXPECT_EQ(recorder.calls.size(), 1u);
}

} // namespace
} // namespace tolvex
