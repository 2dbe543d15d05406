// Text lines and rules made in memory for the Word conversion suites.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"
#include "support/text_runs.h"
#include "word/drawings.h"

namespace tolvex::test {

// A horizontal line of the runs as line building makes it: box from the first
// run's baseline, size the largest run size.
inline TextLine text_line(std::vector<TextRun> runs) {
  TextLine line;
  double size = 1;
  for (const TextRun& run : runs) {
    if (!line.text.empty()) line.text += ' ';
    line.text += run.text;
    size = std::max(size, run.size);
  }
  if (!runs.empty()) {
    line.x0 = runs.front().x;
    line.x1 = runs.back().x + runs.back().width;
    line.y0 = runs.front().y - 0.25 * size;
    line.y1 = runs.front().y + 0.85 * size;
  }
  line.size = size;
  line.runs = std::move(runs);
  return line;
}

// A rule from x0 to x1 centred on y.
inline RuleSegment rule_segment(double x0, double x1, double y) {
  RuleSegment rule;
  rule.x0 = x0;
  rule.x1 = x1;
  rule.y = y;
  return rule;
}

} // namespace tolvex::test
