// Horizontal alignment of table text: per column from how the text of its cells
// lines up, per cell from where its text sits between the cell's boundaries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/page_content.h"

namespace tolvex {

// Alignment codes; the first three are the values of TableCell::alignment.
// kAlignNone means "no decision" and never reaches a cell.
inline constexpr std::uint8_t kAlignLeft = 0;
inline constexpr std::uint8_t kAlignCentre = 1;
inline constexpr std::uint8_t kAlignRight = 2;
inline constexpr std::uint8_t kAlignNone = 255;

// The left and right end of the text of one cell.
struct TextExtent {
  double x0 = 0;
  double x1 = 0;
};

// The smallest x and the largest x + width over the runs whose text is not
// blank; nothing when every run is blank.
std::optional<TextExtent> text_extent(std::span<const TextRun> runs);

// The alignment that the extents of a column's cells show, or kAlignNone (also
// for fewer than two extents).
std::uint8_t classify_column(std::span<const TextExtent> extents);

// Left, centre or right: where the cell's non-blank text sits between `left` and
// `right`. Left when the cell has no such text or no width.
std::uint8_t cell_alignment(std::span<const TextRun> runs, double left, double right);

// The code with at least 60 % of the votes (right wins its ties, then centre),
// else kAlignNone. Codes other than left, centre and right are not votes.
std::uint8_t majority_alignment(std::span<const std::uint8_t> votes);

// One cell voting on its column's alignment, measured between its own
// boundaries.
struct AlignmentVoter {
  std::span<const TextRun> runs;
  double left = 0;
  double right = 0;
};

// classify_column of the extents; when that gives no decision, the majority of
// the voters that hold non-blank text, each voting its cell_alignment.
std::uint8_t column_alignment(std::span<const TextExtent> extents,
                              std::span<const AlignmentVoter> voters);

} // namespace tolvex
