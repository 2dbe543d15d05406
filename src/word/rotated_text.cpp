/*
 * Turns a slanted line into a text box anchored in a nearly flat paragraph. emit_rotated_text_box
 * converts the runs that hold text, measures how far they reach along the line's direction,
 * centres an unturned box on the line's box and leaves the slant to the box's rotation. The
 * lightness test sets the behind-text flag here, and the precise page uses the same test to choose
 * when a line is written.
 */
#include "word/rotated_text.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/numeric.h"
#include "word/fonts.h"

namespace tolvex {

bool run_is_light(const TextRun& run) {
  return 0.299 * run.color.red + 0.587 * run.color.green + 0.114 * run.color.blue >= 150;
}

bool rotated_line_behind_text(const TextLine& line) {
  const double a = line.angle;
  // Distance to the nearest quarter turn: 45 gives 45 and passes, 95 gives 5 and is refused. The
  // negated test also refuses an angle that is not a number.
  if (!(std::fabs(a - round_ties_away(a / 90) * 90) > 10)) return false;
  if (line.runs.empty()) return false;
  for (const TextRun& run : line.runs)
    if (!run_is_light(run)) return false;
  return true;
}

WordRun rotated_line_to_run(const TextRun& run, bool precise) {
  const bool east_asian = precise ? has_east_asian_code_point(run.text) : contains_cjk(run.text);
  WordRun out = default_word_run();
  out.text_mut() = run.text;
  out.font = map_font_family(run.font_name, east_asian);
  out.color = color_text(run.color);
  out.size = clamp_or_low(run.size, 1, 72);
  out.scale = run.horizontal_scale;
  out.bold = run.bold;
  out.italic = run.italic;
  out.underline = run.underline;
  return out;
}

void emit_rotated_text_box(WordSection& section, const TextLine& line, double page_height,
                           bool precise, std::optional<BoxOrigin> origin) {
  std::vector<WordRun> runs;
  for (const TextRun& run : line.runs)
    if (!run.text.empty()) runs.push_back(rotated_line_to_run(run, precise));
  if (runs.empty()) return;

  const double a = line.angle;
  const double c = std::cos(a * kRadiansPerDegree);
  const double s = std::sin(a * kRadiansPerDegree);
  double start = std::numeric_limits<double>::infinity();
  double end = -std::numeric_limits<double>::infinity();
  for (const TextRun& run : line.runs) {
    // Projects the run's start on the line's direction; at 90 degrees the cosine is about 0 and
    // the sine 1, so y alone gives the position.
    const double along = c * run.x + s * run.y;
    start = std::fmin(start, along);
    end = std::fmax(end, along + run.width);
  }
  // An extent that is not a number fails the comparison and becomes 1 as well.
  const double extent = end - start > 1 ? end - start : 1;
  const double z = std::fmax(line.size, 1);

  DrawingShape shape = default_drawing_shape();
  shape.width = extent + 0.3 * z;
  shape.height = std::fmax(1.2 * z, 1);
  const double cx = (line.x0 + line.x1) / 2;
  const double cy = page_height - (line.y0 + line.y1) / 2;
  shape.x = cx - shape.width / 2;
  shape.y = cy - shape.height / 2;
  ShapeTextBox box;
  box.runs = std::move(runs);
  // The model counts turns clockwise while page y grows upward, so a line rising at 30 degrees
  // gets -30.
  box.rotation = -a;
  box.behind_text = rotated_line_behind_text(line);
  if (origin) {
    shape.x -= origin->x;
    shape.y -= origin->y;
    box.relative_to_margin = true;
  }
  shape.text_box = std::move(box);

  WordParagraph& paragraph = add_paragraph(section);
  paragraph.line_spacing = 0.05;
  paragraph.line_rule = LineRule::Exact;
  paragraph.space_before = 0;
  paragraph.space_after = 0;
  add_shape_run(paragraph, std::move(shape));
}

} // namespace tolvex
