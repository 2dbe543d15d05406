// What the painted paths of a flowing Word page become: thin rules under a
// line turn into paragraph borders or underlines, small filled marks at the
// start of a line into list bullets, coloured boxes into the shading or
// highlighting of the text they lie behind, and everything else into vector
// shapes drawn at their page position, interleaved with the anchored pictures
// in paint order.
//
// Positions are page points with y upwards.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "docx/model.h"
#include "layout/layout.h"
#include "layout/tables.h"
#include "word/drawings.h"
#include "word/styled_lines.h"

namespace tolvex {

// The filled boxes that may shade text: neither white nor light grey, at most
// 120 high, at least 2 wide and 1 high; boxes of one colour that touch (within
// 3 across and 2 up and down) are merged.
std::vector<ShadedBox> collect_shaded_boxes(std::span<const PaintedPath> paths);

// The flow lines turned into styled lines, with what the page's paths did for
// them.
struct StyledFlow {
  std::vector<StyledLine> lines; // one per flow line, in order
  double pitch = 12;             // the typical distance between consecutive lines
  PathIndexSet consumed;         // paths drawn as bullets, borders, shading or underlines
};

// Where the flow's text area starts and how wide it is.
struct FlowFrame {
  double left = 0;
  double text_width = 1;
  double body_size = 10;
};

// Gives small filled marks just left of a flow line's start to the line as a
// "• " bullet (changing the line: a run in front, its x0 and text), then
// styles the flow lines with the page's rules and shaded boxes, sets the
// paragraph borders of lines underlined by a spanning rule, measures the line
// pitch and collects the paths the text took over: bullets, borders, strong
// highlight boxes behind flow lines, fills of shaded table cells, rules drawn
// as underline or strike-through, highlight fills and white page backgrounds.
StyledFlow style_flow_lines(std::vector<TextLine>& flow_lines, std::span<const PaintedPath> paths,
                            std::span<const Table> tables, const FlowFrame& frame, double width,
                            double height);

// The typical distance between the tops of consecutive styled lines (from the
// top of the page down): the median of those above 0.5 and below 3.5 sizes;
// 1.2 times the largest size (at least 10) when there is none, 12 without lines.
double line_pitch(std::span<const StyledLine> lines);

// Writes the page's drawings and its anchored pictures in paint order: each
// path that is painted, not consumed and no table border becomes a shape;
// shapes waiting before a picture share one paragraph written before it.
// `anchored` flags, per picture, whether it is placed here. Returns the
// pictures placed.
std::uint64_t emit_drawings(WordSection& section, std::span<const PaintedPath> paths,
                            std::span<const PlacedImage> images, const std::vector<bool>& anchored,
                            const PathIndexSet& consumed, std::span<const Table> tables,
                            double width, double height);

} // namespace tolvex
