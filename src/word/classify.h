// Page classification for flowing conversions: ten detectors of pages that do
// not read as one stream of text (columns, diagrams, ruled forms, framed
// regions, tables side by side, posters, filled and line grids, title pages,
// dashed drawings). A page any of them flags is built in precise placement.
// Each is a pure function of the page's prepared lists.
//
// Body lines are the page's lines after furniture removal that are unrotated
// and not inside a table; the column detector takes every unrotated line of the
// page instead. W and H are the page's width and height.
#pragma once

#include <span>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace tolvex {

bool page_has_columns(std::span<const TextLine> lines, std::span<const PaintedPath> paths,
                      std::span<const Table> tables, std::span<const PlacedImage> images,
                      double width, double height);
bool page_looks_like_diagram(std::span<const PaintedPath> paths,
                             std::span<const TextLine> body_lines, std::span<const Table> tables,
                             std::span<const PlacedImage> images, double width, double height);
bool page_has_ruled_text(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                         std::span<const Table> tables, std::span<const PlacedImage> images,
                         double width, double height);
bool page_has_framed_regions(std::span<const PaintedPath> paths,
                             std::span<const TextLine> body_lines, std::span<const Table> tables,
                             double width, double height);
bool tables_overlap(std::span<const Table> tables);
bool page_looks_like_poster(std::span<const TextLine> body_lines, std::span<const Table> tables,
                            std::span<const PaintedPath> paths,
                            std::span<const PlacedImage> images);
bool page_has_filled_grid(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                          std::span<const Table> tables, double width, double height);
bool page_looks_like_title(std::span<const TextLine> body_lines, std::span<const Table> tables,
                           double width, double height);
bool page_has_mostly_dashed_paths(std::span<const PaintedPath> paths,
                                  std::span<const TextLine> body_lines,
                                  std::span<const Table> tables);
bool page_has_line_grid(std::span<const PaintedPath> paths, std::span<const TextLine> body_lines,
                        double width, double height);

} // namespace tolvex
