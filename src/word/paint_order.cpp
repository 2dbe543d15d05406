/*
 * Merges paths and pictures into one list by sorting small keyed records on their paint sequence
 * number, and places a picture by working out the unturned frame that fills its page box once
 * turned. emit_in_paint_order in the header joins the two, so the 1 or 0 returned here adds up to
 * its count of placed pictures.
 */
#include "word/paint_order.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

std::vector<PaintOrderEntry> order_paths_and_images(std::span<const PaintedPath> paths,
                                                    std::span<const PlacedImage> images) {
  struct Keyed {
    std::uint64_t seq = 0;
    PaintOrderEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(paths.size() + images.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    keyed.push_back({paths[i].seq, {PaintOrderEntry::Kind::Path, i}});
  for (std::size_t j = 0; j < images.size(); ++j)
    keyed.push_back({images[j].seq, {PaintOrderEntry::Kind::Image, j}});
  // The stable sort settles ties: paths were pushed first, so a path and a picture that both have
  // number 5 keep the path in front.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.seq < b.seq; });
  std::vector<PaintOrderEntry> order;
  order.reserve(keyed.size());
  for (const Keyed& k : keyed)
    order.push_back(k.entry);
  return order;
}

std::int32_t picture_turn(const PlacedImage& image) {
  const std::int64_t sum =
      static_cast<std::int64_t>(image.rotation) + static_cast<std::int64_t>(image.page_rotation);
  // The remainder keeps the sign of the sum: -90 stays -90 here and becomes 270 on return.
  const std::int64_t r = sum % 360;
  return static_cast<std::int32_t>(r < 0 ? r + 360 : r);
}

std::uint64_t emit_positioned_image(WordSection& section, const PlacedImage& image,
                                    double page_height) {
  if (!std::isfinite(image.x0) || !std::isfinite(image.y0) || !std::isfinite(image.x1) ||
      !std::isfinite(image.y1))
    return 0;
  const double bw = image.x1 - image.x0;
  const double bh = image.y1 - image.y0;
  if (!(bw >= 1) || !(bh >= 1)) return 0;
  const std::int32_t turn = picture_turn(image);
  // Only exact quarter turns swap the sides; a turn of 45 keeps the box's own width and height.
  const bool quarter = turn == 90 || turn == 270;
  const double width = quarter ? bh : bw;
  const double height = quarter ? bw : bh;
  WordParagraph& paragraph = add_paragraph(section);
  paragraph.line_spacing = 0.05;
  paragraph.line_rule = LineRule::Exact;
  paragraph.space_before = 0;
  paragraph.space_after = 0;
  // The offsets keep the centre in place: a box 100 by 40 at a quarter turn gets a frame 40 by
  // 100, moved 30 right and 30 up.
  add_anchored_picture(paragraph, image.image.bytes, image.image.kind == ImageKind::Jpeg, width,
                       height, image.x0 + (bw - width) / 2,
                       (page_height - image.y1) + (bh - height) / 2, turn, image.crop_left,
                       image.crop_top, image.crop_right, image.crop_bottom, image.flip_x,
                       image.flip_y);
  return 1;
}

} // namespace tolvex
