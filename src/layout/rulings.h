// Ruling lines of a page: the axis-aligned rules its painted paths draw, with
// strike-through lines left out and collinear pieces merged, and the connected
// sets of crossing rulings that the ruled-table builders start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "content/page_content.h"
#include "layout/layout.h"

namespace tolvex {

enum class RulingKind : std::uint8_t { Horizontal, Vertical };

// One rule line in device space. `position` is the y of a horizontal ruling and
// the x of a vertical one; start..end is its extent along the other axis.
struct Ruling {
  RulingKind kind = RulingKind::Horizontal;
  double position = 0;
  double start = 0;
  double end = 0;

  friend bool operator==(const Ruling&, const Ruling&) = default;
};

// The box of a set of rulings and whether it has at least two rulings of each
// kind.
struct ComponentBox : Box {
  bool is_grid = false;

  friend bool operator==(const ComponentBox&, const ComponentBox&) = default;
};

// A connected set of crossing rulings with its box and grid flag, members in
// the order of the page's ruling list (horizontal ones first).
struct RulingComponent : ComponentBox {
  std::vector<Ruling> rulings;
};

// The rulings the paths draw, in path, subpath and segment order: long filled
// bars and the edges of wide, low filled boxes, and the horizontal and vertical
// edges of every other path (except closed long thin bars that are filled and
// stroked, which are shapes rather than rules). A low filled bar behind the
// middle of an unrotated line of `lines` is a row's background: its two long
// edges are ruled, not its middle.
std::vector<Ruling> ruling_candidates(std::span<const PaintedPath> paths,
                                      std::span<const TextLine> lines = {});

// Removes, keeping the order of the rest, the horizontal rulings that cross
// the text of an unrotated line between 0.18 and 0.55 of its size above the
// baseline and are not much longer than the line: strike-through lines.
void drop_strike_through_rulings(std::vector<Ruling>& rulings, std::span<const TextLine> lines);

// Each kind sorted by position, then start, with pieces within 6 of each other
// along and across merged; the horizontal rulings first, then the vertical.
std::vector<Ruling> merge_collinear_rulings(std::span<const Ruling> rulings);

// The page's ruling list: candidates from the paths, strike-through lines
// dropped, collinear pieces merged.
std::vector<Ruling> find_page_rulings(std::span<const PaintedPath> paths,
                                      std::span<const TextLine> lines);

// The root of `index` in a disjoint-set forest; every entry visited on the way
// is set to the root. An index outside the array throws.
std::size_t union_find_root(std::vector<std::size_t>& parent, std::size_t index);

// The connected sets of a ruling list in which horizontal and vertical rulings
// that cross (within 3) are joined, in the order of their first member; boxes
// filled in. Parallel rulings are joined only through crossing ones.
std::vector<RulingComponent> group_rulings(std::span<const Ruling> rulings);

// The box and grid flag of each component from its members, in component order.
std::vector<ComponentBox> component_boxes(std::span<const RulingComponent> components);

} // namespace tolvex
