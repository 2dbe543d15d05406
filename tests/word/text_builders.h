// Text lines made in memory for the Word conversion suites.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "layout/layout.h"
#include "support/text_runs.h"

namespace tolvex::test {

// A run of text_run with the fill colour given.
inline TextRun coloured_run(std::string text, double x, double y, double width, double size,
                            Rgb color) {
  TextRun run = text_run(std::move(text), x, y, width, size);
  run.color = color;
  return run;
}

// An unrotated line over the runs, built as layout analysis builds it.
inline TextLine line_of(std::vector<TextRun> runs) {
  std::optional<TextLine> line = build_text_line(std::move(runs));
  return line.value();
}

} // namespace tolvex::test
