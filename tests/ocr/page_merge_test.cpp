/*
 * Lays OCR records over extracted page layouts and checks what each page holds afterwards. The
 * helpers build an extracted page with recognisable content and records with lines, tables and
 * pictures; merge() then changes the pages in place and returns how many pages and characters were
 * taken. The first tests settle which record reaches which page and when a page is left as
 * extracted. Later ones follow the merged page: which drawing survives, how turning and shrinking
 * act, and how lines are sized, split into runs, grouped by shape and limited by a budget of
 * pieces.
 */
#include "ocr/page_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ocr_test_data.h"
#include "support/path_builders.h"

namespace tolvex {
namespace {

using test::png_hex;
using test::texts_of;

// ---- Building pages and records -------------------------------------------------------

PaintedPath square_path() {
  // The scaling tests read back the second point, 50, and the line width, 2, so changing either
  // here changes their expected numbers.
  PaintedPath path;
  Subpath subpath;
  subpath.segments.push_back(PathSegment{SegmentKind::Move, 10, 10});
  subpath.segments.push_back(PathSegment{SegmentKind::Line, 50, 50});
  path.subpaths.push_back(subpath);
  path.line_width = 2;
  path.stroke = true;
  return path;
}

// Sequence 3 lies far below the 1,000,000,000 at which OCR pictures start, so the two kinds can be
// told apart in a merged page.
PlacedImage extracted_image(double x0, double y0, double x1, double y1) {
  PlacedImage image = test::image_at(x0, y0, x1, y1);
  image.seq = 3;
  return image;
}

// An extracted page with a line, a path and, when `scanned`, a page-sized picture.
PageLayout extracted_page(double width, double height, bool scanned = false) {
  // The text "extracted", the one font and the two failed images are markers: later checks use
  // them to see what a merge replaced and what it left.
  PageLayout page;
  page.width = width;
  page.height = height;
  TextLine line;
  line.text = "extracted";
  page.lines.push_back(line);
  page.paths.push_back(square_path());
  if (scanned) page.images.push_back(extracted_image(0, 0, width, height));
  page.fonts.push_back(EmbeddedFont{});
  page.failed_images = 2;
  return page;
}

// Size, spacing, underline and colour stay at the record's defaults, and a test sets the ones it
// is about. With no size given, the merge derives one from the box height.
OcrLine ocr_line(std::string text, double x0, double y0, double x1, double y1) {
  OcrLine line;
  line.text = std::move(text);
  line.x0 = x0;
  line.y0 = y0;
  line.x1 = x1;
  line.y1 = y1;
  return line;
}

OcrPage ocr_page(std::uint64_t number, std::vector<OcrLine> lines, std::int32_t rotation = 0) {
  OcrPage page;
  page.page = number;
  page.rotation = rotation;
  page.lines = std::move(lines);
  return page;
}

// The picture itself is a single pixel; whether it counts as large on the page depends on the box
// given here.
OcrImage ocr_picture(double x0, double y0, double x1, double y1) {
  return OcrImage{x0, y0, x1, y1, "png", png_hex()};
}

// The table spans x from 100 to 300 with its top at 140, and its one cell is 200 wide and 40 high.
// The shrinking test relies on these numbers.
OcrTable one_cell_table(std::string text) {
  OcrTable table = test::ocr_table_at(100, 140, {200}, {40});
  OcrTableCell cell;
  cell.text = std::move(text);
  table.cells.push_back(cell);
  return table;
}

// Records are taken by value and moved into a document, so a test can pass the same record again;
// the pages are changed in place. `indices` gives, for each entry of `pages`, its zero-based page
// number in the document.
OcrMergeCounts merge(std::vector<OcrPage> ocr_pages, std::vector<PageLayout>& pages,
                     std::vector<std::size_t> indices) {
  return apply_ocr_pages(OcrDocument{std::move(ocr_pages)}, pages, indices);
}

// ---- Which pages take OCR content -----------------------------------------------------

TEST(OcrMerge, PagesMatchByNumberFromOne) {
  struct Case {
    const char* what;
    std::uint64_t number;
    std::vector<std::size_t> indices;
    std::vector<bool> merged; // per extracted page
  };
  // Record numbers start at one and indices at zero, so record 5 matches index 4 even when that
  // page is the only one extracted. With indices {0, 0} the first match wins and the second copy
  // keeps its extracted text.
  const Case cases[] = {
      {"page 0 is passed over", 0, {0, 1}, {false, false}},
      {"a page outside the selection", 3, {0, 1}, {false, false}},
      {"the second selected page", 2, {0, 1}, {false, true}},
      {"a page selected twice: its first copy", 1, {0, 0}, {true, false}},
      {"document page 5 selected alone", 5, {4}, {true}},
      {"no indices", 1, {}, {false}},
  };
  for (const Case& c : cases) {
    // At least one page is built even when there are no indices, so that case can show an existing
    // page being left alone.
    std::vector<PageLayout> pages(std::max<std::size_t>(c.indices.size(), 1),
                                  extracted_page(612, 792));
    const OcrMergeCounts counts =
        merge({ocr_page(c.number, {ocr_line("Hello", 72, 700, 200, 712)})}, pages, c.indices);
    std::uint64_t expected_pages = 0;
    for (std::size_t k = 0; k < c.merged.size(); ++k) {
      EXPECT_EQ(texts_of(pages[k]), std::vector<std::string>{c.merged[k] ? "Hello" : "extracted"})
          << c.what;
      expected_pages += c.merged[k] ? 1 : 0;
    }
    EXPECT_EQ(counts.pages, expected_pages) << c.what;
    // "Hello" counts five characters for each page that took it.
    EXPECT_EQ(counts.characters, 5 * expected_pages) << c.what;
  }
}

TEST(OcrMerge, ALaterRecordForThePageReplacesTheEarlierOne) {
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  // The first record turns the page; the second, unturned, is laid on the page as
  // extracted, not on the turned one, and the page counts once.
  const OcrMergeCounts counts =
      merge({ocr_page(1, {ocr_line("first record", 72, 500, 300, 512)}, 90),
             ocr_page(1, {ocr_line("second", 72, 700, 200, 712)})},
            pages, {0});
  EXPECT_EQ(counts.pages, 1u);
  // Only "second" is counted: the characters of the replaced record are taken off again.
  EXPECT_EQ(counts.characters, 6u);
  EXPECT_EQ(texts_of(pages[0]), std::vector<std::string>{"second"});
  EXPECT_EQ(pages[0].width, 612);
  EXPECT_EQ(pages[0].height, 792);

  // A later record with nothing usable leaves the earlier merge in place.
  std::vector<PageLayout> again{extracted_page(612, 792)};
  // The second record holds just a line of spaces, which is not usable, so it neither clears the
  // page nor changes the counts.
  const OcrMergeCounts kept = merge({ocr_page(1, {ocr_line("kept", 72, 700, 200, 712)}),
                                     ocr_page(1, {ocr_line("  ", 0, 0, 9, 9)})},
                                    again, {0});
  EXPECT_EQ(kept.pages, 1u);
  EXPECT_EQ(kept.characters, 4u);
  EXPECT_EQ(texts_of(again[0]), std::vector<std::string>{"kept"});
}

TEST(OcrMerge, APageWithoutUsableLinesOrTablesStaysAsExtracted) {
  OcrPage blank = ocr_page(1, {ocr_line(" \t ", 72, 700, 200, 712),
                               // a box over much of the page
                               ocr_line("banner", 0, 0, 3000, 3000)});
  // This picture would be accepted on its own, but without a usable line or table beside it the
  // record still changes nothing, and the extracted image stays.
  blank.images.push_back(ocr_picture(0, 0, 612, 792));
  blank.tables.push_back(OcrTable{}); // refused: no grid

  std::vector<PageLayout> pages{extracted_page(612, 792, true)};
  EXPECT_EQ(merge({blank}, pages, {0}).pages, 0u);
  EXPECT_EQ(texts_of(pages[0]), std::vector<std::string>{"extracted"});
  EXPECT_EQ(pages[0].images.size(), 1u);
  EXPECT_EQ(pages[0].paths.size(), 1u);

  // A page too large for Word is still brought down to 1580 points, unless the
  // record calls it turned.
  std::vector<PageLayout> large{extracted_page(2000, 1000), extracted_page(2000, 1000)};
  OcrPage turned = blank;
  turned.page = 2;
  turned.rotation = 270;
  // The longer side sets the scale: 1580 / 2000 = 0.79, so the height becomes 790 and the path's
  // line width 1.58. The second page has the same size but a record with rotation 270, and keeps
  // its 2000 by 1000.
  const OcrMergeCounts counts = merge({blank, turned}, large, {0, 1});
  EXPECT_EQ(counts.pages, 0u);
  EXPECT_EQ(counts.characters, 0u);
  EXPECT_DOUBLE_EQ(large[0].width, 1580);
  EXPECT_DOUBLE_EQ(large[0].height, 790);
  EXPECT_DOUBLE_EQ(large[0].paths[0].line_width, 2 * 0.79);
  EXPECT_EQ(large[1].width, 2000);
  EXPECT_EQ(large[1].height, 1000);
}

// ---- The merged page ------------------------------------------------------------------

TEST(OcrMerge, MergedPageKeepsFontsAndFailedImagesAndTakesTheRest) {
  OcrPage page = ocr_page(1, {ocr_line("Hello", 72, 700, 200, 712)});
  page.tables.push_back(one_cell_table("cell text"));
  page.images.push_back(ocr_picture(400, 400, 500, 500));
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  const OcrMergeCounts counts = merge({page}, pages, {0});
  EXPECT_EQ(counts.pages, 1u);
  // Spaces are not counted: "cell text" has nine characters and adds eight.
  EXPECT_EQ(counts.characters, 5u + 8u);
  const PageLayout& merged = pages[0];
  EXPECT_EQ(merged.fonts.size(), 1u);
  EXPECT_EQ(merged.failed_images, 2u);
  ASSERT_EQ(merged.tables.size(), 1u);
  EXPECT_TRUE(merged.tables[0].from_ocr);
  ASSERT_EQ(merged.images.size(), 1u);
  EXPECT_EQ(merged.images[0].seq, 1'000'000'000u);
  // No large extracted picture: the extracted drawing goes.
  EXPECT_TRUE(merged.paths.empty());
}

TEST(OcrMerge, ExtractedPathsStayOnlyUnderAScanWithoutALargeOcrPicture) {
  struct Case {
    const char* what;
    bool scanned;
    std::int32_t rotation;
    OcrImage picture;
    bool paths_kept;
  };
  // Paths stay when three things hold together: the extracted page has a large picture, no
  // accepted OCR picture is large, and the record does not turn the page by 90 or 270. Each
  // dropping case breaks one of them.
  const Case cases[] = {
      {"scan with a small OCR picture", true, 0, ocr_picture(10, 10, 100, 100), true},
      {"scan, rotation 180 counts as unturned", true, 180, ocr_picture(10, 10, 100, 100), true},
      {"scan with a full-page OCR picture", true, 0, ocr_picture(0, 0, 612, 792), false},
      {"scan on a page turned by OCR", true, 90, ocr_picture(10, 10, 100, 100), false},
      {"no large extracted picture", false, 0, ocr_picture(10, 10, 100, 100), false},
      // A refused picture is no picture, however large its box.
      {"scan with a refused large picture", true, 0, OcrImage{0, 0, 612, 792, "gif", png_hex()},
       true},
  };
  for (const Case& c : cases) {
    OcrPage page = ocr_page(1, {ocr_line("Hello", 72, 500, 200, 512)}, c.rotation);
    page.images.push_back(c.picture);
    std::vector<PageLayout> pages{extracted_page(612, 792, c.scanned)};
    merge({page}, pages, {0});
    EXPECT_EQ(pages[0].paths.size(), c.paths_kept ? 1u : 0u) << c.what;
  }
}

TEST(OcrMerge, PictureSequenceCountsEveryEntry) {
  OcrPage page = ocr_page(1, {ocr_line("Hello", 72, 500, 200, 512)});
  // The first entry has an empty box and the second a format that is not accepted. Both are left
  // out but still use up a number, so the third entry gets 1,000,000,002 and not 1,000,000,000.
  page.images = {OcrImage{0, 0, 0, 0, "png", png_hex()}, OcrImage{0, 0, 9, 9, "bmp", png_hex()},
                 ocr_picture(10, 10, 20, 20)};
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  merge({page}, pages, {0});
  ASSERT_EQ(pages[0].images.size(), 1u);
  EXPECT_EQ(pages[0].images[0].seq, 1'000'000'002u);
}

TEST(OcrMerge, TurnedRecordsTurnThePage) {
  for (std::int32_t rotation : {90, 270}) {
    std::vector<PageLayout> pages{extracted_page(612, 792, true)};
    // The page is a scan and the record has no picture, which would keep the paths on an unturned
    // page; here the turn alone removes them.
    merge({ocr_page(1, {ocr_line("Sideways", 72, 500, 200, 512)}, rotation)}, pages, {0});
    EXPECT_EQ(pages[0].width, 792) << rotation;
    EXPECT_EQ(pages[0].height, 612) << rotation;
    EXPECT_TRUE(pages[0].paths.empty()) << rotation;
    ASSERT_EQ(pages[0].lines.size(), 1u);
    // The line is fitted against the turned width: 792 - 72 - 12 available.
    EXPECT_EQ(texts_of(pages[0]), std::vector<std::string>{"Sideways"});
  }
  // Any other rotation counts as none.
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  merge({ocr_page(1, {ocr_line("Upright", 72, 500, 200, 512)}, 45)}, pages, {0});
  EXPECT_EQ(pages[0].width, 612);
  EXPECT_EQ(pages[0].height, 792);
}

TEST(OcrMerge, ALargePageShrinksWithItsOcrContent) {
  OcrPage page = ocr_page(1, {ocr_line("Wide page", 100, 800, 300, 820)});
  page.tables.push_back(one_cell_table("t"));
  page.images.push_back(ocr_picture(1000, 100, 1100, 200));
  std::vector<PageLayout> small_scale{extracted_page(2000, 1000, true)};
  // A page exactly 1580 wide is at the limit and is not scaled, which makes it the counterpart to
  // the 2000-point page with the same record.
  std::vector<PageLayout> unscaled{extracted_page(1580, 790, true)};
  OcrPage same = page;
  merge({page}, small_scale, {0});
  merge({same}, unscaled, {0});
  const PageLayout& scaled = small_scale[0];
  const PageLayout& reference = unscaled[0];
  const double s = 0.79;
  EXPECT_DOUBLE_EQ(scaled.width, 1580);
  EXPECT_DOUBLE_EQ(scaled.height, 790);
  ASSERT_EQ(scaled.lines.size(), 1u);
  // The line was fitted in the 2000-point page, then scaled.
  EXPECT_DOUBLE_EQ(scaled.lines[0].x0, 100 * s);
  EXPECT_DOUBLE_EQ(scaled.lines[0].runs.at(0).x, 100 * s);
  ASSERT_EQ(scaled.tables.size(), 1u);
  EXPECT_DOUBLE_EQ(scaled.tables[0].x1, 300 * s);
  EXPECT_DOUBLE_EQ(scaled.tables[0].column_widths[0], 200 * s);
  // The table's text size shrinks with its geometry, from 11 to 8.69; otherwise the text would
  // outgrow its scaled cells.
  EXPECT_DOUBLE_EQ(scaled.tables[0].text_size, 11 * s);
  ASSERT_EQ(scaled.images.size(), 1u);
  EXPECT_DOUBLE_EQ(scaled.images[0].x0, 1000 * s);
  // The scan was large and the OCR picture small: the paths stay, scaled too.
  ASSERT_EQ(scaled.paths.size(), 1u);
  EXPECT_DOUBLE_EQ(scaled.paths[0].subpaths[0].segments[1].x, 50 * s);
  EXPECT_EQ(reference.paths.size(), 1u);
  EXPECT_EQ(reference.width, 1580);
}

// ---- Lines ----------------------------------------------------------------------------

TEST(OcrMerge, HorizontalLineFitsItsBoxWithUnderlinedRuns) {
  OcrLine line = ocr_line("Hello world", 100, 500, 200, 512);
  // The underline covers the first three characters, so the line is cut there into two runs, "Hel"
  // and "lo world".
  line.underline = {{0, 3}};
  line.bold = true;
  line.color = "FF8000";
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  merge({ocr_page(1, {line})}, pages, {0});
  ASSERT_EQ(pages[0].lines.size(), 1u);
  const TextLine& out = pages[0].lines[0];
  // Size from the box: 0.85 x 12; the text fits, so it keeps it.
  const double f = 10.2;
  // The baseline sits 15% of the box height above its bottom, at 501.8. The line's own box is then
  // measured from the baseline with the font size, giving about 499.25 to 510.47, not the record's
  // 500 to 512.
  const double baseline = 500 + 0.15 * 12;
  EXPECT_EQ(out.text, "Hello world");
  EXPECT_DOUBLE_EQ(out.size, f);
  EXPECT_DOUBLE_EQ(out.x0, 100);
  EXPECT_DOUBLE_EQ(out.x1, 202); // 1.02 x the box width
  EXPECT_DOUBLE_EQ(out.y0, baseline - 0.25 * f);
  EXPECT_DOUBLE_EQ(out.y1, baseline + 0.85 * f);
  EXPECT_EQ(out.angle, 0);
  ASSERT_EQ(out.runs.size(), 2u);
  const TextRun& first = out.runs[0];
  const TextRun& second = out.runs[1];
  EXPECT_EQ(first.text, "Hel");
  EXPECT_TRUE(first.underline);
  EXPECT_DOUBLE_EQ(first.x, 100);
  // One capital at 0.7 and two small letters at 0.52 make 1.74 of the size, or 17.748 points. A
  // run that is not the last keeps this estimated width.
  EXPECT_DOUBLE_EQ(first.width, f * (0.7 + 0.52 + 0.52));
  EXPECT_EQ(second.text, "lo world");
  EXPECT_FALSE(second.underline);
  EXPECT_DOUBLE_EQ(second.x, 100 + first.width);
  // The last run takes up whatever is left to the line's end, about 84.25 points here, though its
  // letters are estimated at less.
  EXPECT_DOUBLE_EQ(second.x + second.width, 202); // reaches the line's right end
  for (const TextRun& run : out.runs) {
    EXPECT_EQ(run.font_name, "Times New Roman");
    EXPECT_DOUBLE_EQ(run.y, baseline);
    EXPECT_DOUBLE_EQ(run.size, f);
    EXPECT_EQ(run.char_spacing, 0);
    EXPECT_FALSE(run.explicit_spacing);
    EXPECT_TRUE(run.bold);
    EXPECT_FALSE(run.italic);
    EXPECT_EQ(run.horizontal_scale, 1);
    EXPECT_EQ(run.angle, 0);
    EXPECT_EQ(run.color, (Rgb{255, 128, 0}));
  }
}

TEST(OcrMerge, TextTooWideForItsBoxIsSetSmaller) {
  // 20 lower-case letters at size 20 are 208 points wide; the box allows 1.25 x 40.
  OcrLine line = ocr_line("abcdefghijklmnopqrst", 100, 500, 140, 510);
  line.size = 20;
  OcrLine tiny = ocr_line(std::string(200, 'a'), 100, 480, 140, 490);
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  // Both lines have the same right edge, width and height, so they have one shape, yet they end
  // with different sizes: narrowing to fit is done for each line by itself. The first comes to 50
  // / 10.4, about 4.81; the second would need about 0.48 and stops at 4.
  merge({ocr_page(1, {line, tiny})}, pages, {0});
  ASSERT_EQ(pages[0].lines.size(), 2u);
  EXPECT_DOUBLE_EQ(pages[0].lines[0].size, 50 / (20 * 0.52));
  EXPECT_EQ(pages[0].lines[1].size, 4); // never below 4
  // A line near the right edge is fitted to 12 points before it: 50 points here.
  OcrLine edge = ocr_line("abcdefghij", 550, 500, 650, 510);
  edge.size = 12;
  std::vector<PageLayout> edge_pages{extracted_page(612, 792)};
  merge({ocr_page(1, {edge})}, edge_pages, {0});
  EXPECT_DOUBLE_EQ(edge_pages[0].lines.at(0).size, 50 / 5.2);
  // The line must end on the page although its box does not.
  EXPECT_LE(edge_pages[0].lines[0].x1, 612);
}

TEST(OcrMerge, SpacingWidensOrNarrowsButNeverInverts) {
  struct Case {
    double spacing;
    double char_spacing; // at size 10
    bool explicit_spacing;
  };
  // The narrowest advance is 0.05 of the size: 0.52 - 0.47 for these letters.
  const Case cases[] = {{2, 2, true}, {0, 0, false}, {-1, -1, false}, {-1000, -4.7, false}};
  for (const Case& c : cases) {
    // The first run ends at the underline's end, so its width is its text's own.
    OcrLine line = ocr_line("abcdef", 100, 500, 400, 512);
    line.size = 10;
    line.spacing = c.spacing;
    line.underline = {{0, 3}};
    std::vector<PageLayout> pages{extracted_page(612, 792)};
    merge({ocr_page(1, {line})}, pages, {0});
    const TextLine& out = pages[0].lines.at(0);
    ASSERT_EQ(out.runs.size(), 2u);
    const TextRun& run = out.runs[0];
    EXPECT_EQ(run.size, 10) << c.spacing;
    EXPECT_DOUBLE_EQ(run.char_spacing, c.char_spacing) << c.spacing;
    EXPECT_EQ(run.explicit_spacing, c.explicit_spacing) << c.spacing;
    // Three letters have two gaps between them, so spacing counts twice: 2 gives 15.6 + 4 = 19.6,
    // and the held -4.7 gives 15.6 - 9.4 = 6.2, still above zero.
    EXPECT_DOUBLE_EQ(run.width, 2 * c.char_spacing + 10 * 3 * 0.52) << c.spacing;
    EXPECT_GT(run.width, 0) << c.spacing;
    EXPECT_GT(out.runs[1].width, 0) << c.spacing;
  }
}

TEST(OcrMerge, WideCharactersSetTheWholeLineInTheCjkFace) {
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  OcrLine mixed = ocr_line("总计 Total", 100, 500, 300, 512);
  // The underline splits the line after the two wide characters, so the second run has only a
  // space and Latin letters. It must still get SimSun, because the face is chosen for the line and
  // not for each run.
  mixed.underline = {{0, 2}};
  merge({ocr_page(1, {mixed, ocr_line("Total", 100, 400, 300, 412)})}, pages, {0});
  ASSERT_EQ(pages[0].lines.size(), 2u);
  ASSERT_EQ(pages[0].lines[0].runs.size(), 2u);
  for (const TextRun& run : pages[0].lines[0].runs)
    EXPECT_EQ(run.font_name, "SimSun");
  // The choice does not spread to other lines of the page.
  EXPECT_EQ(pages[0].lines[1].runs.at(0).font_name, "Times New Roman");
}

TEST(OcrMerge, TallNarrowLinesGiveOneLinePerCharacter) {
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  // The box is 12 wide and 100 high. Spaces and the tab are skipped, leaving five characters to be
  // stacked; underline and spacing are set here so that the checks below can show both being
  // dropped.
  OcrLine vertical = ocr_line(" AB C\tDE ", 100, 400, 112, 500);
  vertical.underline = {{0, 5}};
  vertical.spacing = 3;
  merge({ocr_page(1, {vertical, ocr_line("I", 300, 400, 310, 500)})}, pages, {0});
  const auto& lines = pages[0].lines;
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(texts_of(pages[0]), (std::vector<std::string>{"A", "B", "C", "D", "E", "I"}));
  const double size = 8.4; // 0.7 x 12
  const double margin = 5; // min(0.05 x 100, 0.5 x 100 / 5)
  // The first and last characters are held inside the margins and the four steps between them
  // share the rest: (100 - 10 - 8.4) / 4 = 20.4 points.
  const double step = (100 - 2 * margin - size) / 4;
  const double advance = 1.05 * size;
  for (std::size_t i = 0; i < 5; ++i) {
    const TextLine& line = lines[i];
    // Baselines go down the page from 487.44 in steps of 20.4, ending at 405.84 for the fifth
    // character.
    const double baseline = 500 - margin - 0.9 * size - static_cast<double>(i) * step;
    EXPECT_DOUBLE_EQ(line.size, size);
    // Each character is centred on the middle of the box, x = 106, with an advance of 8.82.
    EXPECT_DOUBLE_EQ(line.x0, 106 - advance / 2);
    EXPECT_DOUBLE_EQ(line.x1, line.x0 + advance);
    EXPECT_DOUBLE_EQ(line.y0, baseline - 0.25 * size);
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_DOUBLE_EQ(line.runs[0].y, baseline);
    EXPECT_DOUBLE_EQ(line.runs[0].width, advance);
    EXPECT_EQ(line.runs[0].char_spacing, 0);
    EXPECT_FALSE(line.runs[0].underline);
  }
  // One character in a tall box stays a horizontal line.
  EXPECT_EQ(lines[5].runs.size(), 1u);
  // The page already holds merged content; merging again replaces it, and the count covers this
  // call alone, without the spaces and the tab.
  OcrMergeCounts counts = merge({ocr_page(1, {vertical})}, pages, {0});
  EXPECT_EQ(counts.characters, 5u);
}

TEST(OcrMerge, LinesOfOneShapeShareTheirSize) {
  struct Case {
    const char* what;
    std::vector<OcrLine> lines;
    std::vector<double> sizes;
  };
  // Every box made here is 200 wide and 12 high, so lines from this helper differ in right edge,
  // size and height on the page, but not in shape.
  auto sized = [](std::string text, double x1, double size, double y0 = 500) {
    OcrLine line = ocr_line(std::move(text), x1 - 200, y0, x1, y0 + 12);
    line.size = size;
    return line;
  };
  // Lines share a size when right edge, width and height all lie close together. Of an even number
  // of sizes the upper middle one is taken, so 10 and 12 give 12, while 9, 10 and 14 give 10. In
  // the last case the boxes give 8.5 and 10.2; heights of 10 and 12 are close enough, and both
  // lines take 10.2.
  const Case cases[] = {
      {"right edges 2 apart: the upper median",
       {sized("a", 300, 10), sized("b", 302, 12, 400)},
       {12, 12}},
      {"right edges 4 apart", {sized("a", 300, 10), sized("b", 304, 12, 400)}, {10, 12}},
      {"three lines: the median",
       {sized("a", 300, 14), sized("b", 301, 9, 400), sized("c", 299, 10, 300)},
       {10, 10, 10}},
      {"bullets keep their own size", {sized("●○●", 300, 10), sized("b", 300, 12, 400)}, {10, 12}},
      {"widths too far apart",
       {sized("a", 300, 10),
        [] {
          OcrLine narrow = ocr_line("b", 250, 400, 300, 412); // 50 wide against 200
          narrow.size = 12;
          return narrow;
        }()},
       {10, 12}},
      {"heights too far apart",
       {sized("a", 300, 10),
        [] {
          OcrLine tall = ocr_line("b", 100, 400, 300, 416); // 16 high against 12
          tall.size = 12;
          return tall;
        }()},
       {10, 12}},
      {"sizes from the box when none is given",
       {ocr_line("a", 100, 500, 300, 510), ocr_line("b", 100, 400, 300, 412)},
       {10.2, 10.2}},
  };
  for (const Case& c : cases) {
    std::vector<PageLayout> pages{extracted_page(612, 792)};
    // The lines come out in the order of the record, which lets the sizes be compared by position.
    merge({ocr_page(1, c.lines)}, pages, {0});
    std::vector<double> sizes;
    for (const TextLine& line : pages[0].lines)
      sizes.push_back(line.size);
    EXPECT_EQ(sizes, c.sizes) << c.what;
  }
}

TEST(OcrMerge, BoxesOverMuchOfThePageAreDropped) {
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  // The first two boxes are both 200 high and differ only by 20 points of width; the wider one is
  // dropped.
  merge({ocr_page(1, {ocr_line("banner", 0, 0, 200, 200), ocr_line("narrow", 0, 0, 180, 200),
                      ocr_line("kept", 10, 10, 100, 22)})},
        pages, {0});
  EXPECT_EQ(texts_of(pages[0]), (std::vector<std::string>{"narrow", "kept"}));
  // On a page at most 10 points high nothing is dropped for its box.
  std::vector<PageLayout> strip{extracted_page(612, 8)};
  // The box covers nearly the whole page, which would drop it on a page of normal height.
  merge({ocr_page(1, {ocr_line("banner", 0, 0, 600, 8)})}, strip, {0});
  EXPECT_EQ(texts_of(strip[0]), std::vector<std::string>{"banner"});
}

TEST(OcrMerge, CharacterAdvances) {
  struct Case {
    char32_t c;
    bool east_asian;
    double advance;
  };
  // Advances are fractions of the font size. The East Asian flag makes the opening quotation mark
  // as wide as an ideograph, 1.05 instead of 0.6, but leaves the division sign at 0.55 and the
  // question mark at 0.6. Digits get 0.5 only as ASCII: the Arabic-Indic three takes the general
  // 0.6.
  const Case cases[] = {
      {U'中', false, 1.05},     {U'■', false, 1.05}, {U'“', true, 1.05},  {U'“', false, 0.6},
      {U'—', true, 1.05},       {U'…', true, 1.05},  {U' ', false, 0.28}, {U'\u3000', false, 1.05},
      {U'\u00A0', false, 0.28}, {U'7', false, 0.5},  {U'٣', false, 0.6},  {U'Q', false, 0.7},
      {U'É', false, 0.7},       {U'Ж', false, 0.7},  {U'q', false, 0.52}, {U'é', false, 0.52},
      {U'ж', false, 0.52},      {U'+', false, 0.55}, {U'×', false, 0.55}, {U'÷', true, 0.55},
      {U'~', false, 0.55},      {U'.', false, 0.6},  {U'?', true, 0.6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(estimate_char_advance(c.c, c.east_asian), c.advance)
        << static_cast<std::uint32_t>(c.c);
}

TEST(OcrMerge, RunsBeyondTheBudgetAreLeftOut) {
  // A vertical line of five characters takes five pieces, a horizontal line one
  // per underline stretch, a table one per cell line.
  OcrLine over = ocr_line("over", 72, 700, 200, 712);
  over.underline = {{0, 2}}; // two stretches, one piece too many
  OcrPage first = ocr_page(1, {ocr_line("ABCDE", 100, 400, 112, 500), over});
  OcrPage second = ocr_page(2, {ocr_line("fits", 72, 700, 200, 712)});
  second.tables.push_back(one_cell_table("a\nb"));
  std::vector<PageLayout> pages{extracted_page(612, 792), extracted_page(612, 792)};
  const std::vector<std::size_t> indices{0, 1};
  // The budget of 6 is shared by all pages. The vertical line takes 5, leaving 1; "over" needs 2
  // and is left out whole, not cut. That does not end the merge: "fits" on the next page takes the
  // last piece, and the two-line table finds none.
  const OcrMergeCounts counts = apply_ocr_pages(OcrDocument{{first, second}}, pages, indices, 6);
  EXPECT_EQ(texts_of(pages[0]), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(texts_of(pages[1]), std::vector<std::string>{"fits"});
  EXPECT_TRUE(pages[1].tables.empty());
  EXPECT_EQ(counts.pages, 2u);
  // Only what was placed is counted: five characters from the first page and four from the second.
  EXPECT_EQ(counts.characters, 9u);

  // What a replaced record took is given back.
  std::vector<PageLayout> again{extracted_page(612, 792)};
  OcrPage replaced = ocr_page(1, {ocr_line("ABCDE", 100, 400, 112, 500)});
  OcrPage replacing = ocr_page(1, {ocr_line("FGHIJ", 100, 400, 112, 500)});
  // Each record takes 5 of the 6 pieces, so without the return of the first record's share only
  // one piece would remain and the second line would be lost.
  apply_ocr_pages(OcrDocument{{replaced, replacing}}, again, std::vector<std::size_t>{0}, 6);
  EXPECT_EQ(again[0].lines.size(), 5u);
}

TEST(OcrMerge, ManyLinesOfOneRightEdgeGroupInOnePass) {
  // A long column of lines ending at one right edge, in alternating shapes: the
  // groups form by shape, and the work stays proportional to the lines.
  std::vector<OcrLine> lines;
  for (int i = 0; i < 20000; ++i) {
    // Wide and narrow boxes take turns at the same right edge, so no two neighbouring lines have
    // one shape. Grouping must reach past the lines in between.
    const double width = i % 2 == 0 ? 200 : 20;
    OcrLine line = ocr_line("x", 400 - width, 10 + (i % 700), 400, 22 + (i % 700));
    line.size = i % 2 == 0 ? 10 + (i % 7) : 20;
    lines.push_back(line);
  }
  std::vector<PageLayout> pages{extracted_page(612, 792)};
  merge({ocr_page(1, lines)}, pages, {0});
  // Vertical positions repeat every 700 lines and many boxes coincide, yet every line is kept: the
  // merge does not remove duplicates.
  ASSERT_EQ(pages[0].lines.size(), 20000u);
  // Even values of i run through all seven remainders, so the 10,000 wide lines spread almost
  // evenly over the sizes 10 to 16 and the middle one is 13. The narrow lines are all set at 20
  // and keep it, which shows that the two shapes do not mix.
  EXPECT_EQ(pages[0].lines[0].size, 13); // the median of 10 … 16
  EXPECT_EQ(pages[0].lines[1].size, 20);
}

} // namespace
} // namespace tolvex
