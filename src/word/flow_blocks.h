// Small measures of a flowing Word page that the flowing builder and the
// flowing paragraphs name: text tests (list markers, table-of-contents lines,
// plain body lines, wide gaps in a line), the section margins estimated from
// the content, selections of regions, rules, image centres and lines, the
// widest column gap, and one picture written as its own paragraph. None keeps
// state or fails; an index handed to one of them must lie inside the list it
// indexes (checked: a bad index throws std::out_of_range).
//
// Positions are page points with y upwards; a box (x0, y0, x1, y1) has y0 at
// its bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "word/drawings.h"
#include "word/measures.h"
#include "word/runs.h"
#include "word/styled_lines.h"

namespace tolvex {

// The section margins of a page: left, right, top and bottom, in points.
struct PageMargins {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;

  friend bool operator==(const PageMargins&, const PageMargins&) = default;
};

// A point on the page.
struct PagePoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const PagePoint&, const PagePoint&) = default;
};

// A horizontal gap between columns of text, from start to end.
struct ColumnGap {
  double start = 0;
  double end = 0;

  friend bool operator==(const ColumnGap&, const ColumnGap&) = default;
};

// The lowest bottom and the highest top of some lines.
struct VerticalExtent {
  double low = 0;  // the smallest y0
  double high = 0; // the largest y1

  friend bool operator==(const VerticalExtent&, const VerticalExtent&) = default;
};

// ---- Text tests ------------------------------------------------------------

// Whether the text starts like a list item or a numbered heading: a bullet
// (or, for right-to-left lines, ends with one), 1 to 3 digits or a
// parenthesised number closed by ")", ".", "、" or "）", a capital letter closed by
// ")", "." or "、", or 1 to 3 Chinese numerals closed by ".", "．" or "、"; leading
// White_Space is skipped. A marker with nothing after it does not count.
bool detect_list_marker(std::string_view text);

// Whether the text is a table-of-contents line: more than five leader dots and
// a digit as its last visible character.
bool is_toc_line(std::string_view text);

// Whether the line is plain body text on a page `page_width` wide: unrotated,
// not blank, 2 points to 60 % of the page wide, not ending in a colon, its
// centre in no table (grown by 2).
bool is_plain_body_line(const TextLine& line, double page_width, std::span<const Table> tables);

// Whether two runs with text, in x order, lie more than max(0.25 width, 24)
// apart.
bool has_large_line_gap(std::span<const TextRun> runs, double width);

// ---- Page measures ---------------------------------------------------------

// The section margins that the lines, tables, images (at least 2 by 2) and
// regions of a page of `page_width` by `page_height` leave free: 36 all round
// without content, 0 all round for a page of graphics whose image covers 80 %
// of it; the text area is at least 72 wide, and on a page of 1 to 24 lines at
// least 70 % of the page wide (the right margin gives way).
PageMargins estimate_page_margins(std::span<const TextLine> lines, std::span<const Table> tables,
                                  std::span<const PlacedImage> images, std::span<const Box> regions,
                                  double page_width, double page_height);

// ---- Selections ------------------------------------------------------------

// The regions, in order, that hold the centre of at least one line, borders
// included.
std::vector<Box> rects_containing_items(std::span<const Box> regions,
                                        std::span<const TextLine> lines);

// The rules, in order, that underline the whole line at most `max_gap` below
// its bottom: at least half `text_width` long, no shorter than
// `reference_width` - 6, reaching within 3 of both ends of the line and lying
// at most 1 above its bottom.
std::vector<const RuleSegment*> collect_spanning_rules(std::span<const RuleSegment> rules,
                                                       double text_width, double reference_width,
                                                       const TextLine& line, double max_gap);
// The same over an index of the rules (pointing into the indexed list), for
// callers testing every line of a page.
std::vector<const RuleSegment*> collect_spanning_rules(const RuleIndex& rules, double text_width,
                                                       double reference_width, const TextLine& line,
                                                       double max_gap);

// The box centres of the indexed images, in the order of `indices`, kept when
// they lie strictly between 12 % and 88 % of the page height.
std::vector<PagePoint> collect_body_centres(std::span<const std::size_t> indices,
                                            std::span<const PlacedImage> images,
                                            double page_height);

// The positions, in order, of the styled lines narrower than 82 % of `width`.
std::vector<std::size_t> collect_short_item_indices(std::span<const StyledLine> lines,
                                                    double width);

// Whether the region is kept free of flowing text: it is one of the kept
// regions, holds one of the centres, or is a large region (20 % of the page
// high, 25 % wide, 8 % of its area) without the centre of any image.
bool is_reserved_region(const Box& region, std::span<const Box> kept,
                        std::span<const PagePoint> centres, double page_height, double page_width,
                        std::span<const PlacedImage> images);

// The smallest x0 of the indexed lines; positive infinity for no index.
double min_left_of_indices(std::span<const std::size_t> indices, std::span<const StyledLine> lines);

// The smallest y0 and largest y1 of the indexed lines; (+infinity, -infinity)
// for no index.
VerticalExtent items_vertical_extent(std::span<const StyledLine> lines,
                                     std::span<const std::size_t> indices);

// Sorts `left` and `right` each by the indexed line's top from the top of the
// page down (equal tops keep their order), appends `left` and then `right` to
// `output`, and empties both.
void sort_and_append_indices(std::span<const StyledLine> lines, std::vector<std::size_t>& output,
                             std::vector<std::size_t>& left, std::vector<std::size_t>& right);

// The widest of the gaps that start after low + margin and end before
// high - margin, starting from `initial`; of equally wide gaps the last one
// wins, and `initial` stays when no gap is at least as wide.
ColumnGap widest_gap(std::span<const ColumnGap> gaps, ColumnGap initial, double low, double margin,
                     double high);

// ---- Emission --------------------------------------------------------------

// Writes the picture as a paragraph of its own at the end of the section, with
// `space_before` above it. A picture turned a quarter (its rotation plus the
// page's) becomes an anchored picture centred on its page box in a paragraph of
// exact line spacing 0.05; any other stands inline, shrunk to the text width
// `text_width` and to 98 % of `content_height`, centred when it is narrower
// than the text and sits in the middle of left .. content_right, else indented
// to its page position. `page_height` turns page y into the model's y. Returns
// 1 when it placed the picture, 0 for a box less than 1 point wide or high.
std::uint64_t emit_image_paragraph(WordSection& section, const PlacedImage& image, double left,
                                   double content_right, double text_width, double content_height,
                                   double page_height, double space_before);

} // namespace tolvex
