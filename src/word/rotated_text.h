// Rotated text on a Word page. Word body text cannot turn, so a line whose
// angle is 1 degree or more becomes a text box: a shape holding the line's runs,
// turned by the line's angle and centred on the line's box, anchored in a
// paragraph of its own.
#pragma once

#include <optional>

#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"

namespace tolvex {

// Where text boxes are measured from when not from the page's top-left corner.
struct BoxOrigin {
  double x = 0;
  double y = 0;
};

// A run is light when 0.299 red + 0.587 green + 0.114 blue is at least 150.
bool run_is_light(const TextRun& run);

// A line more than 10 degrees away from every multiple of 90 whose runs (at
// least one) are all light: its text box goes behind the text, and the precise
// page writes it before everything else.
bool rotated_line_behind_text(const TextLine& line);

// One run of a text box: the run's text, the Word family of its font (East
// Asian by code-point range when `precise`, else by script), colour, size
// within 1..72, horizontal scale, bold, italic and underline.
WordRun rotated_line_to_run(const TextRun& run, bool precise);

// Appends a paragraph of exact line spacing 0.05 holding the line as a text
// box: the runs with text, turned clockwise by minus the line's angle, in a box
// as long as the runs' extent along the line plus 0.3 sizes and 1.2 sizes high,
// centred on the line's box; `page_height` turns page y into the model's y.
// With an origin the box is placed relative to it (the margins) instead of the
// page corner. Nothing is appended when no run has text.
void emit_rotated_text_box(WordSection& section, const TextLine& line, double page_height,
                           bool precise, std::optional<BoxOrigin> origin);

} // namespace tolvex
