#include "word/flow_blocks.h"

#include <limits>

namespace tolvex {

bool detect_list_marker(std::string_view) { return false; }
bool is_toc_line(std::string_view) { return false; }
bool is_plain_body_line(const TextLine&, double, std::span<const Table>) { return false; }
bool has_large_line_gap(std::span<const TextRun>, double) { return false; }

PageMargins estimate_page_margins(std::span<const TextLine>, std::span<const Table>,
                                  std::span<const PlacedImage>, std::span<const Region>, double,
                                  double) {
  return {36, 36, 36, 36};
}

std::vector<Region> rects_containing_items(std::span<const Region>, std::span<const TextLine>) {
  return {};
}

std::vector<const RuleSegment*> collect_spanning_rules(std::span<const RuleSegment>, double, double,
                                                       const TextLine&, double) {
  return {};
}

std::vector<const RuleSegment*> collect_spanning_rules(const RuleIndex&, double, double,
                                                       const TextLine&, double) {
  return {};
}

std::vector<PagePoint> collect_body_centres(std::span<const std::size_t>,
                                            std::span<const PlacedImage>, double) {
  return {};
}

std::vector<std::size_t> collect_short_item_indices(std::span<const StyledLine>, double) {
  return {};
}

bool is_reserved_region(const Region&, std::span<const Region>, std::span<const PagePoint>, double,
                        double, std::span<const PlacedImage>) {
  return false;
}

double min_left_of_indices(std::span<const std::size_t>, std::span<const StyledLine>) {
  return std::numeric_limits<double>::infinity();
}

VerticalExtent items_vertical_extent(std::span<const StyledLine>, std::span<const std::size_t>) {
  return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

void sort_and_append_indices(std::span<const StyledLine>, std::vector<std::size_t>&,
                             std::vector<std::size_t>& left, std::vector<std::size_t>& right) {
  left.clear();
  right.clear();
}

ColumnGap widest_gap(std::span<const ColumnGap>, ColumnGap initial, double, double, double) {
  return initial;
}

std::uint64_t emit_image_paragraph(WordSection&, const PlacedImage&, double, double, double, double,
                                   double, double) {
  return 0;
}

} // namespace tolvex
