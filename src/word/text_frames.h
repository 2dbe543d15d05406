// Text in frames for precise placement: every piece of text becomes a
// paragraph in a text frame of its own at the position it had on the page.
// Lines are cut into pieces at baselines that differ and at wide gaps; each
// piece of a line is written as one framed paragraph.
//
// Positions are page points with y upwards; the Word model measures frames
// from the page's top-left corner.
#pragma once

#include <span>
#include <vector>

#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "word/drawings.h"
#include "word/fonts.h"
#include "word/runs.h"

namespace tolvex {

// A piece of a text line between wide horizontal gaps.
struct TextLineSegment {
  std::vector<const TextRun*> runs; // the line's runs of the piece, by x; they point into the line
  double x0 = 0;
  double x1 = 0;
  double size = 10; // the largest run size, or 10 when that is not above 0
};

// The line's runs with text, by x, cut where a run starts more than
// max(0.9 × line size, 6) after the right end of everything before it (at most
// 12 with `clamp`). The last piece is at least 1 wide. Nothing for a line
// without a run with text.
std::vector<TextLineSegment> split_line_at_gaps(const TextLine& line, bool clamp);

// The lines cut for precise placement: an unrotated left-to-right line becomes
// one line per baseline group (runs whose baselines lie within 15 % of their
// size, 0.5 to 2 points, of the group's first run), and each of those one line
// per piece between wide gaps. Rotated and right-to-left lines stay whole.
std::vector<TextLine> split_lines_for_precise_layout(std::span<const TextLine> lines);

// Appends one framed paragraph per piece of the line (cut at gaps as
// split_line_at_gaps does, clamped unless `precise`). A left-to-right piece is
// framed from its left end, 15 % wider than itself (at least 12 points), its
// runs written with tab stops measured from there; word spaces are allowed only
// when `off_right_edge` and the line is no contents line. A right-to-left piece
// is framed to end at its right end, aligned right (distributed when at least
// 0.8 of the `widest` line) with its runs in reading order. Frames stay on the
// page and are at least 1 by 1.
void emit_text_block_frame(WordSection& section, const TextLine& line, double page_width,
                           double page_height, bool precise, const EmbeddedFamilies& families,
                           double widest, bool off_right_edge, std::span<const RuleSegment> rules);
// The same over an index of the page's rules, for a page of many lines.
void emit_text_block_frame(WordSection& section, const TextLine& line, double page_width,
                           double page_height, bool precise, const EmbeddedFamilies& families,
                           double widest, bool off_right_edge, const RuleIndex& rules);

} // namespace tolvex
