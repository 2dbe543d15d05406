// Cell text for the table builders, and the fill colour painted under a box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "layout/tables.h"

namespace tolvex {

// The runs a builder assigned to one cell, as lines of styled pieces from the
// top of the cell down, each line left to right: a space put where two runs
// stand apart, White_Space trimmed at both ends of a line, lines left empty
// dropped, and a line holding right-to-left text reversed piece by piece with
// each piece's text put into reading order. The runs may come in any order.
std::vector<std::vector<CellRun>> cell_text_from_runs(std::span<const TextRun> runs);

// The text of a cell: its lines joined by one LF, each line its pieces' texts
// concatenated.
std::string cell_text_of_lines(std::span<const std::vector<CellRun>> lines);

// Fills `lines` and `text` of a cell from its runs.
void fill_cell_text(TableCell& cell, std::span<const TextRun> runs);

// The fill under a box, with the left and right edge of the shape that gave it.
struct RegionFill {
  Rgb color;
  double x0 = 0;
  double x1 = 0;

  friend bool operator==(const RegionFill&, const RegionFill&) = default;
};

// The colour of the innermost filled shape (smallest area) that covers at least
// 0.6 of the box's width and 0.85 of its height; a shape filled again at the
// same place takes the later colour. Nothing when no shape covers the box or the
// chosen colour is white paper (all channels at least 250). `paths` are the
// page's painted paths in paint order.
std::optional<RegionFill> region_fill_color(std::span<const PaintedPath> paths, double x0,
                                            double y0, double x1, double y1);

// The same answer as one number: 0 for none, else 1 + red << 8 + green << 16 +
// blue << 24.
std::uint32_t region_fill_color_packed(std::span<const PaintedPath> paths, double x0, double y0,
                                       double x1, double y1);

// A filled subpath of a page that can lie under a box (at least 4 by 4 points).
struct FillShape {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint64_t seq = 0;
  double area = 0;
  Rgb color;
};

// The filled shapes of one page, indexed by height, for callers that ask for the
// fill under many boxes of the same page: each answer is exactly that of
// region_fill_color over the same paths, found among the shapes around the
// box's centre instead of among all of them.
class FillIndex {
public:
  explicit FillIndex(std::span<const PaintedPath> paths);

  std::optional<RegionFill> region_fill_color(double x0, double y0, double x1, double y1) const;
  std::uint32_t region_fill_color_packed(double x0, double y0, double x1, double y1) const;

private:
  std::size_t bucket_of(double y) const;

  std::vector<FillShape> shapes_;                   // paint order
  std::vector<std::vector<std::uint32_t>> buckets_; // shape indices, ascending, per height band
  double bottom_ = 0;
  double step_ = 0; // height of a band; 0 for a single band
};

} // namespace tolvex
