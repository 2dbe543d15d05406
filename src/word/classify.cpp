#include "word/classify.h"

namespace tolvex {

bool page_has_columns(std::span<const TextLine>, std::span<const PaintedPath>,
                      std::span<const Table>, std::span<const PlacedImage>, double, double) {
  return false;
}
bool page_looks_like_diagram(std::span<const PaintedPath>, std::span<const TextLine>,
                             std::span<const Table>, std::span<const PlacedImage>, double, double) {
  return false;
}
bool page_has_ruled_text(std::span<const PaintedPath>, std::span<const TextLine>,
                         std::span<const Table>, std::span<const PlacedImage>, double, double) {
  return false;
}
bool page_has_framed_regions(std::span<const PaintedPath>, std::span<const TextLine>,
                             std::span<const Table>, double, double) {
  return false;
}
bool tables_overlap(std::span<const Table>) { return false; }
bool page_looks_like_poster(std::span<const TextLine>, std::span<const Table>,
                            std::span<const PaintedPath>, std::span<const PlacedImage>) {
  return false;
}
bool page_has_filled_grid(std::span<const PaintedPath>, std::span<const TextLine>,
                          std::span<const Table>, double, double) {
  return false;
}
bool page_looks_like_title(std::span<const TextLine>, std::span<const Table>, double, double) {
  return false;
}
bool page_has_mostly_dashed_paths(std::span<const PaintedPath>, std::span<const TextLine>,
                                  std::span<const Table>) {
  return false;
}
bool page_has_line_grid(std::span<const PaintedPath>, std::span<const TextLine>, double, double) {
  return false;
}

} // namespace tolvex
