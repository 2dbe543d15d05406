// The parts of a flowing Word page that keep their layout instead of being
// reflowed: regions of drawn shapes grown by the thin rules around them, boxes
// drawn by two rules and two sides, centred formulas, the regions that hold
// kept text, pictures that belong to a layout (anchored) rather than to the
// running text (flow pictures), the regions whose space the flow keeps free,
// and the rows that flow pictures standing side by side form.
//
// Positions are page points with y upwards; every inside test includes the
// box's edges.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "content/page_content.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "word/flow_blocks.h"
#include "word/measures.h"

namespace tolvex {

// The regions of a page, in order: the shape regions (grown), then the ruled
// boxes, then the formula regions; the formula regions also on their own.
struct PageRegions {
  std::vector<Box> regions;
  std::vector<Box> formulas;
};

// The shape regions of the page that hold no aligned block of the kept lines,
// each grown, path by path, by the thin rules (thin in one direction only,
// outside the tables grown by 2) whose centre lies within 24 of it and which
// span at least half of it in their direction.
std::vector<Box> grown_shape_regions(std::span<const PaintedPath> paths,
                                     std::span<const Table> tables,
                                     std::span<const PlacedImage> images,
                                     std::span<const TextLine> kept_lines, double width,
                                     double height);

// Boxes drawn by two horizontal rules of equal ends (within 3) 10 to 400
// apart and two vertical rules along their ends, outside the `regions`, that
// hold the centre of a body line; each grown by 1. Rules inside tables (grown
// by 2) take no part.
std::vector<Box> find_ruled_boxes(std::span<const PaintedPath> paths, std::span<const Table> tables,
                                  std::span<const Box> regions,
                                  std::span<const TextLine> body_lines, double width);

// Formulas: clusters of at least three plain body lines stacked closely that
// hold an equals sign and a mathematical sign (or a line of dashes), centred on
// the page, at most 40 high and 65 % of the page wide, outside `regions`; each
// grown by 2.
std::vector<Box> find_formula_regions(std::span<const TextLine> body_lines,
                                      std::span<const Table> tables, std::span<const Box> regions,
                                      double width);

// All regions of the page (see PageRegions).
PageRegions find_page_regions(std::span<const PaintedPath> paths, std::span<const Table> tables,
                              std::span<const PlacedImage> images,
                              std::span<const TextLine> body_lines,
                              std::span<const TextLine> kept_lines, double width, double height);

// The pictures taken into account, as indices in ascending order: at least 5
// by 5 with an area of at least 30, and not inside (within 1) a larger picture
// already taken; larger pictures are taken first.
std::vector<std::size_t> select_images(std::span<const PlacedImage> images);

// Pictures that stand in the text flow and pictures anchored at their place,
// as indices in ascending order; selected pictures that are too small outside
// the top and bottom bands are in neither.
struct ImageClasses {
  std::vector<std::size_t> flow;
  std::vector<std::size_t> anchored;
};

// A selected picture is anchored when the page has no body lines, when the
// pictures form a mosaic (five or more covering 35 % of the page), when it
// stands beside another one, lies in a kept region or in the top or bottom 12 %
// of the page, covers the centres of two body lines or a fifth of the page;
// otherwise it flows.
ImageClasses classify_images(std::span<const PlacedImage> images,
                             std::span<const TextLine> body_lines,
                             std::span<const Box> kept_regions, double width, double height);

// The regions, in order, whose space the flow keeps free (is_reserved_region).
std::vector<Box> find_reserved_regions(std::span<const Box> regions,
                                       std::span<const Box> kept_regions,
                                       std::span<const PagePoint> centres, double width,
                                       double height, std::span<const PlacedImage> images);

// The flow pictures grouped into rows, from the top of the page down: a picture
// joins the first row whose pictures it hardly overlaps horizontally and whose
// height it overlaps by 40 % of the lower of the two.
std::vector<std::vector<std::size_t>> group_image_rows(std::span<const std::size_t> flow,
                                                       std::span<const PlacedImage> images);

} // namespace tolvex
