// The paint order of a page's drawings and pictures, and a picture placed where
// it stood on the page. Both Word page builders walk paths and pictures in the
// order the page painted them, so that the stacking of shapes and pictures in
// the document follows the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "content/page_content.h"
#include "docx/model.h"
#include "word/drawings.h"

namespace tolvex {

// One element of a page's paint order: a path or a picture, by its index in
// the page's list of that kind.
struct PaintOrderEntry {
  enum class Kind : std::uint8_t { Path, Image };
  Kind kind = Kind::Path;
  std::size_t index = 0;

  friend bool operator==(const PaintOrderEntry&, const PaintOrderEntry&) = default;
};

// Every path and every picture in ascending paint sequence number; on equal
// numbers paths come before pictures and each kind keeps its list order.
std::vector<PaintOrderEntry> order_paths_and_images(std::span<const PaintedPath> paths,
                                                    std::span<const PlacedImage> images);

// Appends a paragraph of exact line spacing 0.05 holding the picture anchored
// behind the text, centred on its page box (a picture turned a quarter is
// sized so that, turned, it fills the box); `page_height` turns page y into the
// model's y. Returns 1, or 0 without appending anything when the box is less
// than 1 point wide or high or not finite.
std::uint64_t emit_positioned_image(WordSection& section, const PlacedImage& image,
                                    double page_height);

// The picture's turn on the page: its own rotation plus the page's, in 0..359.
std::int32_t picture_turn(const PlacedImage& image);

// Walks the page's pictures and drawings in paint order, as both page builders
// place them: each picture that `take_image(index)` accepts is placed where it
// stood (emit_positioned_image), and each filled or stroked path with subpaths
// that `take_path(index)` accepts becomes a drawing shape, shapes painted one
// after another grouped. Returns the pictures placed.
template <class TakeImage, class TakePath>
std::uint64_t emit_in_paint_order(WordSection& section, std::span<const PaintedPath> paths,
                                  std::span<const PlacedImage> images, double width, double height,
                                  TakeImage take_image, TakePath take_path) {
  PendingShapes pending;
  std::uint64_t placed = 0;
  for (const PaintOrderEntry& entry : order_paths_and_images(paths, images)) {
    if (entry.kind == PaintOrderEntry::Kind::Image) {
      if (!take_image(entry.index)) continue;
      flush_pending_shapes(section, pending);
      placed += emit_positioned_image(section, images[entry.index], height);
      continue;
    }
    const PaintedPath& path = paths[entry.index];
    if ((!path.fill && !path.stroke) || path.subpaths.empty() || !take_path(entry.index)) continue;
    if (std::optional<DrawingShape> shape = path_to_drawing_shape(path, width, height))
      push_drawing_shape(pending, std::move(*shape));
  }
  flush_pending_shapes(section, pending);
  return placed;
}

} // namespace tolvex
