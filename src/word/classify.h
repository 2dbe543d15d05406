// Page classification for flowing Word output. Reflowing body text into
// paragraphs only suits pages that read as one stream of text; each detector
// here recognises a page that does not (text columns, diagrams, ruled forms,
// framed fill-in regions, tables side by side, posters, text inside line grids,
// title pages, pages drawn in dashed lines). A flowing conversion builds a page
// that any detector flags with the precise builder instead.
//
// All detectors are pure functions of the page's prepared lists. Lines are in
// page points with y upwards; body lines are the unrotated lines kept after
// furniture removal and outside tables, layout lines every unrotated line of
// the page before that triage.
#pragma once

#include <span>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace tolvex {

// Text set in columns: left or right edges of many lines lining up at three
// places (or two, outside figures), a gutter of wide gaps inside lines, or a
// vertical gap that splits the lines into two overlapping stacks. Never for
// pages of mostly program code or short pages with several closed shapes.
bool page_has_columns(std::span<const TextLine> layout_lines, std::span<const PaintedPath> paths,
                      std::span<const Table> tables, std::span<const PlacedImage> images,
                      double width, double height);

// A position between 25 % and 75 % of the width where at least four lines lie
// fully on each side, together 60 % of the lines, in two stacks each at least
// 15 % of the page high that overlap by half the lower one.
bool split_by_gutter(std::span<const TextLine> lines, double width, double height);

// Whether the left edges, or else the right edges, of the lines gather (within
// 6 points) into at least `minimum` clusters of four lines spanning 20 % of the
// page height, two of them at least 15 % of the width apart.
bool column_runs(std::span<const TextLine> lines, double width, double height, std::size_t minimum);

// Many short labels among many drawn paths, or a tall figure region whose
// lines are mostly narrow.
bool page_looks_like_diagram(std::span<const PaintedPath> paths,
                             std::span<const TextLine> body_lines, std::span<const Table> tables,
                             std::span<const PlacedImage> images, double width, double height);

// Text written on ruled lines: at least three thin rules with text sitting on
// them and text hanging under them, on a page of narrow lines and no tables.
bool page_has_ruled_text(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                         std::span<const Table> tables, std::span<const PlacedImage> images,
                         double width, double height);

// A fill-in form: thin rules after short labels or with text written on them,
// or several dashed rules, on a page of mostly narrow lines and no tables.
bool page_has_framed_regions(std::span<const PaintedPath> paths,
                             std::span<const TextLine> body_lines, std::span<const Table> tables,
                             double width, double height);

// Two tables side by side whose heights overlap by half the lower one.
bool tables_overlap(std::span<const Table> tables);

// A few lines with large type, one to eight pictures and many small marks, on
// a page without tables.
bool page_looks_like_poster(std::span<const TextLine> body_lines, std::span<const Table> tables,
                            std::span<const PaintedPath> paths,
                            std::span<const PlacedImage> images);

// Nine tenths of the body lines inside a grid of long rules, on a page without
// detected tables.
bool page_has_filled_grid(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                          std::span<const Table> tables, double width, double height);

// A few lines, mostly centred, one of them in large type; or one centred line
// of at least 16 points.
bool page_looks_like_title(std::span<const TextLine> body_lines, std::span<const Table> tables,
                           double width, double height);

// Eight tenths of at least ten painted paths dashed, with some text.
bool page_has_mostly_dashed_paths(std::span<const PaintedPath> paths,
                                  std::span<const TextLine> body_lines,
                                  std::span<const Table> tables);

// Nine tenths of the non-blank body lines inside a grid of long rules, tables
// or not.
bool page_has_line_grid(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                        double width, double height);

} // namespace tolvex
