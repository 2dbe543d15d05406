// The flowing Word page per page of the shared corpus: the ten page detectors
// (all of them, none cut short) and the flowing builder on the page as the Word
// conversion prepares it. Prints each file's slowest page and the slowest of
// all, then the same for pages made of thousands of small marks.
//
//   tolvex_word_classify_bench [CORPUS_DIR]
//
// CORPUS_DIR defaults to ../shared/corpus beside the worktree; its manifest
// names the files and passwords. Times are wall-clock milliseconds of one run.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/extract.h"
#include "core/document.h"
#include "word/classify.h"
#include "word/convert_word.h"
#include "word/flowing_page.h"

namespace tolvex {
namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct PageTimes {
  double classify = 0;
  double build = 0;
};

PageTimes time_page(const PageLayout& page) {
  WordOptions options;
  options.flowing = true;
  const WordPageParts parts =
      prepare_word_page(page, page.width, page.height, WordFurniture{}, options);
  const double w = page.width;
  const double h = page.height;
  PageTimes times;
  Clock::time_point start = Clock::now();
  int flagged = 0;
  flagged += page_has_columns(parts.column_lines, page.paths, parts.tables, page.images, w, h);
  flagged += page_looks_like_diagram(page.paths, parts.body_lines, parts.tables, page.images, w, h);
  flagged += page_has_ruled_text(page.paths, parts.body_lines, parts.tables, page.images, w, h);
  flagged += page_has_framed_regions(page.paths, parts.body_lines, parts.tables, w, h);
  flagged += tables_overlap(parts.tables);
  flagged += page_looks_like_poster(parts.body_lines, parts.tables, page.paths, page.images);
  flagged += page_has_filled_grid(page.paths, parts.body_lines, parts.tables, w, h);
  flagged += page_looks_like_title(parts.body_lines, parts.tables, w, h);
  flagged += page_has_mostly_dashed_paths(page.paths, parts.body_lines, parts.tables);
  flagged += page_has_line_grid(page.paths, parts.body_lines, w, h);
  times.classify = milliseconds_since(start);
  start = Clock::now();
  WordSection section;
  build_flowing_page(section, parts.body_lines, parts.rotated_lines, page.images, parts.tables,
                     page.paths, HeaderFooterTexts{}, w, h, EmbeddedFamilies{});
  times.build = milliseconds_since(start);
  std::fprintf(stderr, "%s", flagged > 10 ? "?" : ""); // keeps the detectors' work
  return times;
}

struct Slowest {
  std::string where;
  PageTimes times;

  void offer(const std::string& name, const PageTimes& t) {
    if (t.classify + t.build > times.classify + times.build) {
      where = name;
      times = t;
    }
  }

  void print(const char* label) const {
    std::printf("%-28s %8.2f ms classify %8.2f ms flowing page  %s\n", label, times.classify,
                times.build, where.c_str());
  }
};

// A page of `count` filled marks 8 points wide, scattered 30 apart so that no
// two cluster, with a thin rule beside each and a line of two labels per mark.
PageLayout page_of_marks(int count, int across) {
  PageLayout page;
  page.width = 612;
  page.height = 792;
  auto segment = [](SegmentKind kind, double x, double y) {
    PathSegment s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    return s;
  };
  for (int i = 0; i < count; ++i) {
    const double x = 10 + (i % across) * (across == 20 ? 30.0 : 40.0);
    const double y = 10 + (i / across) * (across == 20 ? 3.0 : 40.0);
    PaintedPath mark;
    mark.fill = true;
    mark.fill_color = {200, 30, 30};
    mark.seq = static_cast<std::uint64_t>(2 * i);
    Subpath box;
    box.closed = true;
    box.segments = {segment(SegmentKind::Move, x, y), segment(SegmentKind::Line, x + 8, y),
                    segment(SegmentKind::Line, x + 8, y + 8), segment(SegmentKind::Line, x, y + 8)};
    mark.subpaths.push_back(box);
    page.paths.push_back(mark);
    PaintedPath rule;
    rule.stroke = true;
    rule.seq = mark.seq + 1;
    Subpath line;
    line.segments = {segment(SegmentKind::Move, x, y + 2),
                     segment(SegmentKind::Line, x + 150, y + 2)};
    rule.subpaths.push_back(line);
    page.paths.push_back(rule);
    TextRun run;
    run.text = "label";
    run.font_name = "Helvetica";
    run.x = x + 10;
    run.y = y;
    run.width = 12;
    run.size = 4;
    TextRun second = run;
    second.x += 20;
    if (std::optional<TextLine> built = build_text_line({run, second}))
      page.lines.push_back(*built);
  }
  return page;
}

int run(const std::string& corpus) {
  std::ifstream manifest(corpus + "/manifest.tsv");
  if (!manifest) {
    std::fprintf(stderr, "no manifest in %s\n", corpus.c_str());
    return 2;
  }
  Slowest overall;
  std::string row;
  while (std::getline(manifest, row)) {
    const std::size_t tab = row.find('\t');
    if (tab == std::string::npos || row.starts_with("path\t")) continue;
    const std::string path = row.substr(0, tab);
    const std::size_t next = row.find('\t', tab + 1);
    const std::string password = row.substr(tab + 1, next - tab - 1);
    std::optional<std::string_view> pw;
    if (password != "-") pw = password;
    auto document = Document::open(corpus + "/" + path, pw);
    if (!document) continue;
    std::vector<std::size_t> indices(document->pages.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
      indices[i] = i;
    Slowest file;
    std::size_t number = 0;
    const auto result =
        extract_each_page(*document, indices, ConvertContext{}, [&](PageLayout&& page) {
          ++number;
          const PageTimes t = time_page(page);
          const std::string where = path + " page " + std::to_string(number);
          file.offer(where, t);
          overall.offer(where, t);
        });
    if (result && number > 0) file.print(path.substr(0, 28).c_str());
  }
  overall.print("slowest page of the corpus");
  for (int count : {1000, 5000, 20000}) {
    Slowest marks;
    marks.offer(std::to_string(count) + " marks, lines and rules",
                time_page(page_of_marks(count, 20)));
    marks.print("page of small marks");
  }
  // Marks apart from each other in every direction, most of them off the page.
  for (int count : {1000, 5000, 20000}) {
    Slowest marks;
    marks.offer(std::to_string(count) + " marks apart", time_page(page_of_marks(count, 200)));
    marks.print("page of scattered marks");
  }
  return 0;
}

} // namespace
} // namespace tolvex

int main(int argc, char** argv) {
  return tolvex::run(argc > 1 ? argv[1] : TOLVEX_DEFAULT_CORPUS_DIR);
}
