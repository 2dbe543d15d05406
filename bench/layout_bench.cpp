// Line grouping over pages of many runs: ordinary text (rows of words) and the
// worst case for the duplicate test, many runs sharing one key (dot leaders).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "layout/layout.h"

namespace tolvex {
namespace {

TextRun word(std::string text, double x, double y, double size) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = "Helvetica";
  run.x = x;
  run.y = y;
  run.width = 5.0 * size * 0.5;
  run.size = size;
  return run;
}

// Rows of ten words, each word its own run, in content order.
std::vector<TextRun> text_page(std::int64_t runs) {
  std::vector<TextRun> page;
  for (std::int64_t i = 0; i < runs; ++i) {
    const double row = static_cast<double>(i / 10);
    const double column = static_cast<double>(i % 10);
    page.push_back(word("word" + std::to_string(i % 97), 72 + column * 40, 780 - row * 12, 10));
  }
  return page;
}

// One "." after another, 3 points apart: every run shares one duplicate key.
std::vector<TextRun> dot_leaders(std::int64_t runs) {
  std::vector<TextRun> page;
  for (std::int64_t i = 0; i < runs; ++i) {
    const double x = static_cast<double>(i % 150) * 3;
    const double y = 780 - static_cast<double>(i / 150) * 12;
    page.push_back(word(".", x, y, 10));
  }
  return page;
}

void BM_GroupTextPage(benchmark::State& state) {
  const std::vector<TextRun> runs = text_page(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(group_runs_into_lines(runs));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroupTextPage)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

void BM_GroupDotLeaders(benchmark::State& state) {
  const std::vector<TextRun> runs = dot_leaders(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(group_runs_into_lines(runs));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroupDotLeaders)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

} // namespace
} // namespace tolvex
