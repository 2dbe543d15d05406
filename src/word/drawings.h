// What the Word page builders learn from a page's painted paths: thin
// horizontal rules, paths on the grid of a table, closed rectangles, page-sized
// white backgrounds, fill-in blanks after a label, and the drawing shapes of
// the Word model that paths become.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace tolvex {

// A thin horizontal painted line, in page points with y upwards.
struct RuleSegment {
  double x0 = 0; // left end
  double x1 = 0; // right end
  double y = 0;  // vertical centre
  std::size_t path_index = 0;
  double thickness = 0;
  Rgb color; // the fill colour of a filled path, else the stroke colour

  friend bool operator==(const RuleSegment&, const RuleSegment&) = default;
};

// A fill-in line that follows a label.
struct FormBlank {
  std::size_t path_index = 0;
  double x0 = 0;
  double x1 = 0;
  double y = 0;
  double height = 0;    // the size of the text expected on it: the label's, within 6..40
  double thickness = 0; // the path's line width
  Rgb color;            // the stroke colour

  friend bool operator==(const FormBlank&, const FormBlank&) = default;
};

// Whether a value of the list, sorted ascending and finite, lies within
// `tolerance` of v (false for a NaN v).
bool has_value_within(const std::vector<double>& sorted, double v, double tolerance);

// Indices into a page's path list; only asked for membership.
using PathIndexSet = std::unordered_set<std::size_t>;

// The grid lines and rule pieces of a page's tables, sorted once so that the
// border test of many paths costs a few searches per table.
class TableBorders {
public:
  explicit TableBorders(std::span<const Table> tables);

  // The same answer as path_is_table_border over the tables given.
  bool is_border(const PaintedPath& path) const;

  struct Grid {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<double> row_lines; // sorted, finite
    std::vector<double> column_lines;
    std::vector<double> row_pieces;
    std::vector<double> column_pieces;
  };

private:
  std::vector<Grid> grids_;
};

// Whether the path is drawn on the grid of one of the tables: a thin line along
// a row or column line, a dot at a grid crossing, or an outline whose sides lie
// on grid lines. False without tables or without a box.
bool path_is_table_border(const PaintedPath& path, std::span<const Table> tables);

// An unfilled single closed subpath of four straight sides' corners (a fifth
// point repeating the first within 0.5 is allowed) whose x and y values form
// two distinct pairs each.
bool path_is_rectangle(const PaintedPath& path);

// The thin horizontal paths that are no table border: at least 3 and at most
// `max_length` wide, at most `max_thickness` high, in path order.
std::vector<RuleSegment> collect_horizontal_rules(std::span<const PaintedPath> paths,
                                                  std::span<const Table> tables, double max_length,
                                                  double max_thickness);

// The filled near-white paths (every channel at least 245) covering at least 80 %
// of the page.
PathIndexSet white_background_rects(std::span<const PaintedPath> paths, double width,
                                    double height);

// The first unrotated line that ends just left of x0 (at most 1 past it, at most
// 16 before it) with y between its bottom - 6 and its top - 0.3 × its size.
const TextLine* find_label_before_rule(std::span<const TextLine> lines, double x0, double y);

// Whether an unrotated line stands on the span x0..x1 at height y.
bool text_crosses_rule(std::span<const TextLine> lines, double x0, double x1, double y);

// The blank that the path makes: a single stroked, solid, open two-point line
// of width at most 2, level within 0.75, 30 to 500 long, after a label and with
// no text on it.
std::optional<FormBlank> detect_form_blank_rule(std::span<const TextLine> lines,
                                                std::size_t path_index, const PaintedPath& path);

// The page's form blanks in path order: paths in the skip set, table borders
// and two-point lines touching (within 2 points) an end point of another path
// are passed over. Borrows its arguments for its lifetime; the blanks are found
// on construction and handed out by next_form_blank_rule.
class FormBlankScan {
public:
  FormBlankScan(std::span<const PaintedPath> paths, const PathIndexSet& skip,
                std::span<const Table> tables, std::span<const TextLine> lines);

  std::optional<FormBlank> next();

private:
  std::vector<FormBlank> blanks_;
  std::size_t position_ = 0;
};

std::optional<FormBlank> next_form_blank_rule(FormBlankScan& scan);

// The path as a drawing shape on a page of the given size: its box grown by
// half the line width (at least 0.75 in each direction) measured from the top
// left corner, its points relative to that box. Nothing for a path without
// points or lying more than 2 points off the page.
std::optional<DrawingShape> path_to_drawing_shape(const PaintedPath& path, double width,
                                                  double height);

// Drawing shapes waiting for the paragraph that will hold them, in order.
//
// A merged drawing grows its box towards the shapes merged into it, which
// would move every point it already holds each time its corner moves. Pending
// shapes therefore keep their points relative to a fixed origin, the corner of
// the first shape of the merge; merging costs in proportion to the shape merged
// in, and the points are moved onto the final corner once, when the shapes are
// taken.
class PendingShapes {
public:
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  // Appends the shape, or merges it into the last pending shape when both are
  // drawings of the same look (no text box, equal flags, colours and line
  // width) and the merged shape stays within 60000 points.
  void push(DrawingShape shape);

  // The shapes in the model's form (points from each box's top-left corner),
  // in order; the list is left empty.
  std::vector<DrawingShape> take();

private:
  struct Entry {
    DrawingShape shape; // its box is final; its points are relative to the origin
    double origin_x = 0;
    double origin_y = 0;
    std::uint64_t points = 0; // 3 per cubic segment, 1 per other segment
  };
  std::vector<Entry> entries_;
};

// pending.push(shape).
void push_drawing_shape(PendingShapes& pending, DrawingShape shape);

// Writes the pending shapes, when there are any, as the shape runs of one new
// paragraph of exact line spacing 0.05 without spacing before or after, and
// empties the list.
void flush_pending_shapes(WordSection& section, PendingShapes& pending);

} // namespace tolvex
