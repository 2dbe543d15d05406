// The Word conversion's run toolboxes per page, beside the interpretation of
// the same pages: styled lines over a page's rules and shaded boxes, the runs
// of every line (tabs, spaces, decorations through the rule index), the merge
// of equal runs, the text tests, the margin estimate and the spanning rules of
// every line. Pages come from the large files of the shared corpus
// (TOLVEX_CORPUS_DIR, default ../shared/corpus beside the worktree); compare
// the pages per second of BM_WordRunsPages with those of BM_InterpretPages.
// The synthetic benchmarks grow one page's lines, rules and boxes together and
// report the complexity, which stays near N log N.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/document.h"
#include "layout/bidi.h"
#include "layout/layout.h"
#include "word/fixture_pages.h"
#include "word/flow_blocks.h"
#include "word/measures.h"
#include "word/runs.h"
#include "word/styled_lines.h"

namespace tolvex {
namespace {

std::string corpus_file(const std::string& name) {
  const char* dir = std::getenv("TOLVEX_CORPUS_DIR");
  return std::string(dir ? dir : TOLVEX_DEFAULT_CORPUS_DIR) + "/" + name;
}

// Every page of the file, analysed once per process.
const std::vector<PageLayout>* corpus_pages(const std::string& name) {
  static std::map<std::string, std::vector<PageLayout>> cache;
  if (auto found = cache.find(name); found != cache.end()) return &found->second;
  auto document = Document::open(corpus_file(name));
  if (!document) return nullptr;
  std::vector<PageLayout> pages;
  for (const Page& page : document->pages)
    pages.push_back(test::analyse_page(*document, page));
  return &cache.emplace(name, std::move(pages)).first->second;
}

// What the toolboxes do for one page; returns something to keep.
std::size_t run_toolboxes(const PageLayout& page) {
  const std::vector<RuleSegment> rules =
      collect_horizontal_rules(page.paths, {}, 0.92 * page.width, 2.6);
  const std::vector<ShadedBox> boxes = test::filled_boxes(page);
  const PageDecorations decorations(rules, boxes);
  const double body = body_font_size(page.lines);
  std::size_t kept = 0;

  std::vector<StyledLine> styled;
  styled.reserve(page.lines.size());
  WordParagraph paragraph;
  for (const TextLine& line : page.lines) {
    if (std::fabs(line.angle) >= kUnrotatedAngle) continue;
    styled.push_back(build_styled_line(line, body, decorations));
    paragraph.runs.clear();
    paragraph.tab_stops.clear();
    if (line_has_rtl(line)) {
      emit_rtl_runs(paragraph, reorder_rtl_runs(std::span<const TextRun>(line.runs)), {});
    } else {
      emit_line_runs(paragraph, line.runs, line.x0, false, {}, !is_toc_line(line.text),
                     decorations.rules);
    }
    paragraph.runs = merge_equal_runs(std::move(paragraph.runs));
    kept += paragraph.runs.size() + detect_list_marker(line.text);
    kept +=
        collect_spanning_rules(decorations.rules, 0.7 * page.width, std::fmax(line.x1 - line.x0, 1),
                               line, std::fmax(0.75 * line.size, 5))
            .size();
  }
  const PageMargins margins =
      estimate_page_margins(page.lines, {}, page.images, {}, page.width, page.height);
  kept += collect_short_item_indices(styled, page.width - margins.left - margins.right).size();
  return kept;
}

void BM_InterpretPages(benchmark::State& state, const std::string& name) {
  auto document = Document::open(corpus_file(name));
  if (!document) {
    state.SkipWithError(("cannot open " + corpus_file(name)).c_str());
    return;
  }
  for (auto _ : state) {
    for (const Page& page : document->pages)
      benchmark::DoNotOptimize(test::analyse_page(*document, page));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(document->pages.size()));
  state.SetLabel("pages");
}

void BM_WordRunsPages(benchmark::State& state, const std::string& name) {
  const std::vector<PageLayout>* pages = corpus_pages(name);
  if (!pages) {
    state.SkipWithError(("cannot open " + corpus_file(name)).c_str());
    return;
  }
  for (auto _ : state) {
    for (const PageLayout& page : *pages)
      benchmark::DoNotOptimize(run_toolboxes(page));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pages->size()));
  state.SetLabel("pages");
}

BENCHMARK_CAPTURE(BM_InterpretPages, freeculture, std::string("large/freeculture.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_WordRunsPages, freeculture, std::string("large/freeculture.pdf"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InterpretPages, itu_t81, std::string("large/itu-t81.pdf"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_WordRunsPages, itu_t81, std::string("large/itu-t81.pdf"))
    ->Unit(benchmark::kMillisecond);

// A synthetic page of n lines of five words, n rules under lines and n shaded
// boxes behind words, spread over a page that grows with n.
PageLayout synthetic_page(std::int64_t n) {
  PageLayout page;
  page.width = 612;
  page.height = 12.0 * static_cast<double>(n) + 100;
  for (std::int64_t i = 0; i < n; ++i) {
    const double y = page.height - 50 - 12.0 * static_cast<double>(i);
    TextLine line;
    for (int w = 0; w < 5; ++w) {
      TextRun run;
      run.text = "word" + std::to_string(w);
      run.font_name = "Helvetica";
      run.x = 72 + 60.0 * w;
      run.y = y;
      run.width = 40;
      run.size = 10;
      line.runs.push_back(run);
    }
    line.text = "word0 word1 word2 word3 word4";
    line.x0 = 72, line.x1 = 352, line.y0 = y - 2.5, line.y1 = y + 8.5, line.size = 10;
    page.lines.push_back(std::move(line));
    PaintedPath rule;
    rule.stroke = true;
    rule.line_width = 0.5;
    rule.subpaths.push_back(Subpath{{PathSegment{.kind = SegmentKind::Move, .x = 72, .y = y - 1},
                                     PathSegment{.kind = SegmentKind::Line, .x = 112, .y = y - 1}},
                                    false});
    page.paths.push_back(std::move(rule));
    PaintedPath box;
    box.fill = true;
    box.fill_color = Rgb{255, 230, 0};
    const double x = 132 + 60.0 * static_cast<double>(i % 3);
    box.subpaths.push_back(
        Subpath{{PathSegment{.kind = SegmentKind::Move, .x = x, .y = y - 4},
                 PathSegment{.kind = SegmentKind::Line, .x = x + 42, .y = y - 4},
                 PathSegment{.kind = SegmentKind::Line, .x = x + 42, .y = y + 10},
                 PathSegment{.kind = SegmentKind::Line, .x = x, .y = y + 10}},
                true});
    page.paths.push_back(std::move(box));
  }
  return page;
}

void BM_ToolboxesScaling(benchmark::State& state) {
  const PageLayout page = synthetic_page(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(run_toolboxes(page));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToolboxesScaling)->RangeMultiplier(4)->Range(1 << 6, 1 << 14)->Complexity();

} // namespace
} // namespace tolvex
