#include "word/classify.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/path_builders.h"
#include "support/tables.h"

namespace tolvex {
namespace {

constexpr double kW = 612;
constexpr double kH = 792;

using test::image_at;
using test::polyline;
using test::table_box;

// A line of one run of `text` at (x0, baseline) `width` wide.
TextLine text_line(std::string text, double x0, double baseline, double width, double size = 10) {
  TextRun run;
  run.text = text;
  run.x = x0;
  run.y = baseline;
  run.width = width;
  run.size = size;
  TextLine line;
  line.text = std::move(text);
  line.runs.push_back(run);
  line.x0 = x0;
  line.x1 = x0 + width;
  line.y0 = baseline - 0.25 * size;
  line.y1 = baseline + 0.85 * size;
  line.size = size;
  return line;
}

// A line of two runs with a gap between them.
TextLine split_line(double x0, double end0, double x1, double end1, double baseline,
                    double size = 10) {
  TextLine line = text_line("left words right words", x0, baseline, end1 - x0, size);
  line.runs[0].text = "left words";
  line.runs[0].width = end0 - x0;
  TextRun second = line.runs[0];
  second.text = "right words";
  second.x = x1;
  second.width = end1 - x1;
  line.runs.push_back(second);
  return line;
}

PaintedPath stroked_line(double x0, double y0, double x1, double y1, bool dashed = false) {
  PaintedPath path;
  path.stroke = true;
  path.dashed = dashed;
  path.line_width = 0.5;
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y1}}, false));
  return path;
}

PaintedPath filled_box(double x0, double y0, double x1, double y1) {
  PaintedPath path;
  path.fill = true;
  path.fill_color = {30, 60, 200};
  path.subpaths.push_back(polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true));
  return path;
}

// `count` lines of prose from `top` down, 14 points apart.
std::vector<TextLine> column(double x0, double width, double top, int count,
                             const std::string& text = "words of a paragraph") {
  std::vector<TextLine> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(text_line(text, x0, top - 14.0 * i, width));
  return lines;
}

