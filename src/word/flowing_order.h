// The reflowed content of a flowing Word page in reading order: one column
// from the top of the page down (lines, tables, rows of flow pictures and the
// space kept free for positioned content, each with the gap it had on the
// page), or two columns read one after the other with the lines that span
// both between them. Consecutive lines that belong to one paragraph are joined
// into blocks, each written by emit_paragraphs.
//
// Positions are page points with y upwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_content.h"
#include "docx/model.h"
#include "layout/tables.h"
#include "word/flowing_paragraphs.h"
#include "word/fonts.h"
#include "word/measures.h"
#include "word/styled_lines.h"

namespace tolvex {

// One element of the reflowed content.
struct FlowEntry {
  enum class Kind : std::uint8_t { Line, Table, ImageRow, Reserve };
  Kind kind = Kind::Line;
  std::size_t index = 0; // into the styled lines, tables, image rows or reserved regions

  friend bool operator==(const FlowEntry&, const FlowEntry&) = default;
};

// What stage 17 of a flowing page reflows, and where.
struct FlowContent {
  std::span<const StyledLine> lines;
  std::span<const Table> tables;
  std::span<const std::vector<std::size_t>> image_rows; // indices into `images`
  std::span<const PlacedImage> images;
  std::span<const Box> reserved;
  std::span<const Box> formulas;
};

// The page's text area (with the pitch of its lines), the height between its
// top and bottom margins (at least 1) and the page height.
struct FlowPage {
  TextArea area;
  double content_height = 1;
  double page_height = 0;
};

// The indices of the styled lines read as two columns (each from the top
// down, lines spanning both in between), or nothing when the page does not
// have two columns: it needs no tables or picture rows, a text area at least
// 120 wide, six lines of which four are narrow, and a gutter between the
// narrow lines that splits them into two columns overlapping vertically.
std::optional<std::vector<std::size_t>> two_column_order(const FlowContent& content,
                                                         const FlowPage& page);

// The content in reading order: two columns when two_column_order finds them
// (lines only), else every line, table, picture row and reserved region by its
// top from the top of the page down.
std::vector<FlowEntry> order_flow_entries(const FlowContent& content, const FlowPage& page);

// Whether the line `cur` continues the paragraph of the block whose last line
// is `prev`: equal sizes, no large type, border, contents line or wide gap,
// a line distance of about the pitch, no list marker, and left, right or
// centre edges that agree.
bool line_joins_block(std::span<const StyledLine> lines, std::span<const std::size_t> block,
                      const StyledLine& cur, double text_width, double pitch);

// Writes the content in reading order: blocks of lines as paragraphs, tables
// in the flow with their widths scaled to the text width and their row heights
// recomputed from their text, picture rows as inline pictures, reserved regions
// as empty paragraphs of their height. Returns the pictures placed.
std::uint64_t emit_flow(WordSection& section, const FlowContent& content, const FlowPage& page,
                        const EmbeddedFamilies& families);

// The Word table of a page table set in the flow (see emit_flow).
WordTable flowing_table(const Table& table, const TextArea& area, const EmbeddedFamilies& families);

} // namespace tolvex
