// Text runs and lines made in memory for the Word conversion suites.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"

namespace tolvex::test {

inline TextRun text_run(std::string text, double x, double y, double width, double size,
                        Rgb color = {}) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = "Helvetica";
  run.x = x;
  run.y = y;
  run.width = width;
  run.size = size;
  run.color = color;
  return run;
}

// An unrotated line over the runs, built as layout analysis builds it.
inline TextLine line_of(std::vector<TextRun> runs) {
  std::optional<TextLine> line = build_text_line(std::move(runs));
  return line.value();
}

} // namespace tolvex::test