std::vector<TextLine> joined(std::vector<TextLine> a, const std::vector<TextLine>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Which detectors fire for a page given as its lists, the body lines also
// serving as the layout lines.
struct Page {
  std::vector<TextLine> lines;
  std::vector<PaintedPath> paths;
  std::vector<Table> tables;
  std::vector<PlacedImage> images;
};

std::vector<std::string> firing(const Page& p) {
  std::vector<std::string> names;
  auto add = [&](const char* name, bool fired) {
    if (fired) names.emplace_back(name);
  };
  add("columns", page_has_columns(p.lines, p.paths, p.tables, p.images, kW, kH));
  add("diagram", page_looks_like_diagram(p.paths, p.lines, p.tables, p.images, kW, kH));
  add("ruled", page_has_ruled_text(p.paths, p.lines, p.tables, p.images, kW, kH));
  add("framed", page_has_framed_regions(p.paths, p.lines, p.tables, kW, kH));
  add("overlap", tables_overlap(p.tables));
  add("poster", page_looks_like_poster(p.lines, p.tables, p.paths, p.images));
  add("filled grid", page_has_filled_grid(p.paths, p.lines, p.tables, kW, kH));
  add("title", page_looks_like_title(p.lines, p.tables, kW, kH));
  add("dashed", page_has_mostly_dashed_paths(p.paths, p.lines, p.tables));
  add("line grid", page_has_line_grid(p.paths, p.lines, kW, kH));
  return names;
}

using Names = std::vector<std::string>;

TEST(Classify, OrdinaryProseStaysQuiet) {
  Page page;
  page.lines = column(72, 468, 700, 40);
  page.lines.push_back(text_line("Heading", 72, 730, 120, 14));
  EXPECT_EQ(firing(page), Names{});
  // A rule under the heading and a picture do not change that.
  page.paths.push_back(stroked_line(72, 725, 540, 725));
  page.images.push_back(image_at(200, 100, 400, 200));
  EXPECT_EQ(firing(page), Names{});
}

TEST(Classify, ColumnsByEdgeRuns) {
  // Two columns of 20 lines whose left edges lie 250 apart.
  Page page;
  page.lines = joined(column(72, 200, 700, 20), column(322, 200, 693, 20));
  EXPECT_TRUE(column_runs(page.lines, kW, kH, 2));
  EXPECT_FALSE(column_runs(page.lines, kW, kH, 3));
  EXPECT_EQ(firing(page), Names{"columns"});
  // The same lines looking like code never count as columns.
  Page code;
  code.lines = joined(column(72, 200, 700, 20, "x = y;"), column(322, 200, 693, 20));
  EXPECT_FALSE(page_has_columns(code.lines, {}, {}, {}, kW, kH));
}

TEST(Classify, ColumnsByGutterAndGaps) {
  // Rows that hold both columns on one baseline: the gutter of wide gaps.
  std::vector<TextLine> rows;
  for (int i = 0; i < 12; ++i)
    rows.push_back(split_line(72 + (i % 3) * 9, 280, 330 + (i % 4) * 9, 540, 700 - 14.0 * i));
  EXPECT_FALSE(column_runs(rows, kW, kH, 2));
  EXPECT_TRUE(page_has_columns(rows, {}, {}, {}, kW, kH));

  // split_by_gutter: a heading across both columns belongs to neither side.
  std::vector<TextLine> stacks = joined(column(72, 200, 700, 10), column(330, 200, 690, 10));
  stacks.push_back(text_line("A heading across both", 72, 740, 460, 14));
  EXPECT_TRUE(split_by_gutter(stacks, kW, kH));
  // Stacks that do not overlap vertically do not split.
  EXPECT_FALSE(
      split_by_gutter(joined(column(72, 200, 700, 10), column(330, 200, 400, 10)), kW, kH));
  EXPECT_FALSE(split_by_gutter(column(72, 200, 700, 7), kW, kH));
}

TEST(Classify, ColumnsNeedMoreThanFiveLinesAndFewShapes) {
  Page page;
  page.lines = joined(column(72, 200, 700, 10), column(322, 200, 693, 10));
  ASSERT_TRUE(page_has_columns(page.lines, {}, {}, {}, kW, kH));
  for (int i = 0; i < 3; ++i)
    page.paths.push_back(filled_box(100 + 30 * i, 100, 120 + 30 * i, 120));
  EXPECT_FALSE(page_has_columns(page.lines, page.paths, {}, {}, kW, kH));
  EXPECT_FALSE(page_has_columns(column(72, 200, 700, 5), {}, {}, {}, kW, kH));
}

TEST(Classify, DiagramOfLabelsAndPaths) {
  Page page;
  for (int i = 0; i < 15; ++i)
    page.lines.push_back(
        text_line("Box " + std::to_string(i), 80 + 30.0 * (i % 5), 600 - 40.0 * i, 40));
  for (int i = 0; i < 20; ++i)
    page.paths.push_back(stroked_line(50 + 10.0 * i, 100, 60 + 10.0 * i, 300));
  EXPECT_TRUE(page_looks_like_diagram(page.paths, page.lines, {}, {}, kW, kH));
  // Long lines are prose, not labels.
  Page prose = page;
  for (TextLine& line : prose.lines)
    line.text = "a line of text long enough to be prose";
  EXPECT_FALSE(page_looks_like_diagram(prose.paths, prose.lines, {}, {}, kW, kH));

  // A tall figure region of coloured shapes holding narrow labels.
  Page figure;
  for (int i = 0; i < 6; ++i)
    figure.paths.push_back(filled_box(100, 150 + 80.0 * i, 200, 210 + 80.0 * i));
  for (int i = 0; i < 4; ++i)
    figure.lines.push_back(text_line("label", 120 + 20.0 * i, 170 + 80.0 * i, 40));
  EXPECT_TRUE(page_looks_like_diagram(figure.paths, figure.lines, {}, {}, kW, kH));
  EXPECT_FALSE(page_looks_like_diagram(figure.paths, {}, {}, {}, kW, kH));
}

TEST(Classify, RuledText) {
  // Rows of narrow text 20 apart with a rule between each two: text sits on
  // each rule and hangs under it.
  Page page;
  for (int i = 0; i < 8; ++i) {
    const double baseline = 600 - 20.0 * i;
    page.lines.push_back(text_line("note", 110, baseline, 150));
    if (i < 7) page.paths.push_back(stroked_line(100, baseline - 7, 400, baseline - 7));
  }
  EXPECT_TRUE(page_has_ruled_text(page.paths, page.lines, {}, {}, kW, kH));
  EXPECT_FALSE(page_has_ruled_text(page.paths, page.lines,
                                   std::vector<Table>{table_box(0, 0, 10, 10)}, {}, kW, kH));
  // One line wider than 55 % of the page defeats it.
  page.lines.push_back(text_line("wide", 72, 300, 400));
  EXPECT_FALSE(page_has_ruled_text(page.paths, page.lines, {}, {}, kW, kH));
}

TEST(Classify, FramedRegions) {
  // Short labels each ending where a blank rule starts.
  Page page;
  for (int i = 0; i < 6; ++i) {
    const double y = 650 - 30.0 * i;
    page.lines.push_back(text_line("Name:", 72, y + 3, 60));
    page.paths.push_back(stroked_line(140, y, 400, y));
  }
  EXPECT_EQ(firing(page), Names{"framed"});
  // Four dashed rules are enough alone.
  Page dashed;
  dashed.lines = column(72, 200, 700, 6);
  for (int i = 0; i < 4; ++i)
    dashed.paths.push_back(stroked_line(72, 300 - 30.0 * i, 400, 300 - 30.0 * i, true));
  EXPECT_TRUE(page_has_framed_regions(dashed.paths, dashed.lines, {}, kW, kH));
  dashed.paths.pop_back();
  EXPECT_FALSE(page_has_framed_regions(dashed.paths, dashed.lines, {}, kW, kH));
}

TEST(Classify, TablesSideBySide) {
  EXPECT_TRUE(tables_overlap(
      std::vector<Table>{table_box(72, 400, 290, 600), table_box(300, 450, 540, 620)}));
  // One above the other, or overlapping horizontally: no.
  EXPECT_FALSE(tables_overlap(
      std::vector<Table>{table_box(72, 400, 540, 600), table_box(72, 100, 540, 300)}));
  EXPECT_FALSE(tables_overlap(
      std::vector<Table>{table_box(72, 400, 310, 600), table_box(300, 400, 540, 600)}));
  // Side by side but overlapping vertically by less than half the lower one.
  EXPECT_FALSE(tables_overlap(
      std::vector<Table>{table_box(72, 400, 290, 600), table_box(300, 560, 540, 700)}));
  EXPECT_FALSE(tables_overlap(std::vector<Table>{table_box(72, 400, 290, 600)}));
}

TEST(Classify, Poster) {
  Page page;
  page.lines = {text_line("BIG", 100, 700, 300, 40), text_line("SALE", 100, 600, 300, 40),
                text_line("small print", 100, 100, 100, 10),
                text_line("more print", 100, 86, 100, 10), text_line("and more", 100, 72, 100, 10)};
  page.images = {image_at(100, 200, 300, 400)};
  for (int i = 0; i < 5; ++i)
    page.paths.push_back(filled_box(400 + 25.0 * i, 300, 415 + 25.0 * i, 315));
  EXPECT_TRUE(page_looks_like_poster(page.lines, {}, page.paths, page.images));
  // Nine pictures, or none, defeat it; so do four marks.
  std::vector<PlacedImage> nine(9, image_at(100, 200, 300, 400));
  EXPECT_FALSE(page_looks_like_poster(page.lines, {}, page.paths, nine));
  EXPECT_FALSE(page_looks_like_poster(page.lines, {}, page.paths, {}));
  page.paths.pop_back();
  EXPECT_FALSE(page_looks_like_poster(page.lines, {}, page.paths, page.images));
}

TEST(Classify, GridsOfLongRules) {
  // Three long horizontal rules and three vertical rules around 9 of 10 lines.
  Page page;
  for (double y : {200.0, 400.0, 600.0})
    page.paths.push_back(stroked_line(60, y, 550, y));
  for (double x : {60.0, 300.0, 550.0})
    page.paths.push_back(stroked_line(x, 200, x, 600));
  for (int i = 0; i < 9; ++i)
    page.lines.push_back(text_line("cell text", 80, 580 - 40.0 * i, 100));
  page.lines.push_back(text_line("outside", 80, 700, 100));
  EXPECT_TRUE(page_has_filled_grid(page.paths, page.lines, {}, kW, kH));
  EXPECT_TRUE(page_has_line_grid(page.paths, page.lines, kW, kH));
  // With a detected table only the line grid can flag it.
  const std::vector<Table> tables = {table_box(0, 0, 10, 10)};
  EXPECT_FALSE(page_has_filled_grid(page.paths, page.lines, tables, kW, kH));
  // Two lines outside: below nine tenths.
  page.lines.push_back(text_line("outside", 80, 720, 100));
  EXPECT_FALSE(page_has_line_grid(page.paths, page.lines, kW, kH));
  // Only the outer rules: no stroke inside the grid.
  Page frame;
  frame.lines = {page.lines.begin(), page.lines.begin() + 9};
  for (double y : {200.0, 600.0})
    frame.paths.push_back(stroked_line(60, y, 550, y));
  for (double x : {60.0, 550.0})
    frame.paths.push_back(stroked_line(x, 200, x, 600));
  EXPECT_FALSE(page_has_line_grid(frame.paths, frame.lines, kW, kH));
}

TEST(Classify, TitlePage) {
  auto centred = [](double size, double baseline) {
    return text_line("Title", kW / 2 - 100, baseline, 200, size);
  };
  EXPECT_TRUE(page_looks_like_title(std::vector<TextLine>{centred(16, 400)}, {}, kW, kH));
  EXPECT_FALSE(page_looks_like_title(std::vector<TextLine>{centred(15.9, 400)}, {}, kW, kH));
  // Several lines: one large, three quarters centred.
  std::vector<TextLine> lines = {centred(28, 500), centred(12, 450), centred(12, 430),
                                 text_line("left", 72, 300, 100, 12)};
  EXPECT_TRUE(page_looks_like_title(lines, {}, kW, kH));
  lines.push_back(text_line("left", 72, 280, 100, 12));
  EXPECT_FALSE(page_looks_like_title(lines, {}, kW, kH));
  EXPECT_FALSE(page_looks_like_title(std::vector<TextLine>{centred(16, 400)},
                                     std::vector<Table>{table_box(0, 0, 1, 1)}, kW, kH));
}

TEST(Classify, MostlyDashedPaths) {
  Page page;
  page.lines = column(72, 200, 700, 3);
  for (int i = 0; i < 10; ++i)
    page.paths.push_back(stroked_line(100, 100 + 10.0 * i, 150, 100 + 10.0 * i, i < 8));
  EXPECT_TRUE(page_has_mostly_dashed_paths(page.paths, page.lines, {}));
  page.paths[7].dashed = false;
  EXPECT_FALSE(page_has_mostly_dashed_paths(page.paths, page.lines, {}));
}

TEST(Classify, TextOnlyPagesOnlyByColumnsOrTitle) {
  // Short centred lines in large type and two columns: nothing else fires.
  Page page;
  page.lines = joined(column(72, 200, 700, 10), column(322, 200, 693, 10));
  page.lines.push_back(text_line("Title", kW / 2 - 100, 760, 200, 30));
  for (const std::string& name : firing(page))
    EXPECT_TRUE(name == "columns" || name == "title") << name;
}

TEST(Classify, HostileNumbersNeverHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Page page;
  for (int i = 0; i < 20; ++i) {
    TextLine line = split_line(72, 200, 400, 500, 700 - 14.0 * i);
    if (i % 3 == 0) line.x0 = nan;
    if (i % 3 == 1) line.runs[1].x = inf;
    if (i % 5 == 0) line.y0 = -inf;
    page.lines.push_back(line);
  }
  page.paths.push_back(stroked_line(nan, 100, inf, 100));
  page.paths.push_back(stroked_line(-inf, 100, inf, 100, true));
  page.tables.push_back(table_box(nan, nan, inf, inf));
  for (double w : {kW, inf, nan, 0.0}) {
    (void)page_has_columns(page.lines, page.paths, page.tables, page.images, w, kH);
    (void)split_by_gutter(page.lines, w, kH);
    (void)page_has_framed_regions(page.paths, page.lines, {}, w, kH);
    (void)page_has_ruled_text(page.paths, page.lines, {}, {}, w, kH);
    (void)page_has_line_grid(page.paths, page.lines, w, kH);
  }
  SUCCEED();
}

} // namespace
} // namespace tolvex
