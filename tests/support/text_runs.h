// Text runs made in memory for the suites of the modules that read them.
#pragma once

#include <string>
#include <utility>

#include "content/page_content.h"

namespace tolvex::test {

// A Helvetica run of `text` at (x, y), `width` long, of font size `size`.
inline TextRun text_run(std::string text, double x, double y, double width, double size,
                        double angle = 0) {
  TextRun run;
  run.text = std::move(text);
  run.font_name = "Helvetica";
  run.x = x;
  run.y = y;
  run.width = width;
  run.size = size;
  run.angle = angle;
  return run;
}

} // namespace tolvex::test
