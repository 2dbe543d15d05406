// One reflowed paragraph of a flowing Word page: a block of styled lines that
// belong together becomes a Word paragraph whose alignment, indents, first-line
// indent and exact line spacing come from where the lines sat between the
// margins, whose space before is the distance to what was emitted last, and
// whose runs join the lines' spans with word spaces where words meet. A block
// holding right-to-left text becomes a right-aligned right-to-left paragraph in
// logical order.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "docx/model.h"
#include "word/fonts.h"
#include "word/styled_lines.h"

namespace tolvex {

// What the flowing builder last emitted on a page, for the space before the
// next paragraph.
struct FlowState {
  std::optional<double> previous_baseline; // of the last text line emitted
  std::optional<double> previous_gap;      // the line pitch of the last paragraph
  std::optional<double> previous_bottom;   // bottom of the last element emitted
  bool last_was_text = false;

  friend bool operator==(const FlowState&, const FlowState&) = default;
};

// The text area of a flowing section: its left edge, right edge and width (at
// least 1), the right margin, and the page's line pitch.
struct TextArea {
  double left = 0;
  double content_right = 0;
  double text_width = 1;
  double right_margin = 0;
  double pitch = 12;
};

// Appends the block (indices into `lines`, in reading order) as one paragraph
// and records it in `state`; an empty block appends nothing and leaves the
// state as it was. Every index must lie inside `lines` (checked).
void emit_paragraphs(WordSection& section, std::span<const StyledLine> lines,
                     std::span<const std::size_t> block, FlowState& state, const TextArea& area,
                     const EmbeddedFamilies& families);

} // namespace tolvex
